// A game whose code is bytecode, built by datapack from listings and run by kilnary through the
// real start-up: the room's creation code sums 1 to 10 and an object's Create event sets its
// instance variables, and both print what they computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

// A game built by datapack from a manifest, in a folder of its own removed afterwards.
struct BuiltGame {
    fs::path dir, data;
    bool built = false;
    BuiltGame(const char* manifest, const char* tag)
        : dir(fs::temp_directory_path() / (std::string("kilnary_") + tag + "_" + std::to_string(::getpid()))),
          data(dir / "game.win")
    {
        fs::create_directories(dir);
        const fs::path source = dir / "manifest.json";
        std::ofstream(source) << manifest;
        const std::string build =
            std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + source.string() + "\" \"" + data.string() + "\"";
        built = std::system(build.c_str()) == 0;
    }
    ~BuiltGame() { fs::remove_all(dir); }
};

const char* const k_manifest = R"({
  "game": {"name": "bytesum", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oCounter", "events": [{"event": "Create", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmSum", "width": 32, "height": 32, "creation_code": true,
     "instances": [{"object": "oCounter", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_RoomCC_rmSum_0_Create": [
      "push.i.e 0", "pop.v.i $total$ ;local",
      "push.i.e 1", "pop.v.i $n$ ;local",
      "loop:",
      "push.v $n$ ;local", "push.i.e 10", "set.i.v ;cmp=2", "bf done",
      "push.v $total$ ;local", "push.v $n$ ;local", "add.v.v", "pop.v.v $total$ ;local",
      "push.v $n$ ;local", "push.i.e 1", "add.i.v", "pop.v.v $n$ ;local",
      "b loop",
      "done:",
      "push.s \"sum \"", "push.v $total$ ;local", "conv.v.s", "add.s.s", "conv.s.v",
      "call.i show_debug_message ;argc=1", "popz.v",
      "exit.i"
    ],
    "knl_Object_oCounter_Create_0": [
      "push.i.e 42", "pop.v.i $x$ ;self",
      "push.i.e 7", "pop.v.i $hits$ ;self",
      "push.v $hits$ ;self", "push.v $x$ ;self", "add.v.v",
      "call.i show_debug_message ;argc=1", "popz.v",
      "exit.i"
    ]
  }
})";

TEST(AppBytecode, AGameWhoseCodeIsBytecodeRunsThroughTheRealStartUp)
{
    const BuiltGame built(k_manifest, "bytecode");
    ASSERT_TRUE(built.built);
    GameProcess game(KILNARY_EXE, {"-game", built.data.string(), "-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    // The instance's Create event ran (x = 42, hits = 7), then the room's code.
    EXPECT_TRUE(game_process::in_order(game.out(), {"49\n", "sum 55\n"})) << game.out();
}

// The 0xFF sub-operations and the calls of a bytecode script by id (in the word after the
// call), through script_execute and from the room's code, in a game built by datapack.
const char* const k_sub_ops_manifest = R"({
  "game": {"name": "subops", "window_width": 32, "window_height": 32, "speed": 60},
  "scripts": [{"index": 0, "name": "scr_answer"}],
  "rooms": [{"index": 0, "name": "rmOps", "width": 32, "height": 32, "creation_code": true}],
  "bytecode": {
    "knl_Script_scr_answer": ["push.i.e 42", "conv.i.v", "ret.v"],
    "knl_RoomCC_rmOps_0_Create": [
      "push.i.e 3", "conv.i.v", "call.i array_create ;argc=1", "pop.v.v $a$ ;local",
      "push.i.e 7", "conv.i.v", "push.v $a$ ;local", "push.i.e 1", "chkindex", "popaf",
      "push.v $a$ ;local", "push.i.e 1", "pushaf", "call.i show_debug_message ;argc=1", "popz.v",
      "push.i.e 5", "conv.i.v", "push.v $a$ ;local", "push.i.e 2", "pushac", "push.i.e 1", "popaf",
      "push.s \"nested \"", "push.v $a$ ;local", "push.i.e 2", "pushaf", "push.i.e 1", "pushaf", "conv.v.s",
      "add.s.s", "conv.s.v", "call.i show_debug_message ;argc=1", "popz.v",
      "push.v $a$ ;local", "isnullish", "conv.i.v", "call.i show_debug_message ;argc=1", "popz.v", "popz.v",
      "call.i knl_Script_scr_answer ;argc=0 word", "call.i show_debug_message ;argc=1", "popz.v",
      "push.i 100000", "conv.i.v", "call.i script_execute ;argc=1", "call.i show_debug_message ;argc=1", "popz.v",
      "exit.i"
    ]
  }
})";

