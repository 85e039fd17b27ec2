// game_change in a game runner run as a player runs it: the runner starts itself again with the
// game's parameters (a quoted path with a blank stays one argument), the new process inherits
// the shared runner block and, once it has shown its first frame, the old one ends with exit
// code 0. A new process that ends before that ends the old one with exit code 1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;
using game_process::read_text;

TEST(Relaunch, TheNewGameRunsAndTheOldOneEndsWithZero)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary relaunch " + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "child log.txt";
    GameProcess parent(KILNARY_RELAUNCH_EXE, {"target=" + target.string()});
    ASSERT_TRUE(parent.wait());
    EXPECT_EQ(parent.exit_code(), 0) << parent.stdio() << parent.out();
    EXPECT_EQ(parent.out().find("game_change came back"), std::string::npos);
    EXPECT_NE(parent.dbg().find("Setting workingdir to "), std::string::npos) << parent.dbg();
    // The child goes on alone: it logs, then ends its game.
    std::string log;
    for (int waited = 0; waited < 10000 && log.find("relaunched child runs") == std::string::npos; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = read_text(target);
    }
    EXPECT_NE(log.find("relaunched child runs"), std::string::npos) << log;
    fs::remove_all(dir);
}

TEST(Relaunch, ANewGameThatEndsAtOnceEndsTheOldOneWithOne)
{
    GameProcess parent(KILNARY_RELAUNCH_EXE, {"mode=die"});
    ASSERT_TRUE(parent.wait());
    EXPECT_EQ(parent.exit_code(), 1) << parent.stdio();
    EXPECT_NE(parent.stdio().find("game_change: the new game ended before it started"), std::string::npos)
        << parent.stdio();
}

}  // namespace
