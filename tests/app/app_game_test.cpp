// The whole app on a datapack-built game: a room with a colour background layer, a sprite on an
// assets layer and an instance layer, an object whose Step event moves it and whose Draw event
// draws a rectangle and text in the built-in font, run frame by frame headless through
// App_Install and the restart loop, its application surface read back between frames. Also:
// restarts give carried persistent instances back to the collector, and a relaunch pass starts
// with fresh language-layer caches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/app_install.h"
#include "engine/core/gc.h"
#include "engine/core/gc_object_container.h"
#include "engine/core/instance.h"
#include "engine/core/object_services.h"
#include "engine/core/script_ref.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/gfx/texture.h"
#include "engine/object/instance_state.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/room.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/intrinsics.h"
#include "engine/text/text_draw.h"
#include "tests/app/app_fixture.h"

namespace {

// 64 x 48 room and window. Layers, back to front (greatest depth first): a blue background, a
// green 8 x 8 sprite at (40, 30), the instances. oMover starts at (4, 4) and moves 4 pixels
// right each step; it draws a red 8 x 8 rectangle at its position and "HI" in white 20 pixels
// below.
constexpr const char* k_manifest = R"({
  "game": {"name": "wired", "speed": 60, "window_width": 64, "window_height": 48},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprGreen", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oMover",
     "events": [{"event": "Step", "number": 1}, {"event": "Step", "number": 0}, {"event": "Draw", "number": 0}]},
    {"index": 1, "name": "oKeeper", "persistent": true, "events": [{"event": "Step", "number": 1}]}
  ],
  "rooms": [
    {"index": 0, "name": "rmWired", "width": 64, "height": 48, "speed": 60, "colour": 0,
     "instances": [{"object": "oMover", "x": 4, "y": 4, "layer": "Instances"},
                   {"object": "oKeeper", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [
       {"name": "Instances", "type": "instances", "depth": 100},
       {"name": "Assets", "type": "assets", "depth": 150, "sprites": [{"sprite": "sprGreen", "x": 40, "y": 30}]},
       {"name": "Background", "type": "background", "depth": 200, "colour": 4294901760}
     ]}
  ]
})";

constexpr uint32_t k_red = 0xFF0000FFu, k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u;  // RGBA bytes, little end

// What the events see and record.
struct GameRun {
    int frame = 0;
    int end_frame = 4;
    int restart_frame = 0;   // the keeper restarts the game in this frame (0: never)
    bool change_game = false;  // the first pass asks for a relaunch on the same file
    std::string file;
    std::vector<float> mover_x;                   // at each begin step
    std::map<int, std::vector<uint8_t>> pixels;   // the application surface at each begin step
    std::vector<int32_t> container_sizes;         // the collector's container at each keeper begin step
    std::vector<QJObjectBase*> global_prototypes; // the global object's prototype, per pass
    std::vector<uint64_t> ahead_bytes;            // page pixels decoded ahead and not yet used, each begin step
    int surface_w = 0, surface_h = 0;
    int passes = 0;
    std::string save_name;  // the mover calls surface_save on the application surface in frame 3
    bool saved = false;
};
GameRun g_run;

int32_t container_size()
{
    auto* c = static_cast<GCObjectContainer*>(g_GlobalContainer);
    return c != nullptr ? c->m_set.m_used : -1;
}

void mover_begin_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    g_run.mover_x.push_back(self->m_x);
    g_run.ahead_bytes.push_back(GRTexture_DecodeAheadBytes());
    // Between frames the application surface still holds the last frame drawn.
    int32_t app = Surface_GetApplicationSurface();
    if (Surface_Exists(app)) {
        g_run.surface_w = Surface_GetWidth(app);
        g_run.surface_h = Surface_GetHeight(app);
        g_run.pixels[g_run.frame] = Surface_ReadPixels(app, 0, 0, g_run.surface_w, g_run.surface_h);
    }
    if (g_run.frame == 3 && !g_run.save_name.empty()) {
        // Through the registered built-in, as the game's code calls it.
        RValue args[2]{};
        value_from_real(&args[0], Surface_GetApplicationSurface());
        RValue_InitString(&args[1], g_run.save_name.c_str());
        RValue* argv[2] = {&args[0], &args[1]};
        RValue result{};
        Builtin_Call(self, self, result, 2, Builtin_IndexOf("surface_save"), argv);
        g_run.saved = result.real != 0.0;
        free_value(&result);
        free_value(&args[1]);
    }
    if (g_run.frame == 1) g_run.global_prototypes.push_back(g_GlobalObject ? g_GlobalObject->m_prototype : nullptr);
    if (g_run.frame == g_run.end_frame) {
        if (g_run.change_game && g_run.passes == 0) Runner_RequestGameChange(g_run.file.c_str(), nullptr);
        Game_RequestEnd();
    }
}

