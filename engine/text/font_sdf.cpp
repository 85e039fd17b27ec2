// Signed-distance-field text: the three shaders found by name, the brackets around every text
// draw of an SDF font that select a pass's shader and set its uniforms, and FreeType's spread
// kept in step with the font being drawn.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/shader_record.h"
#include "engine/gfx/render_state.h"
#include "engine/text/font.h"
#include "engine/text/font_internal.h"
#include "engine/text/text_draw.h"
#include "engine/text/text_services.h"

namespace {

const char* const k_shader_names[3] = {"__qj_sdf_shader", "__qj_sdf_effect_shader", "__qj_sdf_blur_shader"};

struct SDFShaders {
    Shader* shader[3] = {};
    int32_t index[3] = {-1, -1, -1};
    int32_t draw_glow = -1, glow_minmax = -1, glow_col = -1, draw_outline = -1, outline_thresh = -1,
            outline_col = -1, core_thresh = -1, core_col = -1;
    int32_t blur_minmax = -1, blur_col = -1;
};

SDFShaders g_shaders;
int32_t g_mode = -1;
int32_t g_spread_given = -1;  // the spread last given to FreeType
uint32_t g_saved_filter[2] = {};
int32_t g_saved_stage = 0;
std::vector<int32_t> g_trace;
FontSDFUniforms g_last;

// The table may have been read again since the last look-up.
bool stale()
{
    for (int m = 0; m < 3; ++m)
        if (g_shaders.index[m] >= 0 && Shader_Get(g_shaders.index[m]) != g_shaders.shader[m]) return true;
    return g_shaders.index[0] < 0 && g_shaders.index[1] < 0 && g_shaders.index[2] < 0;
}

void colour_of(uint32_t colour, float alpha, float out[4])
{
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float(colour >> 8 & 0xFF) / 255.0f;
    out[2] = float(colour >> 16 & 0xFF) / 255.0f;
    out[3] = alpha;
}

void set(int32_t handle, int count, const float* v)
{
    if (handle < 0) return;
    double d[4] = {};
    for (int i = 0; i < count; ++i) d[i] = v[i];
    Shader_SetUniformFloats(handle, count, d);
}

}  // namespace

void Font_InitSDFShaders()
{
    g_shaders = SDFShaders{};
    for (int m = 0; m < 3; ++m) {
        g_shaders.index[m] = Shader_Find(k_shader_names[m]);
        g_shaders.shader[m] = g_shaders.index[m] >= 0 ? Shader_Get(g_shaders.index[m]) : nullptr;
        if (!g_shaders.shader[m]) g_shaders.index[m] = -1;
    }
    if (Shader* e = g_shaders.shader[1]) {
        g_shaders.draw_glow = ShaderUniform_Find(e, "kn_SDF_DrawGlow");
        g_shaders.glow_minmax = ShaderUniform_Find(e, "kn_SDF_Glow_MinMax");
        g_shaders.glow_col = ShaderUniform_Find(e, "kn_SDF_Glow_Col");
        g_shaders.draw_outline = ShaderUniform_Find(e, "kn_SDF_DrawOutline");
        g_shaders.outline_thresh = ShaderUniform_Find(e, "kn_SDF_Outline_Thresh");
        g_shaders.outline_col = ShaderUniform_Find(e, "kn_SDF_Outline_Col");
        g_shaders.core_thresh = ShaderUniform_Find(e, "kn_SDF_Core_Thresh");
        g_shaders.core_col = ShaderUniform_Find(e, "kn_SDF_Core_Col");
    }
    if (Shader* b = g_shaders.shader[2]) {
        g_shaders.blur_minmax = ShaderUniform_Find(b, "kn_SDF_Blur_MinMax");
        g_shaders.blur_col = ShaderUniform_Find(b, "kn_SDF_Blur_Col");
    }
}

int32_t Font_SDFShaderIndex(int32_t mode) { return mode >= 0 && mode < 3 ? g_shaders.index[mode] : -1; }

bool Font_NeedsShadowPass(const CFontKN* font, const FontEffectParams* params)
{
    if (!font) return false;
    const FontEffectParams& p = params ? *params : font->m_effects;
    return !TextHost_ScriptShaderSet() && font->IsSDF() && p.enabled && p.dropShadowEnable;
}

