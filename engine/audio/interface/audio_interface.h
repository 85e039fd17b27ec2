// The audio interface layer: the one road from the rest of the engine to the audio layer.
// Every operation returns a fixed result while audio is switched off ("-noaudio"); otherwise
// it checks what scripts hand over and forwards to the audio layer. It also reads the sound
// chunks of the game data file, loads audio-group files, starts, ticks and stops audio, and
// turns what the audio layer reports into async events. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"

class QJObjectBase;

// The audio-off flag: set once from the command line before start-up.
void AudioInterface_SetAudioOff(bool off);
bool AudioInterface_AudioOff();

// ---- sounds and voices (an id of 400000 or more is a voice handle) ----
// The voice handle, or -1. A sound with an external file whose file is not in the program's
// area raises "Failed to find streamed sound with path '%s'\n".
int32_t AudioInterface_PlaySound(const SoundPlayParams& params);
void AudioInterface_StopSound(int32_t id);
void AudioInterface_StopAll(bool immediate);
void AudioInterface_PauseSound(int32_t id);
void AudioInterface_ResumeSound(int32_t id);
void AudioInterface_PauseAll();
void AudioInterface_ResumeAll();
bool AudioInterface_IsPlaying(int32_t id);
bool AudioInterface_IsPaused(int32_t id);
bool AudioInterface_SoundExists(int32_t id);
// "<undefined>" when audio is off or the sound has no name.
std::string AudioInterface_GetSoundName(int32_t id);
int32_t AudioInterface_FindSoundByName(const char* name);
// Grows the list to the number of live sounds (never shortens it) and writes the ids.
void AudioInterface_GetSoundIds(std::vector<int32_t>* ids);
int32_t AudioInterface_GetSoundType(int32_t id);
int32_t AudioInterface_GetSoundGroup(int32_t id);
float AudioInterface_GetSoundLength(int32_t id);
float AudioInterface_GetGain(int32_t id);
void AudioInterface_SetGain(int32_t id, float gain, int32_t milliseconds);
float AudioInterface_GetPitch(int32_t id);
void AudioInterface_SetPitch(int32_t id, float pitch);
float AudioInterface_GetTrackPosition(int32_t id);
void AudioInterface_SetTrackPosition(int32_t id, float seconds);
bool AudioInterface_GetLoop(int32_t id);
void AudioInterface_SetLoop(int32_t id, bool loop);
double AudioInterface_GetLoopStart(int32_t id);
double AudioInterface_GetLoopEnd(int32_t id);
void AudioInterface_SetLoopStart(int32_t id, double seconds);
void AudioInterface_SetLoopEnd(int32_t id, double seconds);
int32_t AudioInterface_GetSoundListenerMask(int32_t id);
void AudioInterface_SetSoundListenerMask(int32_t id, int32_t mask);
int32_t AudioInterface_GetSystem();
bool AudioInterface_IsAvailable();
void AudioInterface_SetFalloffModel(int32_t model);
void AudioInterface_SetChannelCount(int32_t count);
double AudioInterface_DecibelsToGain(double decibels);
double AudioInterface_GainToDecibels(double gain);

// Fills params from a script struct ("sound", "priority", "loop", "gain", "offset", "pitch",
// "emitter" or else "position" {x, y, z, falloff_ref, falloff_max, falloff_fac},
// "listener_mask"). False after a raised error.
bool SoundPlayParams_FromStruct(QJObjectBase* object, SoundPlayParams* params);

// ---- sounds scripts make, sync groups ----
// The script-side checks raise their messages (the result is then -1 or false). A buffer
// sound or queued piece adds 1 to its engine buffer's use count until it is freed or played.
int32_t AudioInterface_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                         int32_t channels);
bool AudioInterface_FreeBufferSound(int32_t id);
int32_t AudioInterface_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels, int32_t notify);
int32_t AudioInterface_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
// Frees the queue and raises the events of its pieces before it returns.
bool AudioInterface_FreePlayQueue(int32_t queue);
// One "Audio Playback" event per finished piece; the pieces' buffers lose their use.
void AudioInterface_DrainQueueEvents();
// The save area first, then the program's bundle; "audio_create_stream: could not find
// file '%s'\n" and -1 when neither has the file.
int32_t AudioInterface_CreateStream(const char* name);
int32_t AudioInterface_DestroyStream(int32_t id);
void AudioInterface_NoteCheckedStream(int32_t id);
void AudioInterface_ForgetCheckedStream(int32_t id);
int32_t AudioInterface_CreateSyncGroup(bool looping);
void AudioInterface_DestroySyncGroup(int32_t group);
int32_t AudioInterface_PlayInSyncGroup(int32_t group, int32_t sound);
void AudioInterface_StartSyncGroup(int32_t group);
void AudioInterface_StopSyncGroup(int32_t group);
void AudioInterface_PauseSyncGroup(int32_t group);
void AudioInterface_ResumeSyncGroup(int32_t group);
float AudioInterface_SyncGroupGetTrackPos(int32_t group);
bool AudioInterface_SyncGroupIsPlaying(int32_t group);
bool AudioInterface_SyncGroupIsPaused(int32_t group);
// Between update stages: what the stream threads collected is printed.
void AudioInterface_UpdateStreams();

// ---- recording ----
int32_t AudioInterface_GetRecorderCount();
// A new ds_map {"name", "index", "data_format" 4, "sample_rate" 16000, "channels" 0}, or -1.
int32_t AudioInterface_GetRecorderInfo(int32_t device);
int32_t AudioInterface_StartRecording(int32_t device);
int32_t AudioInterface_StopRecording(int32_t channel);
// Once a frame: each capturing recorder's waiting samples in a new buffer, raised as an
// "Audio Recording" event that takes the buffer with it.
void AudioInterface_DeliverRecordings();

// ---- audio groups and the sound chunks ----
// Registers the SOND, AGRP and AUDO readers.
void Audio_RegisterChunkReaders();
bool AudioInterface_LoadGroup(int32_t group);
void AudioInterface_ProcessPendingGroups();
bool AudioInterface_UnloadGroup(int32_t group);
bool AudioInterface_GroupIsLoaded(int32_t group);
double AudioInterface_GroupGetLoadProgress(int32_t group);
std::string AudioInterface_GroupGetName(int32_t group);
float AudioInterface_GroupGetGain(int32_t group);
void AudioInterface_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
void AudioInterface_GroupStopAll(int32_t group);
std::vector<int32_t> AudioInterface_GroupGetAssets(int32_t group);

// ---- start-up, frame, shutdown, debug views ----
void AudioInterface_Init();
void AudioInterface_Update();
void AudioInterface_Shutdown();
// "System Event" {"event_type": "audio_system_status", "status": "available"/"unavailable"}.
void AudioInterface_SendSystemStatusEvent();
void AudioInterface_SetDebugView(bool on);
void AudioInterface_SetSyncGroupDebug(int32_t group);
// The overlay's audio window: one record per library source of the output; empty with audio
// off or without a device.
std::vector<VoiceDebugInfo> AudioInterface_GetVoiceDebugInfo();
// The overlay's mixer plots: the last block of each output device; empty with audio off.
struct QJALMixerRecord;
void AudioInterface_GetMixerTable(std::vector<QJALMixerRecord>* out);
// The sync-group view's figures: false (with only the group count filled) with audio off, no
// group chosen or a chosen group that does not exist; tracks gets one row per track.
struct SyncGroupDebugInfo;
struct SyncGroupDebugTrack;
bool AudioInterface_GetSyncDebugInfo(SyncGroupDebugInfo* info, std::vector<SyncGroupDebugTrack>* tracks);
