// Motion and paths in the running game: a datapack-built room with a path driven frame by frame
// through the real start-up, headless. Friction stops an instance, a path is followed at its
// speed, "End Of Path" fires once for end action 0, and end action 2 carries the origin on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppMotionTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oFriction"},
    {"index": 2, "name": "oStop", "events": [{"event": "Other", "number": 8}]},
    {"index": 3, "name": "oLap", "events": [{"event": "Other", "number": 8}]},
    {"index": 4, "name": "oWall", "solid": true})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oFriction", "x": 10, "y": 10, "layer": "Instances"},
    {"object": "oStop", "x": 10, "y": 20, "layer": "Instances"},
    {"object": "oLap", "x": 0, "y": 30, "layer": "Instances"})";

std::string manifest()
{
    const std::string base = FixtureManifest(60, "", k_objects, k_instances);
    return R"({"paths": [{"index": 0, "name": "pLine", "closed": false,
                          "points": [{"x": 0, "y": 0, "speed": 100}, {"x": 100, "y": 0, "speed": 100}]}], )" +
           base.substr(1);
}

CInstance* first_of(CInstance* self, int32_t object)
{
    RValue found = Call("instance_find", self, {Real(object), Real(0)});
    CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
    free_value(&found);
    return inst;
}

TEST_F(AppMotionTest, FrictionPathsAndEndActions)
{
    FixtureGame game;
    Build(game, manifest(),
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
           {"knl_Object_oStop_Other_8", Event(ProbeOther)},
           {"knl_Object_oLap_Other_8", Event(ProbeOther)}});
    std::map<CInstance*, int> end_events;
    TheProbe().other = [&](CInstance* self) { ++end_events[self]; };

    CInstance *fric = nullptr, *stop = nullptr, *lap = nullptr;
    std::vector<double> positions;  // oStop's path_position as its step sees it
    double fric_speed = -1, fric_x = -1, stop_index_at_end = 0, path_name_ok = 0, stop_x_at_end = 0;
    int stop_events_at_end = 0, lap_events_at_end = 0;
    float probe_x = -1;
    std::vector<double> lap_origins;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            fric = first_of(self, 1);
            stop = first_of(self, 2);
            lap = first_of(self, 3);
            ASSERT_TRUE(fric && stop && lap);
            SetVar(fric, "speed", 0.3);
            SetVar(fric, "friction", 0.5);
            RValue path = Call("asset_get_index", self, {Text("pLine")});
            path_name_ok = CallReal("path_get_length", self, {path});
            Call("path_start", stop, {path, Real(4), Real(0), Real(0)});
            Call("path_start", lap, {path, Real(50), Real(2), Real(0)});
            free_value(&path);
            Call("move_contact_solid", self, {Real(0), Real(2.5)});
            probe_x = self->m_x;
            return;
        }
        positions.push_back(VarReal(stop, "path_position"));
        if (frame == 2) {
            fric_speed = VarReal(fric, "speed");
            fric_x = fric->m_x;
        }
        if (const PathRecord* p = Instance_PathRecord(lap)) lap_origins.push_back(p->path_start_x);
        if (frame == 40) {
            stop_index_at_end = Instance_PathRecord(stop)->path_index;
            stop_x_at_end = stop->m_x;
            stop_events_at_end = end_events[stop];
            lap_events_at_end = end_events[lap];
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 40);

    EXPECT_DOUBLE_EQ(path_name_ok, 100.0);  // the PATH chunk datapack wrote, read at start-up
    // Nothing solid in the way: 2.5 rounds to 2 steps of a pixel.
    EXPECT_FLOAT_EQ(probe_x, 2.0f);
    // Friction 0.5 on speed 0.3 stops the instance instead of reversing it.
    EXPECT_DOUBLE_EQ(fric_speed, 0.0);
    EXPECT_FLOAT_EQ(fric_x, 10.0f);
    // Path speed 4 on a 100-pixel path of point speed 100: 0.04 a step.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_NEAR(positions[0], 0.04, 1e-6);
    EXPECT_NEAR(positions[1], 0.08, 1e-6);
    EXPECT_NEAR(positions[9], 0.40, 1e-5);
    EXPECT_DOUBLE_EQ(positions.back(), 1.0);
    EXPECT_EQ(stop_events_at_end, 1);
    EXPECT_EQ(stop_index_at_end, -1);
    EXPECT_FLOAT_EQ(stop_x_at_end, 110.0f);
    // End action 2 at 50 a step: a lap every two steps, the origin 100 further on each.
    ASSERT_GE(lap_origins.size(), 6u);
    EXPECT_DOUBLE_EQ(lap_origins[0], 0.0);
    EXPECT_DOUBLE_EQ(lap_origins[1], 100.0);
    EXPECT_DOUBLE_EQ(lap_origins[3], 200.0);
    EXPECT_EQ(lap_events_at_end, int(lap_origins.back() / 100.0));
}

