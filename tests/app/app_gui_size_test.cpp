// The GUI size rows in the running game: a datapack-built game whose Step event sets the GUI
// size by name and whose Draw GUI event draws a square at the GUI origin; the square's ink in
// the frame shows the GUI transform the draw path used, and the getters what scripts see.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "guigame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oGui", "events": [{"event": "Step", "number": 0}, {"event": "Draw", "number": 64}]}],
  "rooms": [{"index": 0, "name": "rmGui", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oGui", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct Frame {
    double width = -1, height = -1;
    int ink_right = -1, ink_bottom = -1;
};
struct GuiRun {
    int frame = 0;
    double start_width = -1, start_height = -1, size_result = -1;
    std::vector<Frame> frames;
};
GuiRun g_run;

void gui_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    g_run.frames.emplace_back();
    switch (g_run.frame) {
    case 1:
        g_run.start_width = CallBuiltin(self, "display_get_gui_width").Num();
        g_run.start_height = CallBuiltin(self, "display_get_gui_height").Num();
        g_run.size_result = CallBuiltin(self, "display_set_gui_size", {32, 24}).Num();
        break;
    case 2: CallBuiltin(self, "display_set_gui_maximise", {2, 2}); break;
    case 3: CallBuiltin(self, "display_set_gui_maximize", {4, 4}); break;
    case 4: CallBuiltin(self, "display_set_gui_maximise", {-1, -1}); break;
    default: Game_RequestEnd(); return;
    }
    g_run.frames.back().width = CallBuiltin(self, "display_get_gui_width").Num();
    g_run.frames.back().height = CallBuiltin(self, "display_get_gui_height").Num();
}

// An 8 x 8 red square at the GUI origin; the farthest red pixel of the frame shows the scale.
void gui_draw(CInstance* self, CInstance*)
{
    if (g_run.frames.empty()) return;
    CallBuiltin(self, "draw_set_colour", {255});
    CallBuiltin(self, "draw_rectangle", {0, 0, 7, 7, 0});
    Batch_Flush();
    int format = 0;
    const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, 0, 64, 48, &format);
    if (px.size() < 64u * 48u * 4u) return;
    Frame& f = g_run.frames.back();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &px[(size_t(y) * 64 + size_t(x)) * 4];
            if (p[0] > 200 && p[1] < 50 && p[2] < 50) {
                f.ink_right = std::max(f.ink_right, x);
                f.ink_bottom = std::max(f.ink_bottom, y);
            }
        }
}

class AppGuiSizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g_run = GuiRun{};
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest,
                                 {{"knl_Object_oGui_Step_0", app_test::Event(gui_step)},
                                  {"knl_Object_oGui_Draw_64", app_test::Event(gui_draw)}},
                                 &error))
            << error;
    }
    app_test::FixtureGame m_game;
};

TEST_F(AppGuiSizeTest, TheGuiSizeRowsDriveTheGuiPass)
{
    ASSERT_EQ(m_game.Run(), 0);
    ASSERT_EQ(g_run.frame, 5);
    // Before any setting the GUI follows the application surface, the window's size here.
    EXPECT_EQ(g_run.start_width, 64);
    EXPECT_EQ(g_run.start_height, 48);
    EXPECT_EQ(g_run.size_result, 0);
    struct Case {
        const char* what;
        double width, height;
        int ink;  // the farthest red column and row of the 8-pixel square
    } cases[] = {
        {"display_set_gui_size(32, 24): twice the window's pixels per GUI pixel", 32, 24, 15},
        {"display_set_gui_maximise(2, 2): half the back buffer", 32, 24, 15},
        {"display_set_gui_maximize(4, 4): a quarter", 16, 12, 31},
        {"display_set_gui_maximise(-1, -1): scales stay 1", 64, 48, 7},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Frame& f = g_run.frames[i];
        EXPECT_EQ(f.width, cases[i].width);
        EXPECT_EQ(f.height, cases[i].height);
        EXPECT_EQ(f.ink_right, cases[i].ink);
        EXPECT_EQ(f.ink_bottom, cases[i].ink);
    }
}

}  // namespace
