// The gain effect (kind 2), which is also every bus's gain stage.
#pragma once

#include "engine/audio/effects/audio_effect.h"

class GainEffect final : public AudioEffect {
public:
    // The bus gain stage: not bypassed, gain 1.0.
    GainEffect() = default;
    // From a parameter array: bypass, gain (clamped to 0 and up).
    explicit GainEffect(const double* params);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // Index 1 sets the gain for the next frame, without glide.
    void SetParam(int32_t index, double value) override;
    double GetGain() const { return m_gain.Target(); }

private:
    SmoothedValue m_gain{1.0};
};
