// Motion planning in the running game: a datapack-built room with solid walls, driven frame by
// frame through the real start-up, headless. A grid blocks the walls' cells and routes a path
// round them that an instance then follows; the linear and potential planners step toward
// goals and plan routes; the grid draws its cells.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppPlanningTest = ProbeTest;

// An 8 x 8 sprite centred on its origin; walls are solid.
constexpr const char* k_sprites = R"({"index": 0, "name": "sprDot", "frames": [3], "origin": [4, 4]})";
constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oWall", "sprite": 0, "solid": true},
    {"index": 2, "name": "oMover", "sprite": 0},
    {"index": 3, "name": "oGridDrawer", "events": [{"event": "Draw"}]})";
// A wall down column 4 (x 32..40) from the top to y 32: the way from the top left to the top
// right goes below it.
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oWall", "x": 36, "y": 4, "layer": "Instances"},
    {"object": "oWall", "x": 36, "y": 12, "layer": "Instances"},
    {"object": "oWall", "x": 36, "y": 20, "layer": "Instances"},
    {"object": "oWall", "x": 36, "y": 28, "layer": "Instances"},
    {"object": "oMover", "x": 4, "y": 4, "layer": "Instances"})";

CInstance* first_of(CInstance* self, int32_t object)
{
    RValue found = Call("instance_find", self, {Real(object), Real(0)});
    CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
    free_value(&found);
    return inst;
}

TEST_F(AppPlanningTest, GridRoutesAPathRoundTheWallAndTheMoverFollowsIt)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_sprites, k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});

    CInstance* mover = nullptr;
    RValue path{};
    double grid = -1, found = 0, wall_cell = 0, below_cell = 0, points = 0, bad_grid = 0, hit_wall = 0;
    std::vector<std::pair<double, double>> route;
    double end_x = 0, end_y = 0, after_search = 0;
    std::string console;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            mover = first_of(self, 2);
            ASSERT_NE(mover, nullptr);
            grid = CallReal("mp_grid_create", self, {Real(0), Real(0), Real(8), Real(6), Real(8), Real(8)});
            Call("mp_grid_add_instances", self, {Real(grid), Real(1), Real(0)});
            wall_cell = CallReal("mp_grid_get_cell", self, {Real(grid), Real(4), Real(3)});
            below_cell = CallReal("mp_grid_get_cell", self, {Real(grid), Real(4), Real(4)});
            path = Call("path_add", self);
            found = CallReal("mp_grid_path", self, {Real(grid), path, Real(4), Real(4), Real(60), Real(4), Real(1)});
            points = CallReal("path_get_number", self, {path});
            for (int i = 0; i < int(points); ++i)
                route.emplace_back(CallReal("path_get_point_x", self, {path, Real(i)}),
                                   CallReal("path_get_point_y", self, {path, Real(i)}));
            after_search = CallReal("mp_grid_get_cell", self, {Real(grid), Real(0), Real(0)});
            DebugConsole().SetCapture(&console);
            bad_grid = CallReal("mp_grid_create", self, {Real(0), Real(0), Real(8), Real(6), Real(0), Real(8)});
            DebugConsole().SetCapture(nullptr);
            Call("path_start", mover, {path, Real(4), Real(0), Real(1)});
            return;
        }
        if (CallReal("place_meeting", mover, {Real(mover->m_x), Real(mover->m_y), Real(1)}) != 0) hit_wall = 1;
        if (frame == 50) {
            end_x = mover->m_x;
            end_y = mover->m_y;
            free_value(&path);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(grid, 0);
    EXPECT_EQ(wall_cell, -1);
    EXPECT_EQ(below_cell, 0);
    ASSERT_EQ(found, 1);
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route.front(), std::make_pair(4.0, 4.0));
    EXPECT_EQ(route.back(), std::make_pair(60.0, 4.0));
    // The route crosses column 4 only below the wall, in row 4.
    for (const auto& p : route)
        if (p.first >= 32 && p.first < 40) {
            EXPECT_GE(p.second, 32) << p.first << "," << p.second;
        }
    EXPECT_EQ(after_search, 0);  // the search marks are gone
    EXPECT_EQ(bad_grid, -1);
    EXPECT_NE(console.find("mp_grid_create"), std::string::npos);
    // Following the path at 4 a step, the mover arrives without ever overlapping a wall.
    EXPECT_EQ(hit_wall, 0);
    EXPECT_FLOAT_EQ(end_x, 60.0f);
    EXPECT_FLOAT_EQ(end_y, 4.0f);
}

