// The system font lookup over a folder tree of the test's own: files found below the folders,
// the name as given before ".ttf", the folders' order, names that try to be paths refused; and
// over the machine's real font folders, where the DejaVu fonts are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/text/system_font.h"

namespace {

namespace fs = std::filesystem;

class SystemFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/system_font_testXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_base = dir;
        put("first/truetype/deep/myfont.ttf", "deep");
        put("first/plain", "exact");
        put("first/plain.ttf", "with extension");
        put("first/other.otf", "open type");
        put("second/myfont.ttf", "second folder");
        put("second/only_here.ttf", "second only");
        put("x", "outside");
        SystemFont_SetFolders({m_base + "/first", m_base + "/second"});
    }
    void TearDown() override {
        SystemFont_SetFolders({"/usr/share/fonts", "/usr/local/share/fonts"});
        fs::remove_all(m_base);
    }
    void put(const std::string& relative, const std::string& text) {
        const fs::path path = fs::path(m_base) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::string loaded(const char* name) {
        std::vector<uint8_t> bytes;
        if (!SystemFont_Load(name, &bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
    std::string m_base;
};

TEST_F(SystemFontTest, NamesFindFilesBelowTheFolders) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"myfont", "deep"},            // ".ttf" appended, found in a subfolder of the first folder
        {"myfont.ttf", "deep"},        // the full name, no second extension
        {"plain", "exact"},            // the name as given wins over name + ".ttf"
        {"other", "<none>"},           // other extensions only under their full name
        {"other.otf", "open type"},
        {"only_here", "second only"},  // the second folder is searched too
        {"missing", "<none>"},
        {"../x", "<none>"},            // paths are refused, whatever they reach
        {"truetype/deep/myfont.ttf", "<none>"},
        {"..", "<none>"},
        {".", "<none>"},
        {"", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loaded(c.name), c.text);
        EXPECT_EQ(SystemFont_Exists(c.name), std::string(c.text) != "<none>");
    }
    EXPECT_FALSE(SystemFont_Exists(nullptr));
}

TEST(SystemFontMachine, TheInstalledDejaVuFontIsFound) {
    SystemFont_SetFolders({"/usr/share/fonts", "/usr/local/share/fonts"});
    const std::string path = SystemFont_Find("DejaVuSans");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "DejaVuSans.ttf");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SystemFont_Load("DejaVuSans", &bytes));
    EXPECT_EQ(bytes.size(), fs::file_size(path));
    EXPECT_EQ(SystemFont_Find("../dejavu/DejaVuSans.ttf"), "");
}

}  // namespace
