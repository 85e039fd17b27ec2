// Voice operations: taking a voice for a play, starting, pausing, resuming and stopping it,
// and the sound-or-voice controls behind the sound built-ins.
#include "engine/audio/layer/audio_voices.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/library/qjal.h"

namespace {

int32_t source_state(const AudioVoice* voice)
{
    int32_t state = 0;
    qjalGetSourcei(voice->SourceName(), AL_SOURCE_STATE, &state);
    return state;
}

// Every voice that an id names: the one voice of a handle, or every voice of a sound that
// passes the filter.
template <typename Fn>
void for_each_voice_of(int32_t id, Fn&& fn)
{
    if (SoundId_IsVoice(id)) {
        if (AudioVoice* voice = Audio_FindVoice(id)) fn(voice);
        return;
    }
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id)) fn(voice.get());
}

// Starts the sound on a voice whose source is set up; false when it does not start.
bool start_sound(AudioSound* sound, AudioVoice* voice)
{
    bool started = false;
    const int32_t src = voice->SourceName();
    if (sound->is_queue) {
        QJAL_SetPlayMask(int32_t(voice->listener_mask));
        qjalSourcePlay(src);
        started = true;
    } else if (sound->IsStreamPlayerSound()) {
        started = Audio_StreamPlayer().PlaySound(sound, voice, -1) != -1;
    } else if (sound->buffer > 0) {
        if (!sound->name.empty()) QJAL_SetBufferName(sound->buffer, sound->name.c_str());
        qjalSourcePlay(src);
        started = true;
    }
    if (started) {
        voice->stopped = false;
        voice->streamed = sound->IsStreamPlayerSound();
        voice->SetActive(true);
    } else if (voice->emitter != nullptr) {
        voice->emitter->RemoveVoice(voice);
        voice->emitter = nullptr;
    }
    return started;
}

void set_source_gain_now(AudioVoice* voice)
{
    if (voice->IsActive() && voice->soft_stop == 0 && voice->source_index >= 0)
        qjalSourcef(voice->SourceName(), AL_GAIN, voice->GetGain());
}

}  // namespace

AudioVoice* Audio_FindVoice(int32_t handle)
{
    for (auto& voice : Audio_State().voices)
        if (voice->IsActive() && voice->soft_stop == 0 && voice->handle == uint32_t(handle)) return voice.get();
    return nullptr;
}

AudioVoice* Audio_FindVoiceBySound(int32_t sound_id)
{
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(sound_id) && voice->soft_stop == 0) return voice.get();
    return nullptr;
}

