// The video player interface: one clip at a time, decoded in the background, its newest frame
// handed over as RGBA rows from the top. Times are in units of 100 nanoseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::video {

// The player's states, as the video built-ins read them: 0 nothing open; 1 opened, starting;
// 2 playing; 5 paused; 6 close requested; 9 closed. A back end may pass through states of its
// own between these (3, 4, 7, 8); the built-ins treat those as neither open nor closed.
enum PlayerState : int32_t {
    k_StateNone = 0,
    k_StateOpened = 1,
    k_StatePlaying = 2,
    k_StatePaused = 5,
    k_StateCloseRequested = 6,
    k_StateClosed = 9,
};

// What a seek came to.
enum class SeekResult { Done, NoCapability, Failed };

// What the main thread's service reports: playback started (the first start, and every start
// again after a resume, a seek or a loop back to the beginning), and the clip released after
// its close (once per clip).
enum class PlayerEvent { Started, Ended };

class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;

    // Starts playing the file at path (a resolved file path). False with *reason when the file
    // cannot be played; the state is then 9 (or stays 0 when nothing was opened).
    virtual bool Open(const std::string& path, std::string* reason) = 0;
    virtual int32_t State() const = 0;
    // From state 2 or 5 to 6; the player closes on its next update.
    virtual void RequestClose() = 0;
    // False (with *code) when the player refuses.
    virtual bool Pause(int32_t* code) = 0;
    virtual bool Resume(int32_t* code) = 0;
    virtual SeekResult Seek(int64_t time, int32_t* code) = 0;
    virtual void SetLooping(bool on) = 0;
    virtual bool Looping() const = 0;
    // The audio volume 0..1; 1 while there is no audio.
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual int64_t Duration() const = 0;
    virtual int64_t Position() const = 0;
    // The frames' size; zeros until the clip's size is known.
    virtual void VideoSize(int32_t* width, int32_t* height) const = 0;
    // Copies the newest frame (at most width x height x 4 bytes) into destination; false when
    // there is none yet.
    virtual bool CopyFrame(uint8_t* destination, int32_t width, int32_t height) = 0;
    // The main thread's service once a frame: state changes, the clip's start and end, which it
    // appends to events in the order they happened.
    virtual void Update(std::vector<PlayerEvent>* events) = 0;
    // Stops and releases whatever is open at once, without events (the engine's shutdown); the
    // state becomes 0.
    virtual void Shutdown() {}
};

}  // namespace platform::video
