// The board's backdrop, tints, haze and particles in the game as it ships: border fills, the
// void crisis tint, drifting clouds, the evening tint and its sparkle burst, the haze that keeps
// to its card, and sparks, hearts, smoke, starbits and sparkles, in kilnary's own data file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/environment_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using board_room::Number;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

double Var(Scenario& s, const Value& instance, const char* name)
{
    const scenario::Answer a = s.var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value.real();
}
void SetVar(Scenario& s, const Value& instance, const char* name, const Value& v)
{
    EXPECT_TRUE(s.set_var(instance.real(), name, v).ok) << name;
}
bool Exists(Scenario& s, const Value& instance) { return Call(s, "instance_exists", {instance}).truthy(); }
int Count(Scenario& s, int object) { return Call(s, "instance_number", {Value(object)}).to_int(); }
Value Make(Scenario& s, int object, double x, double y)
{
    return Call(s, "instance_create_layer", {Value(x), Value(y), Value("Instances"), Value(object)});
}

// ---- backgrounds and overlays ----

TEST(BoardBackdrop, EachBorderFillKnowsItsSideFromTheRoom)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    ASSERT_EQ(Count(*s, object::oBGBorderFill), 4);
    // West, east, north and south of the board, in the room's order.
    const char* const sides[] = {"left", "right", "top", "bottom"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sides[i]);
        const Value fill = Call(*s, "instance_find", {Value(object::oBGBorderFill), Value(i)});
        for (const char* side : sides)
            EXPECT_EQ(s->var(fill.real(), side).value.truthy(), std::string(side) == sides[i]) << side;
    }
    // Made outside the room, a fill has no side.
    const Value loose = Make(*s, object::oBGBorderFill, 0, 0);
    for (const char* side : sides) EXPECT_FALSE(s->var(loose.real(), side).value.truthy()) << side;
}

TEST(BoardBackdrop, TheCrisisTintSnapsInDuringAFadeAndFadesOutToExactlyNothing)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value tint = Call(*s, "instance_find", {Value(object::oBGCrisis), Value(0)});
    EXPECT_EQ(Var(*s, tint, "image_alpha"), 0);
    // A crisis without a room fade: one step of 0.005 a draw.
    // Alpha is kept in single precision, so the steps are compared within its resolution.
    ASSERT_TRUE(s->set_global("voidBG", Value(true)).ok);
    s->step(1);
    EXPECT_NEAR(Var(*s, tint, "image_alpha"), 0.005, 1e-6);
    // With a room fade on, full at once.
    const Value fade = Make(*s, object::oRoomTransition, 0, 0);
    // A fade darkening towards the board room itself, so that the step changes no room.
    SetVar(*s, fade, "target", Value(knl_asset::room::Main));
    s->step(1);
    EXPECT_EQ(Var(*s, tint, "image_alpha"), 1);
    Call(*s, "instance_destroy", {fade});
    // The crisis over: down by 0.005 a draw, never below nothing, and still once within the
    // comparison epsilon of it.
    ASSERT_TRUE(s->set_global("voidBG", Value(false)).ok);
    s->step(1);
    EXPECT_NEAR(Var(*s, tint, "image_alpha"), 0.995, 1e-6);
    s->step(198);
    EXPECT_NEAR(Var(*s, tint, "image_alpha"), 0.005, 1e-5);
    s->step(1);
    const double last = Var(*s, tint, "image_alpha");
    EXPECT_GE(last, 0);
    EXPECT_LE(last, 0.00001);
    s->step(3);
    EXPECT_EQ(Var(*s, tint, "image_alpha"), last);
    // A board entered mid-crisis shows the tint at once.
    ASSERT_TRUE(s->set_global("voidBG", Value(true)).ok);
    EXPECT_EQ(Var(*s, Make(*s, object::oBGCrisis, 0, 0), "image_alpha"), 1);
}