bool Audio_IsVoicePlaying(const AudioVoice* voice)
{
    if (voice == nullptr || !voice->IsActive()) return false;
    AudioSound* sound = voice->Sound();
    if (sound == nullptr) return false;
    if (sound->IsStreamPlayerSound()) return true;
    int32_t state = source_state(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

AudioVoice* Audio_AllocateVoice(int32_t sound_id, float priority)
{
    AudioLayerState& s = Audio_State();
    AudioSound* sound = Audio_GetSound(sound_id);
    if (sound == nullptr) return nullptr;
    const bool stream_sound = sound->IsStreamPlayerSound();
    if (SoundId_IsQueue(sound_id)) {
        if (AudioVoice* voice = Audio_FindVoiceBySound(sound_id)) {
            AudioSound* its = voice->Sound();
            if (!voice->IsActive() || its == nullptr || (!its->IsStreamPlayerSound() && !Audio_IsVoicePlaying(voice)))
                return voice;
            std::printf("Warning: Can only play one instance of each audio queue.\n");
            return nullptr;
        }
    }
    for (auto& entry : s.voices) {
        AudioVoice* voice = entry.get();
        if (SoundId_IsQueue(int32_t(voice->sound_id))) {
            int32_t queued = -1;
            qjalGetSourcei(voice->SourceName(), AL_BUFFERS_QUEUED, &queued);
            if (queued != 0) continue;
        }
        if (!voice->IsActive() && voice->soft_stop == 0) return voice;
        if (voice->streamed) continue;
        int32_t state = source_state(voice);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            Audio_ReleaseVoice(voice);
            return voice;
        }
    }
    if (int32_t(s.voices.size()) < s.voice_limit) {
        auto voice = std::make_unique<AudioVoice>();
        voice->source_index = int32_t(s.voices.size());
        s.voices.push_back(std::move(voice));
        return s.voices.back().get();
    }
    AudioVoice* candidate = nullptr;
    for (auto& entry : s.voices) {
        AudioVoice* voice = entry.get();
        if (!voice->IsActive()) {
            candidate = voice;
            break;
        }
        if (voice->streamed && !stream_sound) continue;
        if (voice->priority < priority && (candidate == nullptr || voice->priority < candidate->priority))
            candidate = voice;
    }
    if (candidate == nullptr) return nullptr;
    Audio_StopVoice(candidate, true);
    return candidate;
}

int32_t Audio_PlayRequest(const SoundPlayRequest& request)
{
    if (request.Validate()) return -1;
    AudioVoice* voice = Audio_AllocateVoice(request.sound_id, request.priority);
    if (voice == nullptr) return -1;
    Audio_CheckALError("Before playing sound");
    voice->Start(request);
    if (!start_sound(request.sound, voice)) return -1;
    Audio_CheckALError("After playing sound");
    if (!SoundId_IsQueue(request.sound_id)) {
        if (PlaybackEventTracker* tracker = Audio_Tracker())
            tracker->OnVoiceStarted(voice->SourceName(), int32_t(voice->handle), request.sound_id);
    }
    return int32_t(voice->handle);
}

int32_t Audio_PlaySound(const SoundPlayParams& params)
{
    SoundPlayRequest request;
    request.FromParams(params);
    return Audio_PlayRequest(request);
}

void Audio_StopVoice(AudioVoice* voice, bool immediate)
{
    if (voice == nullptr) return;
    const bool queue = SoundId_IsQueue(int32_t(voice->sound_id));
    if (!voice->IsActive() && !queue) return;
    PlaybackEventTracker* tracker = Audio_Tracker();
    if (immediate) {
        if (!queue && voice->soft_stop <= 0 && tracker != nullptr) tracker->OnVoiceStopped(voice->SourceName());
        voice->stopped = true;
        AudioSound* sound = voice->Sound();
        if (sound == nullptr) return;
        if (sound->IsStreamPlayerSound()) {
            Audio_StreamPlayer().Stop(voice->source_index);
            return;
        }
        qjalSourceStop(voice->SourceName());
        if (int32_t code = qjalGetError(); code != 0)
            std::printf("Error stopping sound %d error code %d\n", int32_t(voice->sound_id), code);
        Audio_ReleaseVoice(voice);
        return;
    }
    if (voice->soft_stop != 0) return;
    voice->soft_stop = 1;
    voice->gain.Set(0.0f, 0);
    voice->priority = -1e9f;
    if (voice->source_index >= 0) qjalSourcef(voice->SourceName(), AL_GAIN, voice->GetGain());
    if (!queue && tracker != nullptr) tracker->OnVoiceStopped(voice->SourceName());
}

void Audio_ReleaseVoice(AudioVoice* voice)
{
    if (voice == nullptr) return;
    voice->SetActive(false);
    voice->soft_stop = 0;
    voice->stopped = false;
    if (voice->emitter != nullptr) {
        voice->emitter->RemoveVoice(voice);
        voice->emitter = nullptr;
    }
    Audio_ReleaseQueueBuffers(voice, int32_t(voice->sound_id), true);
    if (voice->source_index >= 0) qjalSourcei(voice->SourceName(), AL_BUFFER, 0);
}

void Audio_ReleaseQueueBuffers(AudioVoice* voice, int32_t queue_id, bool shutdown)
{
    if (voice == nullptr || voice->source_index < 0) return;
    const bool is_queue = SoundId_IsQueue(int32_t(voice->sound_id));
    // Only a play queue's source holds queued buffers; another voice has nothing to give back.
    if (!is_queue) return;
    AudioSound* sound = Audio_GetSound(int32_t(voice->sound_id));
    const bool wanted = sound != nullptr && sound->is_queue && sound->queue_notify;
    int32_t processed = -1;
    qjalGetSourcei(voice->SourceName(), AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        int32_t buffer = 0;
        qjalSourceUnqueueBuffers(voice->SourceName(), 1, &buffer);
        int32_t engine_buffer = -1;
        auto& table = Audio_State().buffer_sounds;
        for (size_t slot = 0; slot < table.size(); ++slot) {
            if (table[slot] && table[slot]->buffer == buffer) {
                engine_buffer = Audio_FreeBufferSound(100000 + int32_t(slot));
                break;
            }
        }
        if (wanted) Audio_AddQueueEvent({queue_id, engine_buffer, uint8_t(shutdown ? 1 : 0)});
    }
}

void Audio_PauseVoice(AudioVoice* voice)
{
    if (voice == nullptr || !voice->IsActive()) return;
    AudioSound* sound = voice->Sound();
    if (sound == nullptr) return;
    if (sound->IsStreamPlayerSound()) {
        Audio_StreamPlayer().Pause(voice->source_index);
        return;
    }
    if (source_state(voice) != AL_PLAYING) return;
    qjalSourcePause(voice->SourceName());
    if (int32_t code = qjalGetError(); code != 0)
        std::printf("Error pausing sound %d error code %d\n", int32_t(voice->sound_id), code);
}

void Audio_ResumeVoice(AudioVoice* voice)
{
    if (voice == nullptr || !voice->IsActive()) return;
    AudioSound* sound = voice->Sound();
    if (sound == nullptr) return;
    if (sound->IsStreamPlayerSound()) {
        Audio_StreamPlayer().Resume(voice->source_index, voice);
        return;
    }
    if (source_state(voice) != AL_PAUSED) return;
    QJAL_SetPlayMask(int32_t(voice->listener_mask));
    qjalSourcePlay(voice->SourceName());
    if (int32_t code = qjalGetError(); code != 0)
        std::printf("Error resuming sound %d error code %d\n", int32_t(voice->sound_id), code);
}

void Audio_SetVoiceGain(AudioVoice* voice, float gain, int32_t milliseconds)
{
    if (voice == nullptr) return;
    gain = gain > 0.0f ? gain : 0.0f;
    voice->gain.Set(gain, milliseconds);
    if (milliseconds == 0) set_source_gain_now(voice);
}

// ---- sound-or-voice operations ----

int32_t Audio_Stop(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return 0;
    }
    auto& voices = Audio_State().voices;
    for (auto& voice : voices)
        if (voice->sound_id == uint32_t(id) && !voice->stopped) Audio_StopVoice(voice.get(), false);
    return int32_t(voices.size());
}

