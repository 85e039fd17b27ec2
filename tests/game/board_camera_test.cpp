// The board camera in the game as it ships: its set-up for the display and the player's ratio,
// the view placed when a room starts, the perspective projection and the board point under the
// pointer, panning and zooming with injected input, the expansion display, and the black border
// with the developer readout on the GUI layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using board_room::Number;
using board_room::Set;
using board_room::ViewX;
using board_room::ViewY;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

// The options that let the camera move at its start distance of -500.
board_room::Setup Movable()
{
    board_room::Setup setup;
    setup.globals = {{"tutorialFirstBooster", Value(true)}};
    return setup;
}

double Camera(Scenario& s, const char* name) { return Number(s, "oCamera", name); }

// ---- set-up ----

TEST(BoardCameraSetUp, TheViewFollowsTheDisplayAndThenThePlayersRatio)
{
    const struct Case {
        int32_t display_w, display_h;
        double ratio;
        double width;
    } cases[] = {
        {2560, 1080, 0, 2560}, {1280, 1024, 0, 1350}, {1920, 1080, 0, 1920},
        {2560, 1080, 1, 1920}, {1280, 1024, 2, 1728}, {1280, 1024, 3, 2520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display_w << "x" << c.display_h << ", ratio " << c.ratio);
        board_room::Setup setup;
        setup.display_width = c.display_w;
        setup.display_height = c.display_h;
        setup.globals = {{"optionsRatio", Value(c.ratio)}};
        auto s = board_room::Board(setup);
        ASSERT_TRUE(s);
        EXPECT_EQ(Camera(*s, "view_width"), c.width);
        EXPECT_EQ(Camera(*s, "view_height"), 1080);
        EXPECT_EQ(Camera(*s, "base_width"), c.width);
        EXPECT_EQ(Camera(*s, "boundsRightX"), c.width);
        EXPECT_EQ(Camera(*s, "boundsBottomY"), 1080);
        EXPECT_DOUBLE_EQ(Camera(*s, "camAsp"), c.width / 1080);
        EXPECT_EQ(Call(*s, "display_get_gui_width").real(), c.width);
        const Value camera = Call(*s, "view_get_camera", {Value(0)});
        EXPECT_EQ(Call(*s, "camera_get_view_width", {camera}).real(), c.width);
        // The window is the view's size, shrunk with its shape kept where the display is smaller;
        // Alarm 0 has centred it on the display a step after the set-up.
        const double fit = std::min(1.0, std::min(c.display_w / c.width, c.display_h / 1080.0));
        const double window_w = std::round(c.width * fit);
        EXPECT_EQ(Call(*s, "window_get_width").real(), window_w);
        EXPECT_EQ(Call(*s, "window_get_height").real(), std::round(1080 * fit));
        EXPECT_EQ(Call(*s, "window_get_x").real(), std::floor((c.display_w - window_w) / 2));
        EXPECT_EQ(Camera(*s, "camFov"), 100);
        EXPECT_FALSE(s->var("oCamera", "devReadout").value.truthy());
    }
}

// Room Start, looked at before the room's first step moves anything.
TEST(BoardCameraSetUp, RoomStartPlacesTheViewAndTheDistance)
{
    const struct Case {
        const char* what;
        int room;
        bool first_booster, dev_build;
        double target;
        double view_x, view_y;  // NaN: not placed
    } cases[] = {
        {"the board before the first booster", 1, false, false, -400, 4000 - 960, 6000 * 0.37},
        {"the board after it", 1, true, false, -500, 4000 - 960, 6000 * 0.37},
        {"a developer build", 1, false, true, -500, 4000 - 960, 6000 * 0.37},
        {"the title room", 2, false, false, -700, 4000 - 1920 * 0.125, 6000 * 0.22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Scenario s(cards_fixture::Game());
        ASSERT_TRUE(s.started()) << s.error();
        s.step(1);
        ASSERT_TRUE(s.set_global("tutorialFirstBooster", Value(c.first_booster)).ok);
        ASSERT_TRUE(s.set_global("devBuild", Value(c.dev_build)).ok);
        Call(s, "game_init");
        board_room::GoTo(s, c.room, 1);
        ASSERT_EQ(s.global("room").value.to_int(), c.room);
        EXPECT_EQ(Camera(s, "camDist"), -500);
        EXPECT_EQ(Camera(s, "camDistTarget"), c.target);
        EXPECT_TRUE(Call(s, "view_get_visible", {Value(0)}).truthy());
        EXPECT_NEAR(ViewX(s), c.view_x, 1e-3);
        EXPECT_NEAR(ViewY(s), c.view_y, 1e-3);
        EXPECT_EQ(s.var("oCamera", "devReadout").value.truthy(), c.dev_build);
    }
}

// ---- projection and ray ----

TEST(BoardCameraRay, ThePointerAtTheCentreOfThePictureFindsTheCentreOfTheView)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    s->mouse_move(960, 540);
    s->step(1);
    EXPECT_NEAR(Camera(*s, "mouse_vector_x"), ViewX(*s) + 960, 1e-6);
    EXPECT_NEAR(Camera(*s, "mouse_vector_y"), ViewY(*s) + 540, 1e-6);

    // Board x grows to the right and board y downward on the screen.
    s->mouse_move(0, 0);
    s->step(1);
    const double top_left_x = Camera(*s, "mouse_vector_x"), top_left_y = Camera(*s, "mouse_vector_y");
    s->mouse_move(1919, 1079);
    s->step(1);
    EXPECT_LT(top_left_x, Camera(*s, "mouse_vector_x"));
    EXPECT_LT(top_left_y, Camera(*s, "mouse_vector_y"));
    // At -500 with a field of view of 100 degrees the picture spans about 1.1 board units a pixel.
    EXPECT_NEAR((Camera(*s, "mouse_vector_y") - top_left_y) / 1079, 2 * 500 * std::tan(50 * M_PI / 180) / 1080, 0.02);
}

