// The 3-D group and the texture rows in the running game: a datapack-built game (a three-frame
// sprite, a baked font) started through App_Install and the restart loop. Its probe calls the
// matrix, GPU-state, light, sprite, font and texture rows by name in its step, and draws with
// blending and colour-write states in its draw event; the application surface is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using Graphics3DAppTest = ProbeTest;

constexpr const char* k_manifest = R"({
  "game": {"name": "g3d", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 96, "height": 32, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0], [32, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0],
                [64, 0, 32, 32, 2, 4, 28, 24, 32, 32, 0]]
  },
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0, 1, 2], "origin": [0, 0]}],
  "fonts": [{"index": 0, "name": "fntProbe", "source": "DejaVuSans.ttf", "size": 10}],
  "objects": [{"index": 0, "name": "oProbe", "sprite": 0,
               "events": [{"event": "Step", "number": 1}, {"event": "Draw", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmG3d", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]
})";

// A built-in called by name with a copy of an earlier result as one argument.
RValue Copy(const RValue& v)
{
    RValue out{};
    value_copy_construct(&out, &v);
    return out;
}

std::vector<double> Numbers(const RValue& v)
{
    std::vector<double> out;
    if (!v.Is(RValueKind::Array) || !v.arr) return out;
    for (int32_t i = 0; i < v.arr->m_length; ++i) out.push_back(RValue_ToReal(&v.arr->m_items[i]));
    return out;
}

std::vector<double> CallNumbers(const char* name, CInstance* self, std::vector<RValue> args = {})
{
    RValue v = Call(name, self, std::move(args));
    std::vector<double> out = Numbers(v);
    free_value(&v);
    return out;
}

// A built-in whose result is not wanted.
void Do(const char* name, CInstance* self, std::vector<RValue> args = {})
{
    RValue v = Call(name, self, std::move(args));
    free_value(&v);
}

// The message a call raised ("" when none).
std::string g_message;
std::string Raised(const std::function<void()>& call)
{
    g_message.clear();
    SetRaiseErrorHandler([](const char* message) { g_message = message; });
    try {
        call();
    } catch (const QJKNLException& e) {
        g_message = e.Message();
    }
    SetRaiseErrorHandler(nullptr);
    return g_message;
}

void Draw(CInstance* self, double blend, double x1, double y1, double x2, double y2, uint32_t colour)
{
    Do("draw_set_colour", self, {Real(colour)});
    Do("gpu_set_blendmode", self, {Real(blend)});
    Do("draw_rectangle", self, {Real(x1), Real(y1), Real(x2), Real(y2), Real(0)});
}

TEST_F(Graphics3DAppTest, RowsAnswerByNameAndStatesReachTheDrawing)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});

    int32_t blend_after_1 = 0, blend_after_ext = 0, equation = 0;
    std::vector<double> fog, light, perspective, uvs_of_2_7, uvs_of_7, uvs_of_entry, font_uvs, font_entry_uvs;
    std::string aniso_line, light_error, scale_error, no_font;
    double aniso = 0, scale_4_error = 1, state_map_size = 0;
    uint32_t added = 0, masked = 0, after_underflow = 0;
    std::string underflow_line;

    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            Do("gpu_set_blendmode", self, {Real(1)});
            blend_after_1 = int32_t(CallReal("gpu_get_blendmode", self));
            Do("gpu_set_blendmode_ext", self, {Real(2), Real(2)});
            blend_after_ext = int32_t(CallReal("gpu_get_blendmode", self));
            Do("gpu_set_blendmode", self, {Real(0)});
            Do("gpu_set_blendequation", self, {Real(2)});
            equation = int32_t(CallReal("gpu_get_blendequation", self));
            Do("gpu_set_blendequation", self, {Real(1)});
            Do("gpu_set_fog", self, {Real(1), Real(255), Real(10), Real(20)});
            fog = CallNumbers("gpu_get_fog", self);
            Do("gpu_set_fog", self, {Real(0), Real(0), Real(0), Real(1)});

            std::string console;
            DebugConsole().SetCapture(&console);
            Do("gpu_set_tex_max_aniso", self, {Real(0)});
            DebugConsole().SetCapture(nullptr);
            aniso_line = console;
            aniso = CallReal("gpu_get_tex_max_aniso", self);

            Do("draw_light_define_direction", self, {Real(0), Real(0), Real(0), Real(2), Real(16777215)});
            light = CallNumbers("draw_light_get", self, {Real(0)});
            light_error = Raised([&] { Do("draw_light_get", self, {Real(8)}); });

            perspective = CallNumbers("matrix_build_projection_perspective_fov", self,
                                      {Real(90), Real(2), Real(1), Real(101)});
            // The keyed states go into a map and come back unchanged.
            RValue map = Call("gpu_get_state", self);
            state_map_size = CallReal("ds_map_size", self, {Copy(map)});
            Do("gpu_set_state", self, {Copy(map)});
            free_value(&map);

            scale_error = Raised([&] { Do("texture_global_scale", self, {Real(3)}); });
            scale_4_error = Raised([&] { Do("texture_global_scale", self, {Real(4)}); }).empty() ? 0 : 1;
            Do("texture_global_scale", self, {Real(1)});

            // A negative sub-image is the instance's image index, floored; 7 of 3 frames is 1.
            SetVar(self, "image_speed", 0);
            SetVar(self, "image_index", 2.7);
            uvs_of_2_7 = CallNumbers("sprite_get_uvs", self, {Real(0), Real(-1)});
            uvs_of_7 = CallNumbers("sprite_get_uvs", self, {Real(0), Real(7)});
            RValue entry = Call("sprite_get_texture", self, {Real(0), Real(1)});
            uvs_of_entry = CallNumbers("texture_get_uvs", self, {Copy(entry)});
            free_value(&entry);
            RValue font_texture = Call("font_get_texture", self, {Real(0)});
            font_entry_uvs = CallNumbers("texture_get_uvs", self, {Copy(font_texture)});
            free_value(&font_texture);
            font_uvs = CallNumbers("font_get_uvs", self, {Real(0)});
            no_font = Raised([&] { Do("font_get_uvs", self, {Real(5)}); });
        }
        // Frame 3 sees what the draw of frame 2 left on the application surface.
        if (frame == 3) {
            added = AppSurfacePixel(4, 40);
            masked = AppSurfacePixel(40, 40);
            after_underflow = AppSurfacePixel(20, 4);
            Game_RequestEnd();
        }
    };
    TheProbe().other = [&](CInstance* self) {
        if (TheProbe().frame != 2) return;
        Draw(self, 0, 0, 36, 8, 44, 0xFF0000);
        // Colour writes off between a push and its pop: the rectangle leaves nothing.
        Do("gpu_push_state", self);
        Do("gpu_set_colourwriteenable", self, {Real(0), Real(0), Real(0), Real(0)});
        Draw(self, 0, 36, 36, 44, 44, 0xFFFFFF);
        Do("gpu_pop_state", self);
        // The game's start saved the state it began with: this pop takes that entry back.
        Do("gpu_pop_state", self);
        // One pop too many keeps the current states: additive blending stays on, and red added
        // over blue makes magenta (reloading the bottom entry would have put normal blending back).
        Do("gpu_set_blendmode", self, {Real(1)});
        std::string console;
        DebugConsole().SetCapture(&console);
        Do("gpu_pop_state", self);
        DebugConsole().SetCapture(nullptr);
        underflow_line = console;
        Do("draw_set_colour", self, {Real(0x0000FF)});
        Do("draw_rectangle", self, {Real(0), Real(36), Real(8), Real(44), Real(0)});
        Do("gpu_set_blendmode", self, {Real(0)});
        Do("draw_sprite", self, {Real(0), Real(0), Real(16), Real(0)});
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(blend_after_1, 1);
    EXPECT_EQ(blend_after_ext, -1);
    EXPECT_EQ(equation, 4);
    EXPECT_EQ(fog, (std::vector<double>{1, 4278190335.0, 10, 20}));
    EXPECT_EQ(aniso_line, "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    EXPECT_EQ(aniso, 16);
    EXPECT_EQ(light, (std::vector<double>{0, 0, -0.0, -0.0, -1, 1, 4294967295.0}));
    EXPECT_EQ(light_error, "draw_light_get() - light index out of range");
    ASSERT_EQ(perspective.size(), 16u);
    EXPECT_NEAR(perspective[5], 1.0, 1e-6);   // 1 / tan(45 degrees)
    EXPECT_NEAR(perspective[0], 0.5, 1e-6);   // divided by the aspect
    EXPECT_EQ(perspective[11], 1);
    EXPECT_NEAR(perspective[10], 101.0 / 100.0, 1e-6);
    EXPECT_EQ(state_map_size, 98);
    EXPECT_EQ(scale_error, "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    EXPECT_EQ(scale_4_error, 0);

    // Frame 2 is the entry at (64, 0) trimmed to 28 x 24 at (2, 4) of 32 x 32; frame 1 at (32, 0).
    ASSERT_EQ(uvs_of_2_7.size(), 8u);
    EXPECT_NEAR(uvs_of_2_7[0], 64.0 / 96, 1e-6);
    EXPECT_NEAR(uvs_of_2_7[2], 1.0, 1e-6);
    EXPECT_EQ(std::vector<double>(uvs_of_2_7.begin() + 4, uvs_of_2_7.end()), (std::vector<double>{2, 4, 28.0 / 32, 24.0 / 32}));
    ASSERT_EQ(uvs_of_7.size(), 8u);
    EXPECT_NEAR(uvs_of_7[0], 32.0 / 96, 1e-6);
    EXPECT_NEAR(uvs_of_7[2], 64.0 / 96, 1e-6);
    EXPECT_EQ(uvs_of_7[3], 1);
    EXPECT_EQ(uvs_of_entry, uvs_of_7) << "sprite_get_texture names the frame's entry";

    // The font's atlas entry: font_get_uvs gives the first four of its entry's coordinates.
    ASSERT_EQ(font_uvs.size(), 4u);
    ASSERT_EQ(font_entry_uvs.size(), 8u);
    EXPECT_EQ(font_uvs, std::vector<double>(font_entry_uvs.begin(), font_entry_uvs.begin() + 4));
    EXPECT_LT(font_uvs[0], font_uvs[2]);
    EXPECT_LT(font_uvs[1], font_uvs[3]);
    EXPECT_EQ(no_font, "trying to get texture from non-existing font");

    EXPECT_EQ(added, 0xFFFF00FFu) << std::hex << added;
    EXPECT_EQ(masked, 0xFF000000u) << std::hex << masked;
    EXPECT_EQ(underflow_line, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(after_underflow, 0xFF00FF00u) << std::hex << after_underflow;
}

}  // namespace
