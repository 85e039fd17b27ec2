// The game's utility scripts that act on instances, run in the fixture room through the real
// frame loop: the screen ratio and the display mode on the camera, the window and the
// application surface; the camera shake; the top-down movement controller against walls and
// haze; the sliding movement script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/builtin_registry.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/use_tdmc.h"
#include "knl_assets.h"
#include "tests/game/utilities_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;
namespace object = knl_asset::object;

knl::Var spdDir{"spdDir"}, placeCheck{"__iPlaceMeeting"};

// A collision check of the game's own that collides nowhere.
KNL_METHOD(fx_open_everywhere) { return f.ret(false); }

// A collision check of the game's own that answers as a card's own check answers where there is
// no haze: whether the card it is made for (its controller's owner) meets a wall there. A
// controller given it walks as the script walks, asking every place one by one.
knl::Fn place_meeting{"place_meeting"};
knl::Var owner{"__iOwner"};
KNL_METHOD(fx_walls_only)
{
    bool hit = false;
    const Value at_x = f.arg(0), at_y = f.arg(1);
    knl::With(f[owner].get(), [&] { hit = place_meeting(at_x, at_y, object::oWall).truthy(); });
    return f.ret(hit);
}

Value call(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

double number(const Answer& a)
{
    EXPECT_TRUE(a.ok) << a.error;
    return a.value.real();
}

class UtilityRoom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    double camera() { return call(s, "instance_find", {object::oCamera, 0}).real(); }
    double tracker() { return call(s, "instance_find", {object::oFamiliarTracker, 0}).real(); }
    Value view_camera() { return call(s, "view_get_camera", {0}); }
    // An instance of an object, scaled to cover w x h pixels from (x, y) (the fixture's sprite is
    // one pixel).
    double place(int32_t object_index, double x, double y, double w = 1, double h = 1)
    {
        const double id = call(s, "instance_create_depth", {x, y, 0, object_index}).real();
        EXPECT_TRUE(s.set_var(id, "image_xscale", w).ok);
        EXPECT_TRUE(s.set_var(id, "image_yscale", h).ok);
        return id;
    }
    double var(double id, const std::string& name) { return number(s.var(id, name)); }
    // A member of a card's movement controller.
    Value controller(double card, const std::string& member)
    {
        return call(s, "variable_struct_get", {s.var(card, "move").value, member});
    }
    Value against(double card, const std::string& member)
    {
        return call(s, "variable_struct_get", {controller(card, "againstWall"), member});
    }
    Scenario s{utilities_fixture::Options()};
};

