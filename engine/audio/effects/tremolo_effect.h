// The tremolo (kind 6): each channel's amplitude follows its own low-frequency oscillator;
// the odd channels' oscillators may run at a phase offset for a stereo tremolo.
#pragma once

#include <atomic>

#include "engine/audio/effects/audio_effect.h"

// A wave-table oscillator over the five shared tables (falling ramp, rising ramp, raised
// cosine, square, triangle; 512 entries each), linearly interpolated.
class WaveOscillator {
public:
    // The initial values (48000 Hz, shape 0, 1 Hz, phase 0); builds the tables when missing.
    void Init();
    void SetFrequency(double hertz);
    void SetSampleRate(int32_t rate);
    // With add_offset the phase offset is added first; the phase is kept in [0, 1).
    void SetPhase(double phase, bool add_offset);
    // Moves the phase by the change of offset.
    void SetOffset(double offset);
    void SetShape(int32_t shape);
    // The value for the current frame, then the phase advances (1.0 without a table).
    double Next();

    double phase() const { return m_phase.load(std::memory_order_relaxed); }
    double increment() const { return m_increment.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_sample_rate{48000};
    std::atomic<int32_t> m_shape{0};
    double m_frequency = 1.0;
    std::atomic<double> m_phase{0.0};
    std::atomic<double> m_increment{0.0};
    double m_offset = 0.0;
};

class TremoloEffect final : public AudioEffect {
public:
    TremoloEffect(const double* params, const DeviceFormat& format);
    // Every oscillator takes the rate, then oscillator 0's phase plus its own offset.
    void OnDeviceChange(const DeviceFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 rate; 2 intensity (glides); 3 offset of the odd channels; 4 shape.
    void SetParam(int32_t index, double value) override;
    const WaveOscillator& oscillator(int32_t k) const { return m_oscillators[k]; }

private:
    void Realign();

    SmoothedValue m_intensity;
    WaveOscillator m_oscillators[8];
};
