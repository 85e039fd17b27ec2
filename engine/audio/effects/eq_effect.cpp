// The equaliser: bands in a row over one block, with a dry copy for bypass.
#include "engine/audio/effects/eq_effect.h"

#include <algorithm>
#include <cstring>

EQEffect::EQEffect(const double* params) { SetBypass(params[0]); }

void EQEffect::SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect)
{
    if (band < 0 || band >= 8) return;
    m_bands[band].store(std::weak_ptr<AudioEffect>(effect));
}

std::shared_ptr<AudioEffect> EQEffect::GetBand(int32_t band) const
{
    if (band < 0 || band >= 8) return {};
    return m_bands[band].load().lock();
}

void EQEffect::SetParam(int32_t index, double value)
{
    if (index == 0) SetBypass(value);
}

void EQEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    if (n < 1 || frames < 1) return;
    m_scratch.Resize(n, frames);
    float* dry = m_scratch.GetData();
    // The scratch holds the first n channels of every frame, as the bands see them.
    if (dry != nullptr)
        for (int32_t f = 0; f < frames; ++f)
            std::memcpy(dry + size_t(f) * size_t(n), samples + size_t(f) * size_t(channels), size_t(n) * sizeof(float));
    for (auto& slot : m_bands) {
        std::shared_ptr<AudioEffect> band = slot.load().lock();
        if (band) band->Process(samples, channels, frames);
    }
    if (IsBypassed() && dry != nullptr)
        for (int32_t f = 0; f < frames; ++f)
            std::memcpy(samples + size_t(f) * size_t(channels), dry + size_t(f) * size_t(n), size_t(n) * sizeof(float));
}
