// Play requests, their checks, and how a voice takes a request and sets up its source.
#include "engine/audio/layer/audio_voice.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_groups.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/library/qjal.h"

void SoundPlayParams_Init(SoundPlayParams* params)
{
    if (params != nullptr) *params = SoundPlayParams{};
}

void SoundPlayRequest::SetSound(int32_t id, int32_t index, double request_priority, bool request_loop)
{
    sound_id = id;
    sound = Audio_GetSound(id);
    emitter_index = index;
    emitter = Audio_GetEmitter(index);
    loop = request_loop;
    gain = 1.0f;
    start_offset = -1.0f;
    pitch = 1.0f;
    priority = float(request_priority);
    listener_mask = emitter != nullptr ? emitter->listener_mask : 1u;
}

void SoundPlayRequest::FromParams(const SoundPlayParams& p)
{
    x = y = z = 0.0f;
    falloff_ref = 0.0f;
    falloff_max = 1.0f;
    falloff_factor = 1.0f;
    sound = nullptr;
    emitter = nullptr;
    sound_id = -1;
    emitter_index = -1;
    kind = p.kind;
    SetSound(p.sound, p.emitter, p.priority, p.loop);
    gain = float(p.gain);
    start_offset = float(p.offset);
    pitch = float(p.pitch);
    listener_mask = p.listener_mask;
    x = p.x;
    y = p.y;
    z = p.z;
    falloff_ref = p.falloff_ref;
    falloff_max = p.falloff_max;
    falloff_factor = p.falloff_factor;
}

void SoundPlayRequest::InitForQueue(int32_t id, double request_priority, bool request_loop)
{
    kind = 0;
    x = y = z = 0.0f;
    falloff_ref = 0.0f;
    falloff_max = 1.0f;
    falloff_factor = 1.0f;
    SetSound(id, -1, request_priority, request_loop);
}

bool SoundPlayRequest::Validate() const
{
    if (sound == nullptr) {
        std::printf("Error: No sound found for asset index %d\n", sound_id);
        return true;
    }
    if (!Audio_Groups().IsLoaded(sound->group)) {
        const char* name = Audio_GetSoundName(sound_id);
        std::printf("Error: Audio group for %s (%d) is not loaded\n", name != nullptr ? name : "<undefined>",
                    sound->group);
        return true;
    }
    if (kind == 2) {
        if (emitter == nullptr) {
            std::printf("Error: No emitter found for index %d\n", emitter_index);
            return true;
        }
        if (!emitter->in_use) {
            std::printf("Error: Emitter %d is inactive\n", emitter_index);
            return true;
        }
    }
    return false;
}

AudioVoice::AudioVoice() : listener_mask(Audio_DefaultListenerMask()) {}

void AudioVoice::Start(const SoundPlayRequest& r)
{
    soft_stop = 0;
    handle = Audio_TakeVoiceHandle();
    sound_id = uint32_t(r.sound_id);
    priority = r.priority;
    loop = SoundId_IsQueue(r.sound_id) ? false : r.loop;
    gain.Set(r.gain, 0);
    start_offset = r.start_offset;
    pitch = r.pitch;
    listener_mask = r.listener_mask;
    emitter = r.emitter;
    if (r.sound != nullptr) {
        loop_start = r.sound->loop_start;
        loop_end = r.sound->loop_end;
    }
    if (r.kind == 2 && r.emitter != nullptr) r.emitter->AddVoice(this);
    ApplyToSource(r);
}

