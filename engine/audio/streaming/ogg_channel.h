// A stream channel: one Ogg Vorbis sound decoded piece by piece into one library source
// through two library buffers, which it refills in turn from two 16 KiB PCM halves. The stream
// manager's workers own one channel per library source; sync groups use the same record for
// their tracks (no source, no owner) and mix the tracks' PCM themselves. Temporary channels
// without buffers read a sound's stream information.
//
// A channel is driven by its owner's thread. The owner's lock guards what the main thread
// touches (commands, pending sound and voice, requested position, listener mask, busy, play
// state, loop flag and points, the marks); the decoder, the decode position, the stream
// information and the PCM halves belong to the driving thread alone.
#pragma once

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/audio/library/qjal_ogg_memory.h"

class AudioSound;
class AudioVoice;
class AudioSyncGroup;
class SOggWorker;

// Where a buffer's frame stands in the stream: frame index inside one buffer's data and the
// decoder position (in samples) at that frame.
struct StreamMark {
    int64_t frame = 0;
    int64_t position = 0;
};

// Channel states.
enum : int32_t {
    k_channel_idle = 0,
    k_channel_opening = 1,
    k_channel_opened = 2,
    k_channel_playing = 3,
    k_channel_looping = 4,
    k_channel_draining = 5,
};

// Command bits posted to a worker channel (a play posts 1, 3, 5 or 7).
enum : uint8_t {
    k_cmd_play = 0x01,
    k_cmd_loop = 0x02,
    k_cmd_position = 0x04,
    k_cmd_stop = 0x08,
    k_cmd_pause = 0x10,
    k_cmd_resume = 0x20,
};

constexpr int32_t k_stream_half_bytes = 16384;

class SOggChannel {
public:
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Makes the two library buffers and the PCM block; source is the library source (-1 none).
    void Init(int32_t source_name);

    // Opens the sound's stream for reading (its file, or its compressed image in memory); the
    // decoder result (0 opened). A file that does not open gives OV_EREAD.
    int32_t OpenStream();
    // Copies the open stream's rate, channels, sample count and length into the sound.
    void ReadInfo();
    // Closes the decoder when it is open.
    void CloseDecoder();

    // Worker side: a play command, a seek, starting an opened channel, a service pass, the end.
    void OpenForPlayback(bool loop, int32_t start_ms);
    void Start();
    void Seek(int32_t ms);
    int32_t FillBuffer(int32_t buffer, bool looping);
    void Service(bool looping);
    void Release();

    // Loop setters, with the owner's lock held.
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    void SetLoop(bool flag);
    bool InLoopRegion(int64_t position) const { return loop_start <= position && position < loop_end; }
    int64_t EffectiveLoopEnd() const { return loop_end > 0 ? loop_end : length; }
    bool IsActive() const { return state >= k_channel_opening && state <= k_channel_looping; }

    // Sync-group tracks: decodes the next chunk into the current half and adds it into the
    // group's mix buffer; the bytes decoded (0 or less: the track has ended).
    int32_t MixInto(AudioSyncGroup& group, bool loop);
    // FillBuffer's measure of the half it would decode, for a silent mix: the bytes, the
    // position after them and the marks, as a decode gives them; false (nothing changed) when
    // the half cannot be measured without decoding it.
    bool MeasureHalf(bool looping, int32_t* written, int64_t* position, std::vector<StreamMark>* list);
    // Moves the decoder to decode_position when measured halves left it behind.
    void CatchUpDecoder();

    // Appends a message to the owner's (or the group's) error text; nothing without one.
    void AddError(const char* format, ...);

    SOggWorker* owner = nullptr;
    AudioSyncGroup* group = nullptr;  // tracks: the group whose text takes their messages
    OggVorbis_File decoder{};
    bool decoder_open = false;
    vorbis_info* info = nullptr;
    uint8_t* pcm_block = nullptr;
    uint8_t* pcm[2] = {nullptr, nullptr};
    int32_t current_half = 0;
    int32_t buffers[2] = {0, 0};
    int32_t source = -1;
    int32_t source_index = -1;
    AudioSound* sound = nullptr;
    AudioVoice* voice = nullptr;
    OggMemorySource memory;  // the read position over the sound's compressed image
    // Written by the driving thread; the main thread's loop switch moves it between 3 and 4.
    std::atomic<int32_t> state{k_channel_idle};
    bool loop = false;
    int32_t start_ms = 0;
    int32_t rate = 0;  // the open stream's rate, for the loop setters (under the owner's lock)
    double pending_loop_start = 0.0;  // the voice's loop points when it was asked to play
    double pending_loop_end = 0.0;
    int64_t decode_position = 0;
    // While the mix is silent (QJAL_SetSilentMixForTest) a stream's buffers are measured, not
    // decoded: the decoder stays where it was and is moved to decode_position before it next
    // reads.
    bool decoder_behind = false;
    int64_t length = 0;
    int64_t loop_start = 0;
    int64_t loop_end = 0;
    std::deque<std::vector<StreamMark>> marks;
    bool buffers_created = false;
    bool busy = false;
    int32_t play_state = 0;  // reported to scripts: 0 stopped, 1 playing, 2 paused
    std::deque<uint8_t> commands;
    int64_t commands_this_tick = 0;
    AudioSound* pending_sound = nullptr;
    AudioVoice* pending_voice = nullptr;
    int32_t listener_mask = 1;
    int32_t requested_ms = 0;
    float requested_position = 0.0f;
    float previous_gain = 1.0f;
    int64_t track_position = 0;
    int64_t track_length = INT64_MAX;

private:
    void lock_owner();
    void unlock_owner();
    int32_t fill_and_play();
    void unqueue_all();
};

// The library format of a stream's channel count: mono 16-bit for one channel, else stereo.
int32_t OggFormatOf(int32_t channels);
