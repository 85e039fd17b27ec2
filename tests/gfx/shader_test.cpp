// Script shaders from GLSL stage objects: creation errors, uniforms and samplers by name, the
// setters' layout rules, upload before a draw and input layouts by vertex format.
#include "tests/gfx/backend_fixture.h"

#include "engine/gfx/shader_conventions.h"

using namespace gfx_test;

namespace {

std::vector<uint8_t> StageObject(const std::string& glsl) {
    // Sized once: the header, then the text.
    std::vector<uint8_t> out(shader_conventions::k_header_size + glsl.size(), 0);
    auto put = [&](uint32_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    put(shader_conventions::k_code_size, uint32_t(glsl.size()));
    put(shader_conventions::k_code_offset, shader_conventions::k_header_size);
    if (!glsl.empty()) std::memcpy(&out[shader_conventions::k_header_size], glsl.data(), glsl.size());
    return out;
}

const char* k_vs = R"(#version 330 core
uniform mat4 kn_Matrices[5];
in vec3 in_POSITION;
in vec4 in_COLOR;
in vec2 in_TEXCOORD;
out vec4 v_c;
out vec2 v_uv;
void main() { gl_Position = kn_Matrices[4] * vec4(in_POSITION, 1.0); v_c = in_COLOR; v_uv = in_TEXCOORD; }
)";
const char* k_ps = R"(#version 330 core
layout(std140) uniform Params { vec4 _tint; };
uniform vec2 u_arr[3];
uniform sampler2D sampler__tex;
in vec4 v_c;
in vec2 v_uv;
out vec4 o;
void main() { o = _tint * v_c * texture(sampler__tex, v_uv) + vec4(u_arr[2], 0.0, 0.0); }
)";

class ShaderTest : public BackendTest {
protected:
    ShaderRecord Make(const std::string& vs, const std::string& ps) {
        m_vobj = StageObject(vs);
        m_pobj = StageObject(ps);
        ShaderRecord rec;
        rec.name = "shd_test";
        rec.vertex_object = m_vobj.data();
        rec.vertex_size = uint32_t(m_vobj.size());
        rec.pixel_object = m_pobj.data();
        rec.pixel_size = uint32_t(m_pobj.size());
        Shader_CreateNative(&rec);
        return rec;
    }
    std::vector<uint8_t> m_vobj, m_pobj;
};

TEST_F(ShaderTest, CreationFailuresNameTheStage) {
    ShaderRecord bad_vs = Make("#version 330 core\nvoid main() { nonsense; }\n", k_ps);
    EXPECT_EQ(bad_vs.native_id, -1);
    EXPECT_EQ(bad_vs.error, "Vertex shader not compatible with this device");
    EXPECT_EQ(bad_vs.failing_stage, 0);
    ShaderRecord bad_ps = Make(k_vs, "#version 330 core\nvoid main() { nonsense; }\n");
    EXPECT_EQ(bad_ps.error, "Pixel shader not compatible with this device");
    EXPECT_EQ(bad_ps.failing_stage, 1);
    // A lone stage object carries the compiler's text.
    const char text[] = "error X3000: syntax error";
    ShaderRecord lone;
    lone.pixel_object = reinterpret_cast<const uint8_t*>(text);
    lone.pixel_size = sizeof text;
    EXPECT_FALSE(Shader_CreateNative(&lone));
    EXPECT_EQ(lone.error, text);
    EXPECT_EQ(lone.failing_stage, 1);
    Shader_RaiseError(&lone);
    ASSERT_EQ(Capture::Errors().size(), 1u);
    EXPECT_EQ(Capture::Errors()[0], text);
    // A code offset pointing outside the object is refused, not read.
    std::vector<uint8_t> broken = StageObject(k_vs);
    broken[shader_conventions::k_code_size] = 0xFF;
    broken[shader_conventions::k_code_size + 1] = 0xFF;
    EXPECT_EQ(NativeShader_Create(broken.data(), uint32_t(broken.size()), m_pobj.data(), uint32_t(m_pobj.size()), 0), -1);
}