TEST(BoardBackdrop, CloudsDriftAndJumpBackOneStepAfterTheirEnd)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const struct Case {
        int object;
        double spd;
    } cases[] = {{object::oCloudOverlay, 0.5}, {object::oCloudOverlayBig, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Value cloud = Call(*s, "instance_find", {Value(c.object), Value(0)});
        EXPECT_EQ(Var(*s, cloud, "spd"), c.spd);
        const double start = Var(*s, cloud, "startX");
        const double end = Var(*s, cloud, "endX");
        EXPECT_EQ(end - start, Call(*s, "sprite_get_width", {Value(Var(*s, cloud, "sprite_index"))}).real() *
                                   Var(*s, cloud, "image_xscale"));
        SetVar(*s, cloud, "x", Value(end - c.spd));
        s->step(1);
        // Positions are kept in single precision.
        EXPECT_NEAR(Var(*s, cloud, "x"), end, 1e-3);
        s->step(1);
        EXPECT_EQ(Var(*s, cloud, "x"), start);
        s->step(1);
        EXPECT_NEAR(Var(*s, cloud, "x"), start + c.spd, 1e-3);
    }
}

TEST(BoardBackdrop, ThePinkTintFollowsTheLastThirtyPercentOfTheDay)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value pink = Call(*s, "instance_find", {Value(object::oPinkOverlay), Value(0)});
    const double max = s->global("dayTimerMax").value.real();
    const struct Case {
        double fraction, alpha;
    } cases[] = {{0.8, 0.1}, {0.7, 0}, {1.0, 0.3}, {0.35, -0.35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // The day clock moves on by itself; the tint reads it in the overlay's step.
        ASSERT_TRUE(s->set_global("daySpeed", Value(0)).ok);
        ASSERT_TRUE(s->set_global("dayTimer", Value(max * c.fraction)).ok);
        s->step(1);
        EXPECT_NEAR(Var(*s, pink, "image_alpha"), c.alpha, 1e-6);
    }
    // While the end of the day runs, the tint keeps its value.
    Make(*s, object::oEndOfDay, 0, 0);
    ASSERT_TRUE(s->set_global("dayTimer", Value(0)).ok);
    s->step(1);
    EXPECT_NEAR(Var(*s, pink, "image_alpha"), -0.35, 1e-6);
}

TEST(BoardBackdrop, TheEndOfTheDayBurstsIntoAThousandSparklesOverTheBoard)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value pink = Call(*s, "instance_find", {Value(object::oPinkOverlay), Value(0)});
    SetVar(*s, pink, "sparkleTime", Value(true));
    s->step(1);
    EXPECT_FALSE(s->var(pink.real(), "sparkleTime").value.truthy());
    ASSERT_EQ(Count(*s, object::oPinkSparkle), 1000);
    // Every one was made inside the playable board (they have moved one step since).
    const double left = Number(*s, "oMapMarkerTopLeft", "x"), top = Number(*s, "oMapMarkerTopLeft", "y");
    const double right = Number(*s, "oMapMarkerBottomRight", "x"), bottom = Number(*s, "oMapMarkerBottomRight", "y");
    for (int i = 0; i < 1000; i += 37) {
        const Value p = Call(*s, "instance_find", {Value(object::oPinkSparkle), Value(i)});
        EXPECT_TRUE(Var(*s, p, "xstart") >= left && Var(*s, p, "xstart") <= right) << i;
        EXPECT_TRUE(Var(*s, p, "ystart") >= top && Var(*s, p, "ystart") <= bottom) << i;
    }
}