TEST_F(UtilityRoom, ScreenRatioFitsViewWindowAndSurface)
{
    struct Case {
        double ratio;
        double width;  // the view, the interface and the surface; all 1080 high
        // The window: the same size, or shrunk keeping its shape to fit the 1920 x 1080 display.
        double window_width, window_height;
    };
    const Case cases[] = {{3, 2520, 1920, 823}, {1, 1920, 1920, 1080}, {2, 1728, 1728, 1080},
                          {4, 1080, 1080, 1080}, {0, 1920, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        call(s, "apply_screen_ratio", {c.ratio});
        // The application surface takes its new size when the next frame draws.
        ASSERT_EQ(s.step(), 1);
        EXPECT_EQ(var(camera(), "view_width"), c.width);
        EXPECT_EQ(var(camera(), "base_width"), c.width);
        EXPECT_EQ(number(s.call("camera_get_view_width", {view_camera()})), c.width);
        EXPECT_EQ(number(s.call("camera_get_view_height", {view_camera()})), 1080);
        EXPECT_EQ(number(s.call("display_get_gui_width")), c.width);
        EXPECT_EQ(number(s.call("display_get_gui_height")), 1080);
        EXPECT_EQ(number(s.call("window_get_width")), c.window_width);
        EXPECT_EQ(number(s.call("window_get_height")), c.window_height);
        const Value surface = s.global("application_surface").value;
        EXPECT_EQ(number(s.call("surface_get_width", {surface})), c.width);
        EXPECT_EQ(number(s.call("surface_get_height", {surface})), 1080);
        EXPECT_DOUBLE_EQ(var(camera(), "camAsp"), c.width / 1080);
        EXPECT_EQ(var(camera(), "boundsRightX"), c.width);
        // The familiar tracker's list sits 640 pixels in from the interface's right edge.
        EXPECT_EQ(var(tracker(), "listSizePrevious"), -1);
        EXPECT_EQ(var(tracker(), "surfaceX2"), c.width - 640);
        EXPECT_EQ(var(tracker(), "scrollbar_width"), c.width - 640 - 100);
    }
}

TEST_F(UtilityRoom, ScreenRatioWithoutResponsiveSizeKeepsTheView)
{
    ASSERT_TRUE(s.set_var(camera(), "enable_responsive_display_size_support", false).ok);
    ASSERT_TRUE(s.set_var(camera(), "window_scale", 0.5).ok);
    call(s, "apply_screen_ratio", {3});
    EXPECT_EQ(var(camera(), "view_width"), 1920);
    EXPECT_EQ(number(s.call("camera_get_view_width", {view_camera()})), 1920);
    EXPECT_EQ(number(s.call("window_get_width")), 960);
    EXPECT_EQ(number(s.call("window_get_height")), 540);
}

// The development switch widens the view to 2580 pixels; the interface keeps the ratio's size.
TEST_F(UtilityRoom, ScreenRatioUltrawideTestModeInDevelopmentBuildsOnly)
{
    ASSERT_TRUE(s.set_var(camera(), "manually_force_ultrawide_mode_for_testing", true).ok);
    call(s, "apply_screen_ratio", {1});
    EXPECT_EQ(var(camera(), "view_width"), 1920);
    ASSERT_TRUE(s.set_global("devBuild", true).ok);
    call(s, "apply_screen_ratio", {1});
    EXPECT_EQ(var(camera(), "view_width"), 2580);
    EXPECT_EQ(var(camera(), "base_width"), 1920);
    EXPECT_EQ(number(s.call("display_get_gui_width")), 1920);
    // The 2580 x 1080 window is wider than the 1920 x 1080 display and shrinks to fit it.
    EXPECT_EQ(number(s.call("window_get_width")), 1920);
    EXPECT_EQ(number(s.call("window_get_height")), 804);
    EXPECT_EQ(number(s.call("camera_get_view_width", {view_camera()})), 1920);
}

// Ratio 0 follows the display's own shape.
TEST(UtilityRoomDisplay, ScreenRatioZeroTakesTheDisplayShape)
{
    scenario::Options o = utilities_fixture::Options();
    o.display_width = 3440;
    o.display_height = 1440;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    call(s, "apply_screen_ratio", {0});
    const double cam = call(s, "instance_find", {object::oCamera, 0}).real();
    EXPECT_EQ(number(s.var(cam, "view_width")), 2580);
    EXPECT_EQ(number(s.call("display_get_gui_width")), 2580);
}

TEST_F(UtilityRoom, ScreenModeSizesAndCentresTheWindow)
{
    ASSERT_TRUE(s.set_global("optionsFullscreen", 1).ok);
    call(s, "window_set_position", {0, 0});
    call(s, "screen_mode");
    EXPECT_EQ(number(s.call("window_get_width")), 1728);
    EXPECT_EQ(number(s.call("window_get_height")), 972);
    EXPECT_EQ(number(s.call("window_get_fullscreen")), 0);
    // The camera's alarm centres the window in the next step, where window_center puts it.
    EXPECT_EQ(number(s.call("window_get_x")), 0);
    EXPECT_EQ(number(s.call("window_get_y")), 0);
    ASSERT_EQ(s.step(), 1);
    const double x = number(s.call("window_get_x")), y = number(s.call("window_get_y"));
    EXPECT_EQ(x, (1920 - 1728) / 2);
    EXPECT_GT(y, 0);
    call(s, "window_center");
    EXPECT_EQ(number(s.call("window_get_x")), x);
    EXPECT_EQ(number(s.call("window_get_y")), y);

    // Mode 2: a borderless window the size of the display; mode 0: full screen.
    ASSERT_TRUE(s.set_global("optionsFullscreen", 2).ok);
    call(s, "screen_mode");
    EXPECT_EQ(number(s.call("window_get_width")), 1920);
    EXPECT_EQ(number(s.call("window_get_height")), 1080);
    EXPECT_EQ(number(s.call("window_get_showborder")), 0);
    ASSERT_TRUE(s.set_global("optionsFullscreen", 0).ok);
    call(s, "screen_mode");
    EXPECT_EQ(number(s.call("window_get_fullscreen")), 1);
    EXPECT_EQ(number(s.call("window_get_showborder")), 1);
}

TEST_F(UtilityRoom, ScreenModeWithoutACameraLeavesTheWindow)
{
    call(s, "instance_destroy", {camera()});
    ASSERT_TRUE(s.set_global("optionsFullscreen", 1).ok);
    const double width = number(s.call("window_get_width"));
    call(s, "screen_mode");
    EXPECT_EQ(number(s.call("window_get_width")), width);
}

TEST_F(UtilityRoom, ScreenShakeTakesOnlyAStrongerShake)
{
    const double cam = camera();
    ASSERT_TRUE(s.set_global("optionsScreenshake", 1).ok);
    ASSERT_TRUE(s.set_var(cam, "shakeRemain", 8).ok);
    call(s, "screen_shake", {5, 30});
    EXPECT_EQ(var(cam, "shakeMagnitude"), 0);
    EXPECT_EQ(var(cam, "shakeRemain"), 8);
    call(s, "screen_shake", {10, 20});
    EXPECT_EQ(var(cam, "shakeMagnitude"), 10);
    EXPECT_EQ(var(cam, "shakeRemain"), 10);
    EXPECT_EQ(var(cam, "shakeLength"), 20);
    // With shaking off nothing changes.
    ASSERT_TRUE(s.set_global("optionsScreenshake", 0).ok);
    call(s, "screen_shake", {50, 5});
    EXPECT_EQ(var(cam, "shakeRemain"), 10);
    EXPECT_EQ(var(cam, "shakeLength"), 20);
}

TEST_F(UtilityRoom, ControllerKeepsFractionsForLaterSteps)
{
    const double card = place(object::oCard, 100, 100);
    ASSERT_TRUE(s.set_var(card, "pushX", 0.4).ok);
    const double expected[] = {100, 100, 101};
    for (double x : expected) {
        ASSERT_EQ(s.step(), 1);
        EXPECT_EQ(var(card, "x"), x);
    }
    EXPECT_NEAR(controller(card, "__iXSpdLeft").real(), 0.2, 1e-9);
    EXPECT_EQ(against(card, "hori").real(), 0);
    // The draw position follows halfway each call.
    EXPECT_DOUBLE_EQ(controller(card, "drawX").real(), 100.5);
}

TEST_F(UtilityRoom, ControllerNudgesUpAOnePixelStep)
{
    const double card = place(object::oCard, 200, 200);
    place(object::oWall, 201, 200);
    ASSERT_TRUE(s.set_var(card, "pushX", 1).ok);
    ASSERT_EQ(s.step(), 1);
    EXPECT_EQ(var(card, "x"), 200);
    EXPECT_EQ(var(card, "y"), 199);
    EXPECT_EQ(against(card, "hori").real(), 1);
    ASSERT_EQ(s.step(), 1);
    EXPECT_EQ(var(card, "x"), 201);
    EXPECT_EQ(var(card, "y"), 199);
    EXPECT_EQ(against(card, "hori").real(), 0);
}

TEST_F(UtilityRoom, ControllerSlipsTowardANearGapOnly)
{
    // A one-pixel column of wall (or haze, which stops a card as well) to the right of each
    // card with one free row, 10 or 17 rows up or down.
    struct Case {
        double gap;  // rows up; below 0, rows down
        int32_t object;
        std::vector<double> ys;  // the card's y after each step
    };
    const Case cases[] = {{10, object::oWall, {300, 300, 299, 299, 298, 298}},
                          {17, object::oWall, {300, 300, 300, 300, 300, 300}},
                          {-10, object::oWall, {300, 300, 301, 301, 302, 302}},
                          {-16, object::oWall, {300, 300, 301, 301, 302, 302}},
                          {10, object::oHaze, {300, 300, 299, 299, 298, 298}}};
    double x = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " up, object " << c.object);
        const double card = place(object::oCard, x, 300);
        place(c.object, x + 1, 300 - c.gap + 1, 1, 60);
        place(c.object, x + 1, 300 - c.gap - 50, 1, 50);
        ASSERT_TRUE(s.set_var(card, "pushX", 1).ok);
        for (double y : c.ys) {
            ASSERT_EQ(s.step(), 1);
            EXPECT_EQ(var(card, "y"), y);
            EXPECT_EQ(var(card, "x"), x);
        }
        EXPECT_EQ(against(card, "hori").real(), 1);
        ASSERT_TRUE(s.set_var(card, "pushX", Value()).ok);
        x += 100;
    }
}

