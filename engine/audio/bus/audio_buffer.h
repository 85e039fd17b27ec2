// An interleaved block of 32-bit float frames whose storage comes from the audio library's
// allocation hooks and is only replaced when it must grow.
#pragma once

#include <cstdint>

class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Shapes the buffer to channels x frames (each raised to 1) and clears those samples. The
    // block is reallocated only when its capacity is too small in either dimension.
    virtual void Resize(int32_t channels, int32_t frames);
    float* GetData() { return m_data; }
    const float* GetData() const { return m_data; }
    // Sample (channel, frame); 0 (or nothing stored) outside the current shape.
    float GetSample(int32_t channel, int32_t frame) const;
    void SetSample(int32_t channel, int32_t frame, float value);

    int32_t channels() const { return m_channels; }
    int32_t frames() const { return m_frames; }
    int32_t capacity_channels() const { return m_capacity_channels; }
    int32_t capacity_frames() const { return m_capacity_frames; }

private:
    float* m_data = nullptr;
    int32_t m_capacity_channels = 0;
    int32_t m_capacity_frames = 0;
    int32_t m_channels = 0;
    int32_t m_frames = 0;
};
