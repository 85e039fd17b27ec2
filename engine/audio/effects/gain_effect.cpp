// The gain effect and bus gain stage.
#include "engine/audio/effects/gain_effect.h"

namespace {
double gain_param(double value)
{
    int32_t count = 0;
    const EffectParamDesc* rows = EffectParams_ForKind(int32_t(AudioEffectKind::Gain), &count);
    return EffectParam_Clamp(value, rows[1].minimum, rows[1].maximum);
}
}  // namespace

GainEffect::GainEffect(const double* params) : m_gain(gain_param(params[1])) { SetBypass(params[0]); }

void GainEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    bool bypass = IsBypassed();
    for (int32_t f = 0; f < frames; ++f) {
        double g = m_gain.Step();
        if (bypass) continue;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) frame[c] = float(double(frame[c]) * g);
    }
}

void GainEffect::SetParam(int32_t index, double value)
{
    if (index == 0)
        SetBypass(value);
    else if (index == 1)
        m_gain.SetNow(gain_param(value));
}