TEST_F(UtilityRoom, ControllerPushesOutOfAWallFirst)
{
    const double card = place(object::oCard, 400, 400);
    place(object::oWall, 390, 300, 11, 200);  // columns 390-400: the card's column is the last
    ASSERT_TRUE(s.set_var(card, "pushX", 0).ok);
    ASSERT_EQ(s.step(), 1);
    EXPECT_EQ(var(card, "x"), 401);
    EXPECT_EQ(var(card, "y"), 399);
    const std::vector<std::string> log = s.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Got the F out after 1 iterations"), log.end());
}

TEST_F(UtilityRoom, ControllerHazeStopsCardsButNotJumpingOnes)
{
    const double card = place(object::oCard, 500, 100);
    place(object::oHaze, 501, 0, 5, 300);
    ASSERT_TRUE(s.set_var(card, "pushX", 1).ok);
    ASSERT_EQ(s.step(2), 2);
    EXPECT_EQ(var(card, "x"), 500);
    ASSERT_TRUE(s.set_var(card, "state", "jump").ok);
    ASSERT_EQ(s.step(2), 2);
    EXPECT_EQ(var(card, "x"), 502);
    // A wall stops even a jumping card.
    const double jumper = place(object::oCard, 600, 100);
    place(object::oWall, 601, 0, 5, 300);
    ASSERT_TRUE(s.set_var(jumper, "state", "jump").ok);
    ASSERT_TRUE(s.set_var(jumper, "pushX", 1).ok);
    ASSERT_EQ(s.step(2), 2);
    EXPECT_EQ(var(jumper, "x"), 600);
}

TEST_F(UtilityRoom, ControllerHazeRuleByCard)
{
    struct Case {
        const char* type;
        const char* key;
        const char* state;
        bool own_top;       // cardTop is the card itself
        bool all_witches;   // allWitchesInStack
        bool crosses;       // the card moves into the haze
    };
    const Case cases[] = {
        {"Resource", "cWood", "", false, false, false},
        {"Witch", "cWitch", "", false, true, true},
        {"Witch", "cWitch", "", false, false, false},
        {"City", "cVoidNest", "", false, false, true},
        {"City", "cVoidHive", "", false, false, true},
        {"City", "cAncientEmpire", "", false, false, true},
        {"Enemy", "cRat", "", false, false, true},
        {"Resource", "cFlameOfWar", "", true, false, true},
        {"Resource", "cFlameOfFriendship", "", true, false, true},
        {"Resource", "cFlameOfWar", "stacked", true, false, false},
        {"Resource", "cFlameOfWar", "", false, false, false},
        {"Resource", "cWood", "jump", false, false, true},
    };
    place(object::oHaze, 101, 0, 3, 1000);
    double y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.key << " '" << c.state << "'");
        const double card = place(object::oCard, 100, y);
        ASSERT_TRUE(s.set_var(card, "type", c.type).ok);
        ASSERT_TRUE(s.set_var(card, "key", c.key).ok);
        ASSERT_TRUE(s.set_var(card, "state", c.state).ok);
        ASSERT_TRUE(s.set_var(card, "allWitchesInStack", c.all_witches).ok);
        if (c.own_top) {
            ASSERT_TRUE(s.set_var(card, "cardTop", s.var(card, "id").value).ok);
        }
        ASSERT_TRUE(s.set_var(card, "pushX", 1).ok);
        ASSERT_EQ(s.step(), 1);
        EXPECT_EQ(var(card, "x"), c.crosses ? 101 : 100);
        ASSERT_TRUE(s.set_var(card, "pushX", Value()).ok);
        y += 40;
    }
}

