// The audio layer: the engine's audio state between the audio built-ins and the audio library.
// It owns the tables of sounds (assets, buffer sounds, play queues, streams), the voices and
// the library sources they play on, the emitters, the one listener and the playback-event
// tracker, and runs once a frame (Audio_Tick). It never raises script errors: a bad id gives a
// neutral result, sometimes with a line on standard output.
//
// Sound ids: a negative id names nothing; id / 100000 picks the table (1 buffer sounds,
// 2 play queues, 3 streams, any other the asset table) and id % 100000 the slot. Ids of
// 400000 and above are voice handles, given out from 400001 and never reused; every
// operation that takes either kind tests for a handle first.
//
// Everything here runs on the main thread, except where a function says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/layer/playback_events.h"

class AudioEmitter;
class AudioListener;
class AudioGroupManager;
class AudioVoice;

constexpr int32_t k_first_voice_handle = 400001;
constexpr int32_t k_voice_handle_base = 400000;
constexpr bool SoundId_IsVoice(int32_t id) { return id >= k_voice_handle_base; }
constexpr bool SoundId_IsQueue(int64_t id) { return id >= 200000 && id <= 299999; }

// A play queue's finished piece (Audio_Tick and the queue calls make them).
struct QueueEventRecord {
    int32_t queue_id = 0;
    int32_t buffer_index = 0;
    uint8_t shutdown = 0;
};

// ---- start-up, tick and shutdown ----
// Opens the output (the null device when no other opens) with the library context, creates the
// bus manager, the listener, the sources, the tracker, and the buffers of group 0's sounds.
void Audio_Init();
// One audio frame: device change, playback events, clocks, groups, listener, stream player,
// gain ramps, voice gains and soft stops, emitter voices, play-queue pieces.
void Audio_Tick();
// Stops every voice and frees sources, listener, groups, emitters, the four sound tables,
// voices, the context and the bus manager; Audio_Init may then start afresh.
void Audio_Shutdown();
bool Audio_IsRunning();
// Generates count library sources into a new source-name array (voice limit count - 1 while
// it does, then count) and gives the stream player its four workers and the source count.
void Audio_CreateSources(int32_t count);
// The most channels audio_channel_num may ask for (a multiple of 4).
constexpr int32_t k_AudioMaxChannels = 1024;
// n := max(2, min(requested, k_AudioMaxChannels)); count := n + n % 4. A new count stops every voice, replaces the
// sources and voices, and reports the voices not yet reported as stopped.
void Audio_SetChannelCount(int32_t requested);
int32_t Audio_ChannelCount();
int32_t Audio_VoiceLimit();
// Stores the kind, then sets the library's distance model (unknown kinds print and stay).
void Audio_SetFalloffModel(uint32_t kind);
uint32_t Audio_FalloffKind();
// The distance model of the stored falloff kind; -1 (with a line) for an unknown kind.
int32_t Audio_GetDistanceModel();
// Reads and clears the library error; prints "OpenAL error: %d (%s)\n" (or without the label).
int32_t Audio_CheckALError(const char* label);
bool Audio_IsAvailable();
// 0 with the oldest playback-ended record, 1 when there is none (or no out place).
int32_t Audio_NextPlaybackEnded(PlaybackEndedRecord* out);
PlaybackEventTracker* Audio_Tracker();

// ---- sound table ----
int32_t Audio_RegisterSound(const SoundDefinition& definition);
// Attaches a data entry to the first asset of that group and data index (none: nothing).
AudioSound* Audio_AttachSoundData(int32_t group, int32_t data_index, const uint8_t* entry);
// A new group (ids from 0) that takes every registered sound of its id; -1 when none is made.
int32_t Audio_RegisterGroup(const char* name);
AudioSound* Audio_GetSound(int32_t id);
AudioSound* Audio_GetStream(int32_t slot);
// The asset name at that index of the name list; null for none or an empty name.
const char* Audio_GetSoundName(int32_t index);
int32_t Audio_FindSoundByName(const char* name);
int32_t Audio_GetSoundCount();
// The live ids of the four tables in order (slot, 100000 + slot, 200000 + slot, 300000 + slot).
std::vector<int32_t> Audio_GetSoundIds();
float Audio_GetSoundLength(int32_t id);
int32_t Audio_GetSoundType(int32_t id);
int32_t Audio_GetSoundGroup(int32_t id);
// The external file of a sound (kind 100, streams); null for none.
const char* Audio_GetSoundFilePath(int32_t id);
bool Audio_SoundExists(int32_t id);
void Audio_CreateSoundBuffer(AudioSound* sound);
void Audio_ReleaseSoundBuffer(AudioSound* sound);
// The loader thread's work: the buffers of every sound of the group, in slot order.
void Audio_LoadGroupSounds(int32_t group);
// True when no active voice plays a sound of the group.
bool Audio_GroupIsSilent(int32_t group);
// Takes the queued records of finished play-queue pieces.
std::vector<QueueEventRecord> Audio_TakeQueueEvents();
// Frees a buffer sound (its voices stop at once); the engine buffer it came from, or -1.
int32_t Audio_FreeBufferSound(int32_t id);

