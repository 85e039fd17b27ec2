// The application surface on the frame in the running game: a datapack-built game draws
// overlapping translucent rectangles into the application surface and, in its Draw GUI event,
// reads back the frame and the surface. Whether the surface is copied onto the frame or drawn
// over it, the frame must hold what drawing it would give: the surface pixel for pixel when it
// fills the window unchanged; the window colour wherever a Post-Draw event looks before the
// surface lands; the surface stretched, write-masked or left out when the frame asks for that.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/draw/display.h"
#include "engine/draw/surface.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using app_test::CallBuiltin;

constexpr int k_w = 64, k_h = 48;
constexpr uint32_t k_window_colour = 0x336699;  // blue-green-red bytes of the window colour

// oPattern draws into the application surface and reads back at Draw GUI; oPost has a Post-Draw
// event until oPattern destroys it on frame 6.
constexpr const char* k_manifest = R"({
  "game": {"name": "framesurface", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [
    {"index": 0, "name": "oPattern",
     "events": [{"event": "Step", "number": 0}, {"event": "Draw", "number": 0}, {"event": "Draw", "number": 64}]},
    {"index": 1, "name": "oPost", "events": [{"event": "Draw", "number": 77}]}
  ],
  "rooms": [{"index": 0, "name": "rmFrame", "width": 64, "height": 48, "speed": 60, "colour": 2105376,
             "instances": [{"object": "oPattern", "x": 0, "y": 0, "layer": "Instances"},
                           {"object": "oPost", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct Shot {
    std::vector<uint8_t> frame, surface;
    int surface_w = 0, surface_h = 0;
    uint32_t post_draw_first = 0;  // the frame's pixel (0, 0) as the Post-Draw event began
    bool post_draw_ran = false;
    int copies = 0;  // the graphics counter of copies onto the frame at Draw GUI
};
struct FrameRun {
    int frame = 0;
    std::vector<Shot> shots;
};
FrameRun g_run;

uint32_t rgba_at(const std::vector<uint8_t>& px, int width, int x, int y)
{
    const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The window colour as the frame holds it: opaque, red in the low byte.
constexpr uint32_t k_window_rgba = 0xFF000000u | k_window_colour;

void pattern_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    g_run.shots.emplace_back();
    switch (g_run.frame) {
    case 1: CallBuiltin(self, "window_set_colour", {double(k_window_colour)}); break;
    case 2: CallBuiltin(self, "gpu_set_texfilter", {1}); break;
    case 3: CallBuiltin(self, "gpu_set_texfilter", {0}); break;
    case 5:
        CallBuiltin(self, "surface_resize", {double(Surface_GetApplicationSurface()), k_w / 2, k_h / 2});
        break;
    case 6:
        CallBuiltin(self, "application_surface_draw_enable", {0});
        CallBuiltin(self, "instance_destroy", {1});  // every oPost: no Post-Draw event from now on
        break;
    case 7: Game_RequestEnd(); break;
    default: break;
    }
}

// Overlapping translucent rectangles: every pixel's colour and alpha depend on how many cover it.
void pattern_draw(CInstance* self, CInstance*)
{
    for (int i = 0; i < 12; ++i) {
        CallBuiltin(self, "draw_set_colour", {double((i * 53 % 256) | (255 - i * 19) << 8 | (i * 97 % 256) << 16)});
        CallBuiltin(self, "draw_set_alpha", {0.2 + 0.07 * i});
        CallBuiltin(self, "draw_rectangle", {double(i * 5), double(i * 3), double(i * 5 + 20), double(i * 3 + 17), 0});
    }
    CallBuiltin(self, "draw_set_alpha", {1});
}

void post_draw(CInstance* self, CInstance*)
{
    Shot& s = g_run.shots.back();
    s.post_draw_ran = true;
    int format = 0;
    const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, 0, 1, 1, &format);
    if (px.size() >= 4) s.post_draw_first = rgba_at(px, 1, 0, 0);
    // Drawn before the surface lands over the whole frame: it must not show.
    CallBuiltin(self, "draw_set_colour", {255});
    CallBuiltin(self, "draw_rectangle", {2, 2, 30, 30, 0});
    if (g_run.frame == 4) CallBuiltin(self, "gpu_set_colourwriteenable", {1, 1, 1, 0});
}

void pattern_gui(CInstance* self, CInstance*)
{
    CallBuiltin(self, "gpu_set_colourwriteenable", {1, 1, 1, 1});
    Batch_Flush();
    Shot& s = g_run.shots.back();
    int format = 0;
    s.frame = gfx::Graphics_ReadFramePixels(0, 0, k_w, k_h, &format);
    const int32_t app = Surface_GetApplicationSurface();
    s.surface_w = Surface_GetWidth(app);
    s.surface_h = Surface_GetHeight(app);
    s.surface = Surface_ReadPixels(app, 0, 0, s.surface_w, s.surface_h);
    s.copies = gfx::Graphics_Counters().frame_copies;
}

// The game with its functions, built afresh for each run.
class FrameSurfaceGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_run = FrameRun{};
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest,
                                 {{"knl_Object_oPattern_Step_0", app_test::Event(pattern_step)},
                                  {"knl_Object_oPattern_Draw_0", app_test::Event(pattern_draw)},
                                  {"knl_Object_oPattern_Draw_64", app_test::Event(pattern_gui)},
                                  {"knl_Object_oPost_Draw_77", app_test::Event(post_draw)}},
                                 &error))
            << error;
    }
    app_test::FixtureGame m_game;
};

