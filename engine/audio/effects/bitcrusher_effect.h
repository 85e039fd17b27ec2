// The bit-crusher (kind 0): takes the gained input only every `factor` frames, holds it,
// quantises it to `resolution` bits and mixes the result with the dry input.
#pragma once

#include <atomic>

#include "engine/audio/effects/audio_effect.h"

class BitcrusherEffect final : public AudioEffect {
public:
    explicit BitcrusherEffect(const double* params);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 gain (glides); 2 factor and 3 resolution (truncated, next frame); 4 mix (ramps).
    void SetParam(int32_t index, double value) override;
    int32_t GetFactor() const { return m_factor.load(std::memory_order_relaxed); }
    int32_t GetResolution() const { return m_resolution.load(std::memory_order_relaxed); }

private:
    SmoothedValue m_gain;
    std::atomic<int32_t> m_factor{20};
    std::atomic<int32_t> m_resolution{8};
    RampedParam m_mix;
    double m_held[8] = {};
    int32_t m_counter = 0;
};
