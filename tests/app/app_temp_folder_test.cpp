// The game program's temporary folder when its run is ended from outside: kilnary runs the
// default game in a process of its own with TMPDIR pointing at a folder of the test's, and once
// its main loop runs and its temporary folder exists, it is interrupted, killed or faults (with
// the crash handler on). The process ends as the signal says, and the folder is gone. (SIGHUP
// takes the same handler: the temporary folder's own tests end a run with each signal.)
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

// The runner folders under base: "<project>.<process id>.XXXXXX".
std::vector<fs::path> runner_folders(const fs::path& base)
{
    static const std::regex name(".+\\.[0-9]+\\.[A-Za-z0-9]{6}");
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(base))
        if (e.is_directory() && std::regex_match(e.path().filename().string(), name)) found.push_back(e.path());
    return found;
}

// Sets TMPDIR for the processes the test starts, and puts it back.
class TmpDir {
public:
    explicit TmpDir(const fs::path& path)
    {
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        m_had = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpDir()
    {
        if (m_had) setenv("TMPDIR", m_old.c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace

TEST(AppTempFolder, TheGameProgramRemovesItsFolderWhenEndedFromOutside)
{
    struct Case {
        const char* what;
        int signal;
        std::vector<std::string> args;
        int exit_code;
    };
    const Case cases[] = {
        {"interrupted", SIGINT, {}, 128 + SIGINT},
        {"killed politely", SIGTERM, {}, 128 + SIGTERM},
        {"a fault with the crash handler on", SIGSEGV, {"-minidump"}, 1},
    };
    const fs::path base = fs::temp_directory_path() / ("kilnary_temp_folder_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(base);
        fs::create_directories(base);
        {
            TmpDir tmp(base);
            std::vector<std::string> args = c.args;
            if (!args.empty()) args.insert(args.end(), {"-minidumpdir", (base / "reports").string()});
            GameProcess game(KILNARY_EXE, args);
            ASSERT_TRUE(game_process::wait_for(game, "Entering main loop.")) << game.stdio();
            const std::vector<fs::path> running = runner_folders(base);
            ASSERT_EQ(running.size(), 1u) << "the running game has its folder";
            game.send(c.signal);
            ASSERT_TRUE(game.wait());
            EXPECT_EQ(game.exit_code(), c.exit_code) << game.stdio();
            EXPECT_FALSE(fs::exists(running[0])) << running[0];
        }
        EXPECT_TRUE(runner_folders(base).empty());
    }
    fs::remove_all(base);
}