// A move of several pixels in one call stops at a wall only a few pixels away, in any
// direction, and one with the wall just out of reach goes the whole way: the walk may skip
// its checks only when nothing lies within reach of the whole move.
TEST_F(UtilityRoom, ControllerLongMovesStopAtNearWalls)
{
    struct Case {
        double push_x, push_y;
        double wall_dx, wall_dy, wall_w, wall_h;  // the wall, from the card
        double moved_x, moved_y;
        double hori, vert;
    };
    const Case cases[] = {
        {5, 0, 6, -50, 1, 100, 5, 0, 0, 0},     // the wall just beyond the last pixel
        {5, 0, 5, -50, 1, 100, 4, 0, 1, 0},     // the last pixel blocked
        {5, 0, 3, -50, 1, 100, 2, 0, 1, 0},
        {-5, 0, -5, -50, 1, 100, -4, 0, -1, 0},
        {0, 5, -50, 4, 100, 1, 0, 3, 0, 1},
        {0, -5, -50, -6, 100, 1, 0, -5, 0, 0},
        {0, -5, -50, -5, 100, 1, 0, -4, 0, -1},
        {12.5, 0, 40, -50, 1, 100, 12, 0, 0, 0},  // far away: the whole move, the fraction kept
        // A one-pixel post on the diagonal, met only by the last vertical pixel: that pixel is
        // dropped and the nudge sends the card one pixel back to the left.
        {3, 3, 3, 3, 1, 1, 2, 2, 0, 1},
    };
    double x = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "push " << c.push_x << "," << c.push_y << " wall at " << c.wall_dx << ","
                                        << c.wall_dy);
        const double y = 500;
        const double card = place(object::oCard, x, y);
        const double wall = place(object::oWall, x + c.wall_dx, y + c.wall_dy, c.wall_w, c.wall_h);
        ASSERT_TRUE(s.set_var(card, "pushX", c.push_x).ok);
        ASSERT_TRUE(s.set_var(card, "pushY", c.push_y).ok);
        ASSERT_EQ(s.step(), 1);
        EXPECT_EQ(var(card, "x"), x + c.moved_x);
        EXPECT_EQ(var(card, "y"), y + c.moved_y);
        EXPECT_EQ(against(card, "hori").real(), c.hori);
        EXPECT_EQ(against(card, "vert").real(), c.vert);
        call(s, "instance_destroy", {card});
        call(s, "instance_destroy", {wall});
        x += 200;
    }
}

// The card rules move a card's controller straight into its own step; a script calls its spdDir
// member. Both routes must leave the card, its remainders, its draw position and its wall marks
// alike: a free move that keeps fractions, a move into a wall (the full walk with its nudges and
// corner slip), and a controller whose check is one of the game's own, which must be asked even
// where the controller's own check would stop the card.
TEST_F(UtilityRoom, ControllerMovedStraightOrThroughItsMemberEndsAlike)
{
    struct Case {
        const char* what;
        double speed, direction;
        bool wall, open_check;
    };
    const Case cases[] = {
        {"free, keeping fractions", 2.7, 30, false, false},
        {"into a wall", 3, 0, true, false},
        {"with a check that collides nowhere", 3, 0, true, true},
    };
    constexpr double k_apart = 300, k_y = 500;
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double cards[2];
        for (int route = 0; route < 2; ++route) {
            const double at = x + k_apart * route;
            cards[route] = place(object::oCard, at, k_y);
            // Three columns from 3 pixels right of the card, 10 rows above and below it.
            if (c.wall) place(object::oWall, at + 3, k_y - 10, 3, 21);
            Value controller_value = s.var(cards[route], "move").value;
            if (c.open_check) controller_value[placeCheck] = knl::Method(fx_open_everywhere);
            for (int i = 0; i < 4; ++i) {
                if (route == 0) game::controller_spd_dir(controller_value, c.speed, c.direction);
                else controller_value[spdDir](c.speed, c.direction);
            }
        }
        EXPECT_EQ(var(cards[0], "x") - x, var(cards[1], "x") - (x + k_apart));
        EXPECT_EQ(var(cards[0], "y"), var(cards[1], "y"));
        for (const char* m : {"__iXSpdLeft", "__iYSpdLeft", "drawY"})
            EXPECT_DOUBLE_EQ(controller(cards[0], m).real(), controller(cards[1], m).real()) << m;
        EXPECT_DOUBLE_EQ(controller(cards[0], "drawX").real() - x,
                         controller(cards[1], "drawX").real() - (x + k_apart));
        for (const char* m : {"hori", "vert"}) EXPECT_EQ(against(cards[0], m).real(), against(cards[1], m).real()) << m;
        if (c.wall && !c.open_check) {
            // Stopped short of the wall, and slipping along it towards the free rows.
            EXPECT_EQ(var(cards[0], "x"), x + 2);
            EXPECT_EQ(against(cards[0], "hori").real(), 1);
        }
        if (c.open_check) { EXPECT_EQ(var(cards[0], "x"), x + 12); }
        x += 2 * k_apart;
    }
}

