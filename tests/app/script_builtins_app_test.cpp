// Built-ins called by name from a game's own events, run through the whole app headless: a
// camera made and moved from the Step event moves what the view shows; a world matrix built
// with matrix_build moves a sprite; a vertex format made by the script draws a triangle into
// a surface through a vertex buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/instance.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/draw/surface.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/launch.h"
#include "engine/script/knl/knl.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

// A 128 x 48 room seen through view 0 (64 x 48, the whole window). Back to front: a blue
// background, a green 8 x 8 sprite at (90, 30) on an assets layer (outside the view until the
// camera moves), and oScript, which drives everything from its events.
constexpr const char* k_manifest = R"({
  "game": {"name": "scripted", "speed": 60, "window_width": 64, "window_height": 48},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprGreen", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oScript",
     "events": [{"event": "Step", "number": 1}, {"event": "Step", "number": 0}, {"event": "Draw", "number": 0}]}
  ],
  "rooms": [
    {"index": 0, "name": "rmScripted", "width": 128, "height": 48, "speed": 60, "colour": 0,
     "views_enabled": true,
     "views": [{"visible": true, "view": [0, 0, 64, 48], "port": [0, 0, 64, 48]}],
     "instances": [{"object": "oScript", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [
       {"name": "Instances", "type": "instances", "depth": 100},
       {"name": "Assets", "type": "assets", "depth": 150, "sprites": [{"sprite": "sprGreen", "x": 90, "y": 30}]},
       {"name": "Background", "type": "background", "depth": 200, "colour": 4294901760}
     ]}
  ]
})";

constexpr uint32_t k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u;  // RGBA bytes, little end
constexpr int k_end_frame = 6;
constexpr int k_move_frame = 3;  // the Step event of this frame moves the camera

knl::Fn camera_create_view{"camera_create_view"};
knl::Fn view_set_camera{"view_set_camera"};
knl::Fn view_get_camera{"view_get_camera"};
knl::Fn camera_set_view_pos{"camera_set_view_pos"};
knl::Fn camera_get_view_x{"camera_get_view_x"};
knl::Fn matrix_build{"matrix_build"};
knl::Fn matrix_build_identity{"matrix_build_identity"};
knl::Fn matrix_set{"matrix_set"};
knl::Fn matrix_get{"matrix_get"};
knl::Fn draw_sprite{"draw_sprite"};
knl::Fn vertex_format_begin{"vertex_format_begin"};
knl::Fn vertex_format_add_position{"vertex_format_add_position"};
knl::Fn vertex_format_add_colour{"vertex_format_add_colour"};
knl::Fn vertex_format_end{"vertex_format_end"};
knl::Fn vertex_create_buffer{"vertex_create_buffer"};
knl::Fn vertex_begin{"vertex_begin"};
knl::Fn vertex_position{"vertex_position"};
knl::Fn vertex_colour{"vertex_colour"};
knl::Fn vertex_end{"vertex_end"};
knl::Fn vertex_submit{"vertex_submit"};
knl::Fn surface_create{"surface_create"};
knl::Fn surface_set_target{"surface_set_target"};
knl::Fn surface_reset_target{"surface_reset_target"};
knl::Fn draw_clear_alpha{"draw_clear_alpha"};
knl::Fn surface_getpixel{"surface_getpixel"};

constexpr int k_matrix_world = 2;
constexpr int k_pr_trianglelist = 4;
constexpr double k_c_red = 0x0000FF;  // colours are 0xBBGGRR

struct ScriptRun {
    int frame = 0;
    knl::Value camera;
    std::vector<double> camera_x;             // camera_get_view_x at each begin step
    std::vector<double> view_camera;          // view_get_camera(0) at each begin step
    std::map<int, std::vector<uint8_t>> app;  // the application surface at each begin step
    int app_w = 0;
    double world_after_reset = -1;             // element 12 of the world matrix after the reset
    std::vector<double> triangle_pixels;       // surface_getpixel probes of the vertex buffer's surface
};
ScriptRun g_run;

void begin_step(CInstance* self, CInstance* other)
{
    RValue result{};
    knl::Frame f("knl_Object_oScript_Step_1", self, other, &result, 0, nullptr);
    ++g_run.frame;
    const int32_t app = Surface_GetApplicationSurface();
    if (Surface_Exists(app)) {
        g_run.app_w = Surface_GetWidth(app);
        g_run.app[g_run.frame] = Surface_ReadPixels(app, 0, 0, g_run.app_w, Surface_GetHeight(app));
    }
    if (g_run.frame > 1) {
        g_run.camera_x.push_back(camera_get_view_x(g_run.camera).real());
        g_run.view_camera.push_back(view_get_camera(0).real());
    }
    if (g_run.frame == k_end_frame) Game_RequestEnd();
}

void step(CInstance* self, CInstance* other)
{
    RValue result{};
    knl::Frame f("knl_Object_oScript_Step_0", self, other, &result, 0, nullptr);
    if (g_run.frame == 1) {
        g_run.camera = camera_create_view(0, 0, 64, 48);
        view_set_camera(0, g_run.camera);
    }
    if (g_run.frame == k_move_frame) camera_set_view_pos(g_run.camera, 40, 0);
}

