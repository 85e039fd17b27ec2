// The delay (kind 1): a feedback echo of up to 5 seconds, read between frames with linear
// interpolation from a per-channel history line that follows the output format.
#pragma once

#include "engine/audio/bus/audio_buffer.h"
#include "engine/audio/effects/audio_effect.h"

// An AudioBuffer with one write position per channel.
class DelayLine final : public AudioBuffer {
public:
    ~DelayLine() override;
    // Channels and frames below 1 count as 1; positions survive unless the channel count grew
    // past the position array; every sample is cleared.
    void Resize(int32_t channels, int32_t frames) override;
    int32_t* positions() { return m_positions; }
    int32_t position_capacity() const { return m_position_capacity; }

private:
    int32_t* m_positions = nullptr;
    int32_t m_position_capacity = 0;
};

class DelayEffect final : public AudioEffect {
public:
    DelayEffect(const double* params, const DeviceFormat& format);
    // A new line for the format: the history is emptied.
    void OnDeviceChange(const DeviceFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    // 0 bypass; 1 time, 2 feedback, 3 mix: each ramps over 720 frames.
    void SetParam(int32_t index, double value) override;
    const DelayLine& line() const { return m_line; }

private:
    void SizeLine(const DeviceFormat& format);

    RampedParam m_time;
    RampedParam m_feedback;
    RampedParam m_mix;
    DelayLine m_line;
    int32_t m_sample_rate = 0;
};
