// The bit-crusher: sample and hold every factor frames, quantise, mix.
#include "engine/audio/effects/bitcrusher_effect.h"

#include <algorithm>
#include <cmath>

namespace {
const EffectParamDesc& row(int32_t index) { return EffectParams_ForKind(int32_t(AudioEffectKind::Bitcrusher), nullptr)[index]; }
double clamped(int32_t index, double value) { return EffectParam_Clamp(value, row(index).minimum, row(index).maximum); }
}  // namespace

BitcrusherEffect::BitcrusherEffect(const double* params)
    : m_gain(clamped(1, params[1])), m_mix(clamped(4, params[4]))
{
    SetBypass(params[0]);
    m_factor.store(int32_t(clamped(2, params[2])));
    m_resolution.store(int32_t(clamped(3, params[3])));
}

void BitcrusherEffect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_gain.SetTarget(clamped(1, value)); break;
    case 2: m_factor.store(int32_t(clamped(2, value)), std::memory_order_relaxed); break;
    case 3: m_resolution.store(int32_t(clamped(3, value)), std::memory_order_relaxed); break;
    case 4: m_mix.Request(clamped(4, value)); break;
    default: break;
    }
}

void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const double g = m_gain.Step();
        const double m = m_mix.Step();
        const double e = std::pow(2.0, double(m_resolution.load(std::memory_order_relaxed) - 1));
        const bool bypass = IsBypassed();
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < n; ++k) {
            const float x = frame[k];
            if (m_counter == 0) {
                double h = double(x) * g;
                if (h > 1.0) h = 1.0;
                m_held[k] = h > -1.0 ? h : -1.0;
            }
            if (bypass) continue;
            const double s = m_held[k] > 0.0 ? e - 1.0 : e;
            m_held[k] = std::round(m_held[k] * s) / s;
            frame[k] = float(m * m_held[k] + double(float((1.0 - m) * double(x))));
        }
        const int32_t factor = std::max(1, m_factor.load(std::memory_order_relaxed));
        m_counter = (m_counter + 1) % factor;
    }
}