TEST(BoardCameraRay, LetterboxingDoesNotMoveTheBoardPoint)
{
    // A display with room for a window taller than the picture (a window never outgrows its
    // display), of the picture's own shape so the view stays 1920 x 1080.
    board_room::Setup setup = Movable();
    setup.display_width = 2560;
    setup.display_height = 1440;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    const int points[][2] = {{300, 200}, {1500, 900}, {960, 100}};
    std::vector<std::pair<double, double>> before;
    for (const auto& p : points) {
        s->mouse_move(p[0], p[1]);
        s->step(1);
        before.emplace_back(Camera(*s, "mouse_vector_x"), Camera(*s, "mouse_vector_y"));
    }
    // A taller window: the picture keeps its aspect between bars 100 pixels high (a new window
    // size takes effect ten frames after it is asked for).
    Call(*s, "window_set_size", {Value(1920), Value(1280)});
    s->step(12);
    const Value rect = Call(*s, "application_get_position");
    ASSERT_TRUE(rect.is_array());
    ASSERT_EQ(rect.at(1).real(), 100);
    ASSERT_EQ(rect.at(3).real(), 1180);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        s->mouse_move(points[i][0], points[i][1] + 100);
        s->step(1);
        EXPECT_NEAR(Camera(*s, "mouse_vector_x"), before[i].first, 1e-6);
        EXPECT_NEAR(Camera(*s, "mouse_vector_y"), before[i].second, 1e-6);
    }
}

// The harness's inverse of the ray: a board point through the camera's matrices into the
// window, the pointer put there, and the ray back to the board.
TEST(BoardCameraRay, BoardToWindowRoundTrips)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    const double board[][2] = {{4000, 3000}, {3300, 2500}, {4800, 3500}};
    for (const auto& b : board) {
        SCOPED_TRACE(testing::Message() << b[0] << "," << b[1]);
        ASSERT_TRUE(s->mouse_move_board(b[0], b[1])) << s->error();
        s->step(1);
        const double hit_x = Camera(*s, "mouse_vector_x"), hit_y = Camera(*s, "mouse_vector_y");
        // A whole window pixel is about one board unit here.
        EXPECT_NEAR(hit_x, b[0], 1.2);
        EXPECT_NEAR(hit_y, b[1], 1.2);
        const scenario::WindowPoint back = s->board_to_window(hit_x, hit_y);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_NEAR(back.x, Call(*s, "window_mouse_get_x").real(), 0.5);
        EXPECT_NEAR(back.y, Call(*s, "window_mouse_get_y").real(), 0.5);
    }
}

// An application rectangle without area (here a window one pixel wide, whose letterboxed picture
// has no height) would give infinite or undefined board points, which would reach the cards and
// the saved game. The last finite point stays.
TEST(BoardCameraRay, APictureWithoutAreaKeepsTheLastFinitePoint)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    s->mouse_move(700, 400);
    s->step(1);
    const double x = Camera(*s, "mouse_vector_x"), y = Camera(*s, "mouse_vector_y");
    Call(*s, "window_set_size", {Value(1), Value(1080)});
    s->step(12);
    const Value rect = Call(*s, "application_get_position");
    ASSERT_TRUE(rect.is_array());
    ASSERT_TRUE(rect.at(2).real() == rect.at(0).real() || rect.at(3).real() == rect.at(1).real())
        << "the rectangle has no area";
    EXPECT_EQ(Camera(*s, "mouse_vector_x"), x);
    EXPECT_EQ(Camera(*s, "mouse_vector_y"), y);
    EXPECT_TRUE(s->running());
}

