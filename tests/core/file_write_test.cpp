// Whole-file writes: the file is replaced in one step, a failure leaves it as it was (a kill
// mid-write: the save-area and surface_save tests); temporaries writers left behind go with the
// next write of their target, those of writers still at work stay; a batch of files is put in
// place together.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/file_write.h"

namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kilnary_file_write_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }
    static std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator())); }
    fs::path m_dir;
};

TEST_F(FileWriteTest, WritesAndReplacesLeavingNothingElseBehind) {
    std::string error;
    ASSERT_TRUE(File_WriteWhole(file("a.bin"), std::string("first"), &error)) << error;
    EXPECT_EQ(read(file("a.bin")), "first");
    ::chmod(file("a.bin").c_str(), 0640);
    ASSERT_TRUE(File_WriteWhole(file("a.bin"), std::string("second, longer"), &error)) << error;
    EXPECT_EQ(read(file("a.bin")), "second, longer");
    // The replacement keeps the permissions of the file it replaced.
    struct stat st;
    ASSERT_EQ(::stat(file("a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(File_WriteWhole(file("a.bin"), nullptr, 0, &error)) << error;
    EXPECT_EQ(read(file("a.bin")), "");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileWriteTest, AFailedWriteSaysWhyAndTouchesNothing) {
    struct Case {
        std::string path;
        const char* says;
    };
    fs::create_directories(m_dir / "sub");
    const Case cases[] = {
        {file("missing/x.bin"), "cannot open the directory of"},
        {file("sub"), "cannot replace"},  // a directory is not replaced by a file
        {file("sub/"), "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(File_WriteWhole(c.path, std::string("x"), &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(m_dir / "sub"));
    EXPECT_EQ(entries(), 1u);
}

// A temporary of target as a writer in process pid would name it.
std::string temporary_of(const fs::path& dir, const std::string& target, pid_t pid)
{
    return (dir / ("." + target + ".tmp-" + std::to_string(pid) + "-0")).string();
}

// A child that makes a temporary of target, locks it when asked, tells the parent through the
// pipe and then waits (until killed) or ends at once.
pid_t child_with_temporary(const fs::path& dir, const std::string& target, bool lock, bool stay)
{
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(temporary_of(dir, target, ::getpid()).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 && lock) ::flock(fd, LOCK_EX);
        if (fd >= 0) (void)!::write(fd, "half", 4);
        (void)!::write(ready[1], "r", 1);
        if (stay)
            for (;;) ::pause();
        ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
}

TEST_F(FileWriteTest, TheNextWriteRemovesWhatDeadWritersLeftAndSparesLiveOnes) {
    // A writer killed mid-write whose parent has not reaped it yet: it still has a process
    // number, but runs no more.
    const pid_t dead = child_with_temporary(m_dir, "save.bin", true, false);
    ASSERT_GT(dead, 0);
    for (int i = 0; i < 500 && fs::exists("/proc/" + std::to_string(dead) + "/stat"); ++i) {
        std::ifstream stat("/proc/" + std::to_string(dead) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        if (text.find(") Z") != std::string::npos) break;
        ::usleep(2000);
    }
    // A writer still at work, holding its file.
    const pid_t busy = child_with_temporary(m_dir, "save.bin", true, true);
    ASSERT_GT(busy, 0);
    // A leftover of another target, which this write leaves to that target's next write.
    const pid_t other = child_with_temporary(m_dir, "other.bin", false, false);
    ::waitpid(other, nullptr, 0);

    ASSERT_TRUE(File_WriteWhole(file("save.bin"), std::string("whole")));
    EXPECT_EQ(read(file("save.bin")), "whole");
    EXPECT_FALSE(fs::exists(temporary_of(m_dir, "save.bin", dead)));
    EXPECT_TRUE(fs::exists(temporary_of(m_dir, "save.bin", busy)));
    EXPECT_TRUE(fs::exists(temporary_of(m_dir, "other.bin", other)));
    ::waitpid(dead, nullptr, 0);

    // Once the busy writer is gone, its file goes with the next write.
    ::kill(busy, SIGKILL);
    ::waitpid(busy, nullptr, 0);
    ASSERT_TRUE(File_WriteWhole(file("save.bin"), std::string("again")));
    EXPECT_FALSE(fs::exists(temporary_of(m_dir, "save.bin", busy)));
    EXPECT_EQ(entries(), 2u);  // save.bin and the leftover of other.bin
}

TEST_F(FileWriteTest, ABatchPutsEveryFileInPlaceAtCommitAndNothingWithout) {
    fs::create_directories(m_dir / "sub");
    put(file("keep.txt"), "old");
    const int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
    const int sub = ::open((m_dir / "sub").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    ASSERT_GE(sub, 0);
    {
        FileWriteBatch abandoned;
        ASSERT_TRUE(abandoned.Add(dir, "keep.txt", "new", 3));
        ASSERT_TRUE(abandoned.Add(dir, "fresh.txt", "x", 1));
        EXPECT_EQ(read(file("keep.txt")), "old");
    }
    // Dropped uncommitted: the targets are as they were and no temporary is left.
    EXPECT_EQ(read(file("keep.txt")), "old");
    EXPECT_EQ(entries(), 2u);

    FileWriteBatch batch;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "f" + std::to_string(i);
        ASSERT_TRUE(batch.Add(i % 2 == 0 ? dir : sub, name.c_str(), name.data(), name.size()));
    }
    ASSERT_TRUE(batch.Add(dir, "keep.txt", "new", 3));
    std::string error;
    EXPECT_FALSE(batch.Add(dir, "a/b", "x", 1, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(batch.Count(), 501u);
    EXPECT_FALSE(fs::exists(file("f0")));
    EXPECT_EQ(batch.Commit(&error), 0) << error;
    EXPECT_EQ(read(file("f0")), "f0");
    EXPECT_EQ(read(file("sub/f499")), "f499");
    EXPECT_EQ(read(file("keep.txt")), "new");
    // 250 files and keep.txt here, 250 in sub, nothing else.
    EXPECT_EQ(entries(), 252u);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(m_dir / "sub"), fs::directory_iterator())), 250u);
    ::close(dir);
    ::close(sub);
}

}  // namespace