int32_t Audio_StopAll(bool immediate)
{
    auto& voices = Audio_State().voices;
    for (auto& voice : voices) Audio_StopVoice(voice.get(), immediate);
    return int32_t(voices.size());
}

void Audio_PauseSound(int32_t id) { for_each_voice_of(id, Audio_PauseVoice); }
void Audio_ResumeSound(int32_t id) { for_each_voice_of(id, Audio_ResumeVoice); }

void Audio_PauseAll()
{
    for (auto& voice : Audio_State().voices)
        if (voice->IsActive()) Audio_PauseVoice(voice.get());
}

void Audio_ResumeAll()
{
    for (auto& voice : Audio_State().voices)
        if (voice->IsActive()) Audio_ResumeVoice(voice.get());
}

// A voice that is stopping, or whose stop has gone through, is not playing. A stopped stream stays
// alive until its player lets it go, and its stop count has run back to 0 by then: its stopped
// mark is what tells it from a stream that plays.
namespace {
bool playing_now(const AudioVoice* voice)
{
    return voice != nullptr && voice->soft_stop == 0 && !voice->stopped && Audio_IsVoicePlaying(voice);
}
}  // namespace

bool Audio_IsPlaying(int32_t id)
{
    if (SoundId_IsVoice(id)) return playing_now(Audio_FindVoice(id));
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id) && playing_now(voice.get())) return true;
    return false;
}

