// The reverb (kind 5): per channel, eight damped feedback combs in parallel and four
// all-passes in series, with fixed lengths in frames whatever the output rate.
#pragma once

#include <atomic>
#include <vector>

#include "engine/audio/effects/audio_effect.h"

// The room size and damping of every comb live in the effect, read once per block.
struct ReverbComb {
    double store = 0.0;
    float* buffer = nullptr;
    int32_t index = 0;
    int32_t length = 0;
};

struct ReverbAllpass {
    double feedback = 0.5;
    float* buffer = nullptr;
    int32_t index = 0;
    int32_t length = 0;
};

class Reverb1Effect final : public AudioEffect {
public:
    explicit Reverb1Effect(const double* params);
    ~Reverb1Effect() override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 size and 2 damp take effect at the next frame; 3 mix ramps.
    void SetParam(int32_t index, double value) override;
    double room_size() const { return m_room_size.load(std::memory_order_relaxed); }
    double damping() const { return m_damping.load(std::memory_order_relaxed); }

private:
    std::atomic<double> m_room_size{0.0};
    std::atomic<double> m_damping{0.0};
    RampedParam m_mix;
    std::vector<ReverbComb> m_combs;
    std::vector<ReverbAllpass> m_allpasses;
};