void AudioVoice::ApplyToSource(const SoundPlayRequest& r)
{
    const int32_t src = SourceName();
    AudioSound* s = r.sound;
    if (s != nullptr && s->IsStreamPlayerSound()) {
        qjalSourcei(src, AL_LOOPING, 0);
    } else if (SoundId_IsQueue(r.sound_id)) {
        // A play queue's buffers are queued on the source by the queue itself.
    } else if (s != nullptr) {
        qjalSourcei(src, AL_BUFFER, s->buffer);
        qjalSourcef(src, AL_SEC_OFFSET, GetStartOffset());
        qjalSourcei(src, AL_LOOPING, r.loop ? 1 : 0);
        QJAL_SetSourceLoopPoint(src, QJAL_LOOP_START, loop_start);
        QJAL_SetSourceLoopPoint(src, QJAL_LOOP_END, loop_end);
    }
    qjalSourcef(src, AL_GAIN, GetGain());
    qjalSourcef(src, AL_PITCH, GetPitch());
    QJAL_SetSourceBus(src, GetBus());
    QJAL_SetPlayMask(int32_t(listener_mask));
    switch (r.kind) {
    case 0:
        qjalSourcef(src, AL_MAX_DISTANCE, 100000.0f);
        qjalSourcei(src, AL_SOURCE_RELATIVE, 1);
        qjalSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
        qjalSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        break;
    case 1:
        qjalSourcef(src, AL_MAX_DISTANCE, r.falloff_max);
        qjalSourcei(src, AL_SOURCE_RELATIVE, 0);
        qjalSource3f(src, AL_POSITION, r.x, r.y, r.z);
        qjalSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        qjalSourcef(src, AL_REFERENCE_DISTANCE, r.falloff_ref);
        qjalSourcef(src, AL_ROLLOFF_FACTOR, r.falloff_factor);
        qjalSourcei(src, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
        break;
    case 2:
        if (AudioEmitter* e = r.emitter) {
            qjalSourcef(src, AL_MAX_DISTANCE, e->falloff_max);
            qjalSourcei(src, AL_SOURCE_RELATIVE, 0);
            qjalSource3f(src, AL_POSITION, e->x, e->y, e->z);
            qjalSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
            qjalSourcef(src, AL_REFERENCE_DISTANCE, e->falloff_ref);
            qjalSourcef(src, AL_ROLLOFF_FACTOR, e->falloff_factor);
            qjalSourcei(src, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
        }
        break;
    default: break;
    }
}

AudioSound* AudioVoice::Sound() const { return Audio_GetSound(int32_t(sound_id)); }

int32_t AudioVoice::SourceName() const { return Audio_SourceName(source_index); }

float AudioVoice::GetGain() const
{
    float value = gain.GetValue();
    AudioSound* s = Sound();
    if (s != nullptr) value *= s->gain.GetValue();
    if (emitter != nullptr) value *= emitter->gain;
    if (s != nullptr) {
        if (AudioGroup* group = Audio_Groups().FindGroup(s->group)) value *= group->GetGain();
    }
    return value;
}

float AudioVoice::GetPitch() const
{
    AudioSound* s = Sound();
    float value = (s != nullptr ? s->pitch : 1.0f) * pitch;
    if (emitter != nullptr) value *= emitter->pitch;
    return value;
}

float AudioVoice::GetStartOffset() const
{
    if (start_offset != -1.0f) return start_offset;
    AudioSound* s = Sound();
    return s != nullptr ? s->start_position : 0.0f;
}

AudioBus* AudioVoice::GetBus() const
{
    if (emitter != nullptr) return emitter->GetBus();
    AudioBusManager* buses = Audio_GetBusManager();
    return buses != nullptr ? buses->GetMainBus() : nullptr;
}

bool AudioVoice::LoopReady() const { return IsActive() && soft_stop <= 0 && source_index != -1; }
bool AudioVoice::GetLoop() const { return LoopReady() && loop; }
double AudioVoice::GetLoopStart() const { return LoopReady() ? loop_start : 0.0; }
double AudioVoice::GetLoopEnd() const { return LoopReady() ? loop_end : 0.0; }

double AudioVoice::GetEffectiveLoopEnd() const
{
    if (!LoopReady()) return 0.0;
    if (loop_end > 0.0) return loop_end;
    AudioSound* s = Sound();
    return s != nullptr ? double(s->GetLength()) : -1.0;
}

void AudioVoice::SetLoop(bool value)
{
    if (!LoopReady()) return;
    loop = value;
    if (streamed)
        Audio_StreamPlayer().SetLoop(source_index, value);
    else
        qjalSourcei(SourceName(), AL_LOOPING, value ? 1 : 0);
}

void AudioVoice::SetLoopStart(double seconds)
{
    if (!LoopReady()) return;
    loop_start = std::min(GetEffectiveLoopEnd(), std::max(seconds, 0.0));
    if (streamed)
        Audio_StreamPlayer().SetLoopStart(source_index, loop_start);
    else
        QJAL_SetSourceLoopPoint(SourceName(), QJAL_LOOP_START, loop_start);
}

void AudioVoice::SetLoopEnd(double seconds)
{
    if (!LoopReady()) return;
    double lower = seconds <= 0.0 ? 0.0 : loop_start;
    AudioSound* s = Sound();
    double length = s != nullptr ? double(s->GetLength()) : 0.0;
    loop_end = std::min(length, std::max(seconds, lower));
    if (streamed)
        Audio_StreamPlayer().SetLoopEnd(source_index, loop_end);
    else
        QJAL_SetSourceLoopPoint(SourceName(), QJAL_LOOP_END, loop_end);
}