// draw_path draws the path as a line from the given point in the drawing colour.
TEST_F(AppMotionTest, DrawPathDrawsTheLine)
{
    FixtureGame game;
    const std::string objects = std::string(k_objects) +
        R"(, {"index": 5, "name": "oDrawer", "events": [{"event": "Draw"}]})";
    const std::string instances = std::string(k_instances) +
        R"(, {"object": "oDrawer", "x": 0, "y": 0, "layer": "Instances"})";
    const std::string base = FixtureManifest(60, "", objects, instances);
    const std::string with_path = R"({"paths": [{"index": 0, "name": "pLine", "closed": false,
        "points": [{"x": 0, "y": 0, "speed": 100}, {"x": 40, "y": 0, "speed": 100}]}], )" + base.substr(1);
    Build(game, with_path,
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}, {"knl_Object_oDrawer_Draw_0", Event(ProbeOther)}});
    TheProbe().other = [](CInstance* self) {
        Call("draw_set_colour", self, {Real(0x0000FF)});
        Call("draw_path", self, {Real(0), Real(10), Real(20), Real(0)});
    };
    uint32_t on_line = 0, past_end = 0, above = 0;
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame == 3) {
            on_line = AppSurfacePixel(30, 20) | AppSurfacePixel(30, 19);
            past_end = AppSurfacePixel(55, 20) | AppSurfacePixel(55, 19);
            above = AppSurfacePixel(30, 10);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(on_line & 0xFFFFFF, 0x0000FFu);  // red, from (10, 20) to (50, 20)
    EXPECT_EQ(past_end & 0xFFFFFF, 0u);
    EXPECT_EQ(above & 0xFFFFFF, 0u);
}

// The message a call raised, "" when none.
std::string g_message;
std::string raised(const std::function<void()>& call)
{
    g_message.clear();
    SetRaiseErrorHandler([](const char* message) { g_message = message; });
    try {
        call();
    } catch (const QJKNLException& e) {
        g_message = e.Message();
    }
    SetRaiseErrorHandler(nullptr);
    return g_message;
}

// The path rows of the resource group over the path table, called by name in the running game.
TEST_F(AppMotionTest, PathRowsEditTheTable)
{
    FixtureGame game;
    Build(game, manifest(), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    std::map<std::string, double> seen;
    std::vector<std::string> errors;
    std::string new_name;
    bool add_is_ref = false;
    TheProbe().step = [&](CInstance* self, int) {
        RValue p = Call("path_add", self);
        add_is_ref = p.Is(RValueKind::Ref) && Ref_Type(p.v64) == k_RefPath;
        new_name = TextOf(Call("path_get_name", self, {p}));
        for (double x : {0.0, 10.0}) Call("path_add_point", self, {p, Real(x), Real(0), Real(100)});
        Call("path_set_closed", self, {p, Real(0)});
        Call("path_rotate", self, {p, Real(90)});
        seen["x0"] = CallReal("path_get_point_x", self, {p, Real(0)});
        seen["y0"] = CallReal("path_get_point_y", self, {p, Real(0)});
        seen["y1"] = CallReal("path_get_point_y", self, {p, Real(1)});
        seen["speed10"] = CallReal("path_get_point_speed", self, {p, Real(10)});
        Call("path_set_kind", self, {p, Real(2)});
        seen["kind"] = CallReal("path_get_kind", self, {p});
        Call("path_insert_point", self, {p, Real(3), Real(1), Real(1), Real(1)});
        seen["number"] = CallReal("path_get_number", self, {p});
        RValue copy = Call("path_duplicate", self, {p});
        seen["copy_is_number"] = copy.Is(RValueKind::Number) ? 1 : 0;
        seen["copy_length"] = CallReal("path_get_length", self, {copy});
        errors.push_back(raised([&] { Call("path_assign", self, {p, p}); }));
        seen["delete"] = CallReal("path_delete", self, {copy});
        seen["deleted_length"] = CallReal("path_get_length", self, {copy});
        errors.push_back(raised([&] { Call("path_delete", self, {copy}); }));
        seen["count_exists"] = CallReal("path_exists", self, {Real(0)});
        free_value(&p);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_TRUE(add_is_ref);
    EXPECT_EQ(new_name, "__newpath1");  // slot 0 holds pLine from the data file
    EXPECT_NEAR(seen["x0"], 5.0, 1e-4);
    EXPECT_NEAR(seen["y0"], 5.0, 1e-4);
    EXPECT_NEAR(seen["y1"], -5.0, 1e-4);
    EXPECT_DOUBLE_EQ(seen["speed10"], 1.0);
    EXPECT_DOUBLE_EQ(seen["kind"], 0.0);
    EXPECT_DOUBLE_EQ(seen["number"], 2.0);
    EXPECT_DOUBLE_EQ(seen["copy_is_number"], 1.0);
    EXPECT_NEAR(seen["copy_length"], 10.0, 1e-4);
    EXPECT_DOUBLE_EQ(seen["delete"], 1.0);
    EXPECT_DOUBLE_EQ(seen["deleted_length"], -1.0);
    EXPECT_DOUBLE_EQ(seen["count_exists"], 1.0);
    EXPECT_EQ(errors, (std::vector<std::string>{"ERROR: Can not assign a path to itself!",
                                                "Trying to delete non-existing path."}));
}

}  // namespace