TEST(BoardBackdrop, ABurstOverABoardOfNothingEndsEmptyHanded)
{
    auto s = board_room::Board(environment_fixture::HeldCamera());
    ASSERT_TRUE(s);
    // The playable space held at no size: no point of the room is inside it.
    board_room::Set(*s, "oPlayableSpace", "image_xscale", Value(0));
    board_room::Set(*s, "oPlayableSpace", "image_yscale", Value(0));
    const Value pink = Call(*s, "instance_find", {Value(object::oPinkOverlay), Value(0)});
    SetVar(*s, pink, "sparkleTime", Value(true));
    EXPECT_EQ(s->step(1), 1);
    EXPECT_TRUE(s->running());
    EXPECT_EQ(Count(*s, object::oPinkSparkle), 0);
    EXPECT_EQ(Var(*s, pink, "image_alpha"), 0);
}

// ---- haze ----

TEST(BoardHaze, KeepsToItsCardAndGoesAfterIt)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const double start_y = Number(*s, "oMapMarkerBottomRight", "startY");
    const struct Case {
        const char* key;
        double y;
        double xscale, yscale;  // set by the creator, 0 to keep the haze's own
        double want_xscale, want_yscale, shift;
    } cases[] = {
        {"cVoidNest", 3000, 0, 0, 1, 4.5, 0},
        {"cVoidHive", start_y + 100, 0, 0, 2.3, 2, 110},
        {"cVoidNest", start_y + 0.000005, 0, 0, 1, 4.5, 0},  // not below, within the epsilon
        {"cVoidKing2", start_y + 100, 9.2, 2, 9.2, 2, 0},
        {"cAncientEmpire", 3000, 0, 1.95, 1, 1.95, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at y " << c.y);
        const Value card = cards_fixture::MakeCard(*s, c.key, 3500, c.y);
        const Value haze = Make(*s, object::oHaze, 3500, c.y);
        SetVar(*s, haze, "origin", card);
        if (c.xscale != 0) SetVar(*s, haze, "image_xscale", Value(c.xscale));
        if (c.yscale != 0) SetVar(*s, haze, "image_yscale", Value(c.yscale));
        // Scales are kept in single precision.
        EXPECT_NEAR(Var(*s, haze, "image_xscale"), c.want_xscale, 1e-6);
        EXPECT_NEAR(Var(*s, haze, "image_yscale"), c.want_yscale, 1e-6);
        EXPECT_EQ(Var(*s, haze, "depth"), -1);
        // It follows its card, one draw behind.
        SetVar(*s, card, "x", Value(3600));
        SetVar(*s, card, "y", Value(c.y + 40));
        s->step(1);
        EXPECT_EQ(Var(*s, haze, "x"), Var(*s, card, "x"));
        EXPECT_EQ(Var(*s, haze, "y"), Var(*s, card, "y") + c.shift);
        EXPECT_EQ(Call(*s, "array_length", {s->var(haze.real(), "uvs").value}).to_int(), 8);
        // Its mask stands where it is drawn (a card below the board has been put back onto it by
        // its step meanwhile, and the haze went with it).
        EXPECT_EQ(Call(*s, "collision_point", {Var(*s, card, "x"), Value(Var(*s, card, "y") + c.shift),
                                                Value(object::oHaze), Value(false), Value(false)}).real(),
                  haze.real());
        Call(*s, "instance_destroy", {card});
        EXPECT_TRUE(Exists(*s, haze));
        s->step(1);
        EXPECT_FALSE(Exists(*s, haze));
    }
}

TEST(BoardHaze, AHazeWithoutACardStaysForever)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value haze = Make(*s, object::oHaze, 3500, 3000);
    EXPECT_EQ(Var(*s, haze, "origin"), -1);
    s->step(3);
    EXPECT_TRUE(Exists(*s, haze));
    EXPECT_EQ(Var(*s, haze, "x"), 3500);
}

// ---- particles ----

