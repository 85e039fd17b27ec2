// Second-order filters from the cookbook formulas, in double precision, run in direct form I.
#include "engine/audio/effects/biquad_effects.h"

#include <algorithm>
#include <cmath>

namespace {
// 2 pi as a single-precision value, widened.
constexpr double k_two_pi = 6.2831854820251465;
}  // namespace

double BiquadEffect::ClampFrequency(double value, int32_t sample_rate)
{
    double upper = std::min(20000.0, double(sample_rate) * 0.5);
    if (value > upper) value = upper;
    return value > 10.0 ? value : 10.0;
}

BiquadEffect::BiquadEffect(AudioEffectKind kind, const double* params, const DeviceFormat& format)
    : m_kind(kind),
      m_has_gain(kind == AudioEffectKind::PeakEQ || kind == AudioEffectKind::HiShelf || kind == AudioEffectKind::LoShelf),
      m_sample_rate(format.sample_rate)
{
    for (auto& c : m_coef) c.store(0.0, std::memory_order_relaxed);
    SetBypass(params[0]);
    m_frequency = ClampFrequency(params[1], m_sample_rate);
    m_q = EffectParam_Clamp(params[2], 1.0, 100.0);
    if (m_has_gain) m_gain = EffectParam_Clamp(params[3], 0.000001, EffectParams_ForKind(int32_t(kind), nullptr)[3].maximum);
    Recompute();
}

void BiquadEffect::OnDeviceChange(const DeviceFormat& format)
{
    m_sample_rate = format.sample_rate;
    m_frequency = ClampFrequency(m_frequency, m_sample_rate);
    Recompute();
}

void BiquadEffect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); return;
    case 1: m_frequency = ClampFrequency(value, m_sample_rate); break;
    case 2: m_q = EffectParam_Clamp(value, 1.0, 100.0); break;
    case 3:
        if (!m_has_gain) return;
        m_gain = EffectParam_Clamp(value, 0.000001, EffectParams_ForKind(int32_t(m_kind), nullptr)[3].maximum);
        break;
    default: return;
    }
    Recompute();
}

void BiquadEffect::Recompute()
{
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    if (m_sample_rate > 0) {
        const double w0 = m_frequency * k_two_pi / double(m_sample_rate);
        const double c = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * m_q);
        const double A = std::sqrt(m_gain);
        const double shelf = 2.0 * std::sqrt(A) * alpha;
        switch (m_kind) {
        case AudioEffectKind::LPF2:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case AudioEffectKind::HPF2:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case AudioEffectKind::PeakEQ:
            b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A;
            a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
            break;
        case AudioEffectKind::LoShelf:
            b0 = A * ((A + 1) - (A - 1) * c + shelf);
            b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - shelf);
            a0 = (A + 1) + (A - 1) * c + shelf;
            a1 = -2 * ((A - 1) + (A + 1) * c);
            a2 = (A + 1) + (A - 1) * c - shelf;
            break;
        case AudioEffectKind::HiShelf:
            b0 = A * ((A + 1) + (A - 1) * c + shelf);
            b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - shelf);
            a0 = (A + 1) - (A - 1) * c + shelf;
            a1 = 2 * ((A - 1) - (A + 1) * c);
            a2 = (A + 1) - (A - 1) * c - shelf;
            break;
        default: break;
        }
    }
    // Without a device there is no rate to design for: the filter passes its input.
    const double values[5] = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    for (int i = 0; i < 5; ++i) m_coef[i].store(values[i], std::memory_order_relaxed);
}

void BiquadEffect::GetCoefficients(double out[5]) const
{
    for (int i = 0; i < 5; ++i) out[i] = m_coef[i].load(std::memory_order_relaxed);
}

void BiquadEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const double b0 = m_coef[0].load(std::memory_order_relaxed), b1 = m_coef[1].load(std::memory_order_relaxed),
                     b2 = m_coef[2].load(std::memory_order_relaxed), a1 = m_coef[3].load(std::memory_order_relaxed),
                     a2 = m_coef[4].load(std::memory_order_relaxed);
        const bool bypass = IsBypassed();
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < n; ++k) {
            const float x = frame[k];
            const double y = b0 * x + b1 * m_x1[k] + b2 * m_x2[k] - a1 * m_y1[k] - a2 * m_y2[k];
            m_x2[k] = m_x1[k];
            m_y2[k] = m_y1[k];
            m_x1[k] = x;
            m_y1[k] = float(y);
            if (!bypass) frame[k] = float(y);
        }
    }
}