// ---- sounds made at run time (buffer sounds, play queues, streams) and sync groups ----
// A buffer sound playing length bytes from samples + offset (which must outlive it): bytes
// per sample 1 (unsigned) or 2, channels 1 stereo, 0 or 2 mono. 100000 + slot, or -1.
int32_t Audio_CreateBufferSound(const uint8_t* samples, int32_t engine_buffer, int32_t bytes_per_sample, int32_t rate,
                                int32_t offset, int32_t length, int32_t channels);
// "create queue %d\n"; 200000 + slot.
int32_t Audio_CreatePlayQueue(int32_t bytes_per_sample, int32_t rate, int32_t channels, bool notify);
// Makes a buffer sound of the piece and queues it on the queue's voice (taking one when the
// queue has none); the voice's handle, or -1 with a line.
int32_t Audio_QueueBufferSound(int32_t queue_id, const uint8_t* samples, int32_t engine_buffer, int32_t offset,
                               int32_t length);
// Gives back every queued piece (shutdown records), stops the voice and frees the queue.
bool Audio_FreePlayQueue(int32_t id);
// A stream of the Ogg file at path: 300000 + slot.
int32_t Audio_CreateStream(const std::string& path);
// 1, or -1 (with a line for an id outside 300000-399999). The record waits for the stream
// player to let go of it.
int32_t Audio_DestroyStream(int32_t id);
int32_t Audio_CreateSyncGroup(bool loop);
// The new track's index (-1 full; 0 for a group that does not exist), or -1 after a refusal.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound_id);

// ---- recording ----
// The number of capture devices (the list is asked for again; an unchanged one keeps its order).
int32_t Audio_GetRecorderCount();
// 0 with the device's name; 1 (with "audio_get_recorder_info: device %d does not exist\n")
// for no such device, or without an out place.
int32_t Audio_GetRecorderName(int32_t index, std::string* out);
// The recorder handle capturing the device (the same handle when it already is), or -1.
int32_t Audio_StartRecording(int32_t index);
// 0 when the handle was capturing and has stopped (its handle is given out again later); -1.
int32_t Audio_StopRecording(int32_t handle);
// Every handle given out so far: the delivery walks 0 up to it.
int32_t Audio_RecorderHandleCount();
// 0 with the bytes waiting on a capturing recorder; 1 otherwise.
int32_t Audio_CaptureAvailable(int32_t handle, int32_t* bytes);
// Reads bytes (even, not negative) of samples; 0, or 1 on any failure.
int32_t Audio_CaptureRead(int32_t handle, void* destination, int32_t bytes);
// Stops every capturing recorder and empties the table (audio shutdown).
void Audio_ShutdownRecording();

// ---- audio groups ----
AudioGroupManager& Audio_Groups();
int32_t Audio_GroupCount();
std::vector<int32_t> Audio_GroupGetAssets(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
bool Audio_GroupIsUnloaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
std::string Audio_GroupGetName(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
// Every active voice of the group's sounds gets a soft stop; the number of voices.
int32_t Audio_GroupStopAll(int32_t group);
// Hands the group its file image and starts its loader; false (the image not taken) when refused.
bool Audio_GroupBeginLoad(int32_t group, uint8_t* image);
bool Audio_UnloadGroup(int32_t group);
int32_t Audio_PopLoadedGroup();
uint8_t* Audio_PopGroupDataToFree();

// ---- emitters and the listener ----
// The emitter in use at index; none for -1, for an index outside the table (with a warning)
// and for a free emitter.
AudioEmitter* Audio_GetEmitter(int32_t index);
// The first free emitter reset, else a new one; marked in use. Its index.
int32_t Audio_CreateEmitter();
std::vector<AudioEmitter*> Audio_Emitters();
AudioListener* Audio_Listener();

// ---- layer state for the voice code and tests ----
std::vector<AudioVoice*> Audio_Voices();
int32_t Audio_SourceName(int32_t source_index);
uint32_t Audio_NextVoiceHandle();
uint32_t Audio_TakeVoiceHandle();
void Audio_AddQueueEvent(const QueueEventRecord& record);
