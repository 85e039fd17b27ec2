// Crash reports of a runner that crashes: a fixture game whose room creation code calls
// debug_event("CrashNow"), run headless in a process of its own with "-minidump" and
// "-minidumpdir": exit code 1, the report lines with the script stack on standard output, and
// a report file <uuid>.dmp in the directory given. kilnary itself, whose own code never asks
// to crash, is made to crash from outside while its main loop runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

std::vector<fs::path> reports_in(const fs::path& dir)
{
    std::vector<fs::path> found;
    if (!fs::exists(dir)) return found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".dmp") found.push_back(e.path());
    return found;
}

TEST(AppCrash, ACrashingRunnerLeavesAReportAndExitsWithOne)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_crash_reports_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string data = (fs::path(KILNARY_CRASH_EXE).parent_path() / "data.win").string();
    // The directory is given with a trailing slash: the report path has no doubled separator.
    GameProcess game(KILNARY_CRASH_EXE, {"-game", data, "-headless", "-minidump", "-minidumpdir", dir.string() + "/"});
    ASSERT_TRUE(game.wait());
    const std::string out = game.stdio();
    EXPECT_EQ(game.exit_code(), 1) << out;
    EXPECT_TRUE(game_process::in_order(out, {"Exception detected during headless!\n", "KNL stack frame is!\n",
                                             "knl_RoomCC_rmCrash_code\n", "Failing function is\n",
                                             "knl_RoomCC_rmCrash_code\n", "Minidump created.\n",
                                             "Exception happened code=0000000b address=0x"}))
        << out;
    const std::vector<fs::path> reports = reports_in(dir);
    ASSERT_EQ(reports.size(), 1u) << out;
    EXPECT_TRUE(std::regex_match(reports[0].filename().string(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.dmp")))
        << reports[0];
    EXPECT_NE(out.find("Minidump filepath is " + reports[0].string() + ".\n"), std::string::npos) << out;
    const std::string report = game_process::read_text(reports[0]);
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("script stack:\nknl_RoomCC_rmCrash_code\n"), std::string::npos) << report;
    EXPECT_NE(report.find("native stack:\n"), std::string::npos) << report;
    // The room code ran up to the crash.
    EXPECT_NE(game.out().find("crash room code runs"), std::string::npos) << game.out();
    fs::remove_all(dir);
}

// The game program as shipped installs the same handler: a fault while the default game runs
// (a SIGSEGV sent to it) leaves its report in the directory given and ends it with exit code 1.
TEST(AppCrash, TheGameProgramLeavesAReportWhenItFaults)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_game_crash_reports_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    GameProcess game(KILNARY_EXE, {"-minidump", "-minidumpdir", dir.string()});
    ASSERT_TRUE(game_process::wait_for(game, "Entering main loop.")) << game.stdio();
    game.send(SIGSEGV);
    ASSERT_TRUE(game.wait());
    const std::string out = game.stdio();
    EXPECT_EQ(game.exit_code(), 1) << out;
    EXPECT_TRUE(game_process::in_order(out, {"Exception detected during headless!\n", "KNL stack frame is!\n",
                                             "Minidump created.\n", "Exception happened code=0000000b address=0x"}))
        << out;
    // Without a trailing slash the report still lands inside the directory.
    const std::vector<fs::path> reports = reports_in(dir);
    ASSERT_EQ(reports.size(), 1u) << out;
    EXPECT_NE(out.find("Minidump filepath is " + reports[0].string() + ".\n"), std::string::npos) << out;
    const std::string report = game_process::read_text(reports[0]);
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("native stack:\n"), std::string::npos) << report;
    fs::remove_all(dir);
}

}  // namespace
