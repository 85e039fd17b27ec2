// What the audio layer asks of the stream player, which feeds streamed and compressed sounds
// to their sources by decoding them while they play. The layer owns one player for the whole
// process; until a real one is set, the null player below refuses every sound it is handed
// (a play gives -1), so such sounds simply do not start.
#pragma once

#include <cstdint>
#include <vector>

class AudioSound;
class AudioVoice;
struct SyncGroupDebugInfo;

class AudioStreamPlayer {
public:
    virtual ~AudioStreamPlayer() = default;
    // Worker count and the number of library sources, after every new set of sources.
    virtual void Init(int32_t workers, int32_t sources)
    {
        (void)workers;
        (void)sources;
    }
    // Stops the workers and destroys every sync group.
    virtual void StopWorkers() {}
    // The tick's service of the streamed voices.
    virtual void Update(const std::vector<AudioVoice*>& voices) { (void)voices; }
    // Prints what the stream threads collected (also between update stages).
    virtual void ReportErrors() {}
    // group -1: starts the sound on the voice's source (-1 when refused). Any other group:
    // adds the sound to that sync group as a track (its index; -1 for a full group; 0 for a
    // group that does not exist).
    virtual int32_t PlaySound(AudioSound* sound, AudioVoice* voice, int32_t group)
    {
        (void)sound;
        (void)voice;
        (void)group;
        return -1;
    }
    virtual void Pause(int32_t source_index) { (void)source_index; }
    virtual void Resume(int32_t source_index, AudioVoice* voice)
    {
        (void)source_index;
        (void)voice;
    }
    virtual void Stop(int32_t source_index) { (void)source_index; }
    // 0 stopped, 1 playing, 2 paused.
    virtual int32_t State(int32_t source_index)
    {
        (void)source_index;
        return 0;
    }
    virtual void Seek(int32_t source_index, double seconds)
    {
        (void)source_index;
        (void)seconds;
    }
    virtual void SetLoop(int32_t source_index, bool loop)
    {
        (void)source_index;
        (void)loop;
    }
    virtual void SetLoopStart(int32_t source_index, double seconds)
    {
        (void)source_index;
        (void)seconds;
    }
    virtual void SetLoopEnd(int32_t source_index, double seconds)
    {
        (void)source_index;
        (void)seconds;
    }
    // Fills the sound's sample rate, channels, sample count and length from its stream.
    virtual void ReadStreamInfo(AudioSound* sound) { (void)sound; }
    // The play position of a streamed voice in seconds.
    virtual double TrackPosition(AudioVoice* voice, AudioSound* sound)
    {
        (void)voice;
        (void)sound;
        return 0.0;
    }
    // Decodes a compressed sound whole into a new library buffer; 0 when it cannot.
    virtual int32_t DecompressOgg(AudioSound* sound)
    {
        (void)sound;
        return 0;
    }

    // Sync groups, by their index in the group table (an index naming no group is ignored and
    // answered with -1, -1.0 or false).
    virtual int32_t CreateSyncGroup(bool loop)
    {
        (void)loop;
        return -1;
    }
    virtual void DestroySyncGroup(int32_t index) { (void)index; }
    virtual void StartSyncGroup(int32_t index) { (void)index; }
    virtual void StopSyncGroup(int32_t index) { (void)index; }
    virtual void PauseSyncGroup(int32_t index) { (void)index; }
    virtual void ResumeSyncGroup(int32_t index) { (void)index; }
    virtual bool IsSyncGroupPlaying(int32_t index)
    {
        (void)index;
        return false;
    }
    virtual bool IsSyncGroupPaused(int32_t index)
    {
        (void)index;
        return false;
    }
    virtual float GetSyncGroupTrackPosition(int32_t index)
    {
        (void)index;
        return -1.0f;
    }
    virtual int32_t GetSyncGroupSampleRate(int32_t index)
    {
        (void)index;
        return -1;
    }
    virtual int32_t GetSyncGroupChannels(int32_t index)
    {
        (void)index;
        return -1;
    }
    virtual void SetSyncGroupDebug(int32_t index) { (void)index; }
    // The debugged group's track count (0 without one) and its record: 0 when filled, 1
    // when no group is chosen or it does not exist (the group count is filled still).
    virtual int32_t GetSyncGroupDebugTrackCount() { return 0; }
    virtual int32_t GetSyncGroupDebugInfo(SyncGroupDebugInfo* record)
    {
        (void)record;
        return 1;
    }
};

// The player the layer uses (the null player until one is set; null restores it).
// Audio_HasStreamPlayer: whether a real one is set.
AudioStreamPlayer& Audio_StreamPlayer();
void Audio_SetStreamPlayer(AudioStreamPlayer* player);
bool Audio_HasStreamPlayer();