namespace {
bool voice_paused(const AudioVoice* voice)
{
    if (!voice->IsActive()) return false;
    if (voice->streamed) return Audio_StreamPlayer().State(voice->source_index) == 2;
    return source_state(voice) == AL_PAUSED;
}
}  // namespace

bool Audio_IsPaused(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr && voice_paused(voice);
    }
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id) && voice_paused(voice.get())) return true;
    return false;
}

void Audio_SetGain(int32_t id, float gain, int32_t milliseconds)
{
    gain = gain > 0.0f ? gain : 0.0f;
    if (SoundId_IsVoice(id)) {
        Audio_SetVoiceGain(Audio_FindVoice(id), gain, milliseconds);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    sound->gain.Set(gain, milliseconds);
    if (milliseconds != 0) return;
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id)) set_source_gain_now(voice.get());
}

float Audio_GetGain(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->gain.GetValue() : 0.0f;
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->gain.GetValue() : 0.0f;
}

void Audio_SetPitch(int32_t id, float pitch)
{
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return;
        voice->pitch = pitch;
        if (voice->source_index >= 0) qjalSourcef(voice->SourceName(), AL_PITCH, voice->GetPitch());
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    sound->pitch = pitch;
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id) && voice->IsActive() && voice->soft_stop == 0)
            qjalSourcef(voice->SourceName(), AL_PITCH, voice->GetPitch());
}

float Audio_GetPitch(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->pitch : 1.0f;
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->pitch : 1.0f;
}

void Audio_SetSoundListenerMask(int32_t id, uint32_t mask)
{
    if (!SoundId_IsVoice(id)) return;
    AudioVoice* voice = Audio_FindVoice(id);
    if (voice == nullptr) return;
    voice->listener_mask = mask;
    QJAL_SetSourceMask(voice->SourceName(), int32_t(mask));
}

uint32_t Audio_GetSoundListenerMask(int32_t id)
{
    AudioVoice* voice = SoundId_IsVoice(id) ? Audio_FindVoice(id) : nullptr;
    return voice != nullptr ? voice->listener_mask : 1u;
}

void Audio_SetTrackPosition(int32_t id, float seconds)
{
    seconds = seconds > 0.0f ? seconds : 0.0f;
    if (SoundId_IsQueue(id)) {
        std::printf("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (!SoundId_IsVoice(id)) {
        AudioSound* sound = Audio_GetSound(id);
        if (sound != nullptr && sound->GetLength() > seconds) sound->start_position = seconds;
        return;
    }
    AudioVoice* voice = Audio_FindVoice(id);
    if (voice == nullptr) return;
    AudioSound* sound = voice->Sound();
    if (sound != nullptr && sound->IsStreamPlayerSound()) {
        Audio_StreamPlayer().Seek(voice->source_index, seconds);
    } else if (Audio_IsVoicePlaying(voice)) {
        qjalSourcef(voice->SourceName(), AL_SEC_OFFSET, seconds);
        Audio_CheckALError("Set track position failed");
    }
}

float Audio_GetTrackPosition(int32_t id)
{
    AudioVoice* voice = nullptr;
    if (SoundId_IsVoice(id)) {
        voice = Audio_FindVoice(id);
    } else if (SoundId_IsQueue(id)) {
        voice = Audio_FindVoiceBySound(id);
    } else if (id >= 0) {
        AudioSound* sound = Audio_GetSound(id);
        return sound != nullptr ? sound->start_position : 0.0f;
    }
    if (voice == nullptr) return 0.0f;
    AudioSound* sound = voice->Sound();
    if (sound == nullptr) return 0.0f;
    if (!sound->IsStreamPlayerSound()) {
        float offset = 0.0f;
        qjalGetSourcef(voice->SourceName(), AL_SEC_OFFSET, &offset);
        return offset;
    }
    if (voice->stopped) return 0.0f;
    return float(Audio_StreamPlayer().TrackPosition(voice, sound));
}

void Audio_SetLoop(int32_t id, bool loop)
{
    if (!SoundId_IsVoice(id)) return;
    AudioVoice* voice = Audio_FindVoice(id);
    if (voice != nullptr && !SoundId_IsQueue(int32_t(voice->sound_id))) voice->SetLoop(loop);
}

bool Audio_GetLoop(int32_t id)
{
    if (!SoundId_IsVoice(id)) return false;
    AudioVoice* voice = Audio_FindVoice(id);
    return voice != nullptr && voice->GetLoop();
}

void Audio_SetLoopStart(int32_t id, double seconds)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice != nullptr && !SoundId_IsQueue(int32_t(voice->sound_id))) voice->SetLoopStart(seconds);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr || sound->is_queue) return;
    sound->GetLength();
    sound->SetLoopStart(seconds);
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id)) voice->SetLoopStart(sound->loop_start);
}

