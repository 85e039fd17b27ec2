// The board's environment in the game as it ships: the draw manager gathering, sorting and
// culling the decorations, grass and trees that sway, rocks and vines, drifting mist, and the
// foot-line removal at the playable board, in kilnary's own data file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/environment_fixture.h"

namespace {

using board_room::Call;
using board_room::Number;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
using namespace environment_fixture;

// The board room with the camera held at its default distance of -500, where the manager
// reaches 2016 px from the view centre.
std::unique_ptr<Scenario> Dressed()
{
    auto s = board_room::Board(HeldCamera());
    if (s) board_room::Set(*s, "oCamera", "camDistTarget", Value(-500));
    return s;
}

// ---- the draw manager ----

TEST(EnvironmentDrawManager, GathersTheRoomsDecorationsOnceBackToFront)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value manager = Call(*s, "instance_find", {Value(object::oEnvironmentDrawManager), Value(0)});
    const Value list = s->var(manager.real(), "envs").value;
    ASSERT_TRUE(list.is_array());
    const int n = Call(*s, "array_length", {list}).to_int();
    // Every decoration the room placed is listed, whether or not it has removed itself since.
    EXPECT_EQ(n, 9);
    for (int i = 0; i + 1 < n; ++i) {
        const Value a = Call(*s, "array_get", {list, Value(i)});
        const Value b = Call(*s, "array_get", {list, Value(i + 1)});
        if (!Call(*s, "instance_exists", {a}).truthy() || !Call(*s, "instance_exists", {b}).truthy()) continue;
        // Farther back (larger depth) first; the sort compares whole-number differences.
        EXPECT_GT(s->var(a.real(), "depth").value.real() - s->var(b.real(), "depth").value.real(), -1) << i;
    }
    // A decoration made after the list was built is never listed.
    MakeDecoration(*s, object::oEnvironmentRock2, 100, 100);
    s->step(2);
    EXPECT_EQ(Call(*s, "array_length", {s->var(manager.real(), "envs").value}).to_int(), n);
}

TEST(EnvironmentDrawManager, ARoomWithoutDecorationsIsGatheredAgainEachFrame)
{
    board_room::Setup title;
    title.room = 2;
    auto s = board_room::Board(title);
    ASSERT_TRUE(s);
    Call(*s, "instance_destroy", {Value(object::parEnvironment)});
    RebuildList(*s);
    s->step(3);
    const auto listed = [&] {
        return Call(*s, "array_length", {s->var("oEnvironmentDrawManager", "envs").value}).to_int();
    };
    EXPECT_EQ(listed(), 0);
    // The first decoration there is is gathered by the next draw, and drawn by it: in the title
    // room it sways from its first drawn frame on. It stands where the title camera looks.
    const Centre centre = ViewCentre(*s);
    const Value grass = MakeDecoration(*s, object::oEnvironmentGrass, centre.x, centre.y);
    s->step(1);
    EXPECT_EQ(listed(), 1);
    EXPECT_NE(s->var(grass.real(), "xSkew").value.real(), 0);
}

