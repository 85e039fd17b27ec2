// GLSL 3.30 sources of the four built-in shader pairs the batcher draws with.
#include "engine/gfx/builtin_shaders.h"

namespace {

// Inputs follow the shader-container convention (in_ + semantic); the fixed locations let one
// layout serve every built-in program.
#define KN_VS_MATRICES \
    "layout(std140, row_major) uniform vs_cb0 { mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; };\n"

#define KN_VS_HEAD                                                                                   \
    "#version 330 core\n"                                                                            \
    KN_VS_MATRICES                                                                                   \
    "layout(std140) uniform vs_cb1 { uint lightingenable; uint fogenable; float fogstart; float rcpfogrange; };\n" \
    "layout(location = 0) in vec3 in_POSITION;\n"                                                   \
    "layout(location = 1) in vec4 in_COLOR;\n"                                                      \
    "out vec4 v_colour;\n"                                                                           \
    "out vec2 v_uv;\n"                                                                               \
    "out float v_fog;\n"                                                                             \
    "float FogFactor(vec4 p) {\n"                                                                    \
    "    return fogenable != 0u ? ((p * worldviewmat).z - fogstart) * rcpfogrange : 0.0;\n"          \
    "}\n"

const char* const k_vs_unlit = KN_VS_HEAD
    "layout(location = 3) in vec2 in_TEXCOORD;\n"
    "void main() {\n"
    "    vec4 p = vec4(in_POSITION, 1.0);\n"
    "    gl_Position = p * worldviewprojmat;\n"
    "    v_colour = in_COLOR;\n"
    "    v_uv = in_TEXCOORD;\n"
    "    v_fog = FogFactor(p);\n"
    "}\n";

const char* const k_vs_lit = KN_VS_HEAD
    "layout(location = 2) in vec3 in_NORMAL;\n"
    "layout(location = 3) in vec2 in_TEXCOORD;\n"
    "struct Light { vec4 posdir_range; vec4 diffusecol; };\n"
    "layout(std140) uniform vs_cb2 { vec4 ambientcol; Light m_dirlights[8]; Light m_pointlights[8]; };\n"
    "void main() {\n"
    "    vec4 p4 = vec4(in_POSITION, 1.0);\n"
    "    gl_Position = p4 * worldviewprojmat;\n"
    "    v_uv = in_TEXCOORD;\n"
    "    v_fog = FogFactor(p4);\n"
    "    if (lightingenable == 0u) { v_colour = in_COLOR; return; }\n"
    "    vec3 n = normalize(in_NORMAL * mat3(worldmat));\n"
    "    vec3 p = (p4 * worldmat).xyz;\n"
    "    vec3 sum = vec3(0.0);\n"
    "    for (int i = 0; i < 8; ++i)\n"
    "        sum += max(-dot(n, m_dirlights[i].posdir_range.xyz), 0.0) * m_dirlights[i].diffusecol.rgb;\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "        vec3 v = p - m_pointlights[i].posdir_range.xyz;\n"
    "        float d = length(v);\n"
    "        // Full strength anywhere inside the range, nothing beyond it.\n"
    "        if (d < m_pointlights[i].posdir_range.w)\n"
    "            sum += max(-dot(n, v / d), 0.0) * m_pointlights[i].diffusecol.rgb;\n"
    "    }\n"
    "    v_colour = vec4(min(sum * in_COLOR.rgb + ambientcol.rgb, vec3(1.0)), in_COLOR.a);\n"
    "}\n";

const char* const k_vs_colour = KN_VS_HEAD
    "void main() {\n"
    "    vec4 p = vec4(in_POSITION, 1.0);\n"
    "    gl_Position = p * worldviewprojmat;\n"
    "    v_colour = in_COLOR;\n"
    "    v_uv = vec2(0.0);\n"
    "    v_fog = FogFactor(p);\n"
    "}\n";

// The pixel block's members share names with the vertex blocks' (fogenable), which one GLSL
// program cannot hold at global scope, so it is read through an instance name.
#define KN_PS_HEAD                                                                                   \
    "#version 330 core\n"                                                                            \
    "layout(std140) uniform ps_cb0 { uint fogenable; float fogcol_r; float fogcol_g; float fogcol_b;\n" \
    "                                uint alphatestenable; float alpharef; float pad0; float pad1; } ps;\n" \
    "in vec4 v_colour;\n"                                                                            \
    "in vec2 v_uv;\n"                                                                                \
    "in float v_fog;\n"                                                                              \
    "out vec4 out_colour;\n"                                                                         \
    "vec4 Finish(vec4 c) {\n"                                                                        \
    "    // Core GL has no alpha test: pixels at or below the reference are discarded here.\n"       \
    "    if (ps.alphatestenable != 0u && ps.alpharef >= c.a) discard;\n"                             \
    "    if (ps.fogenable != 0u)\n"                                                                  \
    "        c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (vec3(ps.fogcol_r, ps.fogcol_g, ps.fogcol_b) - c.rgb);\n" \
    "    return c;\n"                                                                                \
    "}\n"

const char* const k_ps_textured = KN_PS_HEAD
    "uniform sampler2D tex0;\n"
    "void main() { out_colour = Finish(texture(tex0, v_uv) * v_colour); }\n";

const char* const k_ps_colour = KN_PS_HEAD
    "void main() { out_colour = Finish(v_colour); }\n";

// The plain pair for draws without fog or alpha test, the usual case of a 2-D game: the same
// pixels as the full pair then, with one value less to interpolate across every triangle and
// no branches per pixel, which a software rasterizer pays for on every sprite.
const char* const k_vs_plain = "#version 330 core\n" KN_VS_MATRICES
    "layout(location = 0) in vec3 in_POSITION;\n"
    "layout(location = 1) in vec4 in_COLOR;\n"
    "layout(location = 3) in vec2 in_TEXCOORD;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "    gl_Position = vec4(in_POSITION, 1.0) * worldviewprojmat;\n"
    "    v_colour = in_COLOR;\n"
    "    v_uv = in_TEXCOORD;\n"
    "}\n";

const char* const k_vs_plain_colour = "#version 330 core\n" KN_VS_MATRICES
    "layout(location = 0) in vec3 in_POSITION;\n"
    "layout(location = 1) in vec4 in_COLOR;\n"
    "out vec4 v_colour;\n"
    "void main() {\n"
    "    gl_Position = vec4(in_POSITION, 1.0) * worldviewprojmat;\n"
    "    v_colour = in_COLOR;\n"
    "}\n";

const char* const k_ps_plain_textured = "#version 330 core\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 out_colour;\n"
    "uniform sampler2D tex0;\n"
    "void main() { out_colour = texture(tex0, v_uv) * v_colour; }\n";

const char* const k_ps_plain_colour = "#version 330 core\n"
    "in vec4 v_colour;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = v_colour; }\n";

}  // namespace

BuiltinShaderSource BuiltinShader_Source(int index) {
    switch (index) {
        case 1: return {k_vs_unlit, k_ps_textured};
        case 2: return {k_vs_lit, k_ps_textured};
        case 3: return {k_vs_colour, k_ps_colour};
        case 4: return {k_vs_unlit, k_ps_textured};
        case 5: return {k_vs_plain_colour, k_ps_plain_colour};
        case 6: return {k_vs_plain, k_ps_plain_textured};
        default: return {nullptr, nullptr};
    }
}