TEST(BoardParticles, SparksHeartsAndSmokeFlyWaitShrinkAndGo)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const struct Case {
        int object;
        double scale, rate;
        int last_step;  // the step it is destroyed in
    } cases[] = {
        {object::oHitSpark, 1.25, 0.125, 15},
        {object::oHitSparkHeart, 0.96, 0.12, 13},
        {object::oSmoke, 2.4, 0.08, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Value p = Make(*s, c.object, 3000, 3000);
        SetVar(*s, p, "image_xscale", Value(c.scale));
        SetVar(*s, p, "image_yscale", Value(c.scale));
        SetVar(*s, p, "direction", Value(90));
        EXPECT_EQ(Var(*s, p, "scaleRate"), c.rate);
        for (int step = 1; step <= c.last_step; ++step) {
            s->step(1);
            if (step < c.last_step) {
                ASSERT_TRUE(Exists(*s, p)) << "step " << step;
                const double want = step <= 5 ? c.scale : c.scale - (step - 5) * c.rate;
                // Scales are kept in single precision.
                EXPECT_NEAR(Var(*s, p, "image_xscale"), want, 1e-6) << "step " << step;
                EXPECT_NEAR(Var(*s, p, "image_yscale"), want, 1e-6) << "step " << step;
            }
        }
        EXPECT_FALSE(Exists(*s, p));
    }
}

TEST(BoardParticles, SparksFaceTheirFlightAndSmokeSpins)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value spark = Make(*s, object::oHitSpark, 3000, 3000);
    SetVar(*s, spark, "direction", Value(90));
    const Value smoke = Make(*s, object::oSmoke, 3000, 3000);
    SetVar(*s, smoke, "rotateSpd", Value(-2));
    SetVar(*s, smoke, "direction", Value(180));
    const double smoke_x = Var(*s, smoke, "x");
    s->step(4);
    EXPECT_EQ(Var(*s, spark, "image_angle"), 90);
    EXPECT_EQ(Var(*s, spark, "y"), 3000 - 16);  // 4 px a step, upwards
    EXPECT_EQ(Var(*s, spark, "x"), 3000);
    // Two degrees clockwise a step (the angle may be kept within a turn).
    EXPECT_EQ(std::fmod(Var(*s, smoke, "image_angle") + 360, 360), 352);
    EXPECT_EQ(Var(*s, smoke, "x"), smoke_x - 9);  // 2.25 px a step, the fractions carried
    // A particle nobody aims flies to the right.
    const Value unaimed = Make(*s, object::oHitSpark, 3000, 3000);
    s->step(1);
    EXPECT_EQ(Var(*s, unaimed, "x"), 3004);
}

TEST(BoardParticles, AStarbitHopsInWholePixelsAndShrinksAfterItsFirstLanding)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value star = Make(*s, object::oStarbit, 3000, 3000);
    EXPECT_EQ(Var(*s, star, "jumpSpd"), 8);
    std::vector<double> moves;
    double x = Var(*s, star, "x");
    for (int i = 0; i < 5; ++i) {
        s->step(1);
        moves.push_back(Var(*s, star, "x") - x);
        x = Var(*s, star, "x");
        EXPECT_EQ(Var(*s, star, "y"), 3000);
        EXPECT_GT(Var(*s, star, "z"), 0);
    }
    EXPECT_EQ(moves, (std::vector<double>{3, 3, 3, 3, 4}));
    // The first hop lands in its 20th step; from there it shrinks by 0.05 a step.
    s->step(15);
    EXPECT_EQ(Var(*s, star, "bounceCount"), 2);
    EXPECT_NEAR(Var(*s, star, "image_xscale"), 0.95, 1e-6);
}

TEST(BoardParticles, AStarbitWhoseCurveNeverRisesGoesInItsTwentiethStep)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value star = Make(*s, object::oStarbit, 3000, 3000);
    // Held on a channel of no points, flat at nothing, every step is a landing. The game keeps
    // the channel (a global), so the collector sees it in use.
    ASSERT_TRUE(s->set_global("flatChannel", Call(*s, "animcurve_channel_new")).ok);
    for (int step = 1; step < 20; ++step) {
        SetVar(*s, star, "jumpCurve", s->global("flatChannel").value);
        s->step(1);
        ASSERT_TRUE(Exists(*s, star)) << step;
        EXPECT_EQ(Var(*s, star, "x"), 3000);
        EXPECT_EQ(Var(*s, star, "bounceCount"), step + 1);
        EXPECT_EQ(Var(*s, star, "jumpPercent"), 0);
    }
    SetVar(*s, star, "jumpCurve", s->global("flatChannel").value);
    s->step(1);
    EXPECT_FALSE(Exists(*s, star));
}

