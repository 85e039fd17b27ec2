// Shader records from a written SHDR chunk: the table and its empty index, the pending and
// current shader, the engine's uniforms on apply, the uniform setters and their messages,
// drawing through a data-file shader, stage textures and texel sizes.
#include "tests/draw/shader_record_fixture.h"

#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"

using namespace shader_test;
using builtins_draw_test::Val;
using draw_test::k_black;
using draw_test::k_blue;
using draw_test::k_red;
using draw_test::k_white;

namespace {

Val ShaderRef(int32_t index) { return Val::Ref(k_RefShader, index); }

TEST_F(ShaderRecordTest, TableFromTheChunk)
{
    EXPECT_EQ(Shader_Count(), 3);
    EXPECT_TRUE(Shader_Exists(0));
    EXPECT_FALSE(Shader_Exists(1));
    EXPECT_TRUE(Shader_Exists(2));
    EXPECT_FALSE(Shader_Exists(3));
    EXPECT_EQ(Shader_Find("shd_broken"), 2);
    EXPECT_EQ(Shader_Find("shd_Broken"), -1);
    EXPECT_STREQ(Shader_GetName(0), "shd_tint");
    EXPECT_STREQ(Shader_GetName(1), "<undefined>");
    EXPECT_STREQ(Shader_GetName(-1), "<undefined>");
    std::vector<int32_t> ids;
    Shader_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    const Shader* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->attribute_names.size(), 3u);
    EXPECT_STREQ(s->attribute_names[2], "in_TEXCOORD");
    EXPECT_TRUE(s->error.empty());
    EXPECT_GE(s->u_matrices, 0);
    EXPECT_EQ(s->u_lights_colour, -1);
    EXPECT_EQ(Shader_Get(2)->error, "Pixel shader not compatible with this device");
    EXPECT_EQ(Shader_Get(2)->failing_stage, 1);
}

TEST_F(ShaderRecordTest, CompiledAndNames)
{
    EXPECT_EQ(Num("shader_is_compiled", {ShaderRef(0)}), 1);
    EXPECT_EQ(Num("shader_is_compiled", {ShaderRef(2)}), 0);
    EXPECT_EQ(Num("shader_is_compiled", {1}), 0);
    EXPECT_EQ(Call("shader_get_name", {ShaderRef(0)}).Text(), "shd_tint");
    EXPECT_TRUE(Errors().empty());
    const Val bad = Call("shader_get_name", {5});
    EXPECT_EQ(LastError(), "Illegal shader index 5");
    EXPECT_TRUE(bad.v.Is(RValueKind::Undefined));
    Num("shader_is_compiled", {-1});
    EXPECT_EQ(LastError(), "Illegal shader handle");
    EXPECT_EQ(Num("shaders_are_supported"), 1);
}

TEST_F(ShaderRecordTest, UniformAndSamplerLookups)
{
    EXPECT_GE(Num("shader_get_uniform", {ShaderRef(0), "u_tint"}), 0);
    EXPECT_EQ(Num("shader_get_uniform", {ShaderRef(0), "u_missing"}), -1);
    EXPECT_EQ(Num("shader_get_uniform", {1, "u_tint"}), -1);  // the empty index
    EXPECT_GE(Num("shader_get_sampler_index", {ShaderRef(0), "kn_BaseTexture"}), 0);
    EXPECT_EQ(Num("shader_get_sampler_index", {ShaderRef(0), "u_tint"}), -1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Num("shader_get_uniform", {3, "u_tint"}), -1);
    EXPECT_EQ(LastError(), "Illegal shader handle");
    Errors().clear();
    EXPECT_EQ(Num("shader_get_sampler_index", {-2, "x"}), -1);
    EXPECT_EQ(LastError(), "Illegal shader handle");
}

