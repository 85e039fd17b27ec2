// Interleaved float blocks for the mixer and the buses.
#include "engine/audio/bus/audio_buffer.h"

#include <cstring>

#include "engine/audio/library/qjal_hooks.h"

AudioBuffer::~AudioBuffer() { QJAL_Free(m_data); }

void AudioBuffer::Resize(int32_t channels, int32_t frames)
{
    int32_t c = channels < 1 ? 1 : channels;
    int32_t f = frames < 1 ? 1 : frames;
    if (m_capacity_channels < c || m_capacity_frames < f) {
        QJAL_Free(m_data);
        m_data = static_cast<float*>(QJAL_Alloc(uint64_t(c) * uint64_t(f) * sizeof(float)));
        m_capacity_channels = m_data != nullptr ? c : 0;
        m_capacity_frames = m_data != nullptr ? f : 0;
        if (m_data == nullptr) c = f = 0;
    }
    m_channels = c;
    m_frames = f;
    if (m_data != nullptr) std::memset(m_data, 0, size_t(c) * size_t(f) * sizeof(float));
}

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const
{
    if (m_data == nullptr || channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames) return 0.0f;
    return m_data[channel + frame * m_channels];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value)
{
    if (m_data == nullptr || channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames) return;
    m_data[channel + frame * m_channels] = value;
}
