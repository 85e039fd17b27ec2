// The start-up splash in the running game: splash.png beside a windowed game is drawn for five
// frames before the first room, keeping its aspect ratio. A 1920 x 1080 image in a 1280 x 1024
// window spans the width with black bars of (1 - 1.25 / 1.777...) / 2 of the height above and
// below; the frames are read back from the headless device as they are shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/splash.h"
#include "tests/app/app_fixture.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

namespace fs = std::filesystem;

constexpr int k_w = 1280, k_h = 1024;
constexpr const char* k_manifest = R"({
  "game": {"name": "splashgame", "speed": 60, "window_width": 1280, "window_height": 1024},
  "objects": [{"index": 0, "name": "oSplash", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmSplash", "width": 1280, "height": 1024, "speed": 60,
             "instances": [{"object": "oSplash", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

// One splash frame as shown: the middle column and the middle row, red in the low byte.
struct Shown {
    std::vector<uint32_t> column, row;
};
struct SplashRun {
    std::vector<Shown> shown;
    int32_t drawn_before = 0;
    int steps = 0;
};
SplashRun g_run;
void (*g_process_messages)() = nullptr;

uint32_t pixel(const std::vector<uint8_t>& px, size_t i)
{
    return px[i * 4] | px[i * 4 + 1] << 8 | px[i * 4 + 2] << 16 | uint32_t(px[i * 4 + 3]) << 24;
}

// Runs after each splash frame has been presented: reads it back once per frame drawn.
void read_splash_frame()
{
    if (Splash_FramesDrawn() - g_run.drawn_before > int32_t(g_run.shown.size())) {
        Shown s;
        int format = 0;
        const std::vector<uint8_t> column = gfx::Graphics_ReadFramePixels(k_w / 2, 0, 1, k_h, &format);
        const std::vector<uint8_t> row = gfx::Graphics_ReadFramePixels(0, k_h / 2, k_w, 1, &format);
        for (size_t i = 0; i + 1 <= column.size() / 4; ++i) s.column.push_back(pixel(column, i));
        for (size_t i = 0; i + 1 <= row.size() / 4; ++i) s.row.push_back(pixel(row, i));
        g_run.shown.push_back(std::move(s));
    }
    if (g_process_messages != nullptr) g_process_messages();
}

void splash_step(CInstance*, CInstance*)
{
    if (++g_run.steps == 1) Game_RequestEnd();
}

class AppSplashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = SplashRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_splash_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oSplash_Step_0", app_test::Event(splash_step)}}, &error))
            << error;
        g_process_messages = RunnerHooks().process_messages;
        RunnerHooks().process_messages = read_splash_frame;
    }
    void TearDown() override
    {
        RunnerHooks().process_messages = g_process_messages;
        fs::remove_all(m_root);
    }

    // splash.png beside the game: w x h of one opaque colour (red in the low byte).
    void WriteSplash(int w, int h, uint32_t rgba)
    {
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4), png;
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int c = 0; c < 4; ++c) pixels[i + size_t(c)] = uint8_t(rgba >> (8 * c));
        ASSERT_TRUE(datapack::encode_png(pixels.data(), w, h, &png));
        std::ofstream(m_root / "splash.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }

    fs::path m_root;
    app_test::FixtureGame m_game;
};

TEST_F(AppSplashTest, AWideImageSpansTheWindowWithBarsAboveAndBelow)
{
    constexpr uint32_t k_colour = 0xFF3C28C8u;  // (200, 40, 60)
    constexpr uint32_t k_black = 0xFF000000u;
    WriteSplash(1920, 1080, k_colour);
    g_run.drawn_before = Splash_FramesDrawn();
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    ASSERT_EQ(g_run.shown.size(), 5u);
    // (1 - 1.25 / (1920 / 1080)) / 2 of 1024 rows: 152 above, 152 below.
    const int bar = int(Splash_Insets(k_w, k_h, 1920, 1080).top * k_h);
    ASSERT_EQ(bar, 152);
    for (size_t f = 0; f < g_run.shown.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const Shown& s = g_run.shown[f];
        ASSERT_EQ(s.column.size(), size_t(k_h));
        ASSERT_EQ(s.row.size(), size_t(k_w));
        struct Probe {
            int y;
            uint32_t expected;
        } probes[] = {{0, k_black}, {bar - 1, k_black}, {bar, k_colour}, {k_h / 2, k_colour},
                      {k_h - bar - 1, k_colour}, {k_h - bar, k_black}, {k_h - 1, k_black}};
        for (const Probe& p : probes) EXPECT_EQ(s.column[size_t(p.y)], p.expected) << "row " << p.y;
        // The whole width: the first and last columns are the image's.
        EXPECT_EQ(s.row.front(), k_colour);
        EXPECT_EQ(s.row.back(), k_colour);
    }
    // Freed after the last frame: the next start loads it again.
    EXPECT_FALSE(Splash_Show(-1));
}

TEST_F(AppSplashTest, NoImageNoSplash)
{
    g_run.drawn_before = Splash_FramesDrawn();
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    EXPECT_TRUE(g_run.shown.empty());
    EXPECT_EQ(Splash_FramesDrawn(), g_run.drawn_before);
}

}  // namespace