TEST_F(ShaderRecordTest, SelectionThroughPendingAndCurrent)
{
    Call("shader_set", {ShaderRef(0)});
    EXPECT_EQ(Num("shader_current"), 0) << "known before anything is drawn";
    EXPECT_EQ(Shader_Current(), Shader_Get(0));
    EXPECT_EQ(Shader_BaseTextureStage(), Shader_Get(0)->base_texture_stage);
    Call("shader_set", {-1});
    EXPECT_EQ(Num("shader_current"), -1);
    EXPECT_EQ(Shader_Current(), nullptr);
    EXPECT_EQ(Shader_BaseTextureStage(), 0);
    Call("shader_set", {ShaderRef(0)});
    Call("shader_reset");
    EXPECT_EQ(Num("shader_current"), -1);
    Call("shader_set", {1});  // an empty index selects none
    EXPECT_EQ(Num("shader_current"), -1);
    EXPECT_TRUE(Errors().empty());
    Call("shader_set", {7});
    EXPECT_EQ(LastError(), "Illegal shader handle");
    // Fonts and effects set the pending shader without applying it; the next setter applies.
    Shader_SetPending(Shader_Get(0));
    EXPECT_TRUE(Shader_Changed());
    EXPECT_EQ(Shader_Current(), nullptr);
    Call("shader_set_uniform_f", {-1, 1});
    EXPECT_FALSE(Shader_Changed());
    EXPECT_EQ(Shader_Current(), Shader_Get(0));
}

TEST_F(ShaderRecordTest, BrokenShaderRaisesItsTextWhenSelected)
{
    Call("shader_set", {ShaderRef(2)});
    EXPECT_EQ(LastError(), "Pixel shader not compatible with this device");
    // The draw that follows uses the built-in shaders rather than failing.
    Call("draw_rectangle", {0, 0, 7, 7, Val::Bool(false)});
    EXPECT_EQ(Pixel(3, 3), k_white);
}

