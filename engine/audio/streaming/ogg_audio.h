// The stream manager: the one player of streamed and compressed sounds. Four worker threads
// each drive the stream channels of every fourth library source in a pass every 16 ms; work
// reaches a channel as command bytes, and a worker's messages wait in its error text until the
// main thread prints them. The manager also owns the table of sync groups.
//
// Every source has a channel: a worker has ceil(sources / 4) rows, so a source count that is
// not a multiple of four (audio_channel_num(5) makes 6 sources) still streams on every source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/streaming/ogg_channel.h"

class AudioSyncGroup;
struct SyncGroupDebugInfo;

class SOggWorker {
public:
    SOggWorker() = default;
    ~SOggWorker();
    SOggWorker(const SOggWorker&) = delete;
    SOggWorker& operator=(const SOggWorker&) = delete;

    // Makes the channels (row r plays the layer's source index + r x stride) and the thread.
    void Start(int32_t index, int32_t stride, int32_t rows, bool run_thread);
    // Asks the thread to end and joins it; the last pass releases every open channel.
    void Shutdown();
    // One pass; true once asked to quit.
    bool Tick();

    void Play(int32_t row, AudioSound* sound, AudioVoice* voice);
    void PostCommand(int32_t row, uint8_t command);
    int32_t GetState(int32_t row);
    void PauseResume(int32_t row, bool pause);
    void StopChannel(int32_t row);
    void SetPosition(int32_t row, float seconds);
    void SetLoopStart(int32_t row, double seconds);
    void SetLoopEnd(int32_t row, double seconds);
    void SetLoop(int32_t row, bool flag);
    // Appends to the error text (at most 2047 characters are kept).
    void AddErrorText(const char* message);
    // Prints "Error (thread index %d): " and the collected text, then empties it.
    void ReportErrors();
    SOggChannel* Channel(int32_t row) { return row >= 0 && row < rows ? channels[size_t(row)].get() : nullptr; }

    char error_text[2048] = {};
    bool error_pending = false;
    bool quit = false;
    bool started = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int32_t rows = 0;
    int32_t index = -1;
    QJALMutex lock;
    QJALThread thread;

private:
    static uint64_t thread_main(void* arg);
    void carry_out(SOggChannel& ch, uint8_t command);
};

class COggAudio final : public AudioStreamPlayer {
public:
    COggAudio() = default;
    ~COggAudio() override;

    void Init(int32_t workers, int32_t sources) override;
    void StopWorkers() override { Shutdown(); }
    void Shutdown();
    void Update(const std::vector<AudioVoice*>& voices) override;
    void ReportErrors() override;
    int32_t PlaySound(AudioSound* sound, AudioVoice* voice, int32_t group) override;
    void Pause(int32_t s) override;
    void Resume(int32_t s, AudioVoice* voice) override;
    void Stop(int32_t s) override;
    int32_t State(int32_t s) override;
    void Seek(int32_t s, double seconds) override;
    void SetLoop(int32_t s, bool loop) override;
    void SetLoopStart(int32_t s, double seconds) override;
    void SetLoopEnd(int32_t s, double seconds) override;
    void ReadStreamInfo(AudioSound* sound) override;
    double TrackPosition(AudioVoice* voice, AudioSound* sound) override;
    int32_t DecompressOgg(AudioSound* sound) override;

    int32_t CreateSyncGroup(bool loop) override;
    void DestroySyncGroup(int32_t index) override;
    void StartSyncGroup(int32_t index) override;
    void StopSyncGroup(int32_t index) override;
    void PauseSyncGroup(int32_t index) override;
    void ResumeSyncGroup(int32_t index) override;
    bool IsSyncGroupPlaying(int32_t index) override;
    bool IsSyncGroupPaused(int32_t index) override;
    float GetSyncGroupTrackPosition(int32_t index) override;
    int32_t GetSyncGroupSampleRate(int32_t index) override;
    int32_t GetSyncGroupChannels(int32_t index) override;
    void SetSyncGroupDebug(int32_t index) override { m_debug_group = index; }
    int32_t GetSyncGroupDebugTrackCount() override;
    int32_t GetSyncGroupDebugInfo(SyncGroupDebugInfo* record) override;
    // Whether a sync group's track holds the sound (a destroyed stream waits for it).
    bool SyncGroupsHold(const AudioSound* sound);

    // The worker of source s (started on demand) and its row.
    SOggWorker* GetWorker(int32_t s, int32_t* row);
    // The channel of s when its worker has started; never starts a worker.
    SOggChannel* FindChannel(int32_t s);
    int32_t WorkerCount() const { return m_worker_count; }
    int32_t Rows() const { return m_rows; }

    // Tests: workers and groups start no threads; Pump runs one pass of each by hand.
    void SetManualForTest(bool manual) { m_manual = manual; }
    void PumpForTest();

private:
    AudioSyncGroup* group_at(int32_t index);

    std::vector<std::unique_ptr<SOggWorker>> m_workers;
    std::vector<std::unique_ptr<AudioSyncGroup>> m_groups;
    int32_t m_worker_count = 0;
    int32_t m_rows = 0;
    int32_t m_debug_group = -1;
    bool m_manual = false;
};

// The process's stream manager (the app makes it the audio layer's stream player).
COggAudio& OggAudio();