// A hard push walks hundreds of pixels in one call, and a card held against a wall asks the same
// few places at every pixel it has left: the card's own check answers a place asked again from
// its first answer, and the places ahead of a card moving freely in runs. Each case must end as
// the walk with a check of the game's own, which asks every place itself: pressed into a wall,
// sliding up along one, pressed into a corner, nudged past a post on the way, and stopped by a
// wall after a long free stretch.
TEST_F(UtilityRoom, ControllerHardPushesEndAsTheWalkThatAsksEveryPlace)
{
    struct Wall {
        double dx, dy, w, h;  // from the card
    };
    struct Case {
        const char* what;
        double speed, direction;
        std::vector<Wall> walls;
    };
    const Case cases[] = {
        {"pressed into a wall", 600, 0, {{200, -300, 3, 601}}},
        {"sliding up along a wall", 400, 20, {{150, -300, 3, 601}}},
        {"pressed into a corner", 500, 315, {{120, -300, 3, 601}, {-300, 90, 601, 3}}},
        {"nudged past a post", 300, 0, {{100, 0, 1, 1}}},
        {"stopped after a long free stretch", 300, 180, {{-290, -300, 3, 601}}},
    };
    constexpr double k_apart = 2000;
    double y = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double cards[2];
        for (int route = 0; route < 2; ++route) {
            const double at = 1000 + k_apart * route;
            cards[route] = place(object::oCard, at, y);
            for (const Wall& w : c.walls) place(object::oWall, at + w.dx, y + w.dy, w.w, w.h);
            Value controller_value = s.var(cards[route], "move").value;
            if (route == 1) controller_value[placeCheck] = knl::Method(fx_walls_only);
            for (int i = 0; i < 3; ++i) game::controller_spd_dir(controller_value, c.speed, c.direction);
        }
        const double moved_x = var(cards[0], "x") - 1000, moved_y = var(cards[0], "y") - y;
        EXPECT_GT(std::hypot(moved_x, moved_y), 90) << "the push walks far";
        EXPECT_EQ(moved_x, var(cards[1], "x") - (1000 + k_apart));
        EXPECT_EQ(moved_y, var(cards[1], "y") - y);
        for (const char* m : {"__iXSpdLeft", "__iYSpdLeft"})
            EXPECT_DOUBLE_EQ(controller(cards[0], m).real(), controller(cards[1], m).real()) << m;
        for (const char* m : {"hori", "vert"}) EXPECT_EQ(against(cards[0], m).real(), against(cards[1], m).real()) << m;
        y += 1000;
    }
}

// The walk past its free case works abs, sign, ceil, min and max of plain numbers itself only
// while each name still runs the engine's own built-in: rebound to a function that answers 0,
// the walk takes that answer. Three pixels towards a wall four pixels away, so that the walk
// checks every pixel; the wall itself is never reached.
TEST_F(UtilityRoom, ControllerWalkHonoursReboundMathsBuiltins)
{
    struct Case {
        const char* name;  // the built-in rebound; null for none
        double push;
        double x;     // where the card ends, from where it started
        double left;  // __iXSpdLeft afterwards
    };
    const Case cases[] = {
        {nullptr, 3, 3, 0},
        {nullptr, -3, -3, 0},
        {"abs", 3, 0, 3},    // the walk sees nothing left to walk
        {"sign", 3, 0, 0},   // every pixel a step of 0
        {"ceil", 3, 1, 0},   // a step limit of 0: one pixel, then the rest is dropped
        {"max", 3, 1, 0},    // approach from above lands on 0 at once
        {"min", -3, -1, 0},  // and from below
    };
    const BuiltinFn answer_zero = [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        value_from_real(&result, 0);
        result.flags = 0;
    };
    double at = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "none rebound");
        const double card = place(object::oCard, at, 900);
        place(object::oWall, at + (c.push > 0 ? 4 : -4), 900);
        BuiltinFn own = nullptr;
        if (c.name != nullptr) {
            Builtin_GetEntry(Builtin_IndexOf(c.name), nullptr, &own, nullptr);
            ASSERT_NE(own, nullptr);
            ASSERT_GE(Builtin_Find(c.name, answer_zero), 0);
        }
        ASSERT_TRUE(s.set_var(card, "pushX", c.push).ok);
        const int stepped = s.step();
        if (own != nullptr) Builtin_Find(c.name, own);
        ASSERT_EQ(stepped, 1);
        EXPECT_EQ(var(card, "x"), at + c.x);
        EXPECT_EQ(var(card, "y"), 900);
        EXPECT_EQ(controller(card, "__iXSpdLeft").real(), c.left);
        EXPECT_EQ(against(card, "hori").real(), 0);
        ASSERT_TRUE(s.set_var(card, "pushX", Value()).ok);
        at += 100;
    }
}

// A push-out and a corner slip of the game's own, put in the controller's members: each counts its
// calls and the controller it ran on; the slip answers a gap below.
knl::Var push_out_member{"__iGtfo"}, slip_member{"__iCornerSlipVert"};
int g_own_calls = 0;
QJObjectBase* g_own_self = nullptr;
KNL_METHOD(fx_counted_push_out)
{
    ++g_own_calls;
    g_own_self = f.self().object();
    return f.ret();
}
KNL_METHOD(fx_slip_down)
{
    ++g_own_calls;
    g_own_self = f.self().object();
    return f.ret(1);
}

// The movement step runs the controller's own push-out and corner slip without calling the
// members, only while they hold them: a member the game has replaced is called, on the
// controller, once a step, and its answer is the one taken. A card pushed into a wall 3 pixels
// to its right (21 rows, centred on it), which its own slip answers with the gap above (-1).
TEST_F(UtilityRoom, ControllerCallsAReplacedPushOutOrCornerSlip)
{
    struct Case {
        const char* what;
        knl::Var* member;
        knl::MethodBody body;
        double y_left;  // __iYSpdLeft after the push
    };
    const Case cases[] = {
        {"own members", nullptr, nullptr, -0.5},
        {"push-out replaced", &push_out_member, fx_counted_push_out, -0.5},
        {"corner slip replaced", &slip_member, fx_slip_down, 0.5},
    };
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double card = place(object::oCard, x, 500);
        place(object::oWall, x + 3, 490, 3, 21);
        Value controller_value = s.var(card, "move").value;
        if (c.member != nullptr) controller_value[*c.member] = knl::Method(c.body);
        g_own_calls = 0;
        g_own_self = nullptr;
        game::controller_spd_dir(controller_value, 3, 0);
        EXPECT_EQ(var(card, "x"), x + 2);
        EXPECT_EQ(against(card, "hori").real(), 1);
        EXPECT_EQ(controller(card, "__iYSpdLeft").real(), c.y_left);
        EXPECT_EQ(g_own_calls, c.member != nullptr ? 1 : 0);
        if (c.member != nullptr) {
            EXPECT_EQ(g_own_self, controller_value.object());
        }
        x += 200;
    }
}