TEST_F(ShaderRecordTest, DrawsThroughTheShaderWithItsUniforms)
{
    Call("shader_set", {ShaderRef(0)});
    const Val tint = Call("shader_get_uniform", {ShaderRef(0), "u_tint"});
    const Val add = Call("shader_get_uniform", {ShaderRef(0), "u_add"});
    Call("shader_set_uniform_f", {tint, 1, 0, 0, 1});
    Call("draw_rectangle", {0, 0, 9, 9, Val::Bool(false)});
    EXPECT_EQ(Pixel(4, 4), k_red);
    // Only the handle: a count of 0 changes no value; without even the handle nothing is read.
    Call("shader_set_uniform_f", {tint});
    Call("shader_set_uniform_f");
    Call("shader_set_uniform_i");
    Call("shader_set_uniform_f_array", {add, Val::Array({0, 0, 0, 0, 0, 0, 1, 0})});
    Call("draw_rectangle", {20, 0, 29, 9, Val::Bool(false)});
    EXPECT_EQ(Pixel(24, 4), k_red | 0x00FF0000u);
    Call("shader_reset");
    Call("draw_rectangle", {40, 0, 49, 9, Val::Bool(false)});
    EXPECT_EQ(Pixel(44, 4), k_white);
    EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(ShaderRecordTest, MatricesReachTheShaderOnApplyAndOnChange)
{
    Call("shader_set_uniform_f", {0, 1});  // nothing current: ignored
    Call("shader_set", {ShaderRef(0)});
    Call("shader_set_uniform_f", {Call("shader_get_uniform", {ShaderRef(0), "u_tint"}), 0, 0, 1, 1});
    gfx::Matrix world = gfx::Matrix_Identity();
    world.m[12] = 30;
    world.m[13] = 20;
    gfx::Matrix_Set(gfx::k_matrix_world, world);
    Call("draw_rectangle", {0, 0, 5, 5, Val::Bool(false)});
    EXPECT_EQ(Pixel(2, 2), k_black);
    EXPECT_EQ(Pixel(32, 22), k_blue);
    gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
}

TEST_F(ShaderRecordTest, ArrayAndMatrixSetterMessages)
{
    Call("shader_set", {ShaderRef(0)});
    const Val tint = Call("shader_get_uniform", {ShaderRef(0), "u_tint"});
    const Val matrices = Call("shader_get_uniform", {ShaderRef(0), "kn_Matrices"});
    const struct {
        const char* name;
        Val array;
        const char* message;
    } cases[] = {
        {"shader_set_uniform_f_array", Val(3), "Illegal argument type"},
        {"shader_set_uniform_f_array", Val::Array({}), "Illegal array count"},
        {"shader_set_uniform_i_array", Val("x"), "Illegal argument type"},
        {"shader_set_uniform_i_array", Val::Array({}), "Illegal array count"},
        {"shader_set_uniform_matrix_array", Val::Array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
         "Illegal array count"},
        {"shader_set_uniform_f_array", Val::Array({1, 2, 3, 4, 5}), "shader_set_uniform_f_array: Array too large for shader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Errors().clear();
        Call(c.name, {tint, c.array});
        EXPECT_EQ(LastError(), c.message);
    }
    Errors().clear();
    // 20 elements set one matrix from the first 16.
    Call("shader_set_uniform_matrix_array",
         {matrices, Val::Array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 9, 9, 9, 9})});
    Call("shader_set_uniform_matrix", {matrices});
    EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(ShaderRecordTest, BufferSetterChecksTheBuffer)
{
    static std::vector<uint8_t> bytes;
    bytes.assign(15, 0);
    ScriptByteBuffer_SetLookup([](int32_t index, ScriptByteBuffer* out) {
        if (index != 4) return false;
        out->data = bytes.data();
        out->size = out->used = int32_t(bytes.size());
        return true;
    });
    Call("shader_set", {ShaderRef(0)});
    const Val tint = Call("shader_get_uniform", {ShaderRef(0), "u_tint"});
    Call("shader_set_uniform_f_buffer", {tint, Val::Ref(k_RefBuffer, 4), 0, 4});
    EXPECT_EQ(LastError(), "Illegal Buffer Count 4. Trying to read outside of the buffer.");
    Call("shader_set_uniform_f_buffer", {tint, Val::Ref(k_RefBuffer, 9), 0, 1});
    EXPECT_EQ(LastError(), "Illegal Buffer Index 9");
    Call("shader_set_uniform_f_buffer", {tint, Val::Ref(k_RefBuffer, 4), -4, 1});
    EXPECT_EQ(LastError(), "Illegal Buffer Offset -4");
    Call("shader_set_uniform_f_buffer", {tint, Val::Ref(k_RefBuffer, 4), 0, 0});
    EXPECT_EQ(LastError(), "Illegal Buffer Count 0. Trying to read outside of the buffer.");
    // Three floats fit: green tint from the buffer (the fourth tint value stays as it was).
    Call("shader_set_uniform_f", {tint, 0, 0, 0, 1});
    const float green[3] = {0, 1, 0};
    std::memcpy(bytes.data(), green, 12);
    Errors().clear();
    Call("shader_set_uniform_f_buffer", {tint, Val::Ref(k_RefBuffer, 4), 0, 3});
    EXPECT_TRUE(Errors().empty()) << LastError();
    Call("draw_rectangle", {0, 0, 5, 5, Val::Bool(false)});
    EXPECT_EQ(Pixel(2, 2), draw_test::k_green);
    ScriptByteBuffer_SetLookup(nullptr);
}

TEST_F(ShaderRecordTest, StageTexturesAndTexelSizes)
{
    const int32_t page = QuarterPage();
    EXPECT_FLOAT_EQ(Num("texture_get_texel_width", {page}), 0.25f);
    EXPECT_FLOAT_EQ(Num("texture_get_texel_height", {page}), 0.25f);
    EXPECT_EQ(Num("texture_get_texel_width", {-1}), 1);
    EXPECT_EQ(Num("texture_get_texel_height", {99999}), 1);
    Call("texture_set_stage", {2, page});
    EXPECT_EQ(GRTexture_StageTexture(2), TexturePage_GetTexture(page));
    Call("texture_set_stage", {2, -1});
    EXPECT_EQ(GRTexture_StageTexture(2), nullptr);
}

TEST_F(ShaderRecordTest, ReloadingReplacesTheTableAndDropsTheSelection)
{
    Call("shader_set", {ShaderRef(0)});
    std::vector<datapack::ShaderSpec> specs(1);
    specs[0].name = "shd_only";
    specs[0].vertex_glsl = k_tint_vs;
    specs[0].pixel_glsl = k_tint_ps;
    LoadShaders(specs);
    EXPECT_EQ(Shader_Count(), 1);
    EXPECT_EQ(Shader_Current(), nullptr);
    EXPECT_EQ(Num("shader_current"), -1);
    EXPECT_EQ(Shader_Find("shd_only"), 0);
}

TEST_F(ShaderRecordTest, DirectCallsBehaveAsTheBuiltins)
{
    Val index(0), handle, r(1), g(0), b(1), a(1);
    RValue* set_args[] = {&index.v};
    Shader_Set(1, set_args);
    EXPECT_EQ(Shader_GetCurrentIndex(), 0);
    handle = Call("shader_get_uniform", {ShaderRef(0), "u_tint"});
    RValue* uniform_args[] = {&handle.v, &r.v, &g.v, &b.v, &a.v};
    Shader_SetUniformF(5, uniform_args);
    Call("draw_rectangle", {0, 0, 5, 5, Val::Bool(false)});
    EXPECT_EQ(Pixel(2, 2), 0xFFFF00FFu);
    Shader_Reset(0, nullptr);
    EXPECT_EQ(Shader_GetCurrentIndex(), -1);
}

}  // namespace