class AppFrameSurfaceTest : public FrameSurfaceGame {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
};

// The same game in a window on the display, drawn through the window's OpenGL context.
class AppFrameSurfaceWindowTest : public FrameSurfaceGame {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
        setenv("SDL_AUDIODRIVER", app_test::k_no_audio_driver, 1);
        App_Install();
        FrameSurfaceGame::SetUp();
    }
};

// What the run recorded, frame by frame.
void check_frames()
{
    ASSERT_GE(g_run.shots.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        ASSERT_EQ(g_run.shots[i].frame.size(), size_t(k_w * k_h * 4)) << "frame " << i + 1;
    // The unchanged whole-window surface of frames 1-3 is copied; frames 4-6 draw it (or not).
    const int before = g_run.shots[0].copies - 1;
    const int expected_copies[6] = {1, 2, 3, 3, 3, 3};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g_run.shots[i].copies - before, expected_copies[i]) << "frame " << i + 1;

    // Frames 1-3: the surface fills the window; point and linear filtering alike give it unchanged,
    // alpha included, over the Post-Draw rectangle, which saw the window colour under it.
    for (int f : {1, 2, 3}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Shot& s = g_run.shots[size_t(f - 1)];
        ASSERT_EQ(s.surface_w, k_w);
        ASSERT_EQ(s.surface_h, k_h);
        EXPECT_TRUE(s.post_draw_ran);
        EXPECT_EQ(s.post_draw_first, k_window_rgba);
        int translucent = 0, differing = 0;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x) {
                const uint32_t want = rgba_at(s.surface, k_w, x, y);
                if ((want >> 24) != 0xFF) ++translucent;
                if (rgba_at(s.frame, k_w, x, y) != want && differing++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << rgba_at(s.frame, k_w, x, y)
                                  << " != " << want;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(translucent, 100);  // the pattern left alpha that a copy must carry over
    }

    // Frame 4: Post-Draw masked alpha writes, so the surface lands on red, green and blue only
    // and the frame keeps the window colour's alpha.
    {
        const Shot& s = g_run.shots[3];
        int differing = 0;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x) {
                const uint32_t want = (rgba_at(s.surface, k_w, x, y) & 0xFFFFFFu) | 0xFF000000u;
                if (rgba_at(s.frame, k_w, x, y) != want) ++differing;
            }
        EXPECT_EQ(differing, 0) << "frame 4: write-masked drawing of the surface";
    }

    // Frame 5: a half-size surface is stretched over the window (point filtering).
    {
        const Shot& s = g_run.shots[4];
        ASSERT_EQ(s.surface_w, k_w / 2);
        ASSERT_EQ(s.surface_h, k_h / 2);
        int differing = 0;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x)
                if (rgba_at(s.frame, k_w, x, y) != rgba_at(s.surface, k_w / 2, x / 2, y / 2)) ++differing;
        EXPECT_EQ(differing, 0) << "frame 5: the stretched surface";
    }

    // Frame 6: the surface is not drawn and no Post-Draw event runs: the window colour throughout.
    {
        const Shot& s = g_run.shots[5];
        EXPECT_FALSE(s.post_draw_ran);
        int differing = 0;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x)
                if (rgba_at(s.frame, k_w, x, y) != k_window_rgba) ++differing;
        EXPECT_EQ(differing, 0) << "frame 6: the window colour alone";
    }
}

TEST_F(AppFrameSurfaceTest, TheFrameShowsWhatDrawingTheSurfaceGives)
{
    ASSERT_EQ(m_game.Run(), 0);
    check_frames();
}

TEST_F(AppFrameSurfaceWindowTest, TheFrameShowsWhatDrawingTheSurfaceGives)
{
    ASSERT_EQ(m_game.Run(), 0);
    check_frames();
}

}  // namespace
