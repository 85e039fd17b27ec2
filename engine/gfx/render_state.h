// The render-state manager: current and sent values of 38 render and 80 sampler states, dirty
// masks, stage textures and the state stack.
#pragma once

#include <cstdint>

struct GRTexture;

namespace gfx {

constexpr int k_render_state_count = 38;
constexpr int k_sampler_count = 8;
constexpr int k_sampler_state_count = 10;
constexpr int k_sampler_value_count = k_sampler_count * k_sampler_state_count;
constexpr int k_state_stack_entries = 32;

// Render-state indices (the names the state maps and enumerations use).
enum RenderStateIndex : int {
    k_rs_ztestenable = 1, k_rs_fillmode = 2, k_rs_zwriteenable = 4, k_rs_alphatestenable = 5,
    k_rs_srcblend = 6, k_rs_destblend = 7, k_rs_cullmode = 8, k_rs_zfunc = 9, k_rs_alphatestref = 10,
    k_rs_alphatestfunc = 11, k_rs_blendenable = 12, k_rs_fogenable = 13, k_rs_fogcolor = 15,
    k_rs_fogstart = 17, k_rs_fogend = 18, k_rs_lighting = 21, k_rs_colorwriteenable = 24,
    k_rs_stencilenable = 25, k_rs_stencilfail = 26, k_rs_stencilzfail = 27, k_rs_stencilpass = 28,
    k_rs_stencilfunc = 29, k_rs_stencilref = 30, k_rs_stencilreadmask = 31, k_rs_stencilwritemask = 32,
    k_rs_sepalphaenable = 33, k_rs_srcblendalpha = 34, k_rs_destblendalpha = 35, k_rs_blendop = 36,
    k_rs_blendopalpha = 37
};
// Sampler-state indices within one sampler.
enum SamplerStateIndex : int {
    k_ss_magfilter = 0, k_ss_minfilter = 1, k_ss_addressu = 2, k_ss_addressv = 3, k_ss_mipfilter = 4,
    k_ss_mipmip = 5, k_ss_maxmip = 6, k_ss_mipbias = 7, k_ss_maxaniso = 8, k_ss_mipenable = 9
};

// Float-valued states keep the bit pattern of a 32-bit float.
uint32_t FloatBits(float f);
float BitsFloat(uint32_t bits);

class RenderStateManager {
public:
    RenderStateManager();

    // No effect when the value equals the current one. Indices outside 0..37 are ignored.
    void SetRenderState(int index, uint32_t value);
    uint32_t GetRenderState(int index) const;
    void SetSamplerState(int sampler, int state, uint32_t value);
    uint32_t GetSamplerState(int sampler, int state) const;
    uint32_t GetSentSamplerState(int sampler, int state) const;
    uint32_t PeekPrevState(int index) const;

    void SetStageTexture(int stage, GRTexture* texture);
    GRTexture* StageTexture(int stage) const;
    void ForgetTexture(GRTexture* texture);

    // Hands the changed values to the device state cache.
    void FlushDirty();
    // Marks everything dirty, then hands everything on.
    void Flush();
    void Reset();
    void PushState();
    void PopState(bool restore_textures);
    void SetTextureInterpolation(bool on);
    // Writes render states 1..37 as little-endian 32-bit words (148 bytes); returns 37.
    int WriteRenderStates(uint8_t* out) const;

    // Nonzero while anything waits to be handed on: the batcher's single test.
    uint64_t PendingWord() const { return m_pending; }
    uint64_t RenderDirtyMask() const { return m_render_dirty; }
    uint64_t SamplerDirtyWord(int i) const { return m_sampler_dirty[i & 1]; }
    int StackDepth() const { return m_depth; }

private:
    struct Block {
        uint32_t render[k_render_state_count];
        uint32_t sampler[k_sampler_value_count];
    };
    struct StackEntry {
        Block block;
        GRTexture* textures[k_sampler_count];
    };
    void UpdatePending();

    uint64_t m_render_dirty = 0;
    uint64_t m_sampler_dirty[2] = {0, 0};
    Block m_sent = {};
    GRTexture* m_stage_textures[k_sampler_count] = {};
    Block m_current = {};
    uint64_t m_pending = 0;
    StackEntry m_stack[k_state_stack_entries] = {};
    int m_depth = 0;
};

RenderStateManager& RenderStates();

// True when sampler 0 magnifies linearly.
bool Graphics_GetTextureInterpolation();
// Blend kinds of particles: 1 additive, 2 (source alpha, inverse source colour), 3 subtract-like
// (one, inverse source colour), anything else normal.
void Graphics_SetBlendMode(int kind);
void Graphics_SetLighting(bool on);

}  // namespace gfx