TEST(AppBytecode, SubOperationsAndScriptCallsRunInADatapackBuiltGame)
{
    const BuiltGame built(k_sub_ops_manifest, "subops");
    ASSERT_TRUE(built.built);
    GameProcess game(KILNARY_EXE, {"-game", built.data.string(), "-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    // a[1] written and read back; a[2] made an array and written through; the array is not
    // nullish; the script's answer by a call whose id follows it, then through script_execute.
    EXPECT_TRUE(game_process::in_order(game.out(), {"7\n", "nested 5\n", "0\n", "42\n", "42\n"}))
        << game.stdio();
}

// A runtime error raised while bytecode runs: the report takes the action from the code's
// name and ends with the script line the debug-info file maps the failing call to, and its
// text. The listing is the source text, one instruction a line.
const char* const k_error_manifest = R"({
  "game": {"name": "byteerr", "window_width": 32, "window_height": 32, "speed": 60},
  "objects": [{"index": 0, "name": "oFail", "events": [{"event": "Create", "number": 0}]}],
  "rooms": [
    {"index": 0, "name": "rmFail", "width": 32, "height": 32,
     "instances": [{"object": "oFail", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ],
  "bytecode": {
    "knl_Object_oFail_Create_0": [
      "push.s \"before\"", "conv.s.v", "call.i show_debug_message ;argc=1", "popz.v",
      "push.i.e 3", "conv.i.v", "push.i.e 5", "conv.i.v",
      "call.i array_get ;argc=2", "popz.v",
      "exit.i"
    ]
  }
})";

TEST(AppBytecode, AnErrorInBytecodeNamesItsScriptLineAndText)
{
    const BuiltGame built(k_error_manifest, "byteerr");
    ASSERT_TRUE(built.built);
    const fs::path log = built.dir / "out.txt";
    GameProcess game(KILNARY_EXE, {"-game", built.data.string(), "-headless", "-noerrors", "-output", log.string()});
    ASSERT_TRUE(game.wait());
    const std::string out = game_process::read_text(log);
    EXPECT_NE(out.find("array_get :: argument 0 is not an array"), std::string::npos) << out;
    // Action 0 from the name's "_0"; the call is the listing's ninth line.
    EXPECT_NE(out.find("ERROR in\naction number 0\nof Create Event\nfor object oFail:"), std::string::npos) << out;
    EXPECT_NE(out.find(" at knl_Object_oFail_Create_0 (line 9) - call.i array_get ;argc=2\n"), std::string::npos)
        << out;
}

// A bytecode game that crashes inside a bytecode script called from its room code: the crash
// report lists both on its script stack, innermost first, as it lists compiled scripts.
const char* const k_crash_manifest = R"({
  "game": {"name": "bytecrash", "window_width": 32, "window_height": 32, "speed": 60},
  "scripts": [{"index": 0, "name": "scr_fall"}],
  "rooms": [{"index": 0, "name": "rmFall", "width": 32, "height": 32, "creation_code": true}],
  "bytecode": {
    "knl_Script_scr_fall": [
      "push.s \"CrashNow\"", "conv.s.v", "call.i debug_event ;argc=1", "popz.v",
      "exit.i"
    ],
    "knl_RoomCC_rmFall_0_Create": ["call.i knl_Script_scr_fall ;argc=0 word", "popz.v", "exit.i"]
  }
})";

TEST(AppBytecode, ACrashReportListsTheBytecodeScriptsOnTheStack)
{
    const BuiltGame built(k_crash_manifest, "bytecrash");
    ASSERT_TRUE(built.built);
    const fs::path reports = built.dir / "reports";
    GameProcess game(KILNARY_EXE,
                     {"-game", built.data.string(), "-headless", "-minidump", "-minidumpdir", reports.string()});
    ASSERT_TRUE(game.wait());
    const std::string out = game.stdio();
    EXPECT_EQ(game.exit_code(), 1) << out;
    EXPECT_TRUE(game_process::in_order(out, {"KNL stack frame is!\n" "knl_Script_scr_fall\n",
                                             "knl_RoomCC_rmFall_0_Create\n", "Failing function is\n",
                                             "knl_Script_scr_fall\n"}))
        << out;
    std::string report;
    if (fs::exists(reports))
        for (const auto& e : fs::directory_iterator(reports))
            if (e.path().extension() == ".dmp") report = game_process::read_text(e.path());
    EXPECT_NE(report.find("script stack:\n" "knl_Script_scr_fall\n" "knl_RoomCC_rmFall_0_Create\n"), std::string::npos)
        << report;
}

}  // namespace
