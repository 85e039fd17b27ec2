// The high-score table in the running game: a datapack-built game adds scores by name and
// draws the table; shutdown writes "hiscore.dat" in the save area, the next run loads it, a
// clear without a new add leaves the file alone, and a file with bad name lengths loads the
// places before them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/draw/surface.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "scoregame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oScores", "events": [{"event": "Step", "number": 0}, {"event": "Draw", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmScores", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oScores", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

enum class Phase { Add, Read, Clear };

struct ScoreRun {
    Phase phase = Phase::Add;
    int frame = 0;
    std::vector<std::string> places;  // "name:score" of places 1 to 3
    std::string outside;              // highscore_name of places 0 and 11
    int name_ink = 0, score_ink = 0;  // lit pixels of the first row's two halves
};
ScoreRun g_run;

void score_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        if (g_run.phase == Phase::Add) {
            CallBuiltin(self, "highscore_add", {"Annie", 100});
            CallBuiltin(self, "highscore_add", {"Bo", 50});
            CallBuiltin(self, "highscore_add", {"Cy", 100});
        }
        for (int place = 1; place <= 3; ++place)
            g_run.places.push_back(CallBuiltin(self, "highscore_name", {place}).Text() + ":" +
                                   std::to_string(int(CallBuiltin(self, "highscore_value", {place}).Num())));
        g_run.outside = CallBuiltin(self, "highscore_name", {0}).Text() + "|" +
                        CallBuiltin(self, "highscore_name", {11}).Text();
        if (g_run.phase == Phase::Clear) CallBuiltin(self, "highscore_clear");
        return;
    }
    // The last frame's drawing is still on the application surface.
    const std::vector<uint8_t> px = Surface_ReadPixels(Surface_GetApplicationSurface(), 0, 0, 64, 48);
    for (int y = 0; y < 4 && px.size() >= 64u * 48u * 4u; ++y)
        for (int x = 0; x < 64; ++x)
            if (px[(size_t(y) * 64 + size_t(x)) * 4] > 128) ++(x < 32 ? g_run.name_ink : g_run.score_ink);
    Game_RequestEnd();
}

// The table in rows of 48 / 10 = 4 pixels; the first row's name at the left, "100" at the right.
void score_draw(CInstance* self, CInstance*)
{
    CallBuiltin(self, "draw_set_colour", {0xFFFFFF});
    CallBuiltin(self, "draw_highscore", {0, 0, 64, 48});
}

void put(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The file the three adds leave: each name padded with 0xF0 to four bytes.
std::vector<uint8_t> expected_file()
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    put(out, 0);
    const auto entry = [&](const std::string& name, int32_t score) {
        put(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), (4 - name.size() % 4) % 4, 0xF0);
        put(out, uint32_t(score));
    };
    entry("Annie", 100);
    entry("Cy", 100);
    entry("Bo", 50);
    for (int i = 3; i < 10; ++i) entry("<nobody>", 0);
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(total >> (8 * i));
    return out;
}

class AppHighScoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g_run = ScoreRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_scores_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_had_xdg = xdg != nullptr;
        m_xdg = xdg != nullptr ? xdg : "";
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oScores_Step_0", app_test::Event(score_step)},
                                  {"knl_Object_oScores_Draw_0", app_test::Event(score_draw)}},
                                 &error))
            << error;
    }
    void TearDown() override
    {
        if (m_had_xdg) setenv("XDG_DATA_HOME", m_xdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_root);
    }
    void RunPhase(Phase phase)
    {
        g_run = ScoreRun{};
        g_run.phase = phase;
        ASSERT_EQ(m_game.Run(), 0);
        ASSERT_EQ(g_run.frame, 2);
    }
    // The one hiscore.dat under the save area, or an empty path.
    fs::path ScoreFile() const
    {
        if (!fs::exists(m_root / "xdg")) return {};
        for (const auto& e : fs::recursive_directory_iterator(m_root / "xdg"))
            if (e.path().filename() == "hiscore.dat") return e.path();
        return {};
    }
    static std::vector<uint8_t> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_root;
    bool m_had_xdg = false;
    std::string m_xdg;
    app_test::FixtureGame m_game;
};

TEST_F(AppHighScoreTest, ScoresAreKeptAcrossRunsInTheSaveArea)
{
    RunPhase(Phase::Add);
    EXPECT_EQ(g_run.places, (std::vector<std::string>{"Annie:100", "Cy:100", "Bo:50"}));
    EXPECT_EQ(g_run.outside, "|");
    EXPECT_GT(g_run.name_ink, 0);
    EXPECT_GT(g_run.score_ink, 0);
    const fs::path file = ScoreFile();
    ASSERT_FALSE(file.empty()) << "shutdown wrote no hiscore.dat";
    const std::vector<uint8_t> saved = Bytes(file);
    EXPECT_EQ(saved, expected_file());

    // The next run loads the table; a clear without a new add leaves the file as it was.
    RunPhase(Phase::Clear);
    EXPECT_EQ(g_run.places, (std::vector<std::string>{"Annie:100", "Cy:100", "Bo:50"}));
    EXPECT_EQ(Bytes(file), saved);
    RunPhase(Phase::Read);
    EXPECT_EQ(g_run.places, (std::vector<std::string>{"Annie:100", "Cy:100", "Bo:50"}));
}

TEST_F(AppHighScoreTest, BadNameLengthsLoadThePlacesBeforeThem)
{
    RunPhase(Phase::Add);
    const fs::path file = ScoreFile();
    ASSERT_FALSE(file.empty());
    for (uint32_t bad : {0xFFFFFFF0u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(bad);
        // The second entry ("Cy") starts after the header (8) and the first entry (4 + 8 + 4).
        std::vector<uint8_t> bytes = expected_file();
        for (int i = 0; i < 4; ++i) bytes[24 + size_t(i)] = uint8_t(bad >> (8 * i));
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        RunPhase(Phase::Read);
        EXPECT_EQ(g_run.places, (std::vector<std::string>{"Annie:100", "<nobody>:0", "<nobody>:0"}));
        // Nothing was added, so the file is not rewritten.
        EXPECT_EQ(Bytes(file), bytes);
    }
}

}  // namespace