TEST_F(ShaderTest, UniformsAndSamplersAreFoundByNameAndSetByTheRules) {
    ShaderRecord rec = Make(k_vs, k_ps);
    ASSERT_GE(rec.native_id, 0) << m_capture.Console();
    EXPECT_GE(rec.u_matrices, 0);
    EXPECT_EQ(ShaderSampler_Find(&rec, "tex"), 0);
    const int32_t tint = ShaderUniform_Find(&rec, "tint");
    const int32_t arr = ShaderUniform_Find(&rec, "u_arr");
    ASSERT_GE(tint, 0);
    ASSERT_GE(arr, 0);
    EXPECT_EQ(ShaderUniform_Find(&rec, "missing"), -1);

    // Setters work on the current shader only.
    const double four[4] = {0.25, 0.5, 1.0, 1.0};
    EXPECT_FALSE(ShaderUniform_SetFloats(tint, 4, four));
    Shader_SetCurrent(&rec);
    ASSERT_TRUE(ShaderUniform_SetFloats(tint, 4, four));
    NativeShader* s = NativeShader_Get(rec.native_id);
    const NativeUniform& u = s->uniforms[size_t(tint)];
    const double two[4] = {1.0, 1.0, 0, 0};
    ASSERT_TRUE(ShaderUniform_SetFloats(tint, 2, two));
    float now[4];
    std::memcpy(now, u.data, 16);
    EXPECT_EQ(now[0], 1.0f);
    EXPECT_EQ(now[1], 1.0f);
    EXPECT_EQ(now[2], 1.0f);  // only the first 8 bytes changed
    EXPECT_EQ(now[3], 1.0f);
    EXPECT_TRUE(s->buffers[size_t(u.buffer)].dirty);

    // Three two-component elements land 16 bytes apart.
    const float six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ShaderUniform_SetFloatArray(arr, 6, six));
    const NativeUniform& a = s->uniforms[size_t(arr)];
    float got[10];
    std::memcpy(got, a.data, sizeof got);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[4], 3.0f);
    EXPECT_EQ(got[8], 5.0f);
    EXPECT_EQ(got[9], 6.0f);
    const float seven[7] = {};
    EXPECT_FALSE(ShaderUniform_SetFloatArray(arr, 7, seven));
    ASSERT_EQ(Capture::Errors().size(), 1u);
    EXPECT_EQ(Capture::Errors()[0], "shader_set_uniform_f_array: Array too large for shader");
    const float zeros[6] = {};
    ShaderUniform_SetFloatArray(arr, 6, zeros);

    // Drawing with the shader uploads what was set: white x (1, 1, 1, 1) tint.
    gfx::Graphics_SetView2D(0, 0, k_w, k_h, 0);  // the matrices reach kn_Matrices
    GRTexture* t = MakeRgba(1, 1, {0xFF808080u});
    gfx::RenderStates().SetRenderState(gfx::k_rs_blendenable, 0);
    const double half[4] = {1.0, 0.5, 0.0, 1.0};
    ShaderUniform_SetFloats(tint, 4, half);
    Quad24(t, 0, 0, 8, 8);
    ExpectNear(Pixel(4, 4), 0xFF004080u, 1, "tinted");
    EXPECT_FALSE(s->buffers[size_t(u.buffer)].dirty);
    Shader_SetCurrent(nullptr);
    Quad24(t, 10, 0, 18, 8);
    EXPECT_EQ(Pixel(14, 4), 0xFF808080u);
}

TEST_F(ShaderTest, AFormatMissingAnInputCachesANullLayout) {
    ShaderRecord rec = Make(k_vs, k_ps);
    ASSERT_GE(rec.native_id, 0);
    Shader_SetCurrent(&rec);
    for (int i = 0; i < 2; ++i) {
        Rect16(0, 0, 8, 8, 0xFF0000FFu);  // no texture coordinate in format 16
        Batch_Flush();
    }
    const std::string& console = m_capture.Console();
    const std::string layout_message =
        "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    EXPECT_EQ(console.find(layout_message), console.rfind(layout_message));
    EXPECT_NE(console.find(layout_message), std::string::npos);
    EXPECT_NE(console.find("Draw failed due to invalid input layout\n"),
              console.rfind("Draw failed due to invalid input layout\n"));
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    Shader_SetCurrent(nullptr);
}

}  // namespace
