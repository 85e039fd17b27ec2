// The machine identifier: the first file with a non-empty line wins, trimmed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/system.h"

namespace {

namespace fs = std::filesystem;

class MachineIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_machine_id_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file(const char* name, const char* text)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
    fs::path m_dir;
};

TEST_F(MachineIdTest, FirstFileWithALineWinsTrimmed)
{
    const std::string empty = file("empty", "\n  \n");
    const std::string first = file("first", "  0123abcd \n second line\n");
    const std::string second = file("second", "ffff\n");
    const std::string missing = (m_dir / "missing").string();
    struct Case {
        std::vector<std::string> files;
        const char* want;
    } cases[] = {
        {{first, second}, "0123abcd"},
        {{missing, empty, second}, "ffff"},
        {{missing, empty}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(platform::system::ReadMachineId(c.files), c.want);
    }
}

}  // namespace
