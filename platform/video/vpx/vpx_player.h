// The video player over libwebm and libvpx: WebM files with VP8 or VP9 video. A decoder thread
// reads and decodes frames a few ahead of the presentation clock and converts them to RGBA; the
// main thread's update shows the frame whose time the clock has reached. The picture depends on
// the clock alone, never on how fast the machine decodes: an update whose frame is not decoded
// yet waits for it, and playback after an open, a seek or a loop starts in the update that
// first sees it, from its first frame. The clock stands still while paused. Seeking needs the
// file's cue points. Audio tracks are not played: the volume reads 1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/video/video.h"
#include "platform/video/vpx/webm_index.h"

namespace platform::video {

class VpxPlayer final : public IVideoPlayer {
public:
    // now: the clock playback follows, in microseconds.
    using Clock = int64_t (*)();
    explicit VpxPlayer(Clock now);
    ~VpxPlayer() override;
    VpxPlayer(const VpxPlayer&) = delete;
    VpxPlayer& operator=(const VpxPlayer&) = delete;

    bool Open(const std::string& path, std::string* reason) override;
    int32_t State() const override { return m_state.load(std::memory_order_acquire); }
    void RequestClose() override;
    bool Pause(int32_t* code) override;
    bool Resume(int32_t* code) override;
    SeekResult Seek(int64_t time, int32_t* code) override;
    void SetLooping(bool on) override { m_looping = on; }
    bool Looping() const override { return m_looping; }
    void SetVolume(float volume) override { m_volume = volume; }
    float Volume() const override { return 1.0f; }
    int64_t Duration() const override { return m_index.duration; }
    int64_t Position() const override;
    void VideoSize(int32_t* width, int32_t* height) const override;
    bool CopyFrame(uint8_t* destination, int32_t width, int32_t height) override;
    void Update(std::vector<PlayerEvent>* events) override;
    void Shutdown() override;

private:
    struct Decoded {
        int64_t time = 0;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };
    struct Decoder;

    void set_state(int32_t s) { m_state.exchange(s, std::memory_order_acq_rel); }
    // Playback restarts from the frame that shows time; the clock waits there until it is decoded.
    void restart_at(int64_t frame, int64_t time);
    void stop_thread();
    void decode_loop();
    // Shows the newest frame due at position, waiting (under lock) until the decoder has dealt
    // with every frame due or has nothing more to give; false when it has not within the wait
    // limit, the newest frame it brought staying on show.
    bool take_due_frames(std::unique_lock<std::mutex>& lock, int64_t position);
    int64_t now_ticks() const { return m_now() * 10; }

    Clock m_now;
    std::atomic<int32_t> m_state{k_StateNone};
    bool m_looping = false;
    float m_volume = 1.0f;

    // The open clip (read by the decoder thread while it runs; changed only while it does not).
    ClipIndex m_index;
    int m_fd = -1;
    Decoder* m_decoder = nullptr;

    // The presentation clock, in 100-nanosecond units (main thread).
    bool m_running = false;
    int64_t m_base_position = 0;
    int64_t m_base_time = 0;
    bool m_prerolling = false;
    int64_t m_preroll_time = 0;
    // A start (open, resume, seek, loop) not reported yet; reported once the clock runs.
    bool m_resumed = false;

    // The frame on show (main thread).
    std::vector<uint8_t> m_frame;
    int32_t m_frame_width = 0, m_frame_height = 0;

    // Shared with the decoder thread under m_mutex (the "VIDEOMutex" lock).
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The decoder's word to an update waiting for a frame: one more frame dealt with.
    std::condition_variable m_delivered;
    std::deque<Decoded> m_queue;
    // The index of the next frame the decoder deals with in this generation (decoded and queued,
    // or passed over): every frame before it is in the queue or was never to be shown.
    size_t m_next_frame = 0;
    uint32_t m_generation = 0;
    bool m_restart = false;
    int64_t m_restart_frame = 0, m_restart_time = 0;
    bool m_decoded_all = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace platform::video
