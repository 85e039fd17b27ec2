// Game runners made with kilnary_game, run as a player runs them: the real start-up and frame
// loop in their own process (with no display the headless window stands in; run the tests
// under xvfb-run and a window opens). The probe fixture logs room, score, event_type and
// event_number as its events read them through the game-script layer, and keeps its code
// through game_restart and a relaunch pass; a script the manifest names that no source defines
// is named at start-up; kilnary runs the default content with its table linked; and the games
// docs/making-a-game.md and content/MANIFEST.md spell out build and run as they say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

using namespace game_process;
namespace fs = std::filesystem;

std::string beside(const char* exe, const char* file) { return (fs::path(exe).parent_path() / file).string(); }

TEST(GameRunners, ProbeReadsBuiltinsThroughTheLayerAndKeepsItsCodeThroughRestartAndRelaunch)
{
    // "-exit" relaunches the same game in a second pass once the first ends.
    GameProcess game(KILNARY_PROBE_EXE, {"-exit", beside(KILNARY_PROBE_EXE, "data.win")});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    const std::string out = game.out();

    // Each pass: the game, its restart; each game: the instance's Create, the room's code and
    // three steps, whose score the step wrote through the layer and read back.
    const std::string create = "probe create: room=ref room 1 event_type=0 event_number=0 object=0\n";
    const std::string room_code = "probe room code: room=ref room 1\n";
    const std::string step = "probe step: room=ref room 1 score=";
    EXPECT_EQ(count_of(out, create), 4) << out;
    EXPECT_EQ(count_of(out, room_code), 4);
    for (int score : {10, 20, 30}) {
        SCOPED_TRACE(score);
        EXPECT_EQ(count_of(out, step + std::to_string(score) + " event_type=3 event_number=0\n"), 4);
    }
    std::vector<std::string> pass = {create, room_code, step + "10", step + "20", step + "30", "probe restarts the game",
                                     create, room_code, step + "30", "probe ends the game"};
    std::vector<std::string> both = pass;
    both.insert(both.end(), pass.begin(), pass.end());
    EXPECT_TRUE(in_order(out, both)) << out;

    // The function slot that names nothing is named once per pass, at start-up.
    const std::string dbg = game.dbg();
    EXPECT_EQ(count_of(dbg, "knl: no function called probe_no_such_function\n"), 2) << dbg;
    EXPECT_EQ(dbg.find("no game code defines"), std::string::npos) << dbg;
}

TEST(GameRunners, AScriptNoSourceDefinesIsNamedAtStartUp)
{
    GameProcess game(KILNARY_MISSING_SCRIPT_EXE, {"-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_NE(game.dbg().find("knl: no game code defines knl_Script_never_written\n"), std::string::npos)
        << game.dbg();
    EXPECT_NE(game.out().find("COMPILATION ERROR in Script: knl_Script_never_written"), std::string::npos)
        << game.out();
    // The game does not start.
    EXPECT_EQ(game.out().find("Run_Start"), std::string::npos);
}

TEST(GameRunners, KilnaryRunsTheDefaultContentWithItsTableLinked)
{
    GameProcess game(KILNARY_EXE, {"-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    const std::string dbg = game.dbg();
    // data.win beside kilnary, built from content/manifest.json; its code is kilnary's own.
    EXPECT_NE(dbg.find("RunnerLoadGame() - " + beside(KILNARY_EXE, "data.win")), std::string::npos) << dbg;
    EXPECT_EQ(dbg.find("runs without game code"), std::string::npos) << dbg;
    EXPECT_NE(game.out().find("Run_Start"), std::string::npos);
}

TEST(GameRunners, TheGuidesGameMovesItsObjectEveryStep)
{
    GameProcess game(KILNARY_DOC_HELLO_EXE, {});
    ASSERT_TRUE(game.wait([](const std::string& out) { return count_of(out, "oMover at x = ") >= 5; }));
    std::vector<int> xs;
    std::istringstream lines(game.out());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("oMover at x = ", 0) == 0) xs.push_back(std::stoi(line.substr(14)));
    ASSERT_GE(xs.size(), 5u) << game.out();
    // The Create event read the included file from beside the runner, before the first step.
    EXPECT_TRUE(in_order(game.out(), {"Hello from greeting.txt\n", "oMover at x = 2\n"})) << game.out();
    EXPECT_EQ(xs[0], 2);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(xs[i], xs[i - 1] + 2) << i;
    EXPECT_EQ(game.dbg().find("knl: no"), std::string::npos) << game.dbg();
    // The save folder line names the folder of the game's project ("hello"), once.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (!(xdg != nullptr && xdg[0] == '/') && (home == nullptr || home[0] != '/')) return;
    std::string base = xdg != nullptr && xdg[0] == '/' ? xdg : std::string(home) + "/.local/share";
    if (base.back() == '/') base.pop_back();
    EXPECT_EQ(count_of(game.dbg(), "SavePrePend = " + base + "/hello/\n"), 1) << game.dbg();
    EXPECT_EQ(count_of(game.dbg(), "SavePrePend = "), 1) << game.dbg();
}

TEST(GameRunners, TheManifestNotesExampleRunsItsCodeInStartUpOrder)
{
    GameProcess game(KILNARY_DOC_EXAMPLE_EXE, {"-headless"});
    ASSERT_TRUE(game.wait());
    EXPECT_EQ(game.exit_code(), 0) << game.stdio();
    // The global script first, then the card's Create event and creation code, then the room's
    // code.
    EXPECT_TRUE(in_order(game.out(), {"Script_Prepare()", "dealt the 13 of hearts\n", "now it is the 1 of hearts\n",
                                      "table of 52 cards\n"}))
        << game.out();
    EXPECT_EQ(game.dbg().find("knl: no"), std::string::npos) << game.dbg();
}

} // namespace
