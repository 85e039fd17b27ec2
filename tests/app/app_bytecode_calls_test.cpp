// Compiled code calling a script whose code is bytecode, in the running game: the compiled Step
// event calls the script by its function id (as compiled code calls any function) and through
// script_execute; both run the script on the bytecode machine, and "-profiledump" times it as a
// section of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/object/room_commands.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using builtintest::Val;
using AppBytecodeCalls = ProbeTest;

double g_by_id = 0, g_by_execute = 0;

// The compiled script of the second game: answers its first argument plus one.
RValue& compiled_plus_one(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    value_from_real(&result, argc > 0 ? args[0]->real + 1 : -1);
    return result;
}

std::string one_script_manifest()
{
    return FixtureManifest(1000, "", R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})",
                           R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})",
                           R"({"index": 0, "name": "scr_first"})");
}

TEST_F(AppBytecodeCalls, CompiledCodeRunsABytecodeScriptAndTheProfilerTimesIt)
{
    std::string manifest = FixtureManifest(1000, "",
                                           R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})",
                                           R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})",
                                           R"({"index": 0, "name": "scr_triple"})");
    // The script triples its first argument.
    manifest.insert(manifest.rfind('}'), R"(, "bytecode": {"knl_Script_scr_triple": [
        "push.v $argument0$ ;arguments", "push.i.e 3", "mul.i.v", "ret.v"]})");
    FixtureGame game;
    Build(game, manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    g_by_id = g_by_execute = 0;
    TheProbe().step = [](CInstance* self, int frame) {
        int32_t id = -1;
        if (frame == 1 && Code_FindFunctionId("knl_Script_scr_triple", &id)) {
            RValue a = Real(14);
            RValue* args[1] = {&a};
            Val result;
            Code_CallFunctionId(self, self, result.v, 1, id, args);
            g_by_id = result.v.real;
            g_by_execute = CallBuiltin(self, "script_execute", {Val(double(id)), Val(5.0)}).v.real;
        }
        if (frame == 30) Game_RequestEnd();
    };
    const std::string dump = game.Scratch("profile.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-profiledump", dump, "0"}), 0);
    EXPECT_EQ(g_by_id, 42);
    EXPECT_EQ(g_by_execute, 15);
    const std::string text = ReadFile(dump);
    // The script's row: its code entry by name, two calls in thirty frames.
    const size_t row = text.find(std::string("\n") + "knl_Script_scr_triple ");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string line = text.substr(row + 1, text.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.rfind(" 0.067"), std::string::npos) << line;
}

// A game whose script is bytecode, then in the same process (as game_change runs the next game)
// a game whose script of the same number is compiled: the second runs its own script, not the
// first game's code entry, whose bytes went with the first game's data.
TEST_F(AppBytecodeCalls, TheNextGameInTheProcessRunsItsOwnScriptsNotTheLastGamesBytecode)
{
    std::string bytecode_manifest = one_script_manifest();
    bytecode_manifest.insert(bytecode_manifest.rfind('}'), R"(, "bytecode": {"knl_Script_scr_first": [
        "push.v $argument0$ ;arguments", "push.i.e 3", "mul.i.v", "ret.v"]})");
    double first = 0, second = 0;
    double* answer = &first;
    TheProbe().step = [&answer](CInstance* self, int frame) {
        if (frame != 1) return;
        *answer = CallBuiltin(self, "script_execute", {Val(100000.0), Val(5.0)}).v.real;
        Game_RequestEnd();
    };
    {
        FixtureGame game;
        Build(game, bytecode_manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
        ASSERT_EQ(game.Run({"-noerrors"}), 0);
    }
    TheProbe().frame = 0;
    answer = &second;
    FixtureGame game;
    Build(game, one_script_manifest(),
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}, {"knl_Script_scr_first", Script(compiled_plus_one)}});
    ASSERT_EQ(game.Run({"-noerrors"}), 0);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(second, 6);
}

}  // namespace