// Fault mended: a check that collides everywhere used to keep the push-out searching for ever.
TEST_F(UtilityRoom, ControllerPushOutGivesUpWhereNothingIsFree)
{
    const double card = place(object::oCard, 700, 100);
    call(s, "fx_stuck_controller", {card});
    ASSERT_TRUE(s.set_var(card, "pushX", 1).ok);
    ASSERT_EQ(s.step(), 1);
    EXPECT_EQ(var(card, "x"), 700);
    EXPECT_EQ(var(card, "y"), 100);
    const std::vector<std::string> log = s.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Could not get out within 256 pixels"), log.end());
}

// A card held in place (no push) inside a wall that covers the square of 801 pixels around
// (at_x, at_y) but for the columns from `gap` pixels right of it on (none within range when
// gap is 0): the first free place of its push-out is (at_x + gap, y - gap) from any y near
// at_y, as every dx left of the gap is walled whatever dy, and the first dy at the gap is the
// ring's top.
struct Wedged {
    double card = 0, wall = 0;
};

// The log's lines from `from` on.
std::vector<std::string> log_since(Scenario& s, size_t from)
{
    const std::vector<std::string> log = s.log();
    return {log.begin() + std::ptrdiff_t(std::min(from, log.size())), log.end()};
}

bool logged(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

std::string got_out(int ring) { return "Got the F out after " + std::to_string(ring) + " iterations"; }

// The most places one ring of the push-out tries (its outermost), and its first rings that every
// search tries whole.
constexpr uint64_t k_longest_ring = 8 * 256;
constexpr uint64_t k_sure_rings = 17 * 17 - 1;

class UtilityRoomPushOut : public UtilityRoom {
protected:
    Wedged wedge(double at_x, double at_y, int gap)
    {
        Wedged w;
        w.card = place(object::oCard, at_x, at_y);
        const double right = gap == 0 ? 400 : gap;
        w.wall = place(object::oWall, at_x - 400, at_y - 400, 400 + right, 801);
        EXPECT_TRUE(s.set_var(w.card, "pushX", 0).ok);
        return w;
    }
    // Puts the card at (at_x, at_y), as a stack pressing it back into its wall would.
    void press(double card, double at_x, double at_y)
    {
        ASSERT_TRUE(s.set_var(card, "x", at_x).ok);
        ASSERT_TRUE(s.set_var(card, "y", at_y).ok);
    }
    // One frame; the places its push-outs tried.
    uint64_t step_counted()
    {
        const uint64_t before = game::push_out_places_tried();
        EXPECT_EQ(s.step(), 1);
        return game::push_out_places_tried() - before;
    }
    // Frames in which the cards, wedged at (x, 2000) for the x given, are pressed back in every
    // frame, each time a pixel lower than the last (on from 2000 again after 300), as a pile's
    // stack presses its cards to a new place each frame.
    void press_every_frame(const std::vector<Wedged>& cards, const std::vector<double>& at_x, int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            const double y = 2000 + m_pressed++ % 300;
            for (size_t i = 0; i < cards.size(); ++i) press(cards[i].card, at_x[i], y);
            step_counted();
        }
    }
    // The place press_every_frame presses the cards to next.
    double next_pressed() const { return 2000 + m_pressed % 300; }
    int m_pressed = 0;
    // A card that searches through 71 rings whenever it is pressed back in, 20,448 places, enough
    // to make a frame heavy; far from the cases' cards.
    std::vector<Wedged> make_load(std::vector<double>& at_x)
    {
        at_x = {40000};
        return {wedge(at_x[0], 2000, 71)};
    }
    void remove(const std::vector<Wedged>& cards)
    {
        for (const Wedged& w : cards) {
            call(s, "instance_destroy", {w.card});
            call(s, "instance_destroy", {w.wall});
        }
    }
};