FontSDFUniforms Font_SDFComputeUniforms(const CFontKN* font, const FontEffectParams& p, int32_t mode)
{
    FontSDFUniforms u;
    const int32_t spread = font && font->GetSDFSpread() > 0 ? font->GetSDFSpread() : 1;
    const float g = 1.0f / (2.0f * float(spread));
    auto threshold = [g](float d) { return std::clamp(1.0f - (d * g + 0.5f), 0.001f, 0.9999f); };
    if (mode == 1) {
        u.draw_glow = p.glowEnable ? 1.0f : 0.0f;
        u.glow_min = threshold(p.thickness + p.glowEnd);
        u.glow_max = threshold(p.thickness + p.glowStart);
        colour_of(p.glowColour, p.glowAlpha, u.glow_col);
        u.draw_outline = p.outlineEnable ? 1.0f : 0.0f;
        u.outline_thresh = threshold(p.thickness + p.outlineDistance);
        colour_of(p.outlineColour, p.outlineAlpha, u.outline_col);
        u.core_thresh = threshold(p.thickness);
        colour_of(p.coreColour, p.coreAlpha, u.core_col);
    } else if (mode == 2) {
        const float s = p.dropShadowSoftness * 0.5f;
        u.blur_min = threshold(p.thickness + s);
        u.blur_max = 1.0f - ((p.thickness - s) * g + 0.5f);
        colour_of(p.dropShadowColour, p.dropShadowAlpha, u.blur_col);
    }
    return u;
}

void Font_SDFBegin(CFontKN* font, bool shadow_pass, const FontEffectParams* params)
{
    if (!font) return;
    if (g_spread_given < 0) g_spread_given = Font_DefaultSpread();
    if (font->IsFreeType() && font->GetSDFSpread() != g_spread_given) {
        if (Font_SetFreeTypeSpread(font->GetSDFSpread())) {
            g_spread_given = font->GetSDFSpread();
            Font_SetDefaultSpread(g_spread_given);
        } else {
            DebugConsole().Output("Could not set spread value of %d for SDF rendering of font %s\n",
                                  font->GetSDFSpread(), font->m_name.empty() ? "unknown" : font->m_name.c_str());
        }
    }
    const FontEffectParams& p = params ? *params : font->m_effects;
    if (TextHost_ScriptShaderSet()) return;
    const int32_t mode = !p.enabled ? 0 : (shadow_pass && p.dropShadowEnable ? 2 : 1);
    if (stale()) Font_InitSDFShaders();
    Shader* shader = g_shaders.shader[mode];
    if (!shader || g_mode != -1) return;
    Shader_SetPending(shader);
    Shader_ApplyPending();
    if (mode != 0) {
        const FontSDFUniforms u = Font_SDFComputeUniforms(font, p, mode);
        if (mode == 1) {
            const float glow[2] = {u.glow_min, u.glow_max};
            set(g_shaders.draw_glow, 1, &u.draw_glow);
            set(g_shaders.glow_minmax, 2, glow);
            set(g_shaders.glow_col, 4, u.glow_col);
            set(g_shaders.draw_outline, 1, &u.draw_outline);
            set(g_shaders.outline_thresh, 1, &u.outline_thresh);
            set(g_shaders.outline_col, 4, u.outline_col);
            set(g_shaders.core_thresh, 1, &u.core_thresh);
            set(g_shaders.core_col, 4, u.core_col);
        } else {
            const float blur[2] = {u.blur_min, u.blur_max};
            set(g_shaders.blur_minmax, 2, blur);
            set(g_shaders.blur_col, 4, u.blur_col);
        }
        g_last = u;
    }
    gfx::RenderStateManager& rs = gfx::RenderStates();
    g_saved_stage = std::max(Shader_BaseTextureStage(), 0);
    g_saved_filter[0] = rs.GetSamplerState(g_saved_stage, gfx::k_ss_minfilter);
    g_saved_filter[1] = rs.GetSamplerState(g_saved_stage, gfx::k_ss_magfilter);
    rs.SetSamplerState(g_saved_stage, gfx::k_ss_minfilter, 1);
    rs.SetSamplerState(g_saved_stage, gfx::k_ss_magfilter, 1);
    g_mode = mode;
    // A short history is enough for the checks that read it.
    if (g_trace.size() >= 256) g_trace.erase(g_trace.begin(), g_trace.begin() + 128);
    g_trace.push_back(mode);
}

void Font_SDFEnd()
{
    if (g_mode == -1) return;
    gfx::RenderStateManager& rs = gfx::RenderStates();
    rs.SetSamplerState(g_saved_stage, gfx::k_ss_minfilter, g_saved_filter[0]);
    rs.SetSamplerState(g_saved_stage, gfx::k_ss_magfilter, g_saved_filter[1]);
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    g_mode = -1;
}

int32_t Font_SDFActiveMode() { return g_mode; }
const std::vector<int32_t>& Font_SDFPassTrace() { return g_trace; }
void Font_SDFClearTrace() { g_trace.clear(); }
const FontSDFUniforms& Font_SDFLastUniforms() { return g_last; }