// Over EGL: a marker drawn at the board point under the pointer lies under the pointer.
TEST(BoardCameraRay, AMarkerAtTheBoardPointIsDrawnUnderThePointer)
{
    board_room::Setup setup = Movable();
    setup.pixels = true;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    const int pointers[][2] = {{960, 540}, {250, 180}, {1650, 930}};
    for (const auto& p : pointers) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        s->mouse_move(p[0], p[1]);
        s->step(1);
        // A white square 64 board units wide, its origin at its centre, at the point found: an
        // object that stands still and is drawn as it is.
        const Value marker = Call(*s, "instance_create_layer",
                                  {Value(Camera(*s, "mouse_vector_x")), Value(Camera(*s, "mouse_vector_y")),
                                   Value("Instances"), Value(object::oBGBorderFill)});
        ASSERT_TRUE(s->set_var(marker.real(), "sprite_index", Value(knl_asset::sprite::sCloudPuff1)).ok);
        s->step(1);
        const scenario::Image shot = s->screenshot();
        ASSERT_FALSE(shot.empty()) << s->error();
        ASSERT_EQ(shot.width, 1920);
        double sum_x = 0, sum_y = 0, count = 0;
        for (int32_t y = 0; y < shot.height; ++y)
            for (int32_t x = 0; x < shot.width; ++x) {
                const scenario::Rgba c = shot.at(x, y);
                if (c.r > 250 && c.g > 250 && c.b > 250) sum_x += x + 0.5, sum_y += y + 0.5, ++count;
            }
        ASSERT_GT(count, 1000);
        EXPECT_NEAR(sum_x / count, p[0] + 0.5, 1.0);
        EXPECT_NEAR(sum_y / count, p[1] + 0.5, 1.0);
        Call(*s, "instance_destroy", {marker});
    }
}

// ---- control ----

TEST(BoardCameraControl, DraggingPansAgainstThePointer)
{
    const struct Case {
        const char* what;
        int button;            // 1 left (interact), 3 middle (camera pan)
        bool interact_pan;     // the player's option
        bool over_card;        // a card lies under the pointer
        const char* state;     // the pointer state before the drag
        bool paused;           // the player has paused
        double moved;          // the view's x change for 90 GUI pixels to the right
    } cases[] = {
        {"interact on free board", 1, true, false, "neutral", false, -100},
        {"interact with the option off", 1, false, false, "neutral", false, 0},
        {"camera pan with the option off", 3, false, false, "neutral", false, -100},
        {"interact over a card", 1, true, true, "neutral", false, 0},
        {"camera pan over a card", 3, true, true, "neutral", false, -100},
        {"interact while a card is held", 1, true, false, "grabbing", false, 0},
        {"interact while paused", 1, true, false, "neutral", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = board_room::Board(Movable());
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->set_global("optionsInteractPan", Value(c.interact_pan)).ok);
        ASSERT_TRUE(s->set_global("playerPaused", Value(c.paused)).ok);
        s->mouse_move(500, 500);
        s->step(1);
        if (c.over_card)
            cards_fixture::MakeCard(*s, "cForest", Camera(*s, "mouse_vector_x"), Camera(*s, "mouse_vector_y"));
        ASSERT_TRUE(s->set_global("mouseState", Value(c.state)).ok);
        s->mouse_button(c.button, true);
        s->step(1);
        const double x = ViewX(*s), y = ViewY(*s);
        if (std::string(c.state) == "grabbing") { ASSERT_TRUE(s->set_global("mouseState", Value(c.state)).ok); }
        s->mouse_move(590, 500);
        s->step(1);
        EXPECT_NEAR(ViewX(*s) - x, c.moved, 1e-3);
        EXPECT_NEAR(ViewY(*s), y, 1e-3);
        // The pointer puts the state back to "neutral" whenever the interact verb is not held or
        // play is paused; the interact verb over a card takes the card up.
        const bool interact_held = c.button == 1 && !c.paused;
        const char* held_state = c.moved != 0 ? "panning" : c.over_card ? "grabbing" : c.state;
        EXPECT_EQ(s->global("mouseState").value.text(), !interact_held ? "neutral" : held_state);
    }
}

