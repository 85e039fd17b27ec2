// The kilnary executable end to end on a datapack fixture: exit codes, the "-output" and
// "-debugoutput" logs with the start-up steps in order, and data.win beside the executable.
#include <unistd.h>

#include "runner_test_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::ScratchDir;

const char k_manifest[] = R"({
  "game": {"name": "exe_fixture", "display_name": "Exe Fixture", "window_width": 640,
           "window_height": 480, "speed": 30},
  "options": {"constants": {"@@SleepMargin": "3"}}
})";

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Builds the fixture with the datapack tool into dir/name.
void build_fixture(const ScratchDir& dir, const std::string& name) {
    runner_test::write_file(dir.file("manifest.json"), k_manifest);
    std::string command = quote(KILNARY_DATAPACK_EXE) + " build " + quote(dir.file("manifest.json")) + " " +
                          quote(dir.file(name));
    ASSERT_EQ(runner_test::run_command(command), 0) << command;
}

int run_kilnary(const ScratchDir& dir, const std::string& exe, const std::string& args) {
    std::string command = "cd " + quote(dir.path().string()) + " && " + quote(exe) + " " + args +
                          " >stdout.txt 2>stderr.txt";
    return runner_test::run_command(command);
}

const std::vector<std::string> k_trace_order = {
    "Create Error Form",
    "*     Vexo Games Runner v2024.4(1)[r201]    *",
    "Get Resolution",
    "Get Header Information",
    "InitKNLFunctions",
    // The built-in groups register in their fixed order, the high-score table first.
    "HighScore..Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound.."
    "Physics..Gamepad..Buffers..Networking..Shaders..Vexo..Multiplayer..Fini",
    "Create Window",
    "Init Graphics",
    "GR_D3D_Init()",
    "Tileset_InitTextures()",
    "Sprite_InitTextures()",
    "IO Init",
    "Process Messages",
    "Splash!",
    "Start Frame",
    "Part Create Textures",
    "Debug Init Remote Interface",
    "VM Init",
    "Create Load Form",
    "Do The Work",
    "LoadGameData()",
    "Process Chunk: OPTN   72  (0.00MB)",
};

TEST(KilnaryExeTest, HeadlessRunOfAFixtureLogsStartUpInOrderAndExitsZero) {
    ScratchDir dir("exe");
    build_fixture(dir, "fixture.win");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game fixture.win -headless -output log.txt"), 0)
        << runner_test::read_text(dir.file("stderr.txt"));
    std::string log = runner_test::read_text(dir.file("log.txt"));
    EXPECT_TRUE(runner_test::lines_in_order(
        log, {"Variable_Global_Init()", "PrepareGame()", "Finished PrepareGame() ", "Run_Start"}));
    // The start-up trace console stays silent without "-debugoutput".
    EXPECT_EQ(log.find("Create Error Form"), std::string::npos) << log;
}

TEST(KilnaryExeTest, DebugOutputCarriesTheWholeStartUpTrace) {
    ScratchDir dir("exe_trace");
    build_fixture(dir, "fixture.win");
    // "-output" appends: what was in the file stays.
    runner_test::write_file(dir.file("log.txt"), "earlier run\n");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game fixture.win -headless -output log.txt -debugoutput dbg.txt"), 0);
    std::string trace = runner_test::read_text(dir.file("dbg.txt"));
    EXPECT_TRUE(runner_test::lines_in_order(trace, k_trace_order));
    EXPECT_NE(trace.find("RunnerLoadGame: " + dir.file("fixture.win")), std::string::npos) << trace;
    std::string log = runner_test::read_text(dir.file("log.txt"));
    EXPECT_EQ(log.rfind("earlier run\n", 0), 0u) << log;
    EXPECT_TRUE(runner_test::lines_in_order(log, {"earlier run", "Variable_Global_Init()", "Run_Start"}));
}

TEST(KilnaryExeTest, NoGameFileInHeadlessModeExitsOne) {
    ScratchDir dir("exe_nogame");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-headless -output log.txt"), 1);
    EXPECT_EQ(runner_test::read_text(dir.file("log.txt")), "");
}

TEST(KilnaryExeTest, DataWinBesideTheExecutableIsTheDefaultGame) {
    ScratchDir dir("exe_beside");
    fs::create_directories(dir.path() / "bin");
    fs::copy_file(KILNARY_EXE, dir.path() / "bin" / "kilnary");
    build_fixture(dir, "bin/data.win");
    EXPECT_EQ(run_kilnary(dir, dir.file("bin/kilnary"), "-headless -debugoutput dbg.txt"), 0);
    std::string trace = runner_test::read_text(dir.file("dbg.txt"));
    EXPECT_NE(trace.find("RunnerLoadGame() - " + dir.file("bin/data.win")), std::string::npos) << trace;
}

TEST(KilnaryExeTest, AtFilesAreUnpackedBeforeTheGameIsLookedFor) {
    ScratchDir dir("exe_at");
    build_fixture(dir, "pack@game.win");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game pack/game.win -headless"), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "pack" / "game.win"));
}

} // namespace
