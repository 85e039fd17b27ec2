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
    // A copy of kilnary in a folder without data.win (its build folder has one).
    ScratchDir dir("exe_nogame");
    fs::copy_file(KILNARY_EXE, dir.path() / "kilnary");
    EXPECT_EQ(run_kilnary(dir, dir.file("kilnary"), "-headless -output log.txt"), 1);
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

namespace {

// Objects, rooms and a timeline: every chunk has its reader in the app, and the first room
// starts (a headless pass ends after start-up).
const char k_world_manifest[] = R"({
  "game": {"name": "world_fixture", "speed": 60},
  "objects": [{"index": 0, "name": "oKeeper", "persistent": true, "events": [{"event": "Step", "number": 1}]},
              {"index": 1, "name": "oWorker", "events": [{"event": "Create"}, {"event": "Alarm", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmFirst", "creation_code": true,
             "instances": [{"object": "oKeeper"}, {"object": "oWorker", "x": 5}]},
            {"index": 1, "name": "rmSecond", "instances": [{"object": "oWorker"}]}],
  "timelines": [{"index": 0, "name": "tlPulse", "moments": [{"step": 2, "function": "knl_Object_oWorker_Create_0"}]}],
  "backgrounds": [{"index": 0, "name": "bgTiles", "tile_width": 8, "tile_height": 8, "tiles": 2}]
})";

TEST(KilnaryExeTest, AGameWithObjectsRoomsAndATimelineLoadsAndStartsItsFirstRoom) {
    ScratchDir dir("exe_world");
    runner_test::write_file(dir.file("manifest.json"), k_world_manifest);
    std::string command = quote(KILNARY_DATAPACK_EXE) + " build " + quote(dir.file("manifest.json")) + " " +
                          quote(dir.file("world.win"));
    ASSERT_EQ(runner_test::run_command(command), 0) << command;
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game world.win -headless -output log.txt -debugoutput dbg.txt"), 0)
        << runner_test::read_text(dir.file("stderr.txt"));
    std::string trace = runner_test::read_text(dir.file("dbg.txt"));
    EXPECT_EQ(trace.find("unknown Chunk"), std::string::npos) << trace;
    for (const char* chunk : {"Process Chunk: OBJT", "Process Chunk: TMLN", "Process Chunk: BGND", "Process Chunk: ROOM"})
        EXPECT_NE(trace.find(chunk), std::string::npos) << chunk;
    std::string log = runner_test::read_text(dir.file("log.txt"));
    EXPECT_TRUE(runner_test::lines_in_order(log, {"TimeLine_Prepare() ", "Object_Prepare() ", "Room_Prepare() ",
                                                  "Finished PrepareGame() ", "Done ObjectLists", "About to startroom",
                                                  "Entering main loop."}))
        << log;
}

}  // namespace
