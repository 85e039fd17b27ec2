// The null video player: it plays nothing. Every open fails with a reason that says so, the
// state stays 0, there is never a frame, and the volume reads 1.
#pragma once

#include "platform/video/video.h"

namespace platform::video {

class NullPlayer final : public IVideoPlayer {
public:
    bool Open(const std::string& path, std::string* reason) override;
    int32_t State() const override { return k_StateNone; }
    void RequestClose() override {}
    bool Pause(int32_t* code) override;
    bool Resume(int32_t* code) override;
    SeekResult Seek(int64_t time, int32_t* code) override;
    void SetLooping(bool on) override { m_looping = on; }
    bool Looping() const override { return m_looping; }
    void SetVolume(float) override {}
    float Volume() const override { return 1.0f; }
    int64_t Duration() const override { return 0; }
    int64_t Position() const override { return 0; }
    void VideoSize(int32_t* width, int32_t* height) const override
    {
        *width = 0;
        *height = 0;
    }
    bool CopyFrame(uint8_t*, int32_t, int32_t) override { return false; }
    void Update(std::vector<PlayerEvent>*) override {}

private:
    bool m_looping = false;
};

}  // namespace platform::video
