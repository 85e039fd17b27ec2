// The kilnary executable end to end on a datapack fixture: exit codes, the "-output" and
// "-debugoutput" logs with the start-up steps in order, and data.win beside the executable.
#include <unistd.h>

#include "engine/datafile/format/chunk_format.h"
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

// prefix goes before the executable (an env command).
int run_kilnary(const ScratchDir& dir, const std::string& exe, const std::string& args,
                const std::string& prefix = "") {
    // Audio is on, over the audio library's null device: SDL is asked for a driver it does
    // not have (the test machines have no sound card, whose libraries would print on stderr).
    std::string command = "cd " + quote(dir.path().string()) + " && SDL_AUDIODRIVER=none " + prefix + quote(exe) +
                          " " + args +
                          " >stdout.txt 2>stderr.txt";
    return runner_test::run_command(command);
}

const std::vector<std::string> k_trace_order = {
    "Create Error Form",
    "*     Vexo Games Runner v2024.4(1)[r201]    *",
    "Get Resolution",
    "Get Header Information",
    "InitKNLFunctions",
    // The built-in groups register in their fixed order, the high-score table first; its
    // file lies in the save area, whose prefix is printed the first time it is asked for
    // ("HighScore..SavePrePend = <folder>", checked on its own below).
    "Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound.."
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
    size_t high_score = trace.find("\nHighScore..SavePrePend = ");
    EXPECT_NE(high_score, std::string::npos) << trace;
    EXPECT_LT(high_score, trace.find("\nGame..Math..")) << trace;
    EXPECT_GT(high_score, trace.find("\nInitKNLFunctions\n")) << trace;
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

// The lines a run wrote on stderr.
std::vector<std::string> stderr_lines(const ScratchDir& dir) {
    std::vector<std::string> lines;
    std::string text = runner_test::read_text(dir.file("stderr.txt"));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Without a display, so no message box can wait for a click.
const char k_no_display[] = "env -u DISPLAY -u WAYLAND_DISPLAY ";

TEST(KilnaryExeTest, HelpListsTheOptionsAndStartsNothing) {
    ScratchDir dir("exe_help");
    runner_test::write_file(dir.file("keep@me.txt"), "x");
    for (const char* option : {"--help", "-h", "-noaudio --help"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, option), 0);
        std::string out = runner_test::read_text(dir.file("stdout.txt"));
        for (const char* line : {"usage: kilnary", "  -game FILE", "  -headless", "  -output FILE"})
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // The "@" step belongs to runs that start a game.
    EXPECT_TRUE(fs::exists(dir.path() / "keep@me.txt"));
}

TEST(KilnaryExeTest, AMissingGameFileIsOneLineOnStderrAndExitCodeOne) {
    // A copy of kilnary in a folder without data.win (its build folder has one).
    ScratchDir dir("exe_missing");
    fs::copy_file(KILNARY_EXE, dir.path() / "kilnary");
    struct Case {
        std::string args;
        std::string line;
    };
    const Case cases[] = {
        {"-game missing.win", "Unable to find game!!: " + dir.file("missing.win")},
        {"-game missing.win -headless", "Unable to find game!!: " + dir.file("missing.win")},
        {"-headless", "No game to run: kilnary runs data.win beside the executable"},
        {"", "No game to run: kilnary runs data.win beside the executable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run_kilnary(dir, dir.file("kilnary"), c.args, k_no_display), 1);
        std::vector<std::string> lines = stderr_lines(dir);
        ASSERT_EQ(lines.size(), 1u) << runner_test::read_text(dir.file("stderr.txt"));
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    }
}

TEST(KilnaryExeTest, UnknownArgumentsAreNamedOnStderrAndPassedOver) {
    ScratchDir dir("exe_unknown");
    build_fixture(dir, "fixture.win");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-nosound -game fixture.win -headless fixture.win"), 0);
    std::vector<std::string> lines = stderr_lines(dir);
    ASSERT_EQ(lines.size(), 2u) << runner_test::read_text(dir.file("stderr.txt"));
    EXPECT_NE(lines[0].find("unknown option \"-nosound\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("argument \"fixture.win\" passed over (a game file is given with -game FILE)"),
              std::string::npos)
        << lines[1];
}

TEST(KilnaryExeTest, ADataFileThatDoesNotLoadEndsWithExitCodeOneAndOneLine) {
    ScratchDir dir("exe_badfile");
    build_fixture(dir, "fixture.win");
    std::vector<uint8_t> bytes = runner_test::read_file(dir.file("fixture.win"));
    // Cut short: the container's size no longer matches.
    runner_test::write_bytes(dir.file("short.win"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 40));
    // A chunk whose length runs past the end of the file.
    std::vector<uint8_t> long_chunk = bytes;
    long_chunk[12] = 0xFF;
    long_chunk[13] = 0xFF;
    runner_test::write_bytes(dir.file("long.win"), long_chunk);
    for (const char* name : {"short.win", "long.win"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, std::string("-headless -game ") + name), 1);
        std::vector<std::string> lines = stderr_lines(dir);
        ASSERT_EQ(lines.size(), 1u) << runner_test::read_text(dir.file("stderr.txt"));
        EXPECT_EQ(lines[0].rfind("Failed to load the game " + dir.file(name) + ": ", 0), 0u) << lines[0];
    }
}

// Each argument reaches the option table as one value: a quote in a file name cannot close
// the name and open an option of its own.
TEST(KilnaryExeTest, QuotesInAGameFileNameStayPartOfTheName) {
    ScratchDir dir("exe_quotes");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-headless -game 'g\"x -output \"victim.txt'", k_no_display), 1);
    EXPECT_FALSE(fs::exists(dir.path() / "victim.txt"));
    std::vector<std::string> lines = stderr_lines(dir);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Unable to find game!!: " + dir.file("g\"x -output \"victim.txt"));

    build_fixture(dir, "we\"ird.win");
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-headless -game 'we\"ird.win' -output log.txt"), 0)
        << runner_test::read_text(dir.file("stderr.txt"));
    EXPECT_NE(runner_test::read_text(dir.file("log.txt")).find("Run_Start"), std::string::npos);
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

uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Values of the data file that would overflow or exhaust memory are bounded as they are used:
// the game loads, or fails with one line.
TEST(KilnaryExeTest, OutOfRangeRoomValuesEndCleanly) {
    ScratchDir dir("exe_bounds");
    runner_test::write_file(dir.file("manifest.json"), k_world_manifest);
    ASSERT_EQ(runner_test::run_command(quote(KILNARY_DATAPACK_EXE) + " build " + quote(dir.file("manifest.json")) +
                                       " " + quote(dir.file("world.win"))),
              0);
    const std::vector<uint8_t> good = runner_test::read_file(dir.file("world.win"));

    // The room order's first entry names room 0x7FFFFFFF: starting it would grow the running
    // rooms to 2^31 entries.
    std::vector<uint8_t> far = good;
    const int64_t gen = runner_test::find_chunk(far, "GEN8");
    ASSERT_GE(gen, 0);
    const size_t order = size_t(gen) + datafile::gen::room_order_offset(far[size_t(gen) + 1]);
    ASSERT_GE(get_u32(far, order), 1u);
    put_u32(far, order + 4, 0x7FFFFFFF);
    runner_test::write_bytes(dir.file("far.win"), far);
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game far.win -headless"), 1);
    std::vector<std::string> lines = stderr_lines(dir);
    ASSERT_EQ(lines.size(), 1u) << runner_test::read_text(dir.file("stderr.txt"));
    EXPECT_EQ(lines[0], "The game's first room (2147483647) does not exist");

    // The first room's physics gravity is NaN and its world on: cut to 0 with a line.
    std::vector<uint8_t> nan = good;
    const int64_t rooms = runner_test::find_chunk(nan, "ROOM");
    ASSERT_GE(rooms, 0);
    const size_t record = get_u32(nan, size_t(rooms) + 4);
    put_u32(nan, record + 56, 1);
    put_u32(nan, record + 56 + 20, 0x7FC00000u);
    put_u32(nan, record + 56 + 24, 0x4F800000u);  // 2^32
    runner_test::write_bytes(dir.file("nan.win"), nan);
    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game nan.win -headless -debugoutput dbg.txt"), 0)
        << runner_test::read_text(dir.file("stderr.txt"));
    EXPECT_NE(runner_test::read_text(dir.file("dbg.txt"))
                  .find("Room rmFirst: gravity nan, 4.29497e+09 is out of range; 0, 2147483647 is used"),
              std::string::npos)
        << runner_test::read_text(dir.file("dbg.txt"));
}

// A game that ends on an error nobody catches tells whoever started it why, in one line on
// stderr, though its console writes only to the log.
TEST(KilnaryExeTest, AnUnhandledErrorEndsWithExitCodeOneAndOneLine) {
    ScratchDir dir("exe_unhandled");
    runner_test::write_file(dir.file("manifest.json"), R"({
  "game": {"name": "unhandled_fixture", "speed": 60},
  "textures": {"pages": [{"width": 16, "height": 16, "encoding": "png", "colour": [200, 40, 40, 255]}],
               "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0]]},
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0], "origin": [8, 8], "bbox": [1, 1, 14, 14]}],
  "objects": [{"index": 0, "name": "oBox", "sprite": "sprBox", "events": [{"event": "Create"}]}],
  "rooms": [{"index": 0, "name": "rmFirst", "instances": [{"object": "oBox", "x": 40, "y": 40, "yscale": 3.5}]}]
})");
    ASSERT_EQ(runner_test::run_command(quote(KILNARY_DATAPACK_EXE) + " build " + quote(dir.file("manifest.json")) +
                                       " " + quote(dir.file("good.win"))),
              0);
    std::vector<uint8_t> bytes = runner_test::read_file(dir.file("good.win"));
    const int64_t rooms = runner_test::find_chunk(bytes, "ROOM");
    ASSERT_GE(rooms, 0);
    // The instance's y scale (3.5) becomes NaN: its bounding box cannot be set.
    size_t at = size_t(rooms);
    while (at + 4 <= bytes.size() && get_u32(bytes, at) != 0x40600000u) at += 4;
    ASSERT_LT(at + 4, bytes.size());
    put_u32(bytes, at, 0x7FC00000u);
    runner_test::write_bytes(dir.file("nan.win"), bytes);

    EXPECT_EQ(run_kilnary(dir, KILNARY_EXE, "-game nan.win -headless -output log.txt"), 1);
    std::vector<std::string> lines = stderr_lines(dir);
    ASSERT_EQ(lines.size(), 1u) << runner_test::read_text(dir.file("stderr.txt"));
    EXPECT_EQ(lines[0].rfind("The game ended on an unhandled error: Attempting to set Instance id 100001", 0), 0u)
        << lines[0];
    EXPECT_NE(runner_test::read_text(dir.file("log.txt")).find("ERROR!!! :: "), std::string::npos);
}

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
