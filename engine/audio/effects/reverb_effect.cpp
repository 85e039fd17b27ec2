// The reverb: comb and all-pass filters per channel.
#include "engine/audio/effects/reverb_effect.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/library/qjal_hooks.h"

namespace {

constexpr int32_t k_comb_lengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t k_allpass_lengths[4] = {556, 441, 341, 225};
constexpr int32_t k_odd_spread = 23;

const EffectParamDesc& row(int32_t index) { return EffectParams_ForKind(int32_t(AudioEffectKind::Reverb1), nullptr)[index]; }
double clamped(int32_t index, double value) { return EffectParam_Clamp(value, row(index).minimum, row(index).maximum); }

float* zeroed(int32_t length)
{
    auto* b = static_cast<float*>(QJAL_Alloc(sizeof(float) * size_t(length)));
    if (b != nullptr) std::memset(b, 0, sizeof(float) * size_t(length));
    return b;
}

}  // namespace

Reverb1Effect::Reverb1Effect(const double* params) : m_mix(clamped(3, params[3]))
{
    m_combs.reserve(64);
    m_allpasses.reserve(32);
    for (int32_t pair = 0; pair < 4; ++pair) {
        for (int32_t spread : {0, k_odd_spread})
            for (int32_t length : k_comb_lengths) {
                ReverbComb c;
                c.length = length + spread;
                c.buffer = zeroed(c.length);
                m_combs.push_back(c);
            }
        for (int32_t spread : {0, k_odd_spread})
            for (int32_t length : k_allpass_lengths) {
                ReverbAllpass a;
                a.length = length + spread;
                a.buffer = zeroed(a.length);
                m_allpasses.push_back(a);
            }
    }
    SetBypass(params[0]);
    SetParam(1, params[1]);
    SetParam(2, params[2]);
}

Reverb1Effect::~Reverb1Effect()
{
    for (auto& c : m_combs) QJAL_Free(c.buffer);
    for (auto& a : m_allpasses) QJAL_Free(a.buffer);
}

void Reverb1Effect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_room_size.store(clamped(1, value) * 0.2800000011920929 + 0.699999988079071, std::memory_order_relaxed); break;
    case 2: m_damping.store(clamped(2, value) * 0.4000000059604645, std::memory_order_relaxed); break;
    case 3: m_mix.Request(clamped(3, value)); break;
    default: break;
    }
}

void Reverb1Effect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    // The combs take the room size and damping once per call; SetParam only stores them.
    const double feedback = std::clamp(m_room_size.load(std::memory_order_relaxed), 0.0, 1.0);
    const double damp1 = std::clamp(m_damping.load(std::memory_order_relaxed), 0.0, 1.0);
    const double damp2 = 1.0 - damp1;
    for (int32_t f = 0; f < frames; ++f) {
        double m = m_mix.Step();
        if (IsBypassed()) m = 0.0;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < n; ++k) {
            const float x = frame[k];
            const float in = x * 0.015f;
            float sum = 0.0f;
            // Mono and odd-sized channel layouts: channel k's pair holds its even or odd filters.
            ReverbComb* combs = m_combs.data() + size_t(k) * 8;
            for (int32_t i = 0; i < 8; ++i) {
                ReverbComb& c = combs[i];
                if (c.buffer == nullptr) continue;
                const float o = c.buffer[c.index];
                c.store = double(o) * damp2 + c.store * damp1;
                c.buffer[c.index] = float(c.store * feedback + double(in));
                if (++c.index >= c.length) c.index = 0;
                sum += o;
            }
            float u = sum;
            ReverbAllpass* passes = m_allpasses.data() + size_t(k) * 4;
            for (int32_t i = 0; i < 4; ++i) {
                ReverbAllpass& a = passes[i];
                if (a.buffer == nullptr) continue;
                const float b = a.buffer[a.index];
                a.buffer[a.index] = float(double(b) * a.feedback + double(u));
                if (++a.index >= a.length) a.index = 0;
                u = b - u;
            }
            frame[k] = float(double(float(double(x) * (1.0 - m))) + double(u) * m);
        }
    }
}
