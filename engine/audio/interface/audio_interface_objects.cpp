// Emitters, the listener, buses and effects at the audio interface layer.
#include "engine/audio/interface/audio_interface_objects.h"

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/layer/audio_calls.h"
#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/core/errors.h"
#include "engine/io/ds_map.h"

namespace {

// An emitter record exists at the index (in use or freed); raises otherwise.
bool emitter_record(int32_t emitter)
{
    const size_t count = Audio_Emitters().size();
    if (emitter >= 0 && size_t(emitter) < count) return true;
    RaiseError("Audio emitter with index %d does not exist!\n", emitter);
    return false;
}

bool live(int32_t emitter) { return !AudioInterface_AudioOff() && emitter_record(emitter); }

AudioListener* listener_zero(int32_t listener)
{
    if (AudioInterface_AudioOff() || listener != 0) return nullptr;
    return Audio_Listener();
}

}  // namespace

// ---- emitters ----

int32_t AudioInterface_CreateEmitter() { return AudioInterface_AudioOff() ? -1 : Audio_CreateEmitter(); }

bool AudioInterface_EmitterExists(int32_t emitter)
{
    // The layer's look-up: -1 names nothing silently, an index past the table is warned about.
    return !AudioInterface_AudioOff() && Audio_GetEmitter(emitter) != nullptr;
}

int32_t AudioInterface_EmitterGetListenerMask(int32_t emitter)
{
    if (AudioInterface_AudioOff()) return 1;
    uint32_t mask = 1;
    if (emitter_record(emitter)) Audio_EmitterGetListenerMask(emitter, &mask);
    return int32_t(mask);
}

void AudioInterface_FreeEmitter(int32_t emitter)
{
    if (live(emitter)) Audio_FreeEmitter(emitter);
}

void AudioInterface_EmitterGetPosition(int32_t emitter, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (live(emitter)) Audio_EmitterGetPosition(emitter, out);
}

void AudioInterface_EmitterGetVelocity(int32_t emitter, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (live(emitter)) Audio_EmitterGetVelocity(emitter, out);
}

void AudioInterface_EmitterSetPosition(int32_t emitter, double x, double y, double z)
{
    if (live(emitter)) Audio_EmitterSetPosition(emitter, float(x), float(y), float(z));
}

void AudioInterface_EmitterSetVelocity(int32_t emitter, double x, double y, double z)
{
    if (live(emitter)) Audio_EmitterSetVelocity(emitter, float(x), float(y), float(z));
}

void AudioInterface_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor)
{
    if (live(emitter)) Audio_EmitterSetFalloff(emitter, float(reference), float(maximum), float(factor));
}

float AudioInterface_EmitterGetGain(int32_t emitter)
{
    float gain = 0.0f;
    if (live(emitter)) Audio_EmitterGetGain(emitter, &gain);
    return gain;
}

void AudioInterface_EmitterSetGain(int32_t emitter, double gain)
{
    if (live(emitter)) Audio_EmitterSetGain(emitter, float(gain));
}

float AudioInterface_EmitterGetPitch(int32_t emitter)
{
    float pitch = 1.0f;
    if (live(emitter)) Audio_EmitterGetPitch(emitter, &pitch);
    return pitch;
}

void AudioInterface_EmitterSetPitch(int32_t emitter, double pitch)
{
    if (live(emitter)) Audio_EmitterSetPitch(emitter, float(pitch));
}

void AudioInterface_EmitterSetListenerMask(int32_t emitter, int32_t mask)
{
    if (live(emitter)) Audio_EmitterSetListenerMask(emitter, uint32_t(mask));
}

AudioBusStruct* AudioInterface_EmitterGetBus(int32_t emitter)
{
    int32_t bus = 0;
    if (!live(emitter) || Audio_EmitterGetBus(emitter, &bus) != 0) return nullptr;
    return AudioBusStruct_FindByBusId(bus);
}

void AudioInterface_EmitterSetBus(int32_t emitter, AudioBusStruct* bus)
{
    if (AudioInterface_AudioOff()) return;
    const int32_t bus_id = bus != nullptr ? bus->GetBusId() : -1;
    if (!emitter_record(emitter)) return;
    if (!Audio_BusExists(bus_id)) {
        RaiseError("Audio emitter with index %d does not exist!\n", emitter);
        return;
    }
    Audio_EmitterSetBus(emitter, bus_id);
}

