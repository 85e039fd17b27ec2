// GPU-state and light operations of scripts over the render-state manager and the device
// state cache.
#include "engine/gfx/gpu_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"

namespace gfx {

namespace {

RenderStateManager& rs() { return RenderStates(); }

// The keyed render states of the state maps, in map order.
struct RenderKey {
    const char* key;
    int index;
    bool is_float;
};
constexpr RenderKey k_render_keys[] = {
    {"blendenable", k_rs_blendenable, false},       {"ztestenable", k_rs_ztestenable, false},
    {"zfunc", k_rs_zfunc, false},                   {"zwriteenable", k_rs_zwriteenable, false},
    {"fogenable", k_rs_fogenable, false},           {"fogcolor", k_rs_fogcolor, false},
    {"fogstart", k_rs_fogstart, true},              {"fogend", k_rs_fogend, true},
    {"cullmode", k_rs_cullmode, false},             {"srcblend", k_rs_srcblend, false},
    {"destblend", k_rs_destblend, false},           {"srcblendalpha", k_rs_srcblendalpha, false},
    {"destblendalpha", k_rs_destblendalpha, false}, {"sepalphaenable", k_rs_sepalphaenable, false},
    {"colorwriteenable", k_rs_colorwriteenable, false}, {"alphatestenable", k_rs_alphatestenable, false},
    {"alphatestref", k_rs_alphatestref, false},     {"alphatestfunc", k_rs_alphatestfunc, false},
};
// The sampler keys in map order (also the order prefixes are tested in).
constexpr RenderKey k_sampler_keys[] = {
    {"magfilter", k_ss_magfilter, false}, {"minfilter", k_ss_minfilter, false}, {"mipfilter", k_ss_mipfilter, false},
    {"addressu", k_ss_addressu, false},   {"addressv", k_ss_addressv, false},   {"mipmip", k_ss_mipmip, true},
    {"maxmip", k_ss_maxmip, true},        {"mipbias", k_ss_mipbias, true},      {"maxaniso", k_ss_maxaniso, false},
    {"mipenable", k_ss_mipenable, false},
};

// A script number as a 32-bit state value: truncated, wrapping as a 32-bit integer; NaN is 0.
uint32_t state_bits(double value, bool is_float)
{
    if (is_float) return FloatBits(float(value));
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return UINT32_MAX;
    if (value <= -9.2e18) return 0;
    return uint32_t(int64_t(value));
}

double state_value(uint32_t bits, bool is_float) { return is_float ? double(BitsFloat(bits)) : double(bits); }

struct LightTable {
    GpuLight lights[k_light_count] = {};
    bool lighting = false;
    uint32_t ambient = 0;
};
LightTable& lights()
{
    static LightTable table;
    return table;
}

void colour_components(uint32_t colour, float out[4])
{
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

}  // namespace

// ---- blending ----

void GpuState_SetBlendMode(int32_t mode)
{
    uint32_t src = 5, dest = 6, equation = 0;
    switch (mode) {
        case 1: dest = 2; break;
        case 2: dest = 4; break;
        case 3: src = 1; dest = 4; break;
        case 4: src = 2; dest = 2; equation = 3; break;
        case 5: dest = 2; equation = 2; break;
        default: break;
    }
    rs().SetRenderState(k_rs_srcblend, src);
    rs().SetRenderState(k_rs_destblend, dest);
    rs().SetRenderState(k_rs_srcblendalpha, src);
    rs().SetRenderState(k_rs_destblendalpha, dest);
    rs().SetRenderState(k_rs_blendop, equation);
    rs().SetRenderState(k_rs_blendopalpha, equation);
    rs().SetRenderState(k_rs_sepalphaenable, 0);
}

int32_t GpuState_GetBlendMode()
{
    const uint32_t src = rs().GetRenderState(k_rs_srcblend), dest = rs().GetRenderState(k_rs_destblend);
    if (src != rs().GetRenderState(k_rs_srcblendalpha) || dest != rs().GetRenderState(k_rs_destblendalpha)) return -1;
    if (src == 1 && dest == 4) return 3;
    if (src != 5) return -1;
    switch (dest) {
        case 2: return 1;
        case 4: return 2;
        case 6: return 0;
        default: return -1;
    }
}

void GpuState_SetBlendModeExt(uint32_t src, uint32_t dest)
{
    rs().SetRenderState(k_rs_srcblend, src);
    rs().SetRenderState(k_rs_srcblendalpha, src);
    rs().SetRenderState(k_rs_destblend, dest);
    rs().SetRenderState(k_rs_destblendalpha, dest);
    rs().SetRenderState(k_rs_sepalphaenable, 0);
}

void GpuState_SetBlendModeExtSepAlpha(uint32_t src, uint32_t dest, uint32_t src_alpha, uint32_t dest_alpha)
{
    rs().SetRenderState(k_rs_srcblend, src);
    rs().SetRenderState(k_rs_destblend, dest);
    rs().SetRenderState(k_rs_srcblendalpha, src_alpha);
    rs().SetRenderState(k_rs_destblendalpha, dest_alpha);
    rs().SetRenderState(k_rs_sepalphaenable, 1);
}

uint32_t GpuState_MapBlendEquation(int32_t equation)
{
    switch (equation) {
        case 2: return 4;
        case 3: return 1;
        case 4: return 3;
        case 5: return 2;
        default: return 0;
    }
}

void GpuState_SetBlendEquation(int32_t equation)
{
    const uint32_t stored = GpuState_MapBlendEquation(equation);
    rs().SetRenderState(k_rs_blendop, stored);
    rs().SetRenderState(k_rs_blendopalpha, stored);
    rs().SetRenderState(k_rs_sepalphaenable, 0);
}

void GpuState_SetBlendEquationSepAlpha(int32_t colour, int32_t alpha)
{
    rs().SetRenderState(k_rs_blendop, GpuState_MapBlendEquation(colour));
    rs().SetRenderState(k_rs_blendopalpha, GpuState_MapBlendEquation(alpha));
    rs().SetRenderState(k_rs_sepalphaenable, 1);
}

// ---- other render states ----

void GpuState_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    rs().SetRenderState(k_rs_colorwriteenable, (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u));
}

void GpuState_SetFog(bool enable, uint32_t colour, float start, float end)
{
    rs().SetRenderState(k_rs_fogenable, enable ? 1 : 0);
    if (!enable) return;
    rs().SetRenderState(k_rs_fogcolor, colour | 0xFF000000u);
    rs().SetRenderState(k_rs_fogstart, FloatBits(start));
    rs().SetRenderState(k_rs_fogend, FloatBits(end));
}

// ---- sampler states ----

void GpuState_SetSampler(int32_t stage, int state, uint32_t value)
{
    if (stage < 0) {
        for (int s = 0; s < k_sampler_count; ++s) rs().SetSamplerState(s, state, value);
    } else if (stage < k_sampler_count) {
        rs().SetSamplerState(stage, state, value);
    }
}

void GpuState_SetTexFilter(int32_t stage, bool linear)
{
    GpuState_SetSampler(stage, k_ss_magfilter, linear ? 1 : 0);
    GpuState_SetSampler(stage, k_ss_minfilter, linear ? 1 : 0);
}

void GpuState_SetTexRepeat(int32_t stage, bool repeat)
{
    GpuState_SetSampler(stage, k_ss_addressu, repeat ? 0 : 1);
    GpuState_SetSampler(stage, k_ss_addressv, repeat ? 0 : 1);
}

bool GpuState_SetMaxAniso(int32_t stage, int32_t value)
{
    if (value < 1 || value > 16) {
        DebugConsole().Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        return false;
    }
    GpuState_SetSampler(stage, k_ss_maxaniso, uint32_t(value));
    return true;
}

double GpuState_GetSampler(int32_t stage, int state, double fallback)
{
    if (stage < 0 || stage >= k_sampler_count) return fallback;
    const bool is_float = state == k_ss_mipmip || state == k_ss_maxmip || state == k_ss_mipbias;
    return state_value(rs().GetSamplerState(stage, state), is_float);
}

// ---- keyed states ----

void GpuState_VisitKeyed(void (*visit)(const char* key, double value, void* context), void* context)
{
    for (const RenderKey& k : k_render_keys) visit(k.key, state_value(rs().GetRenderState(k.index), k.is_float), context);
    char key[32];
    for (const RenderKey& k : k_sampler_keys) {
        for (int stage = 0; stage < k_sampler_count; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            visit(key, state_value(rs().GetSamplerState(stage, k.index), k.is_float), context);
        }
    }
}

bool GpuState_ApplyKeyed(const char* key, double value)
{
    if (key == nullptr) return false;
    for (const RenderKey& k : k_render_keys) {
        if (std::strcmp(key, k.key) != 0) continue;
        rs().SetRenderState(k.index, state_bits(value, k.is_float));
        return true;
    }
    for (const RenderKey& k : k_sampler_keys) {
        const size_t n = std::strlen(k.key);
        if (std::strncmp(key, k.key, n) != 0) continue;
        // The rest is the stage in decimal: one or more digits and nothing else.
        const char* digits = key + n;
        if (*digits == '\0' || std::strlen(digits) > 9) return false;
        int stage = 0;
        for (const char* p = digits; *p; ++p) {
            if (*p < '0' || *p > '9') return false;
            stage = stage * 10 + (*p - '0');
        }
        if (stage >= k_sampler_count) return false;
        rs().SetSamplerState(stage, k.index, state_bits(value, k.is_float));
        return true;
    }
    return false;
}

// ---- lights ----

bool GpuLight_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (index < 0 || index >= k_light_count) return false;
    // A zero vector has no direction: it stays zero rather than turning into NaNs.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    GpuLight& l = lights().lights[index];
    l.kind = 0;
    l.direction[0] = -dx;
    l.direction[1] = -dy;
    l.direction[2] = -dz;
    l.direction[3] = 1.0f;
    std::memset(l.position, 0, sizeof l.position);
    colour_components(colour, l.colour);
    StateCache().SetDirectionalLight(index, dx, dy, dz, colour | 0xFF000000u);
    return true;
}

