// The platform extras in the running game: a datapack-built game whose Step event records a
// surface into an animated GIF by name (read back with giflib's decoder), calls the test
// library beside this program through external_define and external_call, and calls the
// functions of an extension package of its data file by name, reading the package's options.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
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
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}],
  "extensions": [
    {"name": "TestExt", "version": "1.2.3",
     "files": [{"name": "testlib.dll", "init": "tl_ext_init", "final": "tl_ext_final",
                "functions": [{"name": "ext_add", "external": "tl_add", "id": 0, "args": [2, 2], "return": 2},
                              {"name": "ext_greet", "external": "tl_greet", "id": 2, "args": [1], "return": 1},
                              {"name": "ext_interface", "external": "tl_interface_size", "id": 1},
                              {"name": "tl_ext_init", "id": 3}, {"name": "tl_ext_final", "id": 4}]}],
     "options": [{"name": "lower", "value": "true", "kind": 0}, {"name": "upper", "value": "True", "kind": 0},
                 {"name": "speed", "value": "2.5", "kind": 1}, {"name": "title", "value": "Hello", "kind": 2}]},
    {"name": "Vexo", "internal_name": "VexoGames", "version": "9",
     "files": [{"name": "vexo.dll", "functions": [{"name": "vexo_fn", "id": 7}]}]}
  ]
})";

struct ExtrasRun {
    int frame = 0;
    std::vector<double> added;
    double saved = -2, bad_save = -2, reopened = -2, buffer_size = -1;
    double external_sum = -1, wrong_count = -1, ext_sum = -1, interface_size = -1, vexo_id = 0;
    std::string external_text, ext_text, version, option_title;
    double exists = -1, missing = -1, lower = -1, upper = -1, speed = -1, option_count = -1, struct_speed = -1;
    bool unknown_count_undefined = false;
    std::vector<std::string> option_names;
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

// Calls a function by name as compiled code does: scripts, then extension functions, then
// built-ins.
Val call_by_name(CInstance* self, const char* name, std::vector<Val> args)
{
    int32_t id = -1;
    Val result;
    if (!Code_FindFunctionId(name, &id)) return result;
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Code_CallFunctionId(self, self, result.v, int(pointers.size()), id, pointers.data());
    return result;
}

void call_libraries(CInstance* self)
{
    const Val add = CallBuiltin(self, "external_define", {"testlib.dll", "tl_add", 0, 0, 2, 0, 0});
    g_run.external_sum = CallBuiltin(self, "external_call", {add, 20, 22}).Num();
    g_run.wrong_count = CallBuiltin(self, "external_call", {add, 20}).Num();
    const Val greet = CallBuiltin(self, "external_define", {"testlib.dll", "tl_greet", 0, 1, 1, 1});
    g_run.external_text = CallBuiltin(self, "external_call", {greet, "kiln"}).Text();
    // The package's functions by name, with ids from 500,000.
    g_run.ext_sum = call_by_name(self, "ext_add", {1.5, 2}).Num();
    g_run.ext_text = call_by_name(self, "ext_greet", {"pack"}).Text();
    g_run.interface_size = call_by_name(self, "ext_interface", {}).Num();
    int32_t id = 0;
    g_run.vexo_id = Code_FindFunctionId("vexo_fn", &id) ? id : -1;
    g_run.exists = CallBuiltin(self, "extension_exists", {"TestExt"}).Num();
    g_run.missing = CallBuiltin(self, "extension_exists", {"Nope"}).Num();
    g_run.version = CallBuiltin(self, "extension_get_version", {"TestExt"}).Text();
    g_run.lower = CallBuiltin(self, "extension_get_option_value", {"TestExt", "lower"}).Num();
    g_run.upper = CallBuiltin(self, "extension_get_option_value", {"TestExt", "upper"}).Num();
    g_run.speed = CallBuiltin(self, "extension_get_option_value", {"TestExt", "speed"}).Num();
    g_run.option_title = CallBuiltin(self, "extension_get_option_value", {"TestExt", "title"}).Text();
    g_run.option_count = CallBuiltin(self, "extension_get_option_count", {"TestExt"}).Num();
    g_run.unknown_count_undefined = CallBuiltin(self, "extension_get_option_count", {"Nope"}).IsUndefined();
    const Val names = CallBuiltin(self, "extension_get_option_names", {"TestExt"});
    for (int32_t i = 0; i < names.Length(); ++i) g_run.option_names.push_back(names.At(i).Text());
    const Val options = CallBuiltin(self, "extension_get_options", {"TestExt"});
    g_run.struct_speed = CallBuiltin(self, "variable_struct_get", {options, "speed"}).Num();
}

void extras_step(CInstance* self, CInstance*)
{
    if (++g_run.frame != 1) return;
    record_gif(self);
    call_libraries(self);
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
        setenv("KILNARY_TESTLIB_LOG", (m_root / "testlib.log").c_str(), 1);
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
        unsetenv("KILNARY_TESTLIB_LOG");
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

TEST_F(AppExtrasTest, TheGameCallsLibrariesAndExtensionPackages)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_game.path()}), 0);
    ASSERT_EQ(g_run.frame, 1);
    EXPECT_EQ(g_run.external_sum, 42);
    EXPECT_EQ(g_run.wrong_count, 0);
    EXPECT_EQ(g_run.external_text, "hello kiln");
    EXPECT_EQ(g_run.ext_sum, 3.5);
    EXPECT_EQ(g_run.ext_text, "hello pack");
    // The library's registration entry received the 100-slot table with its size in bytes.
    EXPECT_EQ(g_run.interface_size, 800);
    EXPECT_EQ(g_run.vexo_id, -1);
    EXPECT_EQ(g_run.exists, 1);
    EXPECT_EQ(g_run.missing, 0);
    EXPECT_EQ(g_run.version, "1.2.3");
    EXPECT_EQ(g_run.lower, 0);
    EXPECT_EQ(g_run.upper, 1);
    EXPECT_EQ(g_run.speed, 2.5);
    EXPECT_EQ(g_run.option_title, "Hello");
    EXPECT_EQ(g_run.option_count, 4);
    EXPECT_TRUE(g_run.unknown_count_undefined);
    EXPECT_EQ(g_run.option_names, (std::vector<std::string>{"lower", "upper", "speed", "title"}));
    EXPECT_EQ(g_run.struct_speed, 2.5);
    // The file's initialisation ran at game start, its finalisation at game end.
    EXPECT_EQ(app_test::ReadFile((m_root / "testlib.log").string()), "init\nfinal\n");
}

}  // namespace
