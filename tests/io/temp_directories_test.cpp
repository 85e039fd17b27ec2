// The runner's temporary folder: made under TMPDIR with the process id in its name, removed by
// its own run, and a folder left by a run that no longer exists (killed or crashed) removed at
// the next start, while the folders of runs still going stay. A run that ends through exit() or
// by an interrupt, a kill or a closed terminal takes its folder with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/temp_directories.h"

namespace fs = std::filesystem;

TEST(TempDirectory, StartRemovesTheFoldersOfDeadRunsOnlyAndItsOwnAtTheEnd)
{
    const fs::path base = fs::temp_directory_path() / ("kilnary_tempdirs_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // its id now names no process
    const std::string dead = "Proj." + std::to_string(child) + ".abcdef";
    const std::string alive = "Proj." + std::to_string(::getppid()) + ".abcdef";
    for (const std::string& name : {dead, alive, std::string("Proj.abcdef"), std::string("Other.") + std::to_string(child) + ".abcdef"}) {
        fs::create_directories(base / name / "inner");
    }
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string saved = old_tmp ? old_tmp : "";
    setenv("TMPDIR", base.c_str(), 1);

    TempDirectory_Create("Proj");
    const std::string made = TempDirectory_Get();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path().parent_path(), base);
    EXPECT_EQ(fs::path(made).parent_path().filename().string().rfind("Proj." + std::to_string(::getpid()) + ".", 0), 0u) << made;
    EXPECT_FALSE(fs::exists(base / dead)) << "a dead run's folder goes";
    EXPECT_TRUE(fs::exists(base / alive / "inner")) << "a running process's folder stays";
    EXPECT_TRUE(fs::exists(base / "Proj.abcdef")) << "a folder with no process id is not ours to judge";
    EXPECT_TRUE(fs::exists(base / ("Other." + std::to_string(child) + ".abcdef"))) << "another project's folder stays";
    TempDirectory_Remove();
    EXPECT_FALSE(fs::exists(made));

    if (old_tmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(base);
}

TEST(TempDirectory, RemoveStaleTakesTheFoldersOfDeadRunsByTheGivenNaming)
{
    // The test harness names its folders "kilnary_scenario_<pid>_<run>".
    const fs::path base = fs::temp_directory_path() / ("kilnary_stale_" + std::to_string(::getpid()));
    fs::remove_all(base);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {"run_" + dead + "_1", false},
        {"run_" + dead + "_12", false},
        {"run_" + std::to_string(::getpid()) + "_1", true},  // this process's own
        {"run_" + std::to_string(::getppid()) + "_3", true},  // a process still running
        {"run_" + dead + "_", true},                          // nothing after the id
        {"run_" + dead, true},
        {"run_x" + dead + "_1", true},
        {"walk_" + dead + "_1", true},
    };
    for (const auto& c : cases) fs::create_directories(base / c.name / "game");
    std::ofstream(base / ("run_" + dead + "_9")) << "a file, not a folder";

    TempDirectory_RemoveStale(base.string(), "run_", '_');
    for (const auto& c : cases) EXPECT_EQ(fs::exists(base / c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::exists(base / ("run_" + dead + "_9"))) << "only folders are removed";
    fs::remove_all(base);
}

namespace {

// How a child process that made a temporary folder ends.
enum class Ending { Exit, Signal, IgnoredSignal, ForkedChildExits };

struct EndingCase {
    const char* what;
    Ending ending;
    int signal;
    bool folder_stays;
};

// In a forked child: makes the folder with files two levels down, says where in base/made, and
// ends as the case says. Never returns.
[[noreturn]] void end_a_run(const fs::path& base, const EndingCase& c)
{
    setenv("TMPDIR", base.c_str(), 1);
    if (c.ending == Ending::IgnoredSignal) ::signal(c.signal, SIG_IGN);
    TempDirectory_Create("Proj");
    const std::string made = TempDirectory_Get();
    if (made.empty()) ::_exit(90);
    std::error_code ec;
    fs::create_directories(fs::path(made) / "a" / "b", ec);
    for (const char* file : {"top.txt", "a/middle.txt", "a/b/deep.txt"}) std::ofstream(fs::path(made) / file) << "x";
    std::ofstream(base / "made") << made;
    switch (c.ending) {
    case Ending::Exit: std::exit(3);
    case Ending::Signal:
    case Ending::IgnoredSignal:
        TempDirectory_RemoveOnEndSignals();
        ::raise(c.signal);
        ::_exit(4);  // only an ignored signal gets here; _exit runs no exit handlers
    case Ending::ForkedChildExits: {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) std::exit(0);
        int status = 0;
        ::waitpid(grandchild, &status, 0);
        ::_exit(fs::exists(made) ? 5 : 91);
    }
    }
    ::_exit(92);
}

}  // namespace

TEST(TempDirectory, ARunEndedByExitOrBySignalTakesItsFolderWithIt)
{
    const EndingCase cases[] = {
        {"exit()", Ending::Exit, 0, false},
        {"SIGTERM", Ending::Signal, SIGTERM, false},
        {"SIGINT", Ending::Signal, SIGINT, false},
        {"SIGHUP", Ending::Signal, SIGHUP, false},
        {"SIGHUP ignored from the start", Ending::IgnoredSignal, SIGHUP, true},
        {"a child forked from the run calls exit()", Ending::ForkedChildExits, 0, true},
    };
    const fs::path base = fs::temp_directory_path() / ("kilnary_tempends_" + std::to_string(::getpid()));
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(base);
        fs::create_directories(base);
        const pid_t child = ::fork();
        if (child == 0) end_a_run(base, c);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        switch (c.ending) {
        case Ending::Exit: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status; break;
        case Ending::Signal: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status; break;
        case Ending::IgnoredSignal: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status; break;
        case Ending::ForkedChildExits: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status; break;
        }
        std::ifstream in(base / "made");
        std::string made;
        std::getline(in, made);
        ASSERT_FALSE(made.empty()) << "the child made no folder";
        EXPECT_EQ(fs::exists(made), c.folder_stays) << made;
    }
    fs::remove_all(base);
}
