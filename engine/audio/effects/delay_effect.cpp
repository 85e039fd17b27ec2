// The delay line and the delay effect.
#include "engine/audio/effects/delay_effect.h"

#include <cstring>

#include "engine/audio/library/qjal_hooks.h"

namespace {
const EffectParamDesc& row(int32_t index) { return EffectParams_ForKind(int32_t(AudioEffectKind::Delay), nullptr)[index]; }
double clamped(int32_t index, double value) { return EffectParam_Clamp(value, row(index).minimum, row(index).maximum); }
}  // namespace

DelayLine::~DelayLine() { QJAL_Free(m_positions); }

void DelayLine::Resize(int32_t channels, int32_t frames)
{
    const int32_t c = channels < 1 ? 1 : channels;
    if (m_positions == nullptr || m_position_capacity < c) {
        QJAL_Free(m_positions);
        m_positions = static_cast<int32_t*>(QJAL_Alloc(sizeof(int32_t) * size_t(c)));
        m_position_capacity = m_positions != nullptr ? c : 0;
        if (m_positions != nullptr) std::memset(m_positions, 0, sizeof(int32_t) * size_t(c));
    }
    AudioBuffer::Resize(c, frames);
}

DelayEffect::DelayEffect(const double* params, const DeviceFormat& format)
    : m_time(clamped(1, params[1])), m_feedback(clamped(2, params[2])), m_mix(clamped(3, params[3]))
{
    SetBypass(params[0]);
    SizeLine(format);
}

void DelayEffect::SizeLine(const DeviceFormat& format)
{
    // 5 seconds of frames, the product formed in single precision, plus one.
    const int32_t frames = 1 + int32_t(5.0f * float(format.sample_rate));
    m_line.Resize(format.channel_count, frames);
    m_sample_rate = format.sample_rate;
}

void DelayEffect::OnDeviceChange(const DeviceFormat& format) { SizeLine(format); }

void DelayEffect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_time.Request(clamped(1, value)); break;
    case 2: m_feedback.Request(clamped(2, value)); break;
    case 3: m_mix.Request(clamped(3, value)); break;
    default: break;
    }
}

void DelayEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t length = m_line.frames();
    int32_t* positions = m_line.positions();
    // Channels the line has no position for pass through with the dry share only.
    const int32_t lined = positions != nullptr && m_line.GetData() != nullptr ? m_line.position_capacity() : 0;
    for (int32_t f = 0; f < frames; ++f) {
        const double t = m_time.Step();
        const double g = m_feedback.Step();
        double m = m_mix.Step();
        if (IsBypassed()) m = 0.0;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < channels; ++k) {
            const float x = frame[k];
            float y = 0.0f;
            if (k < lined) {
                const double d = double(m_sample_rate) * t;
                const int32_t whole = int32_t(d);
                const double frac = d - double(whole);
                int32_t r0 = positions[k] - whole;
                while (r0 < 0) r0 += length;
                int32_t r1 = r0 - 1;
                while (r1 < 0) r1 += length;
                const float s0 = m_line.GetSample(k, r0);
                const float s1 = m_line.GetSample(k, r1);
                y = float(double(s1 - s0) * frac + double(s0));
                positions[k] = (positions[k] + 1) % length;
                m_line.SetSample(k, positions[k], float(double(y) * g + double(x)));
            }
            frame[k] = float(double(float(double(x) * (1.0 - m))) + double(y) * m);
        }
    }
}
