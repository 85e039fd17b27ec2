// The runner's temporary folder: made under TMPDIR with the process id in its name, removed by
// its own run, and a folder left by a run that no longer exists (killed or crashed) removed at
// the next start, while the folders of runs still going stay.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
