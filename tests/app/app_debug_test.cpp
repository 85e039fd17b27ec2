// The debug area in the running game, through App_Install and the real start-up of datapack-built
// games: "-profiledump FILE 0" writes the dump when the main loop ends, counting the frames and
// timing the game step, the step events, the collision pass with its instance and mask tests,
// the sprite draws and the scripts compiled code calls straight; a runtime error names the
// event it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/errors.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/knl/knl.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using builtintest::Val;
using AppDebugTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";
constexpr const char* k_instances_of_fail = R"({"object": "oFail", "x": 0, "y": 0, "layer": "Instances"})";

TEST_F(AppDebugTest, ProfileDumpCountsTheFramesAndTimesTheSteps)
{
    FixtureGame game;
    Build(game, FixtureManifest(1000, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    TheProbe().step = [](CInstance* self, int frame) {
        // A built-in called by name goes through the function table, as compiled code's do.
        Val result;
        int32_t id = -1;
        if (Code_FindFunctionId("point_distance", &id)) {
            RValue a[4] = {Real(0), Real(0), Real(3), Real(4)};
            RValue* args[4] = {&a[0], &a[1], &a[2], &a[3]};
            Code_CallFunctionId(self, self, result.v, 4, id, args);
        }
        if (frame == 120) Game_RequestEnd();
    };
    const std::string dump = game.Scratch("profile.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-profiledump", dump, "0"}), 0);
    ASSERT_EQ(TheProbe().frame, 120);
    const std::string text = ReadFile(dump);
    EXPECT_EQ(text.rfind(game.path() + " (", 0), 0u) << text;
    EXPECT_NE(text.find("Frame Count:                   120\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[DoAStep] "), std::string::npos) << text;
    EXPECT_NE(text.find("\n[HandleStep] "), std::string::npos) << text;
    EXPECT_NE(text.find("\n[DrawRoom] "), std::string::npos) << text;
    // The probe's Step body, a section of its own under the step.
    const std::string step_row = std::string("\n") + "knl_Object_oProbe_Step_0 ";
    EXPECT_NE(text.find(step_row), std::string::npos) << text;
    // The built-in it calls, once a frame.
    const size_t row = text.find("\npoint_distance ");
    ASSERT_NE(row, std::string::npos) << text;
    EXPECT_NE(text.substr(row, text.find('\n', row + 1) - row).find(" 1.000"), std::string::npos) << text;
}

// Compiled code as the game's is: a step event calling a script straight, which calls another
// script twice; a collision event counting its runs. The test makes the scripts' slots, so
// games of other tests do not look for them.
const knl::Fn* g_prof_inner = nullptr;
const knl::Fn* g_prof_outer = nullptr;
int g_prof_frames = 0;
int g_prof_collisions = 0;

KNL_SCRIPT(prof_inner) { return f.ret(f.arg(0)); }
KNL_SCRIPT(prof_outer)
{
    (*g_prof_inner)(1);
    (*g_prof_inner)(2);
    return f.ret();
}
KNL_EVENT(oProfA, Step, 0)
{
    (*g_prof_outer)();
    if (++g_prof_frames == 60) Game_RequestEnd();
}
void prof_collision(CInstance*, CInstance*) { ++g_prof_collisions; }

// The calls of a section over the whole run, from its dump row ("CALLS/FRAME" times the
// frame count); -1 when the dump has no row for it.
long calls_of(const std::string& dump, const std::string& name, int frames)
{
    const size_t at = dump.find("\n" + name + " ");
    if (at == std::string::npos) return -1;
    const std::string row = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
    return std::lround(std::stod(row.substr(row.rfind(' ') + 1)) * frames);
}

