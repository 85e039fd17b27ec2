// The platform extras in the running game: a datapack-built game whose Step event records a
// surface into an animated GIF by name (read back with giflib's decoder).
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "tests/app/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "extrasgame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oExtras", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmExtras", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oExtras", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct ExtrasRun {
    int frame = 0;
    std::vector<double> added;
    double saved = -2, bad_save = -2, reopened = -2, buffer_size = -1;
    std::vector<std::string> errors;
};
ExtrasRun g_run;

void capture_error(const char* message) { g_run.errors.push_back(message); }

void record_gif(CInstance* self)
{
    const Val surface = CallBuiltin(self, "surface_create", {40, 30});
    CallBuiltin(self, "surface_set_target", {surface});
    CallBuiltin(self, "draw_clear", {0x0000FF});
    CallBuiltin(self, "surface_reset_target");
    const Val gif = CallBuiltin(self, "gif_open", {40, 30, 0xFFFFFF});
    g_run.added.push_back(CallBuiltin(self, "gif_add_surface", {gif, surface, 5, 0, 0, 0}).Num());
    g_run.added.push_back(CallBuiltin(self, "gif_add_surface", {gif, surface, 6, 30, 0, 0}).Num());
    g_run.added.push_back(CallBuiltin(self, "gif_add_surface", {gif, surface, 7}).Num());
    g_run.added.push_back(CallBuiltin(self, "gif_add_surface", {gif, 9999, 7}).Num());
    g_run.saved = CallBuiltin(self, "gif_save", {gif, "rec.gif"}).Num();
    g_run.bad_save = CallBuiltin(self, "gif_save", {gif, "again.gif"}).Num();
    // The slot is free again; the buffer form hands the whole file to the game.
    const Val second = CallBuiltin(self, "gif_open", {8, 8});
    g_run.reopened = second.Num();
    CallBuiltin(self, "gif_add_surface", {second, surface, 1, 0, 0, 0});
    const Val buffer = CallBuiltin(self, "gif_save_buffer", {second});
    g_run.buffer_size = CallBuiltin(self, "buffer_get_size", {buffer}).Num();
    CallBuiltin(self, "buffer_delete", {buffer});
    SetRaiseErrorHandler(capture_error);
    CallBuiltin(self, "gif_open", {8});
    SetRaiseErrorHandler(nullptr);
    CallBuiltin(self, "surface_free", {surface});
}

void extras_step(CInstance* self, CInstance*)
{
    if (++g_run.frame != 1) return;
    record_gif(self);
    Game_RequestEnd();
}

class AppExtrasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = ExtrasRun{};
        m_root = fs::temp_directory_path() / ("kilnary_app_extras_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_had_xdg = xdg != nullptr;
        if (xdg) m_xdg = xdg;
        setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oExtras_Step_0", app_test::Event(extras_step)}}, &error))
            << error;
    }
    void TearDown() override
    {
        if (m_had_xdg)
            setenv("XDG_DATA_HOME", m_xdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_root);
    }

    fs::path m_root;
    bool m_had_xdg = false;
    std::string m_xdg;
    app_test::FixtureGame m_game;
};

TEST_F(AppExtrasTest, TheGameRecordsASurfaceIntoAGif)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    ASSERT_EQ(g_run.frame, 1);
    EXPECT_EQ(g_run.added, (std::vector<double>{0, 0, 0, -1}));
    EXPECT_EQ(g_run.saved, 0);
    EXPECT_EQ(g_run.bad_save, -1);
    EXPECT_EQ(g_run.reopened, 0);
    EXPECT_GT(g_run.buffer_size, 6);
    EXPECT_EQ(g_run.errors, std::vector<std::string>{"gif_open: must specify dimensions for gif"});

    const fs::path file = m_root / "xdg" / "extrasgame" / "rec.gif";
    ASSERT_TRUE(fs::exists(file)) << file;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(gif, nullptr) << error;
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 40);
    EXPECT_EQ(gif->SHeight, 30);
    EXPECT_EQ(gif->SBackGroundColor, 255);
    ASSERT_EQ(gif->ImageCount, 3);
    // Quality 0 of the red surface: index 224 everywhere; shifted by 30, the last 30 columns
    // keep the background; the quantised frame's pixel is close to pure red.
    const SavedImage& first = gif->SavedImages[0];
    EXPECT_EQ(first.RasterBits[0], 224);
    EXPECT_EQ(first.RasterBits[29 * 40 + 39], 224);
    const SavedImage& second = gif->SavedImages[1];
    EXPECT_EQ(second.RasterBits[9], 224);
    EXPECT_EQ(second.RasterBits[10], 255);
    const SavedImage& third = gif->SavedImages[2];
    const GifColorType c = third.ImageDesc.ColorMap->Colors[third.RasterBits[40 * 15 + 20]];
    EXPECT_GE(c.Red, 250);
    EXPECT_LE(c.Green + c.Blue, 5);
    GraphicsControlBlock gcb{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 2, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 7);
    DGifCloseFile(gif, &error);
}

}  // namespace
