// A sync group: several streamed or compressed sounds (tracks) played in lock-step as one
// sound. The group's thread decodes every track chunk by chunk, adds the chunks into one of
// two 16 KiB mix buffers with 16-bit saturation and a per-chunk gain ramp, and keeps the two
// buffers queued on the group's one library source, so the tracks cannot drift apart.
//
// The group's lock guards commands, state, failed, quit, the error text, trackCount,
// sampleRate, format, position and the tracks' busy, pending sound and position. The thread
// owns the decoders, the mix buffers and the source's queue.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/streaming/ogg_channel.h"

// Commands of a group.
enum : int32_t { k_group_start = 1, k_group_stop = 8, k_group_pause = 16, k_group_resume = 32 };

struct SyncGroupDebugTrack {
    int32_t track = 0;
    const char* name = "NULL";
    int32_t channels = 1;
    int32_t sample_rate = 44100;
    int64_t length = 0;
    int64_t track_length = 0;
    bool muted = false;
};

struct SyncGroupDebugInfo {
    int32_t group_count = 0;
    int32_t index = 0;
    int32_t source_state = 0;
    int64_t position = 0;
    int32_t buffers_queued = 0;
    int32_t fail_count = 0;
    float buffer_progress = 0.0f;
    int32_t track_count = 0;
    // The caller's array; on entry track_count is its row count, on return the group's.
    SyncGroupDebugTrack* tracks = nullptr;
};

class AudioSyncGroup {
public:
    AudioSyncGroup() = default;
    ~AudioSyncGroup();
    AudioSyncGroup(const AudioSyncGroup&) = delete;
    AudioSyncGroup& operator=(const AudioSyncGroup&) = delete;

    // Makes rows tracks, the mix block, the source and its two buffers, and the thread.
    void Init(int32_t index, int32_t rows, bool loop, bool run_thread);
    void Shutdown();
    // One pass of the thread; true when the thread ends.
    bool Tick();

    void PostCommand(int32_t command);
    int32_t GetState();
    void Play();
    void Stop();
    void Pause();
    void Resume();
    // The new track's index, or -1 (with a warning) when the group is full.
    int32_t AddTrack(AudioSound* sound);
    void AddErrorText(const char* message);
    // Prints the collected text after "Error (thread index %d): "; the failed flag.
    bool ReportErrors();
    int64_t GetLongestTrack();
    float TrackPositionSeconds();
    int32_t SampleRate();
    int32_t Channels();
    bool Holds(const AudioSound* sound);
    void FillDebugInfo(SyncGroupDebugInfo* record);
    int32_t TrackCount();

    // Adds bytes of 16-bit samples into the current mix buffer, ramping the gain across them.
    void MixChunk(const int16_t* source, int32_t bytes, float start_gain, float end_gain);
    QJALMutex& Lock() { return m_lock; }

    bool loop = false;

private:
    static uint64_t thread_main(void* arg);
    bool open_tracks();
    void mix_tracks();
    void update_position();
    void reset_positions();
    void close_tracks();
    void unqueue_all();
    // Takes the oldest played buffer off the source, mixes the next chunk into it, queues it.
    void refill();

    char m_error_text[2048] = {};
    bool m_error_pending = false;
    bool m_failed = false;
    bool m_quit = false;
    bool m_started = false;
    std::vector<std::unique_ptr<SOggChannel>> m_tracks;
    int32_t m_max_tracks = 0;
    int32_t m_track_count = 0;
    int32_t m_index = -1;
    int64_t m_position = 0;
    int32_t m_fail_count = 0;
    int32_t m_sample_rate = 0;
    int32_t m_format = 0;
    QJALMutex m_lock;
    QJALThread m_thread;
    int32_t m_state = 0;
    std::deque<int32_t> m_commands;
    uint8_t* m_mix_block = nullptr;
    int16_t* m_mix[2] = {nullptr, nullptr};
    int32_t m_buffers[2] = {0, 0};
    int32_t m_source = 0;
    int32_t m_current_mix = 0;
    bool m_restart = false;  // the thread's own: the source was restarted after running dry
};

// Appends a message to an error text of 2048 characters (shared by workers and groups).
void StreamErrors_Append(char (&text)[2048], bool* pending, const char* message);