TEST(BoardParticles, SparklesLiveAsLongAsTheirSize)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const struct Case {
        int object;
        double scale;
        int last_step;
    } cases[] = {
        {object::oPinkSparkle, 0.5, 35},
        {object::oPinkSparkle, 2, 135},
        {object::oCelestialSparkle, 2, 251},
        {object::oCelestialSparkle, 2.5, 313},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " at " << c.scale);
        const Value p = Make(*s, c.object, 3000, 3000);
        SetVar(*s, p, "image_xscale", Value(c.scale));
        s->step(c.last_step - 1);
        EXPECT_TRUE(Exists(*s, p));
        s->step(1);
        EXPECT_FALSE(Exists(*s, p));
    }
    // The pink sparkle's height lags its width by a step, and its speed stops just past 3.
    const Value pink = Make(*s, object::oPinkSparkle, 3000, 3000);
    SetVar(*s, pink, "image_xscale", Value(2));
    s->step(1);
    EXPECT_EQ(Var(*s, pink, "image_yscale"), 2);
    EXPECT_NEAR(Var(*s, pink, "image_xscale"), 1.985, 1e-6);
    s->step(99);
    const double speed = Var(*s, pink, "speed");
    EXPECT_GT(speed, 3);
    EXPECT_LT(speed, 3.15);
    s->step(5);
    EXPECT_EQ(Var(*s, pink, "speed"), speed);
}

// Hearts are drawn on the GUI layer only, at their x and y taken as GUI coordinates. The heart's
// image is a plain square tinted pink, which nothing else on the board shows.
bool Pink(const scenario::Rgba& c) { return c.r > 200 && c.g < 130 && c.b > 140; }

TEST(BoardParticles, AHeartShowsInTheGuiPassAndNotInTheWorld)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    const double to_gui = Call(*s, "display_get_gui_width").real() / Call(*s, "window_get_width").real();
    const int px = 640, py = 200;
    // One heart at a GUI point of the window, one at the board point the view centres on.
    const environment_fixture::Centre centre = environment_fixture::ViewCentre(*s);
    std::vector<Value> hearts = {Make(*s, object::oHitSparkHeart, px * to_gui, py * to_gui),
                                 Make(*s, object::oHitSparkHeart, centre.x, centre.y)};
    for (const Value& heart : hearts) {
        SetVar(*s, heart, "moveSpd", Value(0));
        SetVar(*s, heart, "image_xscale", Value(3));
        SetVar(*s, heart, "image_yscale", Value(3));
    }
    s->step(1);
    const scenario::Image window = s->frame_screenshot();
    ASSERT_FALSE(window.empty()) << s->error();
    EXPECT_TRUE(Pink(window.at(px, py))) << window.at(px, py).text();
    // The world view shows the board centre in the middle of the application surface.
    const scenario::Image world = s->screenshot();
    ASSERT_FALSE(world.empty()) << s->error();
    const scenario::Rgba middle = world.at(world.width / 2, world.height / 2);
    EXPECT_FALSE(Pink(middle)) << middle.text();
    // Gone, the GUI point shows the board again.
    for (const Value& heart : hearts) Call(*s, "instance_destroy", {heart});
    s->step(1);
    EXPECT_FALSE(Pink(s->frame_screenshot().at(px, py)));
}

// ---- the whole board ----