TEST_F(AppDebugTest, ProfileDumpTimesCollisionsSpriteDrawsAndScriptsCalledFromCompiledCode)
{
    // Two overlapping instances with precise 8 x 8 masks, drawn with their sprite.
    const char* sprite = R"({"index": 0, "name": "sprBlock", "frames": [3], "collision_kind": 1})";
    const char* objects = R"({"index": 0, "name": "oProfA", "sprite": 0,
                               "events": [{"event": "Step", "number": 0}, {"event": "Collision", "number": 1}]},
                             {"index": 1, "name": "oProfB", "sprite": 0})";
    const char* instances = R"({"object": "oProfA", "x": 10, "y": 10, "layer": "Instances"},
                               {"object": "oProfB", "x": 14, "y": 14, "layer": "Instances"})";
    const char* scripts = R"({"index": 0, "name": "prof_inner"}, {"index": 1, "name": "prof_outer"})";
    const knl::Fn inner{"prof_inner"}, outer{"prof_outer"};
    g_prof_inner = &inner;
    g_prof_outer = &outer;
    FixtureGame game;
    Build(game, FixtureManifest(1000, sprite, objects, instances, scripts),
          {{"knl_Object_oProfA_Step_0", Event(knl_Object_oProfA_Step_0)},
           {"knl_Object_oProfA_Collision_1", Event(prof_collision)},
           {"knl_Script_prof_inner", reinterpret_cast<KnlFunction>(knl_Script_prof_inner)},
           {"knl_Script_prof_outer", reinterpret_cast<KnlFunction>(knl_Script_prof_outer)}});
    g_prof_frames = g_prof_collisions = 0;
    const std::string dump = game.Scratch("profile.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-profiledump", dump, "0"}), 0);
    ASSERT_EQ(g_prof_frames, 60);
    const std::string text = ReadFile(dump);

    for (const char* step : {"[HandleCollision]", "[Collision_Instance]", "[PreciseCollision]", "[Compute_BoundingBox]",
                             "[SpriteDraw]", "[DrawTheRoom]", "[UpdateActiveLists]", "[RoomSpeedSync]"}) {
        SCOPED_TRACE(step);
        EXPECT_GT(calls_of(text, step, 60), 0) << text;
    }
    // The last frame ends in its step: every frame before it collides and draws.
    ASSERT_EQ(g_prof_collisions, 59);
    // One collision pass a frame, the pair tested in each, its masks too (they overlap).
    EXPECT_EQ(calls_of(text, "[HandleCollision]", 60), 59);
    EXPECT_EQ(calls_of(text, "[Collision_Instance]", 60), 59);
    EXPECT_EQ(calls_of(text, "[PreciseCollision]", 60), 59);
    // Both instances drawn with their sprite each frame drawn.
    EXPECT_EQ(calls_of(text, "[SpriteDraw]", 60), 2 * 59);
    // The scripts the step calls straight, without the function table: once and twice a frame,
    // named as their compiled functions.
    EXPECT_EQ(calls_of(text, "knl_Script_prof_outer", 60), 60) << text;
    EXPECT_EQ(calls_of(text, "knl_Script_prof_inner", 60), 120) << text;
    EXPECT_EQ(text.find("<?>"), std::string::npos) << text;
}

// A user event's error heading names it as "Other Event: User Defined 2".
TEST_F(AppDebugTest, RuntimeErrorNamesTheEvent)
{
    FixtureGame game;
    Build(game,
          FixtureManifest(60, "",
                          R"({"index": 0, "name": "oFail", "events": [{"event": "Step", "number": 0},
                                                                        {"event": "Other", "number": 12}]})",
                          k_instances_of_fail),
          {{"knl_Object_oFail_Step_0", Event(ProbeStep)}, {"knl_Object_oFail_Other_12", Event(ProbeOther)}});
    TheProbe().step = [](CInstance* self, int frame) {
        if (frame == 1) CallBuiltin(self, "event_user", {2});
        else Game_RequestEnd();
    };
    TheProbe().other = [](CInstance*) { RaiseError("user event failed"); };
    const std::string output = game.Scratch("out.txt");
    EXPECT_EQ(game.Run({"-noerrors", "-output", output}), 1);
    const std::string log = ReadFile(output);
    EXPECT_NE(log.find("of Other Event: User Defined 2\nfor object oFail:\n\n\nuser event failed\n"), std::string::npos)
        << log;
}

// The desktop's stand-ins for the Windows app platforms answer 0 by name with their notice; a
// font named without folder or extension comes from the system's font folders, a path does not.
TEST_F(AppDebugTest, PlatformStubsAnswerAndSystemFontsLoad)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    double win8 = -1, uwp = -1, system_width = -1, refused_width = -1;
    TheProbe().step = [&](CInstance* self, int) {
        win8 = CallBuiltin(self, "win8_livetile_tile_notification", {"a", "b", "c", "d"}).Num();
        uwp = CallBuiltin(self, "uwp_appbar_enable", {1}).Num();
        const double system_font = CallBuiltin(self, "font_add", {"DejaVuSans", 24, 0, 0, 32, 127}).Num();
        const double refused_font = CallBuiltin(self, "font_add", {"../DejaVuSans.ttf", 24, 0, 0, 32, 127}).Num();
        CallBuiltin(self, "draw_set_font", {system_font});
        system_width = CallBuiltin(self, "string_width", {"WWWW"}).Num();
        CallBuiltin(self, "draw_set_font", {refused_font});
        refused_width = CallBuiltin(self, "string_width", {"WWWW"}).Num();
        Game_RequestEnd();
    };
    const std::string output = game.Scratch("debug.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-debugoutput", output}), 0);
    EXPECT_EQ(win8, 0);
    EXPECT_EQ(uwp, 0);
    const std::string log = ReadFile(output);
    EXPECT_NE(log.find("Windows8 functionality not supported\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Windows UWP functionality not supported\n"), std::string::npos) << log;
    // DejaVu Sans at 24 points: four W's are far wider than the built-in font's.
    EXPECT_GT(system_width, 60) << log;
    EXPECT_NE(log.find("FreeType :: unable to find font file ../DejaVuSans.ttf"), std::string::npos) << log;
    EXPECT_EQ(log.find("unable to find font file DejaVuSans\n"), std::string::npos) << log;
    EXPECT_LT(refused_width, system_width);
}

}  // namespace
