// Engine saved games in the running game: a datapack-built room driven frame by frame through
// the real start-up, headless. game_save writes the game; after changes, game_load brings back
// the instances, their variables, the globals, the run state, a layer's offset and the virtual
// keys at the start of the next frame. Damaged and cut-short saves change nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/input/virtual_keys.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppGameSaveTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oThing"})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
    {"object": "oThing", "x": 10, "y": 12, "layer": "Instances"})";

CInstance* first_of(CInstance* self, int32_t object)
{
    RValue found = Call("instance_find", self, {Real(object), Real(0)});
    CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
    free_value(&found);
    return inst;
}

RValue id_of(CInstance* inst)
{
    RValue v;
    value_from_ref(&v, k_RefInstance, inst->m_id);
    return v;
}

// What the test reads of the game in one frame.
struct Seen {
    double things = -1, thing_x = -1, hp = -1, gold = -1, score = -1, layer_x = -1, key_in_use = -1;
    double next_id = -1;
};

Seen look(CInstance* self)
{
    Seen s;
    s.things = CallReal("instance_number", self, {Real(1)});
    if (CInstance* thing = first_of(self, 1)) {
        s.thing_x = thing->m_x;
        s.hp = CallReal("variable_instance_get", self, {id_of(thing), Text("hp")});
    }
    s.gold = CallReal("variable_global_get", self, {Text("gold")});
    s.score = VarReal(self, "score");
    s.layer_x = CallReal("layer_get_x", self, {Text("Background")});
    s.key_in_use = VirtualKey_At(0)->flags & 1;
    return s;
}

// The game's own variable names, as a game's runner registers them: the globals block holds
// one value for each.
const char* const k_variables[] = {"hp", "gold"};

// Runs the game with its code tables registered under the fixture's game name.
int run_with_variables(FixtureGame& game)
{
    CompiledGameTables tables = game.Tables("wiring");
    tables.variables = k_variables;
    tables.variable_count = 2;
    CompiledGame_Register(&tables);
    const int code = game.RunPasses();
    CompiledGame_Register(nullptr);
    return code;
}

void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream f(FileSandbox_SaveDirectory() + "/" + name, std::ios::binary);
    f << bytes;
}

// Damaged copies of a good save: another version, cut short at its end, and an instance
// whose variable count no save could hold.
struct BadSave {
    const char* name;
    std::string bytes;
};
std::vector<BadSave> bad_saves(const std::string& good)
{
    std::vector<BadSave> bad;
    std::string other = good;
    other[0] = char(0x53);  // 851 instead of 852
    bad.push_back({"other.sav", other});
    // Only the last block, the virtual keys, is cut short: the blocks before it are whole.
    bad.push_back({"short.sav", good.substr(0, good.size() - 6)});
    // The thing's record ends with its variable count, then hp: its id, the number kind and 3.0.
    const double three = 3;
    std::string value(4, '\0');
    value.append(reinterpret_cast<const char*>(&three), 8);
    const size_t at = good.find(value);
    EXPECT_NE(at, std::string::npos);
    std::string damaged = good;
    if (at != std::string::npos && at >= 8) damaged[at - 8 + 3] = char(0x10);  // 0x10000001 variables
    bad.push_back({"bad.sav", damaged});
    return bad;
}