// The board dressed as it ships, late in the day, with a void nest's haze, against its reference
// (regenerated with KILNARY_UPDATE_GOLDENS set). The haze shader's uniforms are all found.
// The board at 1280 x 720, drawn, past the first booster: the camera may zoom out from there.
std::unique_ptr<Scenario> BoardPastTheFirstBooster()
{
    board_room::Setup setup;
    setup.pixels = true;
    setup.display_width = 1280;
    setup.display_height = 720;
    setup.globals = {{"tutorialFirstBooster", Value(true)}};
    return board_room::Board(setup);
}

TEST(BoardLook, DecorationsHazeAndThePinkTintMatchTheReference)
{
    auto s = BoardPastTheFirstBooster();
    ASSERT_TRUE(s);
    board_room::Set(*s, "oCamera", "camDistTarget", Value(-1100));
    ASSERT_TRUE(s->set_global("dayTimer", Value(0.9 * s->global("dayTimerMax").value.real())).ok);
    const Value nest = cards_fixture::MakeCard(*s, "cVoidNest", 3000, 2500);
    const Value haze = Make(*s, object::oHaze, 3000, 2500);
    SetVar(*s, haze, "origin", nest);
    SetVar(*s, haze, "image_blend", Value(4866269));
    for (const char* u : {"Power", "Width", "Speed", "CurrentTime", "texture"}) EXPECT_GE(Var(*s, haze, u), 0) << u;
    s->step(90);
    EXPECT_NEAR(Var(*s, Call(*s, "instance_find", {Value(object::oPinkOverlay), Value(0)}), "image_alpha"), 0.2, 1e-6);
    const scenario::Comparison c =
        s->compare(kilnary_test::SourceDir() + "/tests/golden/scenario/board_dressed.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

// At dusk the evening tint lies over the whole board as one colour: the ground beyond the board's
// edges never shows inside its frame, where the tint would turn it grey. The day is run at the
// speed the fast clock's key gives, the board seen zoomed out with the zoom key, and points just
// inside each of the frame's four sides are read back: each shows the tinted board (redder than
// green), as the middle of the board does, never the tinted ground (as green as red).
TEST(BoardLook, AtDuskTheTintCoversTheBoardToItsFrame)
{
    auto s = BoardPastTheFirstBooster();
    ASSERT_TRUE(s);
    // The first tutorial's hold on the clock let go, as the first pack opened lets it go.
    ASSERT_TRUE(s->set_global("tutorialPauseTimer", Value(false)).ok);
    scenario_player::Player p(*s);
    p.zoom_out();
    p.press('2');  // the fast clock's key
    s->set_drawing(false);
    ASSERT_TRUE(p.until([&] { return p.global("dayTimer").real() > 0.85 * p.global("dayTimerMax").real(); }, 4000));
    s->set_drawing(true);
    s->step(2);
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    const double left = p.num("oMapMarkerTopLeft", "x"), top = p.num("oMapMarkerTopLeft", "y");
    const double right = p.num("oMapMarkerBottomRight", "x"), bottom = p.num("oMapMarkerBottomRight", "y");
    const double mid_x = (left + right) / 2, mid_y = (top + bottom) / 2;
    // 60 board units in from each side: past the frame's stroke and the tint's 25-unit margin.
    const struct {
        const char* side;
        double x, y;
    } probes[] = {{"left", left + 60, mid_y}, {"top", mid_x, top + 60}, {"right", right - 60, mid_y},
                  {"bottom", left + 500, bottom - 60}, {"middle", mid_x + 300, mid_y + 300}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.side);
        const scenario::WindowPoint w = s->board_to_window(probe.x, probe.y);
        ASSERT_TRUE(w.ok) << w.error;
        ASSERT_TRUE(w.x >= 0 && w.y >= 0 && w.x < frame.width && w.y < frame.height) << w.x << ", " << w.y;
        const scenario::Rgba c = frame.at(int(w.x), int(w.y));
        EXPECT_GT(int(c.r), int(c.g) + 12) << c.text() << " at " << w.x << ", " << w.y;
    }
}

} // namespace
