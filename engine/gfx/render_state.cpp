// The render-state manager: dirty tracking of render and sampler states and the state stack.
#include "engine/gfx/render_state.h"

#include <cstring>

#include "engine/core/console.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/state_cache.h"

namespace gfx {

namespace {

// Start values of the render states; 0, 36 and 37 are never reset (see Reset).
constexpr uint32_t k_render_start[k_render_state_count] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,            // 0..9
    0, 5, 1, 0, 0, 0, 1, 0x00000000u, 0x3F800000u, 0,  // 10..19 (fogstart 0.0, fogend 1.0)
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,           // 20..29
    0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6, 0, 0  // 30..37
};
// Start values of one sampler: linear, clamped, linear mips, lod 0..16, bias 0, aniso 16.
constexpr uint32_t k_sampler_start[k_sampler_state_count] = {1, 1, 1, 1, 1, 0x00000000u, 0x41800000u,
                                                             0x00000000u, 16, 2};

}  // namespace

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

RenderStateManager::RenderStateManager() { Reset(); }

void RenderStateManager::UpdatePending() {
    m_pending = m_render_dirty | ((m_sampler_dirty[0] | m_sampler_dirty[1]) ? 1u : 0u);
}

void RenderStateManager::SetRenderState(int i, uint32_t v) {
    if (i < 0 || i >= k_render_state_count || v == m_current.render[i]) return;
    if (v == m_sent.render[i])
        m_render_dirty &= ~(uint64_t(1) << i);
    else
        m_render_dirty |= uint64_t(1) << i;
    m_current.render[i] = v;
    UpdatePending();
}

uint32_t RenderStateManager::GetRenderState(int i) const {
    return (i >= 0 && i < k_render_state_count) ? m_current.render[i] : 0;
}

void RenderStateManager::SetSamplerState(int sampler, int state, uint32_t v) {
    if (sampler < 0 || sampler >= k_sampler_count || state < 0 || state >= k_sampler_state_count) return;
    const int j = sampler * k_sampler_state_count + state;
    if (v == m_current.sampler[j]) return;
    const uint64_t bit = uint64_t(1) << (j % 64);
    if (v == m_sent.sampler[j])
        m_sampler_dirty[j / 64] &= ~bit;
    else
        m_sampler_dirty[j / 64] |= bit;
    m_current.sampler[j] = v;
    UpdatePending();
}

uint32_t RenderStateManager::GetSamplerState(int sampler, int state) const {
    if (sampler < 0 || sampler >= k_sampler_count || state < 0 || state >= k_sampler_state_count) return 0;
    return m_current.sampler[sampler * k_sampler_state_count + state];
}

uint32_t RenderStateManager::GetSentSamplerState(int sampler, int state) const {
    if (sampler < 0 || sampler >= k_sampler_count || state < 0 || state >= k_sampler_state_count) return 0;
    return m_sent.sampler[sampler * k_sampler_state_count + state];
}

