// The save-area directory under XDG_DATA_HOME or ~/.local/share.
#include <cstdlib>

#include <filesystem>

#include "engine/datafile/game_data.h"
#include "engine/runner/save_area.h"
#include "runner_test_support.h"

namespace {

class SaveAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        keep("XDG_DATA_HOME", &m_xdg);
        keep("HOME", &m_home);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", m_xdg);
        restore("HOME", m_home);
    }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void keep(const char* name, Saved* s) {
        const char* v = std::getenv(name);
        s->set = v != nullptr;
        s->value = v != nullptr ? v : "";
    }
    static void restore(const char* name, const Saved& s) {
        if (s.set) {
            setenv(name, s.value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    Saved m_xdg, m_home;
};

TEST_F(SaveAreaTest, DirectoryFollowsTheXdgRules) {
    setenv("HOME", "/home/player", 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SaveArea_Directory("Kilnary"), "/home/player/.local/share/Kilnary/");
    setenv("XDG_DATA_HOME", "/data/", 1);
    EXPECT_EQ(SaveArea_Directory("Kilnary"), "/data/Kilnary/");
    // A relative XDG_DATA_HOME is ignored.
    setenv("XDG_DATA_HOME", "rel", 1);
    EXPECT_EQ(SaveArea_Directory("Kilnary"), "/home/player/.local/share/Kilnary/");
}

TEST_F(SaveAreaTest, ProjectNameStaysOneComponent) {
    setenv("XDG_DATA_HOME", "/data", 1);
    const std::pair<const char*, const char*> cases[] = {
        {"../../etc", "/data/.._.._etc/"}, {"..", "/data/_/"}, {"", "/data/_/"},
        {nullptr, "/data/_/"}, {"a/b", "/data/a_b/"}};
    for (auto [name, dir] : cases) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(SaveArea_Directory(name), dir);
    }
}

TEST_F(SaveAreaTest, CreateMakesTheParents) {
    runner_test::ScratchDir dir("save");
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    std::string area = SaveArea_Directory("Game");
    EXPECT_TRUE(SaveArea_Create(area));
    EXPECT_TRUE(std::filesystem::is_directory(area));
}

// The loaded game's save area is named after its project; the relaunch reset lets the next
// game's area be announced again.
TEST_F(SaveAreaTest, TheGamesSaveAreaIsNamedAfterItsProject) {
    runner_test::ScratchDir dir("save_area");
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    const char* kept = GameData().header.project_name;
    GameData().header.project_name = "Card Game";
    EXPECT_EQ(SaveArea_GameDirectory(), dir.file("Card Game") + "/");
    GameData().header.project_name = "Next Game";
    SaveArea_ResetPrefix();
    EXPECT_EQ(SaveArea_GameDirectory(), dir.file("Next Game") + "/");
    GameData().header.project_name = nullptr;
    EXPECT_EQ(SaveArea_GameDirectory(), dir.file("_") + "/");
    GameData().header.project_name = kept;
}

}  // namespace