TEST(EnvironmentDrawManager, DrawsOnlyWithinTheReachOfTheCameraDistance)
{
    // The camera is held still so its distance can be set outside what its own step allows.
    const struct Case {
        double cam_dist;
        double distance;
        bool drawn;
    } cases[] = {
        {-500, 1500, true},   // reach 7 x 288 = 2016
        {-500, 2100, false},  //
        {-300, 1100, true},   // reach 4 x 288 = 1152
        {-300, 1500, false},  //
        {-1650, 6500, true},  // reach 23 x 288 = 6624
        {50, 10, false},      // within 70 of nothing, the reach is nothing
        {-69, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camDistTarget " << c.cam_dist << ", " << c.distance << " px");
        auto s = board_room::Board(HeldCamera());
        ASSERT_TRUE(s);
        board_room::Set(*s, "oCamera", "camDistTarget", Value(c.cam_dist));
        const Centre centre = ViewCentre(*s);
        // A mist straight below the view centre: drawn means its draw event ran, which moves it.
        ClearMists(*s);
        const Value mist = MakeDecoration(*s, object::oEnvironmentMist, centre.x, centre.y + c.distance);
        s->set_var(mist.real(), "createOpposite", Value(false));
        s->set_var(mist.real(), "x", Value(centre.x));
        RebuildList(*s);
        s->step(1);
        if (!c.drawn) EXPECT_EQ(s->var(mist.real(), "x").value.real(), centre.x);
        else EXPECT_EQ(s->var(mist.real(), "x").value.real(), centre.x + 1.5);
    }
}

// ---- the foot-line removal test ----

TEST(EnvironmentRemoval, TheLeftFootAtOnceTheRightFootOnAWholeTenMilliseconds)
{
    // The board's right edge is x 5400. With xscale 1 the left foot is x - w/2; with -1 the feet
    // swap. Grass is 96 px wide.
    const struct Case {
        const char* what;
        int object;
        double x, xscale;
        enum { Never, AtOnce, OnTen } removal;
    } cases[] = {
        {"grass, left foot on the board", object::oEnvironmentGrass, 5430, 1, Case::AtOnce},
        {"grass flipped, right foot on the board", object::oEnvironmentGrass, 5430, -1, Case::OnTen},
        {"grass, right foot on the board", object::oEnvironmentGrass, 2580, 1, Case::OnTen},
        {"grass clear of the board", object::oEnvironmentGrass, 5460, 1, Case::Never},
        {"rock flipped, left foot on the board", object::oEnvironmentRock1, 2580, -1, Case::AtOnce},
        {"vine clear of the board", object::oEnvironmentVine, 5430, -1, Case::Never},
        {"tree, left foot on the board", object::oEnvironmentTree, 5460, 1, Case::AtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Dressed();
        ASSERT_TRUE(s);
        const Value d = MakeDecoration(*s, c.object, c.x, 3000);
        s->set_var(d.real(), "image_xscale", Value(c.xscale));
        RebuildList(*s);
        bool ten_seen = false;
        for (int frame = 1; frame <= 8; ++frame) {
            s->step(1);
            const double now = s->global("current_time").value.real();
            ten_seen = ten_seen || std::fmod(now, 10) == 0;
            const bool gone = !Call(*s, "instance_exists", {d}).truthy();
            const bool want_gone = c.removal == Case::AtOnce || (c.removal == Case::OnTen && ten_seen);
            EXPECT_EQ(gone, want_gone) << "frame " << frame << " at " << now << " ms";
        }
        if (c.removal == Case::OnTen) { EXPECT_TRUE(ten_seen) << "no whole ten milliseconds in eight frames"; }
    }
}

TEST(EnvironmentRemoval, InTheTitleRoomOnlyTheLeftFootCounts)
{
    auto s = board_room::Board(HeldCamera(2));
    ASSERT_TRUE(s);
    // A playable space of the test's own, 100 wide and ending at the centre of the title
    // camera's view, where the decorations are drawn.
    const Centre centre = ViewCentre(*s);
    const double left_edge = centre.x - 100, top = centre.y - 360;
    const Value space = Call(*s, "instance_create_layer",
                             {Value(left_edge), Value(top), Value("Instances"), Value(object::oPlayableSpace)});
    s->set_var(space.real(), "image_xscale", Value(100));
    s->set_var(space.real(), "image_yscale", Value(720));
    const Value right_only = MakeDecoration(*s, object::oEnvironmentRock2, left_edge + 80, top + 400);
    s->set_var(right_only.real(), "image_xscale", Value(-1));
    const Value left = MakeDecoration(*s, object::oEnvironmentRock2, left_edge + 120, top + 300);
    s->set_var(left.real(), "image_xscale", Value(1));
    RebuildList(*s);
    s->step(8);
    EXPECT_TRUE(Call(*s, "instance_exists", {right_only}).truthy());
    EXPECT_FALSE(Call(*s, "instance_exists", {left}).truthy());
}

// ---- grass and trees ----

TEST(EnvironmentSway, TheChanceFallsWithDistanceFromTheBoard)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    // Distances from the decoration's box to the board's (right edge 5400).
    const struct Case {
        int object;
        double half_width, distance, chance;
    } cases[] = {
        {object::oEnvironmentGrass, 48, 500, 35},   {object::oEnvironmentTree, 80, 500, 60},
        {object::oEnvironmentGrass, 48, 1500, 10},  {object::oEnvironmentTree, 80, 1500, 20},
        {object::oEnvironmentGrass, 48, 2500, 5},   {object::oEnvironmentTree, 80, 2500, 5},
        {object::oEnvironmentGrass, 48, 4500, 0},   {object::oEnvironmentTree, 80, 4500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object << " at " << c.distance << " px");
        const Value d = MakeDecoration(*s, c.object, 5400 + c.half_width + c.distance, 3000);
        EXPECT_EQ(s->var(d.real(), "chance").value.real(), c.chance);
        if (c.chance == 0) { EXPECT_FALSE(s->var(d.real(), "animate").value.truthy()); }
        EXPECT_EQ(s->var(d.real(), "depth").value.real(), -3000);
        EXPECT_EQ(s->var(d.real(), "xSkew").value.real(), 0);
        const double period = s->var(d.real(), "skewLength").value.real();
        EXPECT_TRUE(period == 5 || period == 6 || period == 7) << period;
    }
}

TEST(EnvironmentSway, EverythingSwaysInTheTitleRoomFollowingTheWind)
{
    board_room::Setup title;
    title.room = 2;
    auto s = board_room::Board(title);
    ASSERT_TRUE(s);
    // Six of each across the middle of the title camera's view.
    const Centre centre = ViewCentre(*s);
    std::vector<Value> dressed;
    for (int object : {object::oEnvironmentGrass, object::oEnvironmentTree})
        for (int i = 0; i < 6; ++i)
            dressed.push_back(MakeDecoration(*s, object, centre.x - 375 + 150 * i, centre.y));
    const int placed = Call(*s, "instance_number", {Value(object::oEnvironmentGrass)}).to_int();
    EXPECT_EQ(placed, 10);  // the title room's four and the test's six
    for (const Value& d : dressed) {
        EXPECT_EQ(s->var(d.real(), "chance").value.real(), 100);
        EXPECT_TRUE(s->var(d.real(), "animate").value.truthy());
    }
    RebuildList(*s);
    s->step(3);
    const double seconds = s->global("current_time").value.real() * 0.001;
    for (const Value& d : dressed) {
        const double amount = s->var(d.real(), "xSkewAmount").value.real();
        const double period = s->var(d.real(), "skewLength").value.real();
        EXPECT_NEAR(s->var(d.real(), "xSkew").value.real(), amount * std::sin(seconds / period * 6.283185307179586),
                    1e-9);
    }
    EXPECT_EQ(s->var(dressed[0].real(), "xSkewAmount").value.real(), 10);
    EXPECT_EQ(s->var(dressed[6].real(), "xSkewAmount").value.real(), 16);
}

// ---- rocks and vines ----

TEST(EnvironmentStill, RocksAndVinesVaryOnlyAsTheirKindAllows)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    bool rock1_frames[3] = {}, flips[2] = {};
    for (int i = 0; i < 40; ++i) {
        const Value rock = MakeDecoration(*s, object::oEnvironmentRock1, 100, 500 + i);
        const int frame = s->var(rock.real(), "image_index").value.to_int();
        ASSERT_GE(frame, 0);
        ASSERT_LE(frame, 2);
        rock1_frames[frame] = true;
        flips[s->var(rock.real(), "image_xscale").value.real() > 0] = true;
        EXPECT_EQ(s->var(rock.real(), "depth").value.real(), -(500 + i));
        const Value vine = MakeDecoration(*s, object::oEnvironmentVine, 100, 500);
        const double h = s->var(vine.real(), "image_yscale").value.real();
        EXPECT_TRUE(h >= 0.7 && h <= 1.2) << h;
        const Value rock2 = MakeDecoration(*s, object::oEnvironmentRock2, 100, 500);
        EXPECT_EQ(s->var(rock2.real(), "image_index").value.real(), 0);
        EXPECT_EQ(s->var(rock2.real(), "image_yscale").value.real(), 1);
    }
    EXPECT_TRUE(rock1_frames[0] && rock1_frames[1] && rock1_frames[2]);
    EXPECT_TRUE(flips[0] && flips[1]);
}

