// The voice operations of the audio layer: taking a voice for a play (a free one, a stopped
// one, a new one up to the voice limit, else stealing the lowest priority), starting, pausing,
// resuming and stopping voices, and the sound-or-voice controls behind the sound built-ins
// (gain, pitch, listener mask, track position, loop points, the playing queries).
#pragma once

#include <cstdint>
#include <vector>

class AudioVoice;
struct SoundPlayParams;
struct SoundPlayRequest;

// The first voice that is active, not in a soft stop and carries the handle.
AudioVoice* Audio_FindVoice(int32_t handle);
// The first voice that carries the sound id and is not in a soft stop (active or not).
AudioVoice* Audio_FindVoiceBySound(int32_t sound_id);
bool Audio_IsVoicePlaying(const AudioVoice* voice);
AudioVoice* Audio_AllocateVoice(int32_t sound_id, float priority);
// Checks, takes a voice, starts it and watches it for its end; the handle or -1.
int32_t Audio_PlayRequest(const SoundPlayRequest& request);
int32_t Audio_PlaySound(const SoundPlayParams& params);
// Immediate: stops the source (or the stream) and releases the voice. Soft: mutes at once,
// lowest priority, and Audio_Tick stops it for good two ticks later.
void Audio_StopVoice(AudioVoice* voice, bool immediate);
// Inactive, no soft stop, no stop flag, off its emitter, queue pieces given back, no buffer.
void Audio_ReleaseVoice(AudioVoice* voice);
void Audio_ReleaseQueueBuffers(AudioVoice* voice, int32_t queue_id, bool shutdown);
void Audio_PauseVoice(AudioVoice* voice);
void Audio_ResumeVoice(AudioVoice* voice);
void Audio_SetVoiceGain(AudioVoice* voice, float gain, int32_t milliseconds);

// Sound-or-voice operations: a handle acts on its voice, a sound id on the sound's stored
// value and its voices.
int32_t Audio_Stop(int32_t id);
int32_t Audio_StopAll(bool immediate);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
void Audio_SetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_GetGain(int32_t id);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetPitch(int32_t id);
void Audio_SetSoundListenerMask(int32_t id, uint32_t mask);
uint32_t Audio_GetSoundListenerMask(int32_t id);
void Audio_SetTrackPosition(int32_t id, float seconds);
float Audio_GetTrackPosition(int32_t id);
void Audio_SetLoop(int32_t id, bool loop);
bool Audio_GetLoop(int32_t id);
void Audio_SetLoopStart(int32_t id, double seconds);
void Audio_SetLoopEnd(int32_t id, double seconds);
double Audio_GetLoopStart(int32_t id);
double Audio_GetLoopEnd(int32_t id);

// One record per source of the current context, in its list order (the overlay's audio window).
struct VoiceDebugInfo {
    int32_t source = 0;
    int32_t buffer = -1;
    const char* label = "none";
    int32_t processed = 0;
    int32_t queued = 0;
    int32_t gain = 0;  // gain x 65535
    int32_t position = 0;
    float progress = 0.0f;
    int32_t state = 0;  // 0 initial, 1 playing, 2 paused, 3 stopped
};
// The number of sources of the current context (0 without one).
int32_t Audio_GetVoiceDebugCount();
// Fills the records; 1 without a context, else 0.
int32_t Audio_GetVoiceDebugInfo(std::vector<VoiceDebugInfo>* out);