// Fault mended: a card wedged deep in a wall tried every place within the push-out's range,
// over 263,000 of them, in every frame it stood there, and a board of cards that their stack
// pressed back into the haze frame after frame took seconds a frame. On a board whose push-outs
// have tried that many places for two seconds, a card's search is spread over frames within
// the frame's places, and it ends where the whole search would: the first free place by ring,
// then dx, then dy. In each case a card pressed in every frame makes the board heavy for long;
// then it goes, and the case's card is held in its wall; `narrowed` (when not 0) moves its gap
// nearer after two frames, which must start the search afresh (the rings already searched held
// no free place before, but do now).
TEST_F(UtilityRoomPushOut, ControllerPushOutFromDeepInAWallIsSpreadOverFrames)
{
    struct Case {
        const char* what;
        int gap;       // 0: no gap within range
        int narrowed;  // the gap after two frames, or 0
    };
    const Case cases[] = {
        {"no free place within range", 0, 0},
        {"a free place 150 pixels off", 150, 0},
        {"a wall that changes under the search", 200, 20},
    };
    // What a frame's push-outs may try at most with one card searching: far fewer than one whole
    // search of 263,000 places, or of the 90,000 places within 150 pixels.
    constexpr uint64_t k_frame_bound = game::k_push_out_held_places + k_longest_ring + k_sure_rings;
    double at_x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double at_y = 2000;
        std::vector<double> load_x;
        const std::vector<Wedged> load = make_load(load_x);
        press_every_frame(load, load_x, game::k_push_out_heavy_frames + 1);
        remove(load);
        const Wedged w = wedge(at_x, at_y, c.gap);
        const size_t from = s.log().size();
        uint64_t last = 0;
        int frames = 0;
        for (; frames < 60; ++frames) {
            if (frames == 2 && c.narrowed != 0) {
                ASSERT_TRUE(s.set_var(w.wall, "image_xscale", 400 + c.narrowed).ok);
            }
            last = step_counted();
            EXPECT_LE(last, k_frame_bound) << "frame " << frames;
            if (c.gap != 0 && var(w.card, "x") != at_x) break;
            if (c.gap == 0 && last == 0) break;
        }
        // It took frames: the bound held the search back.
        EXPECT_GE(frames, 2);
        const int gap = c.narrowed != 0 ? c.narrowed : c.gap;
        const std::vector<std::string> log = log_since(s, from);
        if (gap == 0) {
            EXPECT_EQ(var(w.card, "x"), at_x);
            EXPECT_EQ(var(w.card, "y"), at_y);
            EXPECT_TRUE(logged(log, "Could not get out within 256 pixels"));
            // The search has ended: a card that stays put asks nothing more.
            EXPECT_EQ(last, 0u);
        } else {
            EXPECT_EQ(var(w.card, "x"), at_x + gap);
            EXPECT_EQ(var(w.card, "y"), at_y - gap);
            EXPECT_TRUE(logged(log, got_out(gap)));
        }
        remove({w});
        at_x += 2000;
    }
}

// Fault mended: the frame's bound once held back every far search, and ordinary boards make them
// (a stack let fall on a wall, each of its cards pushed out through a hundred rings or more in
// one frame; a pile that churns for a second, its cards pressed in again frame after frame), so
// cards moved a frame later than they do and a bot's day went otherwise. Such searches are whole
// and end in their frame, however many places the frame tries in all, until a board has tried
// that many for two seconds.
TEST_F(UtilityRoomPushOut, ControllerPushOutsOfOrdinaryBoardsEndInTheirFrame)
{
    // Cards new to their walls, together far past the places that make a frame heavy.
    const int gaps[] = {60, 80, 100, 120};
    std::vector<Wedged> wedged;
    for (size_t i = 0; i < std::size(gaps); ++i) wedged.push_back(wedge(2000 + 2000 * double(i), 2000, gaps[i]));
    const size_t from = s.log().size();
    EXPECT_GT(step_counted(), uint64_t(game::k_push_out_heavy_places) * 6);
    const std::vector<std::string> log = log_since(s, from);
    for (size_t i = 0; i < wedged.size(); ++i) {
        SCOPED_TRACE(gaps[i]);
        EXPECT_EQ(var(wedged[i].card, "x"), 2000 + 2000 * double(i) + gaps[i]);
        EXPECT_EQ(var(wedged[i].card, "y"), 2000 - gaps[i]);
        EXPECT_TRUE(logged(log, got_out(gaps[i])));
    }

    // A card pressed back in every frame, its search ending in the frame each time: alone and
    // short, or far and heavy for fewer frames in a row than make the board heavy for long.
    struct Again {
        const char* what;
        int gap, frames;
    };
    const Again again[] = {{"alone and short", 30, 40}, {"heavy for a while", 150, game::k_push_out_heavy_frames}};
    double again_x = 12000;
    for (const Again& a : again) {
        SCOPED_TRACE(a.what);
        // Light frames before, as on a board come to rest.
        for (int frame = 0; frame < 3; ++frame) step_counted();
        const Wedged w = wedge(again_x, 2000, a.gap);
        for (int frame = 0; frame < a.frames; ++frame) {
            SCOPED_TRACE(frame);
            press(w.card, again_x, 2000 + frame);
            step_counted();
            EXPECT_EQ(var(w.card, "x"), again_x + a.gap);
            EXPECT_EQ(var(w.card, "y"), 2000 + frame - a.gap);
        }
        remove({w});
        again_x += 2000;
    }
}

// A far search pressed back to the very place it started from, with nothing changed near, ends
// where it ended before without trying a place again; anything changed near starts it afresh,
// and it ends where the whole search ends now. The changes are made in turn, the card pressed
// back each time.
TEST_F(UtilityRoomPushOut, ControllerPushOutTakesItsLastAnswerWhileNothingNearChanges)
{
    const double at_x = 2000, at_y = 2000;
    const Wedged w = wedge(at_x, at_y, 50);
    const double far_wall = place(object::oWall, at_x + 1200, at_y, 10, 10);
    step_counted();
    ASSERT_EQ(var(w.card, "x"), at_x + 50);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool searched;
        int ring;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false, 50},
        {"a wall far off moved", [&] { ASSERT_TRUE(s.set_var(far_wall, "x", at_x + 1100).ok); }, false, 50},
        {"the card's wall narrowed", [&] { ASSERT_TRUE(s.set_var(w.wall, "image_xscale", 400 + 30).ok); }, true, 30},
        {"nothing changed since", [] {}, false, 30},
        {"a wall came where the answer was", [&] { place(object::oWall, at_x + 30, at_y - 30, 5, 1); }, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(w.card, at_x, at_y);
        c.change();
        const size_t from = s.log().size();
        const uint64_t tried = step_counted();
        EXPECT_EQ(tried > 0, c.searched) << tried;
        EXPECT_EQ(var(w.card, "x"), at_x + c.ring);
        EXPECT_TRUE(logged(log_since(s, from), got_out(c.ring)));
    }
    // The wall over the old answer pushes the card a pixel down the gap's first column.
    EXPECT_EQ(var(w.card, "y"), at_y - 29);
}