int32_t AudioInterface_GetEmitterCounts(int32_t* highest, int32_t* slots)
{
    if (AudioInterface_AudioOff()) {
        *highest = -1;
        *slots = 0;
        return 0;
    }
    return Audio_GetEmitterCounts(highest, slots);
}

// ---- the listener ----

int32_t AudioInterface_GetListenerCount() { return AudioInterface_AudioOff() ? 0 : 1; }

int32_t AudioInterface_GetListenerInfo(int32_t listener)
{
    if (listener_zero(listener) == nullptr) return -1;
    return DsMap_CreateFromPairs(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}

int32_t AudioInterface_GetListenerData(int32_t listener)
{
    AudioListener* l = listener_zero(listener);
    if (l == nullptr) return -1;
    return DsMap_CreateFromPairs(
        12, "x", double(l->position[0]), nullptr, "y", double(l->position[1]), nullptr, "z", double(l->position[2]),
        nullptr, "vx", double(l->velocity[0]), nullptr, "vy", double(l->velocity[1]), nullptr, "vz",
        double(l->velocity[2]), nullptr, "lookat_x", double(l->look_at[0]), nullptr, "lookat_y", double(l->look_at[1]),
        nullptr, "lookat_z", double(l->look_at[2]), nullptr, "up_x", double(l->up[0]), nullptr, "up_y",
        double(l->up[1]), nullptr, "up_z", double(l->up[2]), nullptr);
}

void AudioInterface_SetListenerPosition(int32_t listener, double x, double y, double z)
{
    if (AudioListener* l = listener_zero(listener)) l->SetPosition(float(x), float(y), float(z));
}

void AudioInterface_SetListenerVelocity(int32_t listener, double x, double y, double z)
{
    if (AudioListener* l = listener_zero(listener)) l->SetVelocity(float(x), float(y), float(z));
}

void AudioInterface_SetListenerOrientation(int32_t listener, double at_x, double at_y, double at_z, double up_x,
                                           double up_y, double up_z)
{
    if (AudioListener* l = listener_zero(listener))
        l->SetOrientation(float(at_x), float(at_y), float(at_z), float(up_x), float(up_y), float(up_z));
}

float AudioInterface_GetMasterGain(int32_t listener)
{
    AudioListener* l = listener_zero(listener);
    return l != nullptr ? l->GetGain() : 0.0f;
}

void AudioInterface_SetMasterGain(int32_t listener, float gain)
{
    if (AudioListener* l = listener_zero(listener)) l->SetGain(gain > 0.0f ? gain : 0.0f);
}

int32_t AudioInterface_GetListenerMask()
{
    return AudioInterface_AudioOff() ? 0 : int32_t(Audio_DefaultListenerMask());
}

void AudioInterface_SetListenerMask(int32_t mask)
{
    if (!AudioInterface_AudioOff()) Audio_SetDefaultListenerMask(uint32_t(mask));
}

// ---- buses and effects ----

AudioBusStruct* AudioInterface_CreateBus() { return AudioInterface_AudioOff() ? nullptr : AudioBusStruct_Create(); }

void AudioInterface_DestroyBus(int32_t bus_id)
{
    if (AudioInterface_AudioOff()) return;
    Audio_FreeBus(bus_id);
    AudioBusStruct_Unregister(bus_id);
}

double AudioInterface_BusGetParam(int32_t bus_id, int32_t param)
{
    double value = 0.0;
    if (AudioInterface_AudioOff() || Audio_GetBusParam(bus_id, param, &value) != 0) return 0.0;
    return value;
}

void AudioInterface_BusSetParam(int32_t bus_id, int32_t param, double value)
{
    if (!AudioInterface_AudioOff()) Audio_SetBusParam(bus_id, param, value);
}

std::vector<int32_t> AudioInterface_BusGetEmitters(AudioBusStruct* bus)
{
    if (AudioInterface_AudioOff() || bus == nullptr) return {};
    return Audio_BusGetEmitters(bus->GetBusId());
}

void AudioInterface_BusClearEmitters(AudioBusStruct* bus)
{
    if (!AudioInterface_AudioOff() && bus != nullptr) Audio_BusClearEmitters(bus->GetBusId());
}

AudioEffectStruct* AudioInterface_CreateEffect(int32_t kind, QJObjectBase* params)
{
    return AudioInterface_AudioOff() ? nullptr : AudioEffectStruct_CreateTracked(kind, params);
}