void mover_step(CInstance* self, CInstance*) { Instance_SetPosition(self, self->m_x + 4, self->m_y); }

void mover_draw(CInstance* self, CInstance*)
{
    Draw_SetColour(0x0000FF);
    Draw_SetAlpha(1);
    Draw_Rectangle(self->m_x, self->m_y, self->m_x + 7, self->m_y + 7, false);
    Draw_SetColour(0xFFFFFF);
    Text_Draw(self->m_x, self->m_y + 20, "HI", -1, -1);
}

// The keeper counts its own frames: it records the collector's container each begin step,
// restarts the game in its frame restart_frame and ends it in its frame keeper_end_frame.
int g_keeper_frame = 0;
int g_keeper_end_frame = 0;
void keeper_begin_step(CInstance*, CInstance*)
{
    ++g_keeper_frame;
    g_run.container_sizes.push_back(container_size());
    if (g_keeper_frame == g_run.restart_frame) Game_Restart();
    if (g_keeper_frame == g_keeper_end_frame) Game_RequestEnd();
}

using app_test::Event;

class AppGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = GameRun{};
        g_keeper_frame = g_keeper_end_frame = 0;
        const std::string path =
            (std::filesystem::temp_directory_path() / ("kilnary_app_" + std::to_string(::getpid()) + ".win")).string();
        g_run.file = path;
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, path,
                                 {{"knl_Object_oMover_Step_1", Event(mover_begin_step)},
                                  {"knl_Object_oMover_Step_0", Event(mover_step)},
                                  {"knl_Object_oMover_Draw_0", Event(mover_draw)},
                                  {"knl_Object_oKeeper_Step_1", Event(keeper_begin_step)}},
                                 &error))
            << error;
    }

    void TearDown() override { std::filesystem::remove(m_game.path()); }

    int32_t run()
    {
        return m_game.Run();
    }

    // RGBA of the application surface as it was at the begin step of a frame.
    uint32_t pixel(int frame, int x, int y)
    {
        const std::vector<uint8_t>& p = g_run.pixels.at(frame);
        size_t at = (size_t(y) * size_t(g_run.surface_w) + size_t(x)) * 4;
        return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
    }

    // White pixels in a box (text of the built-in font is white on the blue background).
    int white_pixels(int frame, int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                uint32_t c = pixel(frame, x, y);
                n += (c & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && ((c >> 16) & 0xFF) > 200;
            }
        return n;
    }

    app_test::FixtureGame m_game;
};

TEST_F(AppGameTest, RoomLayersAndObjectEventsDrawThroughTheWholeApp)
{
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(g_run.frame, g_run.end_frame);
    // The Step event moved the mover 4 pixels a frame.
    EXPECT_EQ(g_run.mover_x, (std::vector<float>{4, 8, 12, 16}));
    ASSERT_EQ(g_run.surface_w, 64);
    ASSERT_EQ(g_run.surface_h, 48);
    ASSERT_TRUE(g_run.pixels.count(3));

    // Frame 3's begin step sees frame 2's drawing: the mover drew at x = 12.
    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {60, 2, k_blue, "background layer colour"},
        {2, 44, k_blue, "background layer colour, other corner"},
        {43, 33, k_green, "sprite on the assets layer"},
        {14, 6, k_red, "rectangle at its moved place"},
        {18, 10, k_red, "rectangle's far corner"},
        {9, 6, k_blue, "where the rectangle was a frame before"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(pixel(3, p.x, p.y), p.colour);
    }
    // Frame 2 saw frame 1's drawing, 4 pixels to the left.
    EXPECT_EQ(pixel(2, 9, 6), k_red);
    EXPECT_EQ(pixel(2, 17, 6), k_blue);
    // "HI" below the rectangle, in the built-in font; nothing white anywhere else near it.
    EXPECT_GT(white_pixels(3, 12, 24, 40, 44), 10);
    EXPECT_EQ(white_pixels(3, 40, 0, 64, 24), 0);
}