TEST(BoardCameraControl, DirectionVerbsPanByDistanceAndShift)
{
    const int key_a = 65, key_d = 68, key_w = 87, key_s = 83, shift = 16;
    const struct Case {
        const char* what;
        std::vector<int> keys;
        double dx, dy;
    } cases[] = {
        {"right", {key_d}, 22, 0},
        {"right with Shift", {key_d, shift}, 52, 0},
        {"left arrow", {37}, -22, 0},
        {"up and right", {key_w, key_d}, 15.556349186104045, -15.556349186104045},
        {"up and down", {key_w, key_s}, 0, 0},
        {"up, down and right", {key_w, key_s, key_d}, 0, 0},
        {"left and right", {key_a, key_d}, 0, 0},
    };
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    // The player's input source follows the device used first.
    s->mouse_move(10, 10);
    s->step(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double x = ViewX(*s), y = ViewY(*s);
        for (int key : c.keys) s->key_down(key);
        s->step(1);
        EXPECT_NEAR(ViewX(*s) - x, c.dx, 1e-3);
        EXPECT_NEAR(ViewY(*s) - y, c.dy, 1e-3);
        for (int key : c.keys) s->key_up(key);
        s->step(1);
    }
    // Keys pan while the player has paused; not while the camera may not pan.
    ASSERT_TRUE(s->set_global("playerPaused", Value(true)).ok);
    double x = ViewX(*s);
    s->key_down(key_d);
    s->step(1);
    EXPECT_NEAR(ViewX(*s) - x, 22, 1e-3);
    ASSERT_TRUE(s->set_global("cameraCanPan", Value(false)).ok);
    x = ViewX(*s);
    s->step(1);
    EXPECT_EQ(ViewX(*s), x);
}

TEST(BoardCameraControl, ZoomStaysBetweenItsLimits)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    s->wheel(1);
    s->step(1);
    EXPECT_EQ(Camera(*s, "camDistTarget"), -450);
    s->key_down(189);  // the zoom-out verb's key
    s->step(1);
    s->key_up(189);
    s->step(1);
    EXPECT_EQ(Camera(*s, "camDistTarget"), -500);

    const double cases[][3] = {{0, -200, -300}, {0, -5000, -1100}, {5, -5000, -1650}, {9, -5000, -1650}, {5, -900, -900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " expansions, target " << c[1]);
        ASSERT_TRUE(s->set_global("expansionsPerformed", Value(c[0])).ok);
        Set(*s, "oCamera", "camDistTarget", Value(c[1]));
        s->step(1);
        EXPECT_EQ(Camera(*s, "camDistTarget"), c[2]);
    }
    // The distance glides by 0.15 of what is left each step.
    const double before = Camera(*s, "camDist");
    s->step(1);
    EXPECT_NEAR(Camera(*s, "camDist"), before + 0.15 * (-900 - before), 1e-9);
    // Without permission the wheel does nothing.
    ASSERT_TRUE(s->set_global("cameraCanZoom", Value(false)).ok);
    s->wheel(1);
    s->step(1);
    EXPECT_EQ(Camera(*s, "camDistTarget"), -900);
}

// With no shake ever started, the fade is 0 times infinity: shakeRemain stays 0, not NaN, and
// the view does not wander. A started shake fades linearly.
TEST(BoardCameraControl, ShakeFadesAndNeverStartsByItself)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    const double x = ViewX(*s), y = ViewY(*s);
    s->step(3);
    EXPECT_EQ(Camera(*s, "shakeRemain"), 0);
    EXPECT_EQ(ViewX(*s), x);
    EXPECT_EQ(ViewY(*s), y);
    Call(*s, "screen_shake", {Value(10), Value(20)});
    s->step(1);
    EXPECT_DOUBLE_EQ(Camera(*s, "shakeRemain"), 9.5);
    s->step(19);
    EXPECT_NEAR(Camera(*s, "shakeRemain"), 0, 1e-9);
}

TEST(BoardCameraControl, ASouthExpansionIsShownFiftyStepsThenHandedToTheWalls)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    const double marker_y = Number(*s, "oMapMarkerBottomRight", "y");
    Set(*s, "oCamera", "southExpansionTime", Value(true));
    const auto walls_told = [&] {
        int told = 0;
        for (int i = 0; i < 4; ++i) {
            const Value wall = Call(*s, "instance_find", {Value(object::oWall), Value(i)});
            if (s->var(wall.real(), "southExpansionTime").value.truthy()) ++told;
        }
        return told;
    };
    for (int step = 1; step <= 50; ++step) {
        s->step(1);
        if (step == 1 || step == 50) {
            SCOPED_TRACE(step);
            EXPECT_EQ(Camera(*s, "expansionTimeTimer"), 50 - step);
            EXPECT_NEAR(ViewX(*s), 4000 - 960, 1e-3);
            EXPECT_NEAR(ViewY(*s), marker_y - 200, 1e-3);
            EXPECT_EQ(Camera(*s, "camDistTarget"), -1100);
            EXPECT_EQ(walls_told(), 0);
        }
    }
    s->step(1);
    EXPECT_EQ(walls_told(), 4);
    EXPECT_FALSE(s->var("oCamera", "southExpansionTime").value.truthy());
    EXPECT_EQ(Camera(*s, "expansionTimeTimer"), 50);
}