// ---- mist ----

TEST(EnvironmentMist, DriftsFadesAndSendsOneCompanionBackToTheStart)
{
    auto s = Dressed();
    ASSERT_TRUE(s);
    const Centre centre = ViewCentre(*s);
    // Above the board, clear of it at both ends of its range.
    ClearMists(*s);
    const Value mist = MakeDecoration(*s, object::oEnvironmentMist, centre.x - 600, 1900);
    const double start = s->var(mist.real(), "startX").value.real();
    const double width = s->var(mist.real(), "endX").value.real() - start;
    EXPECT_EQ(width, 400);
    EXPECT_EQ(s->var(mist.real(), "image_alpha").value.real(), 0);
    s->set_var(mist.real(), "createOpposite", Value(true));
    s->set_var(mist.real(), "x", Value(start + width * 0.5 - 2));
    RebuildList(*s);

    s->step(1);  // to half - 0.5: not past the middle yet
    EXPECT_EQ(Call(*s, "instance_number", {Value(object::oEnvironmentMist)}).to_int(), 1);
    EXPECT_NEAR(s->var(mist.real(), "image_alpha").value.real(), 0.005, 1e-6);
    EXPECT_NEAR(s->var(mist.real(), "image_yscale").value.real(), 0.01, 1e-6);
    s->step(1);  // past the middle: one companion at (startX, y)
    ASSERT_EQ(Call(*s, "instance_number", {Value(object::oEnvironmentMist)}).to_int(), 2);
    Value companion = Call(*s, "instance_find", {Value(object::oEnvironmentMist), Value(0)});
    if (companion == mist) companion = Call(*s, "instance_find", {Value(object::oEnvironmentMist), Value(1)});
    EXPECT_EQ(s->var(companion.real(), "y").value.real(), 1900);
    EXPECT_EQ(s->var(companion.real(), "startX").value.real(), start);
    EXPECT_FALSE(s->var(companion.real(), "createOpposite").value.truthy());
    EXPECT_FALSE(s->var(mist.real(), "createOpposite").value.truthy());
    s->step(200);
    EXPECT_EQ(Call(*s, "instance_number", {Value(object::oEnvironmentMist)}).to_int(), 2);
    // The companion was made after the list: never drawn, so it never moves from its start.
    EXPECT_EQ(s->var(companion.real(), "image_alpha").value.real(), 0);
}