// surface_save with a relative name writes into the game's save area under XDG_DATA_HOME,
// named after the project; a name that would leave it, or a link inside it that leads out,
// is refused.
TEST_F(AppGameTest, SurfaceSaveWritesIntoTheGamesSaveArea)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("kilnary_app_xdg_" + std::to_string(::getpid()));
    fs::remove_all(data);
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string kept = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    g_run.save_name = "shots/frame.png";
    const int32_t code = run();
    g_run.save_name = "../escape.png";
    g_run.frame = 0;
    const int32_t second = run();
    const bool escaped = g_run.saved;
    // A link inside the save area that leads out of it is not followed.
    fs::create_directories(data / "outside");
    fs::create_directory_symlink(data / "outside", data / "wired" / "up");
    g_run.save_name = "up/frame.png";
    g_run.frame = 0;
    const int32_t third = run();
    if (old != nullptr) setenv("XDG_DATA_HOME", kept.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_FALSE(escaped);
    EXPECT_FALSE(g_run.saved);
    EXPECT_FALSE(fs::exists(data / "escape.png"));
    EXPECT_TRUE(fs::is_empty(data / "outside"));
    const fs::path shot = data / "wired" / "shots" / "frame.png";
    ASSERT_TRUE(fs::exists(shot));
    std::vector<uint8_t> bytes(fs::file_size(shot));
    FILE* f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    int32_t w = 0, h = 0;
    const uint8_t* px = PNG_DecodeToRGBA(bytes.data(), uint32_t(bytes.size()), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // Frame 2's drawing: the rectangle at x = 12 over the blue background.
    const auto at = [&](int x, int y) {
        const uint8_t* p = px + (size_t(y) * 64 + size_t(x)) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    EXPECT_EQ(at(14, 6), k_red);
    EXPECT_EQ(at(60, 2), k_blue);
    PNG_ReleaseDecoder();
    fs::remove_all(data);
}

TEST_F(AppGameTest, RestartGivesCarriedPersistentInstancesBackToTheCollector)
{
    // The persistent keeper is carried out of the room at the restart and dropped; the
    // restarted game makes a new one. At the same point of both games the container holds as
    // many objects: the dropped keeper is not among them.
    g_run.restart_frame = 3;
    g_keeper_end_frame = 5;
    g_run.end_frame = 100;
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(g_run.container_sizes.size(), 5u);
    EXPECT_EQ(g_run.container_sizes[3], g_run.container_sizes[0]);
    EXPECT_EQ(g_run.container_sizes[4], g_run.container_sizes[1]);
    EXPECT_EQ(g_run.container_sizes[1], g_run.container_sizes[0]);
}

TEST_F(AppGameTest, RelaunchPassRunsTheGameAgainWithItsOwnPrototypes)
{
    g_run.change_game = true;
    g_run.end_frame = 3;
    // The game's code table goes with the data file at shutdown; each pass makes it again from
    // the tables the game registered, as a game's runner registers them.
    const CompiledGameTables tables = m_game.Tables("wired");
    CompiledGame_Register(&tables);
    RunnerHooks().pass_end = [] {
        ++g_run.passes;
        g_run.frame = 0;
        App_EndPass();
    };
    int32_t exit_code = m_game.RunPasses();
    RunnerHooks().pass_end = App_EndPass;
    CompiledGame_Register(nullptr);
    ASSERT_EQ(exit_code, 0);
    EXPECT_EQ(g_run.passes, 2);
    ASSERT_EQ(g_run.global_prototypes.size(), 2u);
    // The second pass drew its room as the first did.
    EXPECT_EQ(pixel(3, 43, 33), k_green);
    EXPECT_EQ(pixel(3, 14, 6), k_red);
    // Each start decoded the sprite's 8 x 8 page ahead, and each first frame took its pixels;
    // the first pass's decodes had ended before its data file went.
    const std::vector<uint64_t> per_pass = {8 * 8 * 4, 0, 0};
    std::vector<uint64_t> both = per_pass;
    both.insert(both.end(), per_pass.begin(), per_pass.end());
    EXPECT_EQ(g_run.ahead_bytes, both);
}

// The caches a pass's end drops, the collector's shutdown first as the runner does it: each is
// made again on its next use, and the language layer's hooks are back in place for the next
// pass. The old objects are still allocated here (no collection runs), so a new address proves
// a new object.
TEST(AppEndPassTest, DropsTheCachedPrototypesAndReinstallsTheLanguageLayer)
{
    App_Install();
    GC_Init();
    QJObjectBase* base = JS_CreateBaseObjectPrototype();
    QJObjectBase* method = Method_GetPrototype();
    CInstance* inst = new CInstance(0, 0, 0, 0);
    QJObjectBase* instance_proto = g_InstancePrototype;
    ASSERT_NE(instance_proto, nullptr);
    EXPECT_EQ(JS_CreateBaseObjectPrototype(), base);

    GC_Shutdown();
    App_EndPass();
    EXPECT_NE(JS_CreateBaseObjectPrototype(), base);
    EXPECT_NE(Method_GetPrototype(), method);
    EXPECT_EQ(g_InstancePrototype, nullptr);
    CInstance* next = new CInstance(0, 0, 0, 0);
    EXPECT_NE(next->m_prototype, instance_proto);
    EXPECT_NE(Services().init_plain_struct, nullptr);
    EXPECT_NE(Services().get_property, nullptr);
    (void)inst;
}

}  // namespace