void Audio_SetLoopEnd(int32_t id, double seconds)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice != nullptr && !SoundId_IsQueue(int32_t(voice->sound_id))) voice->SetLoopEnd(seconds);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr || sound->is_queue) return;
    sound->GetLength();
    sound->SetLoopEnd(seconds);
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id)) voice->SetLoopEnd(sound->loop_end);
}

double Audio_GetLoopStart(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->GetLoopStart() : 0.0;
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->loop_start : 0.0;
}

double Audio_GetLoopEnd(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->GetLoopEnd() : 0.0;
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->loop_end : 0.0;
}

int32_t Audio_GetVoiceDebugCount()
{
    return QJAL_GetCurrentContext() != nullptr ? Audio_State().channel_count : 0;
}

int32_t Audio_GetVoiceDebugInfo(std::vector<VoiceDebugInfo>* out)
{
    if (QJAL_GetCurrentContext() == nullptr || out == nullptr) return 1;
    out->clear();
    const auto& voices = Audio_State().voices;
    for (size_t i = 0; i < Audio_State().source_names.size(); ++i) {
        const int32_t name = Audio_State().source_names[i];
        VoiceDebugInfo info;
        info.source = name;
        // Voice i plays on source i: its sound names the row.
        const AudioSound* sound = i < voices.size() && voices[i] ? voices[i]->Sound() : nullptr;
        if (sound != nullptr && !sound->name.empty()) info.label = sound->name.c_str();
        int32_t buffer = 0, state = 0;
        float gain = 0.0f;
        qjalGetSourcei(name, AL_BUFFER, &buffer);
        qjalGetSourcei(name, AL_BUFFERS_PROCESSED, &info.processed);
        qjalGetSourcei(name, AL_BUFFERS_QUEUED, &info.queued);
        qjalGetSourcef(name, AL_GAIN, &gain);
        qjalGetSourcei(name, AL_SAMPLE_OFFSET, &info.position);
        qjalGetSourcei(name, AL_SOURCE_STATE, &state);
        info.buffer = buffer > 0 ? buffer : -1;
        info.gain = int32_t(gain * 65535.0f);
        info.state = state == AL_PLAYING ? 1 : state == AL_PAUSED ? 2 : state == AL_STOPPED ? 3 : 0;
        if (buffer > 0) {
            int32_t size = 0, bits = 0, channels = 0;
            qjalGetBufferi(buffer, AL_SIZE, &size);
            qjalGetBufferi(buffer, AL_BITS, &bits);
            qjalGetBufferi(buffer, AL_CHANNELS, &channels);
            int32_t samples = bits > 0 && channels > 0 ? size / (bits / 8) / channels : 0;
            info.progress = samples > 0 ? float(info.position) / float(samples) : 0.0f;
        }
        qjalGetError();
        out->push_back(info);
    }
    return 0;
}
