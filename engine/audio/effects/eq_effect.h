// The equaliser (kind 10): up to eight other effects, its bands, run one after the other on
// the same samples. The bands are registered effects of their own; the equaliser only holds
// weak references to them, so a band removed from the registry is skipped.
#pragma once

#include <atomic>
#include <memory>

#include "engine/audio/bus/audio_buffer.h"
#include "engine/audio/effects/audio_effect.h"

class EQEffect final : public AudioEffect {
public:
    explicit EQEffect(const double* params);
    // Band 0 to 7 takes a weak reference to the effect (an index outside that is ignored).
    void SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect);
    // The live effect of a band, or empty.
    std::shared_ptr<AudioEffect> GetBand(int32_t band) const;
    // Runs the live bands in order; when bypassed the dry input is put back afterwards.
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, double value) override;

private:
    std::atomic<std::weak_ptr<AudioEffect>> m_bands[8];
    AudioBuffer m_scratch;
};
