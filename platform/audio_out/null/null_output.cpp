// The null audio output: renders only when pumped.
#include "platform/audio_out/null/null_output.h"

#include <cstring>

namespace platform::audio_out {

bool NullOutput::Open(Format* obtained, std::string* error)
{
    if (m_fail_open || m_format.rate <= 0 || m_format.channels <= 0) {
        if (error != nullptr) *error = "the null output was told not to open";
        return false;
    }
    m_opened = true;
    if (obtained != nullptr) *obtained = m_format;
    return true;
}

const std::vector<uint8_t>& NullOutput::Pump(int32_t frames)
{
    size_t frame_bytes = size_t(BytesPerSample(m_format.type)) * size_t(m_format.channels);
    m_block.assign(frames > 0 ? size_t(frames) * frame_bytes : 0, m_format.type == SampleType::UInt8 ? 0x80 : 0);
    if (m_started && m_render != nullptr && frames > 0) m_render(m_user, m_block.data(), frames);
    return m_block;
}

std::vector<float> NullOutput::LastAsFloat() const
{
    std::vector<float> out;
    switch (m_format.type) {
        case SampleType::Float32:
            out.resize(m_block.size() / 4);
            std::memcpy(out.data(), m_block.data(), out.size() * 4);
            break;
        case SampleType::Int16:
            out.resize(m_block.size() / 2);
            for (size_t i = 0; i < out.size(); ++i) {
                int16_t s;
                std::memcpy(&s, m_block.data() + i * 2, 2);
                out[i] = float(s) / 32768.0f;
            }
            break;
        case SampleType::UInt8:
            for (uint8_t b : m_block) out.push_back((float(b) - 128.0f) / 128.0f);
            break;
        case SampleType::Other: break;
    }
    return out;
}

}  // namespace platform::audio_out
