// The compressor (kind 11): feed-forward, hard knee, one peak detector linked over all
// channels, an envelope in decibels above the threshold with its own attack and release, and
// input and output gains. Threshold, ratio, attack and release are atomic 64-bit values.
#pragma once

#include <atomic>

#include "engine/audio/effects/audio_effect.h"

// Attack and release coefficients of an envelope at a fixed sample rate.
struct EnvelopeFollower {
    double attack_coefficient = 0.0;
    int32_t attack_rate = 0;
    double release_coefficient = 0.0;
    int32_t release_rate = 0;
    double attack_time = 0.0;
    double release_time = 0.0;

    void Init(int32_t rate, double attack, double release);
    // A changed time (NaN counts as changed) recomputes its coefficient.
    void UpdateAttack(double time);
    void UpdateRelease(double time);
    // target + (previous - target) c: the attack coefficient when rising, else the release one.
    double Step(double target, double previous) const;
};

class CompressorEffect final : public AudioEffect {
public:
    CompressorEffect(const double* params, const DeviceFormat& format);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 in-gain and 6 out-gain glide; 2 threshold, 3 ratio, 4 attack, 5 release
    // are stored atomically and read at the next frame.
    void SetParam(int32_t index, double value) override;
    double envelope() const { return m_envelope; }
    const EnvelopeFollower& follower() const { return m_follower; }

private:
    SmoothedValue m_in_gain;
    std::atomic<double> m_threshold{0.125};
    std::atomic<double> m_ratio{4.0};
    std::atomic<double> m_attack{0.05};
    std::atomic<double> m_release{0.25};
    SmoothedValue m_out_gain;
    double m_envelope = 0.0;
    EnvelopeFollower m_follower;
};
