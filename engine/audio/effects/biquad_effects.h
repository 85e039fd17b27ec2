// The second-order filter effects: two-pole high-pass (kind 3) and low-pass (kind 4), the
// peaking band (kind 7) and the high and low shelves (kinds 8 and 9). Each keeps one direct
// form I state per channel for up to 8 channels and follows the output sample rate.
#pragma once

#include <atomic>

#include "engine/audio/effects/audio_effect.h"

class BiquadEffect : public AudioEffect {
public:
    // params: bypass, frequency, q and (peak and shelves) gain, each through its setter.
    BiquadEffect(AudioEffectKind kind, const double* params, const DeviceFormat& format);
    // Takes the new rate, holds the stored frequency below half of it (a frequency above half
    // the rate would make the filter unstable) and recomputes the coefficients. The state stays.
    void OnDeviceChange(const DeviceFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 frequency, 2 q, 3 gain (peak and shelves): each recomputes the coefficients.
    void SetParam(int32_t index, double value) override;

    double GetFrequency() const { return m_frequency; }
    int32_t GetSampleRate() const { return m_sample_rate; }
    // The coefficients divided by a0: b0, b1, b2, a1, a2.
    void GetCoefficients(double out[5]) const;
    // The previous input of a channel (tests: which state slots moved).
    float GetLastInput(int32_t channel) const { return m_x1[channel]; }

    // The frequency clamp at a sample rate: at most 20000 and half the rate, at least 10.
    static double ClampFrequency(double value, int32_t sample_rate);

private:
    void Recompute();

    AudioEffectKind m_kind;
    bool m_has_gain;
    int32_t m_sample_rate = 0;
    double m_frequency = 0.0;
    double m_q = 1.0;
    double m_gain = 1.0;
    std::atomic<double> m_coef[5];  // b0, b1, b2, a1, a2 over a0
    float m_x1[8] = {}, m_x2[8] = {}, m_y1[8] = {}, m_y2[8] = {};
};

class HPF2Effect final : public BiquadEffect {
public:
    HPF2Effect(const double* params, const DeviceFormat& format) : BiquadEffect(AudioEffectKind::HPF2, params, format) {}
};
class LPF2Effect final : public BiquadEffect {
public:
    LPF2Effect(const double* params, const DeviceFormat& format) : BiquadEffect(AudioEffectKind::LPF2, params, format) {}
};
class PeakEQEffect final : public BiquadEffect {
public:
    PeakEQEffect(const double* params, const DeviceFormat& format)
        : BiquadEffect(AudioEffectKind::PeakEQ, params, format) {}
};
class HiShelfEffect final : public BiquadEffect {
public:
    HiShelfEffect(const double* params, const DeviceFormat& format)
        : BiquadEffect(AudioEffectKind::HiShelf, params, format) {}
};
class LoShelfEffect final : public BiquadEffect {
public:
    LoShelfEffect(const double* params, const DeviceFormat& format)
        : BiquadEffect(AudioEffectKind::LoShelf, params, format) {}
};
