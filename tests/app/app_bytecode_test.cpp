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
    const fs::path dir = fs::temp_directory_path() / ("kilnary_bytecode_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path manifest = dir / "manifest.json", data = dir / "game.win";
    std::ofstream(manifest) << k_manifest;
    const std::string build =
        std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest.string() + "\" \"" + data.string() + "\"";
    ASSERT_EQ(std::system(build.c_str()), 0);
    GameProcess game(KILNARY_EXE, {"-game", data.string(), "-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    // The instance's Create event ran (x = 42, hits = 7), then the room's code.
    EXPECT_TRUE(game_process::in_order(game.out(), {"49\n", "sum 55\n"})) << game.out();
    fs::remove_all(dir);
}

}  // namespace