uint32_t RenderStateManager::PeekPrevState(int i) const {
    if (i < 0 || i >= k_render_state_count) return 0;
    if (m_depth < 1) {
        DebugConsole().Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return m_stack[m_depth - 1].block.render[i];
}

void RenderStateManager::SetStageTexture(int stage, GRTexture* texture) {
    if (stage >= 0 && stage < k_sampler_count) m_stage_textures[stage] = texture;
}

GRTexture* RenderStateManager::StageTexture(int stage) const {
    return (stage >= 0 && stage < k_sampler_count) ? m_stage_textures[stage] : nullptr;
}

void RenderStateManager::ForgetTexture(GRTexture* texture) {
    for (GRTexture*& t : m_stage_textures)
        if (t == texture) t = nullptr;
    for (int e = 0; e < m_depth; ++e)
        for (GRTexture*& t : m_stack[e].textures)
            if (t == texture) t = nullptr;
}

void RenderStateManager::FlushDirty() {
    // Every batch flush ends here, mostly with nothing changed.
    if (!m_render_dirty && !(m_sampler_dirty[0] | m_sampler_dirty[1])) {
        m_pending = 0;
        return;
    }
    D3DStateCache& cache = StateCache();
    if (m_render_dirty) {
        for (int i = 0; i < k_render_state_count; ++i) {
            if (m_render_dirty & (uint64_t(1) << i)) {
                cache.SetRenderState(i, m_current.render[i]);
                m_sent.render[i] = m_current.render[i];
            }
        }
        m_render_dirty = 0;
    }
    if (m_sampler_dirty[0] | m_sampler_dirty[1]) {
        for (int j = 0; j < k_sampler_value_count; ++j) {
            if (m_sampler_dirty[j / 64] & (uint64_t(1) << (j % 64))) {
                cache.SetSamplerState(j / k_sampler_state_count, j % k_sampler_state_count, m_current.sampler[j]);
                m_sent.sampler[j] = m_current.sampler[j];
            }
        }
        m_sampler_dirty[0] = m_sampler_dirty[1] = 0;
    }
    m_pending = 0;
}

void RenderStateManager::Flush() {
    m_render_dirty = (uint64_t(1) << k_render_state_count) - 1;
    m_sampler_dirty[0] = ~uint64_t(0);
    m_sampler_dirty[1] = (uint64_t(1) << (k_sampler_value_count - 64)) - 1;
    FlushDirty();
}

void RenderStateManager::Reset() {
    m_render_dirty = ~uint64_t(0);
    m_sampler_dirty[0] = m_sampler_dirty[1] = ~uint64_t(0);
    for (int i = 0; i < k_render_state_count; ++i) {
        if (i == 0 || i == k_rs_blendop || i == k_rs_blendopalpha) {
            m_current.render[i] = m_sent.render[i];
            continue;
        }
        m_sent.render[i] = m_current.render[i] = k_render_start[i];
    }
    for (int j = 0; j < k_sampler_value_count; ++j)
        m_sent.sampler[j] = m_current.sampler[j] = k_sampler_start[j % k_sampler_state_count];
    for (GRTexture*& t : m_stage_textures) t = nullptr;
    UpdatePending();
}

void RenderStateManager::PushState() {
    m_stack[m_depth].block = m_current;
    std::memcpy(m_stack[m_depth].textures, m_stage_textures, sizeof m_stage_textures);
    if (m_depth > 30)
        DebugConsole().Output("GPU state stack has run out of space\n");
    else
        ++m_depth;
}

void RenderStateManager::PopState(bool restore_textures) {
    // Popping with nothing pushed keeps the current state: reloading the bottom entry would
    // bring back a block that was never saved (all zeros: blending and colour writes off).
    if (m_depth < 1) {
        DebugConsole().Output("Attempting to drop below bottom of GPU state stack\n");
        m_depth = 0;
        return;
    }
    --m_depth;
    const StackEntry& e = m_stack[m_depth];
    for (int i = 0; i < k_render_state_count; ++i) SetRenderState(i, e.block.render[i]);
    for (int j = 0; j < k_sampler_value_count; ++j)
        SetSamplerState(j / k_sampler_state_count, j % k_sampler_state_count, e.block.sampler[j]);
    if (restore_textures) {
        Batch_FlushHook();
        GfxHooks& hooks = Gfx_Hooks();
        for (int s = 0; s < k_sampler_count; ++s) {
            if (hooks.set_texture)
                hooks.set_texture(s, e.textures[s]);
            else
                SetStageTexture(s, e.textures[s]);
        }
    }
}

void RenderStateManager::SetTextureInterpolation(bool on) {
    for (int s = 0; s < k_sampler_count; ++s) {
        SetSamplerState(s, k_ss_magfilter, on ? 1 : 0);
        SetSamplerState(s, k_ss_minfilter, on ? 1 : 0);
    }
}

int RenderStateManager::WriteRenderStates(uint8_t* out) const {
    for (int i = 1; i < k_render_state_count; ++i) {
        const uint32_t v = m_current.render[i];
        uint8_t* p = out + (i - 1) * 4;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    return k_render_state_count - 1;
}

RenderStateManager& RenderStates() {
    static RenderStateManager manager;
    return manager;
}

bool Graphics_GetTextureInterpolation() { return RenderStates().GetSamplerState(0, k_ss_magfilter) == 1; }

void Graphics_SetBlendMode(int kind) {
    uint32_t src = 5, dest = 6;
    switch (kind) {
        case 1: src = 5; dest = 2; break;
        case 2: src = 5; dest = 4; break;
        case 3: src = 1; dest = 4; break;
        default: break;
    }
    RenderStateManager& rs = RenderStates();
    rs.SetRenderState(k_rs_srcblend, src);
    rs.SetRenderState(k_rs_srcblendalpha, src);
    rs.SetRenderState(k_rs_destblend, dest);
    rs.SetRenderState(k_rs_destblendalpha, dest);
}

void Graphics_SetLighting(bool on) { RenderStates().SetRenderState(k_rs_lighting, on ? 1 : 0); }

}  // namespace gfx
