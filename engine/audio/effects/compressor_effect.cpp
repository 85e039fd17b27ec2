// The compressor and its envelope follower.
#include "engine/audio/effects/compressor_effect.h"

#include <algorithm>
#include <cmath>

namespace {
const EffectParamDesc& row(int32_t index)
{
    return EffectParams_ForKind(int32_t(AudioEffectKind::Compressor), nullptr)[index];
}
double clamped(int32_t index, double value) { return EffectParam_Clamp(value, row(index).minimum, row(index).maximum); }
double to_db(double gain) { return 20.0 * std::log10(gain); }
double to_gain(double db) { return std::pow(10.0, db / 20.0); }
}  // namespace

void EnvelopeFollower::Init(int32_t rate, double attack, double release)
{
    attack_coefficient = std::exp(-1.0 / (double(rate) * attack));
    release_coefficient = std::exp(-1.0 / (double(rate) * release));
    attack_rate = release_rate = rate;
    attack_time = attack;
    release_time = release;
}

void EnvelopeFollower::UpdateAttack(double time)
{
    if (time == attack_time) return;
    attack_coefficient = std::exp(-1.0 / (double(attack_rate) * time));
    attack_time = time;
}

void EnvelopeFollower::UpdateRelease(double time)
{
    if (time == release_time) return;
    release_coefficient = std::exp(-1.0 / (double(release_rate) * time));
    release_time = time;
}

double EnvelopeFollower::Step(double target, double previous) const
{
    const double c = target > previous ? attack_coefficient : release_coefficient;
    return target + (previous - target) * c;
}

CompressorEffect::CompressorEffect(const double* params, const DeviceFormat& format)
{
    m_follower.Init(format.sample_rate, 0.05, 0.25);
    SetBypass(params[0]);
    for (int32_t i = 2; i <= 5; ++i) SetParam(i, params[i]);
    m_in_gain.SetNow(clamped(1, params[1]));
    m_out_gain.SetNow(clamped(6, params[6]));
}

void CompressorEffect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_in_gain.SetTarget(clamped(1, value)); break;
    case 2: m_threshold.store(clamped(2, value), std::memory_order_relaxed); break;
    case 3: m_ratio.store(clamped(3, value), std::memory_order_relaxed); break;
    case 4: m_attack.store(clamped(4, value), std::memory_order_relaxed); break;
    case 5: m_release.store(clamped(5, value), std::memory_order_relaxed); break;
    case 6: m_out_gain.SetTarget(clamped(6, value)); break;
    default: break;
    }
}

void CompressorEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const double gi = m_in_gain.Step();
        double s[8] = {};
        double peak = 0.0;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < n; ++k) {
            s[k] = double(frame[k]) * gi;
            peak = std::max(peak, std::fabs(s[k]));
        }
        const double threshold = m_threshold.load(std::memory_order_relaxed);
        const double ratio = m_ratio.load(std::memory_order_relaxed);
        double over = to_db(peak) - to_db(threshold);
        if (!(over > 0.0)) over = 0.0;
        m_follower.UpdateAttack(m_attack.load(std::memory_order_relaxed));
        m_follower.UpdateRelease(m_release.load(std::memory_order_relaxed));
        m_envelope = m_follower.Step(over, m_envelope);
        if (IsBypassed()) continue;
        const double reduction = to_gain(m_envelope / ratio - m_envelope);
        const double go = m_out_gain.Step();
        for (int32_t k = 0; k < n; ++k) frame[k] = float(reduction * s[k] * go);
    }
}
