// The null audio output: threadless and deterministic. It opens with the format it was given
// (or fails, to stand for a machine without sound) and renders only when pumped by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_out/audio_out.h"

namespace platform::audio_out {

class NullOutput final : public IOutput {
public:
    explicit NullOutput(Format format = {}, bool fail_open = false) : m_format(format), m_fail_open(fail_open) {}

    bool Open(Format* obtained, std::string* error) override;
    void SetRenderer(RenderFn render, void* user) override
    {
        m_render = render;
        m_user = user;
    }
    void SetLostHandler(LostFn lost) override { m_lost = lost; }
    void Start() override { m_started = true; }
    void Stop() override { m_started = false; }

    // Renders frames frames into the output block, as a device's callback would, and returns
    // the block (frames x channels samples of the format). A stopped output gives silence.
    const std::vector<uint8_t>& Pump(int32_t frames);
    // The block of the last Pump read as floats (16-bit and 8-bit samples scaled to -1..1).
    std::vector<float> LastAsFloat() const;
    // Reports the device as lost, as a removed sound card would.
    void SignalLost() const
    {
        if (m_lost != nullptr) m_lost();
    }
    bool started() const { return m_started; }
    bool opened() const { return m_opened; }
    const Format& format() const { return m_format; }

private:
    Format m_format;
    bool m_fail_open = false;
    bool m_opened = false;
    bool m_started = false;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
    LostFn m_lost = nullptr;
    std::vector<uint8_t> m_block;
};

}  // namespace platform::audio_out