// Cards pressed back into their walls every frame, at a new place each time, as a pile's stack
// presses them: after two seconds of it, a frame tries at most the frame's places, a ring more
// and each card's sure rings, where before the cards searched 44,000 places every frame; held
// still, each gets out where the whole search would have brought it.
TEST_F(UtilityRoomPushOut, ControllerPushOutsOfCardsPressedInEveryFrameStayWithinTheFramesBound)
{
    constexpr int k_cards = 3, k_gap = 60;
    std::vector<Wedged> wedged;
    std::vector<double> at_x;
    for (int i = 0; i < k_cards; ++i) {
        at_x.push_back(2000 + 2000 * i);
        wedged.push_back(wedge(at_x.back(), 2000, k_gap));
    }
    press_every_frame(wedged, at_x, game::k_push_out_heavy_frames + 1);
    const uint64_t bound = game::k_push_out_held_places + k_longest_ring + k_cards * k_sure_rings;
    for (int frame = 0; frame < 8; ++frame) {
        const double y = next_pressed();
        for (int i = 0; i < k_cards; ++i) press(wedged[size_t(i)].card, at_x[size_t(i)], y);
        ++m_pressed;
        EXPECT_LE(step_counted(), bound) << "frame " << frame;
    }
    // Held where the last frame pressed them, each gets out within a few frames.
    const double held_y = next_pressed() - 1;
    for (int frame = 0; frame < 60; ++frame) {
        int out = 0;
        for (int i = 0; i < k_cards; ++i) out += var(wedged[size_t(i)].card, "x") != at_x[size_t(i)];
        if (out == k_cards) break;
        EXPECT_LE(step_counted(), bound) << "held, frame " << frame;
    }
    for (int i = 0; i < k_cards; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(var(wedged[size_t(i)].card, "x"), at_x[size_t(i)] + k_gap);
        EXPECT_EQ(var(wedged[size_t(i)].card, "y"), held_y - k_gap);
    }
}

TEST_F(UtilityRoom, MovementSlidesOrCreepsAgainstWalls)
{
    // A free path moves the whole way and answers false.
    const double mover = place(object::oCard, 100, 800);
    EXPECT_FALSE(call(s, "fx_with", {mover, "movement_and_collision", 0, 4, object::oWall}).truthy());
    EXPECT_EQ(var(mover, "x"), 104);
    // No direction or no speed: nothing moves.
    EXPECT_FALSE(call(s, "fx_with", {mover, "movement_and_collision", -1, 4, object::oWall}).truthy());
    EXPECT_FALSE(call(s, "fx_with", {mover, "movement_and_collision", 0, 0, object::oWall}).truthy());
    EXPECT_EQ(var(mover, "x"), 104);
    // Into a tall wall: no way round within 75 degrees, so it creeps up to the wall.
    place(object::oWall, 107, 500, 5, 600);
    EXPECT_TRUE(call(s, "fx_with", {mover, "movement_and_collision", 0, 4, object::oWall}).truthy());
    EXPECT_EQ(var(mover, "x"), 106);
    EXPECT_EQ(var(mover, "y"), 800);
    // Against it already: blocked, and the creep makes no step.
    EXPECT_TRUE(call(s, "fx_with", {mover, "movement_and_collision", 0, 4, object::oWall}).truthy());
    EXPECT_EQ(var(mover, "x"), 106);
}

// Fault mended: unit steps along a diagonal can pass the corner of a one-pixel wall that only the
// blocked target touches (the steps before and after it cover the pixels diagonally either
// side); with every way round blocked the creep used to walk on for ever past it. It now stops
// after ceil(speed) + 1 unit steps.
TEST_F(UtilityRoom, MovementCreepIsBounded)
{
    // Direction 315 (down and right), started so that x crosses a pixel boundary a fifth of a
    // step before the target and y a fifth after it.
    const double a = 0.7071067811865476, speed = 4.5;
    const double x0 = 1000.5302, y0 = 1000.1059;
    const double tx = x0 + speed * a, ty = y0 + speed * a;
    auto pixel = [](double v) { return std::floor(v + 0.5); };
    place(object::oWall, pixel(tx), pixel(ty));
    // Every slide candidate (across the motion, up to 18 pixels each side) is a wall pixel.
    for (int side_step = 1; side_step <= 18; ++side_step) {
        const double off = side_step * a;
        place(object::oWall, pixel(tx + off), pixel(ty - off));
        place(object::oWall, pixel(tx - off), pixel(ty + off));
    }
    const double mover = place(object::oCard, x0, y0);
    auto meets = [&](double k) {
        return call(s, "fx_with", {mover, "place_meeting", x0 + k * a, y0 + k * a, object::oWall}).truthy();
    };
    ASSERT_TRUE(meets(speed));
    for (int k = 1; k <= 40; ++k) ASSERT_FALSE(meets(k)) << "unit step " << k;
    EXPECT_TRUE(call(s, "fx_with", {mover, "movement_and_collision", 315, speed, object::oWall}).truthy());
    EXPECT_NEAR(var(mover, "x"), x0 + 6 * a, 1e-3);
    EXPECT_NEAR(var(mover, "y"), y0 + 6 * a, 1e-3);
}

} // namespace