namespace {

// A shader that shows the engine's light uniforms as its colour.
const char* k_lights_ps = R"(#version 330 core
uniform vec4 kn_AmbientColour;
uniform vec4 kn_Lights_Direction[8];
uniform vec4 kn_Lights_PosRange[8];
uniform vec4 kn_Lights_Colour[8];
uniform int kn_LightingEnabled;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o;
void main() {
    float r = kn_Lights_PosRange[2].w / 100.0 + kn_Lights_Direction[1].x + kn_Lights_Colour[3].r;
    o = vec4(r, kn_Lights_Colour[1].g, kn_AmbientColour.b * float(kn_LightingEnabled), 1.0);
}
)";

TEST_F(ShaderRecordTest, LightsAndAmbientReachTheShaderWhenItBecomesCurrent)
{
    std::vector<datapack::ShaderSpec> specs(1);
    specs[0].name = "shd_lights";
    specs[0].vertex_glsl = k_tint_vs;
    specs[0].pixel_glsl = k_lights_ps;
    LoadShaders(specs);
    const Shader* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->error.empty()) << s->error;
    EXPECT_GE(s->u_ambient_colour, 0);
    EXPECT_GE(s->u_lights_direction, 0);
    EXPECT_GE(s->u_lights_pos_range, 0);
    EXPECT_GE(s->u_lights_colour, 0);
    EXPECT_GE(s->u_lighting_enabled, 0);

    gfx::D3DStateCache& cache = gfx::StateCache();
    cache.SetAmbientLight(0xFF0000);                        // blue
    cache.SetDirectionalLight(1, 0.25f, 1, 0, 0x00FF00);   // green
    cache.EnableLight(1, true);
    cache.SetPointLight(2, 5, 6, 7, 50, 0x000000);
    cache.EnableLight(2, true);
    cache.SetDirectionalLight(3, 0, 1, 0, 0x0000FF);       // red, but switched off
    cache.EnableLight(3, false);
    gfx::Graphics_SetLighting(true);
    Batch_Flush();
    Call("shader_set", {Val::Ref(k_RefShader, 0)});
    Call("draw_rectangle", {0, 0, 5, 5, Val::Bool(false)});
    // The linker keeps only the array elements the program reads; the engine sends what fits
    // and raises nothing.
    EXPECT_TRUE(Errors().empty()) << LastError();
    const uint32_t p = Pixel(2, 2);
    EXPECT_NEAR(int(p & 0xFF), 191, 1);
    EXPECT_EQ((p >> 8) & 0xFF, 255u);
    EXPECT_EQ((p >> 16) & 0xFF, 255u);

    Call("shader_reset");
    cache.SetAmbientLight(0);
    for (int i = 1; i <= 3; ++i) cache.EnableLight(i, false);
    gfx::Graphics_SetLighting(false);
    Batch_Flush();
}

}  // namespace