TEST(EnvironmentMist, StandsStillWhilePausedAndStartsOverPastItsEnd)
{
    auto s = Dressed();
    ASSERT_TRUE(s);
    const Centre centre = ViewCentre(*s);
    ClearMists(*s);
    const Value mist = MakeDecoration(*s, object::oEnvironmentMist, centre.x - 600, 1900);
    s->set_var(mist.real(), "createOpposite", Value(false));
    const double start = s->var(mist.real(), "startX").value.real();
    const double end = s->var(mist.real(), "endX").value.real();
    s->set_var(mist.real(), "paused", Value(true));
    s->set_var(mist.real(), "image_alpha", Value(0.3));
    const double x0 = s->var(mist.real(), "x").value.real();
    RebuildList(*s);
    s->step(5);
    EXPECT_EQ(s->var(mist.real(), "x").value.real(), x0);
    EXPECT_NEAR(s->var(mist.real(), "image_alpha").value.real(), 0.3, 1e-6);  // single precision

    // Past its end with a last trace of opacity: one frame fades it out, the next starts over.
    s->set_var(mist.real(), "paused", Value(false));
    s->set_var(mist.real(), "x", Value(end + 10));
    s->set_var(mist.real(), "image_alpha", Value(0.005));
    s->step(1);
    EXPECT_EQ(s->var(mist.real(), "x").value.real(), end + 11.5);
    EXPECT_NEAR(s->var(mist.real(), "image_alpha").value.real(), 0, 1e-6);
    EXPECT_NEAR(s->var(mist.real(), "image_yscale").value.real(), 0, 1e-6);
    s->step(1);
    EXPECT_EQ(s->var(mist.real(), "x").value.real(), start);
    s->step(1);
    EXPECT_EQ(s->var(mist.real(), "x").value.real(), start + 1.5);
    EXPECT_EQ(Call(*s, "instance_number", {Value(object::oEnvironmentMist)}).to_int(), 1);
}

TEST(EnvironmentMist, LeavesWhenAnEndOfItsRangeTouchesTheBoard)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    // The range's start inside the board (x 2600 to 5400, y 2200 to 3800).
    ClearMists(*s);
    const Value mist = MakeDecoration(*s, object::oEnvironmentMist, 5000, 3000);
    s->set_var(mist.real(), "createOpposite", Value(false));
    RebuildList(*s);
    bool ten_seen = false;
    for (int frame = 1; frame <= 8; ++frame) {
        s->step(1);
        ten_seen = ten_seen || std::fmod(s->global("current_time").value.real(), 10) == 0;
        EXPECT_EQ(!Call(*s, "instance_exists", {mist}).truthy(), ten_seen) << "frame " << frame;
    }
}

} // namespace