TEST(BoardCameraControl, APingHoldsTheExpansionCountdown)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    const double x = ViewX(*s);
    const Value ping = cards_fixture::MakeInstance(*s, object::oPing, 4000, 3000);
    Set(*s, "oCamera", "expansionTime", Value(true));
    s->step(10);
    EXPECT_EQ(Camera(*s, "expansionTimeTimer"), 50);
    EXPECT_EQ(ViewX(*s), x) << "the view is not held while the ping shows";
    Call(*s, "instance_destroy", {ping});
    s->step(1);
    EXPECT_EQ(Camera(*s, "expansionTimeTimer"), 49);
    EXPECT_NEAR(ViewX(*s), Number(*s, "oMapMarkerBottomRight", "x") - 1920 * 0.8, 1e-3);
    EXPECT_NEAR(ViewY(*s), 6000 * 0.37, 1e-3);
}

TEST(BoardCameraControl, TheViewTakesItsSizeAtEveryEndStep)
{
    auto s = board_room::Board(Movable());
    ASSERT_TRUE(s);
    Set(*s, "oCamera", "view_width", Value(1600));
    Set(*s, "oCamera", "view_height", Value(900));
    s->step(1);
    const Value camera = Call(*s, "view_get_camera", {Value(0)});
    EXPECT_EQ(Call(*s, "camera_get_view_width", {camera}).real(), 1600);
    EXPECT_EQ(Call(*s, "camera_get_view_height", {camera}).real(), 900);
}

// ---- border and readout ----

TEST(BoardBorder, TheGuiOutsideTheBoardAreaIsBlack)
{
    board_room::Setup setup = Movable();
    setup.pixels = true;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    Set(*s, "oCamera", "boundsRightX", Value(1500));
    Set(*s, "oCamera", "boundsBottomY", Value(900));
    s->mouse_move(100, 100);
    s->step(1);
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    ASSERT_EQ(frame.width, 1920);
    ASSERT_EQ(frame.height, 1080);
    int coloured_outside = 0, black_inside = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const scenario::Rgba c = frame.at(x, y);
            const bool black = c.r == 0 && c.g == 0 && c.b == 0;
            if (x >= 1500 || y >= 900) coloured_outside += !black;
            else if (x > 200 || y > 200) black_inside += black;
        }
    EXPECT_EQ(coloured_outside, 0);
    EXPECT_EQ(black_inside, 0) << "the board shows inside the area";
}

TEST(BoardBorder, CtrlHSwitchesTheReadoutOncePerPressInADeveloperBuild)
{
    board_room::Setup setup = Movable();
    setup.pixels = true;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    const int control = 17, h = 72;
    const auto readout = [&] { return s->var("oCamera", "devReadout").value.truthy(); };
    // A release build ignores the keys.
    s->key_down(control);
    s->key_down(h);
    s->step(1);
    EXPECT_FALSE(readout());
    s->key_up(h);
    s->step(1);

    ASSERT_TRUE(s->set_global("devBuild", Value(true)).ok);
    const scenario::Image without = s->frame_screenshot();
    s->key_down(h);
    s->step(1);
    EXPECT_TRUE(readout());
    s->step(3);
    EXPECT_TRUE(readout()) << "holding H does not switch again";
    const scenario::Image with = s->frame_screenshot();
    int changed = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 600; ++x) changed += !(with.at(x, y) == without.at(x, y));
    EXPECT_GT(changed, 50) << "the readout is drawn at (10, 10)";
    s->key_up(h);
    s->step(1);
    s->key_down(h);
    s->step(1);
    EXPECT_FALSE(readout());
    // Hidden with the interface, the readout still switches.
    ASSERT_TRUE(s->set_global("devHideHUD", Value(true)).ok);
    s->key_up(h);
    s->step(1);
    s->key_down(h);
    s->step(1);
    EXPECT_TRUE(readout());
    EXPECT_TRUE(s->running());
}

}  // namespace