// Draws the vertex buffer's triangle into a new 16 x 16 surface and probes it.
void draw_triangle_into_surface()
{
    vertex_format_begin();
    vertex_format_add_position();
    vertex_format_add_colour();
    knl::Value format = vertex_format_end();
    knl::Value buffer = vertex_create_buffer();
    vertex_begin(buffer, format);
    const double corners[3][2] = {{0, 0}, {16, 0}, {0, 16}};
    for (const auto& c : corners) {
        vertex_position(buffer, c[0], c[1]);
        vertex_colour(buffer, k_c_red, 1);
    }
    vertex_end(buffer);
    knl::Value surface = surface_create(16, 16);
    surface_set_target(surface);
    draw_clear_alpha(0, 0);
    vertex_submit(buffer, k_pr_trianglelist, -1);
    surface_reset_target();
    // Inside the triangle near the right angle, then beyond its long edge.
    for (const auto& p : {std::pair{3, 3}, std::pair{12, 12}})
        g_run.triangle_pixels.push_back(surface_getpixel(surface, p.first, p.second).real());
}

void draw(CInstance* self, CInstance* other)
{
    RValue result{};
    knl::Frame f("knl_Object_oScript_Draw_0", self, other, &result, 0, nullptr);
    // The sprite drawn at the room's origin lands at (10, 5): the world matrix moves it.
    matrix_set(k_matrix_world, matrix_build(10, 5, 0, 0, 0, 0, 1, 1, 1));
    draw_sprite(0, 0, 0, 0);
    matrix_set(k_matrix_world, matrix_build_identity());
    g_run.world_after_reset = matrix_get(k_matrix_world).at(12).real();
    if (g_run.frame == 1) draw_triangle_into_surface();
}

KnlFunction ev(void (*fn)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(fn); }

class ScriptBuiltinsAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        App_Install();
        // The game-script layer's names resolve when the game's loading finishes; where the
        // app does not install that step yet, the test installs it for its run.
        m_saved_loading_finished = CompiledGame_Hooks().loading_finished;
        if (!m_saved_loading_finished) CompiledGame_Hooks().loading_finished = [] { knl::ResolveSlots(); };
        g_run = ScriptRun{};
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, m_manifest, &error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(datapack::build_data_file(m_manifest, &bytes, &error)) << error;
        m_path = (std::filesystem::temp_directory_path() / ("kilnary_scripted_" + std::to_string(::getpid()) + ".win"))
                     .string();
        FILE* file = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        const std::map<std::string, KnlFunction> events = {
            {"knl_Object_oScript_Step_1", ev(begin_step)},
            {"knl_Object_oScript_Step_0", ev(step)},
            {"knl_Object_oScript_Draw_0", ev(draw)},
        };
        for (const datapack::ManifestFunction& fn : m_manifest.functions) m_names.push_back(fn.name);
        for (const std::string& name : m_names) {
            auto it = events.find(name);
            m_rows.push_back({name.c_str(), it != events.end() ? it->second : nullptr});
        }
    }
    void TearDown() override
    {
        CompiledGame_Hooks().loading_finished = m_saved_loading_finished;
        g_run = ScriptRun{};
        std::filesystem::remove(m_path);
    }

    uint32_t pixel(int frame, int x, int y) const
    {
        const std::vector<uint8_t>& p = g_run.app.at(frame);
        const size_t at = (size_t(y) * size_t(g_run.app_w) + size_t(x)) * 4;
        return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
    }

    datapack::Manifest m_manifest;
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
    void (*m_saved_loading_finished)() = nullptr;
};

TEST_F(ScriptBuiltinsAppTest, CameraMatrixAndVertexFormatBuiltinsDriveTheFrame)
{
    CompiledGameInfo_Init(m_rows.data(), int(m_rows.size()), nullptr, 0, nullptr);
    Launch_SetExitCode(0);  // as a new process starts
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-game", m_path}), 0);
    ASSERT_EQ(g_run.frame, k_end_frame);
    ASSERT_EQ(g_run.app_w, 64);

    // The script's camera is view 0's from the first frame; it moves in frame 3's Step event.
    ASSERT_EQ(g_run.camera_x.size(), size_t(k_end_frame - 1));
    EXPECT_EQ(g_run.camera_x[0], 0);
    EXPECT_EQ(g_run.camera_x.back(), 40);
    EXPECT_EQ(g_run.view_camera.back(), g_run.camera.real());

    struct Probe {
        int frame, x, y;
        uint32_t colour;
        const char* what;
    };
    // A begin step sees the frame before it.
    const Probe probes[] = {
        {3, 12, 7, k_green, "the sprite drawn at the origin, moved to (10, 5) by the world matrix"},
        {3, 2, 2, k_blue, "the origin itself stays background"},
        {3, 52, 32, k_blue, "the far sprite is outside the camera's first rectangle"},
        {5, 52, 32, k_green, "the moved camera shows the sprite at (90, 30) at x 50"},
        {5, 12, 7, k_blue, "the moved camera no longer shows the room's left edge"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(pixel(p.frame, p.x, p.y), p.colour);
    }
    EXPECT_EQ(g_run.world_after_reset, 0) << "the identity put back as the world matrix";

    // The script-made format drew its red triangle into the surface; beyond the long edge the
    // surface is still clear.
    ASSERT_EQ(g_run.triangle_pixels.size(), 2u);
    EXPECT_EQ(g_run.triangle_pixels[0], k_c_red);
    EXPECT_EQ(g_run.triangle_pixels[1], 0);
}

}  // namespace
