// Whole-file writes: the file is replaced in one step, a failure leaves it as it was (a kill
// mid-write: the save-area and surface_save tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

}  // namespace