TEST_F(AppGameSaveTest, GameLoadRestoresTheSavedGameOnTheNextFrame)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});

    std::map<int, Seen> seen;
    std::string console, saved_bytes;
    int32_t saved_last_id = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        switch (frame) {
        case 1: {
            CInstance* thing = first_of(self, 1);
            ASSERT_NE(thing, nullptr);
            Call("variable_instance_set", self, {id_of(thing), Text("hp"), Real(3)});
            Call("variable_global_set", self, {Text("gold"), Real(7)});
            SetVar(self, "score", 42);
            RValue key = Call("virtual_key_add", self, {Real(0), Real(0), Real(8), Real(8), Real(65)});
            seen[1] = look(self);
            saved_last_id = InstanceId_Last();
            Call("game_save", self, {Text("slot.sav")});
            // Everything changes after the save.
            SetVar(thing, "x", 50);
            Call("variable_instance_set", self, {id_of(thing), Text("hp"), Real(9)});
            Call("variable_global_set", self, {Text("gold"), Real(0)});
            SetVar(self, "score", 1);
            Call("layer_x", self, {Text("Background"), Real(5)});
            Call("virtual_key_delete", self, {key});
            free_value(&key);
            Call("instance_create_depth", self, {Real(30), Real(30), Real(0), Real(1)});
            Call("instance_create_depth", self, {Real(31), Real(30), Real(0), Real(1)});
            seen[-1] = look(self);
            DebugConsole().SetCapture(&console);
            Call("game_load", self, {Text("slot.sav")});
            Call("game_load", self, {Text("slot.sav")});
            DebugConsole().SetCapture(nullptr);
            break;
        }
        case 2: {
            seen[2] = look(self);
            RValue made = Call("instance_create_depth", self, {Real(0), Real(0), Real(0), Real(1)});
            seen[2].next_id = Ref_Index(made.v64);
            free_value(&made);
            saved_bytes = ReadFile(FileSandbox_SaveDirectory() + "/slot.sav");
            for (const BadSave& bad : bad_saves(saved_bytes)) write_file(bad.name, bad.bytes);
            SetVar(self, "score", 77);
            DebugConsole().SetCapture(&console);
            Call("game_load", self, {Text("other.sav")});
            break;
        }
        case 3:
        case 4:
        case 5:
            // Each damaged save was queued in the step before: the game runs on as it was.
            seen[frame] = look(self);
            if (frame < 5) {
                Call("game_load", self, {Text(frame == 3 ? "short.sav" : "bad.sav")});
            } else {
                DebugConsole().SetCapture(nullptr);
                Game_RequestEnd();
            }
            break;
        default: break;
        }
    };
    ASSERT_EQ(run_with_variables(game), 0);

    // The changes were made...
    EXPECT_EQ(seen[-1].things, 3);
    EXPECT_EQ(seen[-1].thing_x, 50);
    EXPECT_EQ(seen[-1].layer_x, 5);
    EXPECT_EQ(seen[-1].key_in_use, 0);
    // ...and the load on the next frame undid every one of them.
    EXPECT_EQ(seen[2].things, 1);
    EXPECT_EQ(seen[2].thing_x, 10);
    EXPECT_EQ(seen[2].hp, 3);
    EXPECT_EQ(seen[2].gold, 7);
    EXPECT_EQ(seen[2].score, 42);
    EXPECT_EQ(seen[2].layer_x, 0);
    EXPECT_EQ(seen[2].key_in_use, 1);
    // Ids continue from the saved last id, not from the instances made after the save.
    EXPECT_EQ(seen[2].next_id, saved_last_id + 1);
    // A second load in the same step waits for nothing.
    EXPECT_NE(console.find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    // The bad saves: a warning each, and the game runs on as it was (the run state and the
    // globals come before the damaged rooms in a save, and were not applied either).
    EXPECT_GE(saved_bytes.size(), 100u);
    for (int frame = 3; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(seen[frame].score, 77);
        EXPECT_EQ(seen[frame].gold, 7);
        EXPECT_EQ(seen[frame].things, 2);
        EXPECT_EQ(seen[frame].key_in_use, 1);
    }
    size_t warnings = 0;
    for (size_t at = console.find("WARNING: Load game failed"); at != std::string::npos;
         at = console.find("WARNING: Load game failed", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 3u);
    // Each names the block it found damaged, in the order the saves were queued.
    const size_t run_state = console.find("run state block"), input = console.find("input state block"),
                 rooms = console.find("rooms block");
    EXPECT_LT(run_state, input) << console;
    EXPECT_LT(input, rooms) << console;
    EXPECT_NE(rooms, std::string::npos) << console;
}

TEST_F(AppGameSaveTest, BufferFormsSaveAndLoadThroughAScriptBuffer)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    RValue buffer{};
    double score_after = -1, buffer_alive = -1, things_after = -1;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            buffer = Call("buffer_create", self, {Real(64), Real(1), Real(1)});
            SetVar(self, "score", 5);
            Call("game_save_buffer", self, {buffer});
            SetVar(self, "score", 6);
            Call("instance_destroy", first_of(self, 1));
            Call("game_load_buffer", self, {buffer});
        } else if (frame == 2) {
            score_after = VarReal(self, "score");
            things_after = CallReal("instance_number", self, {Real(1)});
            buffer_alive = CallReal("buffer_exists", self, {buffer});
            Call("buffer_delete", self, {buffer});
            free_value(&buffer);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(score_after, 5);
    EXPECT_EQ(things_after, 1);
    EXPECT_EQ(buffer_alive, 1);  // the script's buffer is not the engine's to delete
}

// Globals a script makes up while the game runs are saved by name with the declared ones, and a
// global made up after the save is gone again after the load. A save whose game id is another
// game's is refused with the load warning, and nothing of it is applied.
TEST_F(AppGameSaveTest, MadeUpGlobalsComeBackAndAnotherGamesSaveIsRefused)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    RValue buffer{};
    std::string console;
    double made_up = -1, gold = -1, later_exists = -1, score_after_foreign = -1, made_up_after_foreign = -1;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            buffer = Call("buffer_create", self, {Real(256), Real(1), Real(1)});
            Call("variable_global_set", self, {Text("made_up"), Real(11)});
            Call("variable_global_set", self, {Text("gold"), Real(7)});
            SetVar(self, "score", 5);
            Call("game_save_buffer", self, {buffer});
            Call("variable_global_set", self, {Text("made_up"), Real(12)});
            Call("variable_global_set", self, {Text("gold"), Real(8)});
            Call("variable_global_set", self, {Text("made_later"), Real(1)});
            Call("game_load_buffer", self, {buffer});
        } else if (frame == 2) {
            made_up = CallReal("variable_global_get", self, {Text("made_up")});
            gold = CallReal("variable_global_get", self, {Text("gold")});
            later_exists = CallReal("variable_global_exists", self, {Text("made_later")});
            // The same save as another game would have written it: its second word is the game id.
            const double id = CallReal("buffer_peek", self, {buffer, Real(4), Real(6)});
            Call("buffer_poke", self, {buffer, Real(4), Real(6), Real(id + 1)});
            SetVar(self, "score", 6);
            Call("variable_global_set", self, {Text("made_up"), Real(13)});
            DebugConsole().SetCapture(&console);
            Call("game_load_buffer", self, {buffer});
        } else if (frame == 3) {
            DebugConsole().SetCapture(nullptr);
            score_after_foreign = VarReal(self, "score");
            made_up_after_foreign = CallReal("variable_global_get", self, {Text("made_up")});
            Call("buffer_delete", self, {buffer});
            free_value(&buffer);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(run_with_variables(game), 0);
    EXPECT_EQ(made_up, 11);
    EXPECT_EQ(gold, 7);
    EXPECT_EQ(later_exists, 0);
    EXPECT_NE(console.find("WARNING: Load game failed: the saved game's run state block"), std::string::npos)
        << console;
    EXPECT_EQ(score_after_foreign, 6);
    EXPECT_EQ(made_up_after_foreign, 13);
}

}  // namespace
