// Emitters and the listener.
#include "engine/audio/layer/audio_emitter.h"

#include <cstdio>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/library/qjal.h"

namespace {
uint32_t g_default_listener_mask = 1;

void move_to_main_bus(AudioEmitter* emitter)
{
    if (AudioBusManager* buses = Audio_GetBusManager()) buses->MoveEmitterToMainBus(emitter);
}
}  // namespace

uint32_t Audio_DefaultListenerMask() { return g_default_listener_mask; }
void Audio_SetDefaultListenerMask(uint32_t mask) { g_default_listener_mask = mask; }

AudioEmitter::AudioEmitter() : listener_mask(g_default_listener_mask) { move_to_main_bus(this); }

AudioEmitter::~AudioEmitter()
{
    for (AudioVoice* voice : voices)
        if (voice != nullptr && voice->emitter == this) voice->emitter = nullptr;
    if (AudioBusManager* buses = Audio_GetBusManager()) buses->ForgetEmitter(this);
}

void AudioEmitter::Reset()
{
    x = y = z = 0.0f;
    vx = vy = vz = 0.0f;
    in_use = false;
    falloff_ref = 100.0f;
    falloff_max = 100000.0f;
    falloff_factor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listener_mask = g_default_listener_mask;
    voices.clear();
    move_to_main_bus(this);
}

void AudioEmitter::AddVoice(AudioVoice* voice)
{
    for (AudioVoice*& entry : voices) {
        if (entry == nullptr || !entry->IsActive()) {
            entry = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void AudioEmitter::RemoveVoice(AudioVoice* voice)
{
    for (AudioVoice*& entry : voices) {
        if (entry == voice) {
            entry = nullptr;
            if (voice != nullptr) voice->emitter = nullptr;
            return;
        }
    }
}

void AudioEmitter::SetBus(AudioBus* bus)
{
    m_bus = bus;
    for (AudioVoice* voice : voices)
        if (voice != nullptr) QJAL_SetSourceBus(Audio_SourceName(voice->source_index), bus);
}

void AudioListener::SetPosition(float px, float py, float pz)
{
    position[0] = px;
    position[1] = py;
    position[2] = pz;
}

void AudioListener::SetVelocity(float px, float py, float pz)
{
    velocity[0] = px;
    velocity[1] = py;
    velocity[2] = pz;
}

void AudioListener::SetOrientation(float at_x, float at_y, float at_z, float up_x, float up_y, float up_z)
{
    look_at[0] = at_x;
    look_at[1] = at_y;
    look_at[2] = at_z;
    up[0] = up_x;
    up[1] = up_y;
    up[2] = up_z;
}

void AudioListener::SetGain(float value)
{
    m_gain = value;
    if (QJAL_GetCurrentContext() != nullptr) qjalListenerf(AL_GAIN, value);
}

void AudioListener::Apply() const
{
    if (QJAL_GetCurrentContext() == nullptr) return;
    qjalListener3f(AL_POSITION, position[0], position[1], position[2]);
    if (int32_t code = qjalGetError(); code != 0) std::printf("Error setting listener position %d\n", code);
    qjalListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    if (int32_t code = qjalGetError(); code != 0) std::printf("Error setting listener velocity %d\n", code);
    const float orientation[6] = {look_at[0], look_at[1], look_at[2], up[0], up[1], up[2]};
    qjalListenerfv(AL_ORIENTATION, orientation);
    if (int32_t code = qjalGetError(); code != 0) std::printf("Error setting listener orientation %d\n", code);
}
