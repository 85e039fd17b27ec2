// Whole-file writes: the file is replaced in one step, a failure or a kill leaves it as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/file_write.h"
#include "tests/support/mid_write_kill.h"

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

TEST_F(FileWriteTest, ALinkAtThePathIsReplacedNotWrittenThrough) {
    put(file("outside.txt"), "keep");
    fs::create_symlink(file("outside.txt"), file("link.txt"));
    ASSERT_TRUE(File_WriteWhole(file("link.txt"), std::string("new")));
    EXPECT_EQ(read(file("outside.txt")), "keep");
    EXPECT_FALSE(fs::is_symlink(file("link.txt")));
    EXPECT_EQ(read(file("link.txt")), "new");
}

TEST_F(FileWriteTest, AFailedWriteSaysWhyAndTouchesNothing) {
    struct Case {
        std::string path;
        const char* says;
    };
    fs::create_directories(m_dir / "sub");
    const Case cases[] = {
        {file("missing/x.bin"), "cannot create a file beside"},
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

// A process killed while it writes leaves the previous file byte for byte; the next write of
// the same file removes what the killed one left.
TEST_F(FileWriteTest, AChildKilledMidWriteLeavesThePreviousFile) {
    const std::string target = file("big.bin");
    const std::string previous = "the previous contents\n";
    MidWriteKill outcome = MidWriteKill::Missed;
    for (int attempt = 0; attempt < 5 && outcome != MidWriteKill::Killed; ++attempt) {
        put(target, previous);
        outcome = KillChildMidWrite(target, [&] {
            std::vector<unsigned char> big(size_t(64) << 20, 0x5A);
            File_WriteWhole(target, big.data(), big.size());
        });
    }
    ASSERT_EQ(outcome, MidWriteKill::Killed);
    EXPECT_EQ(read(target), previous);
    EXPECT_EQ(CountTemporaryFiles(target), 1);
    ASSERT_TRUE(File_WriteWhole(target, std::string("after")));
    EXPECT_EQ(read(target), "after");
    EXPECT_EQ(CountTemporaryFiles(target), 0);
}

TEST_F(FileWriteTest, ScriptNamesStayInsideTheirDirectory) {
    fs::create_directories(m_dir / "save" / "real");
    fs::create_directories(m_dir / "elsewhere");
    const std::string save = (m_dir / "save").string();
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "save" / "out");
    fs::create_directory_symlink(m_dir / "save" / "real", m_dir / "save" / "in");
    fs::create_symlink(m_dir / "elsewhere" / "f.txt", m_dir / "save" / "file_out.txt");
    fs::create_symlink(m_dir / "save" / "missing", m_dir / "save" / "dangling");
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"a.png", true},           {"shots/new/a.png", true}, {"real/a.png", true},
        {"in/a.png", true},        {"./a.png", false},        {"x..y.png", true},
        {"a//b.png", false},       {"shots/", false},
        {"", false},               {"/etc/passwd", false},    {"../a.png", false},
        {"shots/../../a", false},  {"..", false},             {"out/a.png", false},
        {"out", false},            {"file_out.txt", false},   {"dangling/a.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "unchanged";
        EXPECT_EQ(Path_JoinInside(save, c.name, &path), c.allowed);
        EXPECT_EQ(path, c.allowed ? save + "/" + c.name : "unchanged");
    }
    std::string path;
    EXPECT_FALSE(Path_JoinInside(save, nullptr, &path));
    EXPECT_FALSE(Path_JoinInside(save, std::string(3000, 'a').c_str(), &path));
}

}  // namespace