bool GpuLight_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (index < 0 || index >= k_light_count) return false;
    GpuLight& l = lights().lights[index];
    l.kind = 1;
    std::memset(l.direction, 0, sizeof l.direction);
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.position[3] = range;
    colour_components(colour, l.colour);
    StateCache().SetPointLight(index, x, y, z, range, colour);
    return true;
}

bool GpuLight_Enable(int32_t index, bool enabled)
{
    if (index < 0 || index >= k_light_count) return false;
    lights().lights[index].enabled = enabled ? 1.0f : 0.0f;
    StateCache().EnableLight(index, enabled);
    return true;
}

const GpuLight* GpuLight_Get(int32_t index)
{
    return index >= 0 && index < k_light_count ? &lights().lights[index] : nullptr;
}

double GpuLight_Colour(const GpuLight& light)
{
    auto byte = [](float c) { return double(std::lround(double(c) * 255.0)); };
    return byte(light.colour[0]) + byte(light.colour[1]) * 256.0 + byte(light.colour[2]) * 65536.0 +
           byte(light.colour[3]) * 16777216.0;
}

void GpuLight_SetLighting(bool on)
{
    lights().lighting = on;
    Graphics_SetLighting(on);
}

bool GpuLight_Lighting() { return lights().lighting; }

void GpuLight_SetAmbient(uint32_t colour)
{
    lights().ambient = colour;
    StateCache().SetAmbientLight(colour);
}

uint32_t GpuLight_Ambient() { return lights().ambient; }

void GpuLight_Reset() { lights() = LightTable{}; }

}  // namespace gfx
