// The game's audio in a scenario: the engine plays into an output of the harness's own, which
// mixes exactly one frame's worth of audio after each frame on the test's thread (so what plays
// follows the scenario's clock, not the wall clock); the stream players run their passes around
// that mix instead of on threads, and the audio library reads the scenario's clock; a tap on the
// audio built-ins logs every call that changes what plays. The shipped game never sees these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RValue;
class CInstance;

namespace platform::audio_out {
class IOutput;
}

namespace scenario {

class Scenario;

class FrameOutput;

class AudioTap {
public:
    // Without keep_samples the mix runs as usual but nothing of it is kept (samples() stays
    // empty).
    AudioTap(Scenario& owner, bool keep_samples);
    ~AudioTap();  // gives the area's functions back
    AudioTap(const AudioTap&) = delete;
    AudioTap& operator=(const AudioTap&) = delete;

    // The output the app opens for the game (each pass opens a new one; -noaudio none).
    std::unique_ptr<platform::audio_out::IOutput> make_output();
    // Mixes the audio of a frame: after frame n, (n - the frame the output opened in) /
    // frame_rate seconds of output have been mixed. The stream players' passes run before and
    // after the mix.
    void mix_frame(int frame, int frame_rate);
    // Sample frames mixed so far on the open output (0 without one).
    int64_t frames_mixed() const { return m_mixed; }
    // Everything the latest output mixed, interleaved floats, with its rate and channel count
    // (kept when the output closes, until the next one opens).
    const std::vector<float>& samples() const { return m_samples; }
    int32_t rate() const { return m_rate; }
    int32_t channels() const { return m_channels; }

    // Logs a call of a tapped built-in (the tap's functions call it).
    void record(const char* call, std::vector<std::string> arguments, const RValue& result);
    // The open output is going away.
    void closed(const FrameOutput* output);

private:
    Scenario& m_owner;
    bool m_keep_samples = true;
    FrameOutput* m_output = nullptr;  // owned by the audio library
    int m_opened_at = 0;  // the scenario's frame when the output opened
    int64_t m_mixed = 0;
    std::vector<float> m_samples;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
};

}  // namespace scenario