TEST_F(AppPlanningTest, PlannersStepAndPlanTowardGoals)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, k_sprites, k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});

    CInstance* mover = nullptr;
    std::map<std::string, double> seen;
    int potential_frames = 0;
    bool potential_done = false, potential_hit = false;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            mover = first_of(self, 2);
            ASSERT_NE(mover, nullptr);
            // A goal 5 pixels away with step 10: onto the goal, true.
            seen["linear_near"] = CallReal("mp_linear_step", mover, {Real(9), Real(4), Real(10), Real(0)});
            seen["linear_near_x"] = mover->m_x;
            // Far goals: one step of 3 toward them, false.
            seen["linear_far"] = CallReal("mp_linear_step", mover, {Real(9), Real(40), Real(3), Real(0)});
            seen["linear_far_y"] = mover->m_y;
            seen["linear_far_dir"] = mover->m_direction;
            // A route straight into the wall stops short of it and puts the mover back.
            RValue path = Call("path_add", self);
            seen["linear_path"] = CallReal("mp_linear_path", mover, {path, Real(60), Real(7), Real(4), Real(0)});
            seen["linear_path_last_x"] =
                CallReal("path_get_point_x", self, {path, Real(CallReal("path_get_number", self, {path}) - 1)});
            seen["back_x"] = mover->m_x;
            seen["back_y"] = mover->m_y;
            // The object form tests against the wall object.
            seen["object_blocked"] = CallReal("mp_linear_step_object", mover, {Real(60), Real(7), Real(25), Real(1)});
            seen["object_blocked_x"] = mover->m_x;
            seen["potential_half"] =
                CallReal("mp_potential_path", mover, {path, Real(60), Real(7), Real(4), Real(0.5), Real(0)});
            seen["potential_path"] =
                CallReal("mp_potential_path", mover, {path, Real(60), Real(7), Real(2), Real(8), Real(0)});
            seen["potential_path_back_x"] = mover->m_x;
            free_value(&path);
            Call("mp_potential_settings", self, {Real(0), Real(0.5), Real(0), Real(0)});
            Call("mp_potential_settings", self, {Real(30), Real(10), Real(3), Real(1)});
            return;
        }
        if (!potential_done) {
            ++potential_frames;
            potential_done = CallReal("mp_potential_step", mover, {Real(60), Real(7), Real(2), Real(0)}) != 0;
            if (CallReal("place_meeting", mover, {Real(mover->m_x), Real(mover->m_y), Real(1)}) != 0)
                potential_hit = true;
        }
        if (potential_done || frame == 200) {
            seen["potential_x"] = mover->m_x;
            seen["potential_y"] = mover->m_y;
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(seen["linear_near"], 1);
    EXPECT_EQ(seen["linear_near_x"], 9);
    EXPECT_EQ(seen["linear_far"], 0);
    EXPECT_FLOAT_EQ(float(seen["linear_far_y"]), 7.0f);
    EXPECT_FLOAT_EQ(float(seen["linear_far_dir"]), 270.0f);
    EXPECT_EQ(seen["linear_path"], 0);
    EXPECT_LT(seen["linear_path_last_x"], 32 - 4);  // the last free step before the wall
    EXPECT_EQ(seen["back_x"], 9);
    EXPECT_FLOAT_EQ(float(seen["back_y"]), 7.0f);
    EXPECT_EQ(seen["object_blocked"], 0);
    EXPECT_EQ(seen["object_blocked_x"], 9);  // a step onto the wall is not taken
    EXPECT_EQ(seen["potential_half"], 0);
    EXPECT_EQ(seen["potential_path"], 1);
    EXPECT_EQ(seen["potential_path_back_x"], 9);
    // Step by step the potential planner goes round the wall and reaches the goal.
    EXPECT_TRUE(potential_done) << potential_frames;
    EXPECT_FALSE(potential_hit);
    EXPECT_FLOAT_EQ(float(seen["potential_x"]), 60.0f);
    EXPECT_FLOAT_EQ(float(seen["potential_y"]), 7.0f);
}

// mp_grid_draw fills blocked cells red and free ones dark green.
TEST_F(AppPlanningTest, GridDrawsItsCells)
{
    FixtureGame game;
    const std::string instances = std::string(k_instances) +
        R"(, {"object": "oGridDrawer", "x": 0, "y": 0, "layer": "Instances"})";
    Build(game, FixtureManifest(60, k_sprites, k_objects, instances),
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}, {"knl_Object_oGridDrawer_Draw_0", Event(ProbeOther)}});
    double grid = -1;
    TheProbe().other = [&](CInstance* self) {
        if (grid >= 0) Call("mp_grid_draw", self, {Real(grid)});
    };
    uint32_t blocked = 0, free_cell = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            grid = CallReal("mp_grid_create", self, {Real(16), Real(8), Real(2), Real(1), Real(8), Real(8)});
            Call("mp_grid_add_cell", self, {Real(grid), Real(1), Real(0)});
        }
        if (frame == 3) {
            free_cell = AppSurfacePixel(20, 12);
            blocked = AppSurfacePixel(28, 12);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(free_cell, 0xFF008000u);
    EXPECT_EQ(blocked, 0xFF0000FFu);
}

}  // namespace
