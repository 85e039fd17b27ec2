// Emitter, bus and effect calls of the audio layer.
#include "engine/audio/layer/audio_calls.h"

#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/effects/eq_effect.h"
#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"

namespace {

// Voices on the emitter that are active, not in a soft stop, and hold a source.
template <typename Fn>
void for_live_voices(AudioEmitter* emitter, Fn fn)
{
    for (AudioVoice* voice : emitter->voices)
        if (voice != nullptr && voice->IsActive() && voice->soft_stop == 0 && voice->source_index >= 0) fn(voice);
}

AudioBus* find_bus(int32_t bus_id)
{
    AudioBusManager* buses = Audio_GetBusManager();
    return buses != nullptr && bus_id >= 0 ? buses->FindBus(uint32_t(bus_id)) : nullptr;
}

int32_t set_triple(int32_t index, float x, float y, float z, bool velocity)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    (velocity ? e->vx : e->x) = x;
    (velocity ? e->vy : e->y) = y;
    (velocity ? e->vz : e->z) = z;
    return 0;
}

}  // namespace

int32_t Audio_FreeEmitter(int32_t index)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    std::vector<uint32_t> handles;
    for_live_voices(e, [&](AudioVoice* v) { handles.push_back(v->handle); });
    for (uint32_t h : handles) Audio_Stop(int32_t(h));
    if (AudioBusManager* buses = Audio_GetBusManager()) buses->MoveEmitterToMainBus(e);
    e->in_use = false;
    return 0;
}

int32_t Audio_EmitterSetPosition(int32_t index, float x, float y, float z) { return set_triple(index, x, y, z, false); }
int32_t Audio_EmitterSetVelocity(int32_t index, float x, float y, float z) { return set_triple(index, x, y, z, true); }

int32_t Audio_EmitterGetPosition(int32_t index, float out[3])
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    out[0] = e->x, out[1] = e->y, out[2] = e->z;
    return 0;
}

int32_t Audio_EmitterGetVelocity(int32_t index, float out[3])
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    out[0] = e->vx, out[1] = e->vy, out[2] = e->vz;
    return 0;
}

int32_t Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    e->falloff_ref = reference;
    e->falloff_max = maximum;
    e->falloff_factor = factor;
    for_live_voices(e, [&](AudioVoice* v) {
        qjalSourcef(v->SourceName(), AL_REFERENCE_DISTANCE, reference);
        qjalSourcef(v->SourceName(), AL_MAX_DISTANCE, maximum);
        qjalSourcef(v->SourceName(), AL_ROLLOFF_FACTOR, factor);
    });
    return 0;
}

int32_t Audio_EmitterSetGain(int32_t index, float gain)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    e->gain = gain > 0.0f ? gain : 0.0f;
    for_live_voices(e, [](AudioVoice* v) { qjalSourcef(v->SourceName(), AL_GAIN, v->GetGain()); });
    return 0;
}

int32_t Audio_EmitterSetPitch(int32_t index, float pitch)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    e->pitch = pitch > 0.0f ? pitch : 0.0f;
    for_live_voices(e, [](AudioVoice* v) { qjalSourcef(v->SourceName(), AL_PITCH, v->GetPitch()); });
    return 0;
}

int32_t Audio_EmitterGetGain(int32_t index, float* out)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    *out = e->gain;
    return 0;
}

int32_t Audio_EmitterGetPitch(int32_t index, float* out)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    *out = e->pitch;
    return 0;
}

int32_t Audio_EmitterSetListenerMask(int32_t index, uint32_t mask)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    e->listener_mask = mask;
    for_live_voices(e, [mask](AudioVoice* v) {
        v->listener_mask = mask;
        QJAL_SetSourceMask(v->SourceName(), int32_t(mask));
    });
    return 0;
}

int32_t Audio_EmitterGetListenerMask(int32_t index, uint32_t* out)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    *out = e->listener_mask;
    return 0;
}

int32_t Audio_EmitterSetBus(int32_t index, int32_t bus_id)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return 1;
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    Audio_GetBusManager()->MoveEmitterToBus(e, bus);
    return 0;
}

int32_t Audio_EmitterGetBus(int32_t index, int32_t* bus_id)
{
    AudioEmitter* e = Audio_GetEmitter(index);
    if (e == nullptr) return 1;
    AudioBus* bus = e->GetBus();
    *bus_id = bus != nullptr ? int32_t(bus->GetId()) : 0;
    return 0;
}

int32_t Audio_GetEmitterCounts(int32_t* highest, int32_t* slots)
{
    const auto& emitters = Audio_State().emitters;
    int32_t in_use = 0;
    int32_t top = -1;
    for (size_t i = 0; i < emitters.size(); ++i) {
        if (emitters[i] == nullptr) continue;
        top = int32_t(i);
        if (emitters[i]->in_use) ++in_use;
    }
    if (highest != nullptr) *highest = top;
    if (slots != nullptr) *slots = int32_t(emitters.size());
    return in_use;
}

// ---- buses ----

int32_t Audio_CreateBus()
{
    AudioBusManager* buses = Audio_GetBusManager();
    return buses != nullptr ? int32_t(buses->CreateBus()) : -1;
}

void Audio_FreeBus(int32_t bus_id)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr || bus == Audio_GetBusManager()->GetMainBus()) return;
    Audio_GetBusManager()->DestroyBus(bus);
}

bool Audio_BusExists(int32_t bus_id) { return find_bus(bus_id) != nullptr; }

void Audio_BusClearEmitters(int32_t bus_id)
{
    AudioBus* bus = find_bus(bus_id);
    AudioBusManager* buses = Audio_GetBusManager();
    if (bus == nullptr || bus == buses->GetMainBus()) return;
    for (auto& e : Audio_State().emitters)
        if (e != nullptr && e->GetBus() == bus) buses->MoveEmitterToMainBus(e.get());
}

std::vector<int32_t> Audio_BusGetEmitters(int32_t bus_id)
{
    std::vector<int32_t> out;
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return out;
    const auto& emitters = Audio_State().emitters;
    for (size_t i = 0; i < emitters.size(); ++i)
        if (emitters[i] != nullptr && emitters[i]->GetBus() == bus) out.push_back(int32_t(i));
    return out;
}

int32_t Audio_GetBusParam(int32_t bus_id, int32_t param, double* out)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return 1;
    if (param == 0) *out = bus->GetBypass() ? 1.0 : 0.0;
    else if (param == 1) *out = double(float(bus->GetGain()));
    return 0;
}

void Audio_SetBusParam(int32_t bus_id, int32_t param, double value)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return;
    if (param == 0) bus->SetBypass(value != 0.0);  // NaN counts as set
    else if (param == 1) bus->SetGain(double(float(value)));
}

int32_t Audio_DetachBusEffect(int32_t bus_id, int32_t slot)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return -1;
    std::shared_ptr<AudioEffect> effect = bus->GetEffect(slot);
    if (!effect) return -1;
    bus->SetEffect(slot, nullptr);
    return effect->GetId();
}

void Audio_AttachBusEffect(int32_t bus_id, int32_t slot, int32_t effect_id)
{
    AudioBus* bus = find_bus(bus_id);
    if (bus == nullptr) return;
    std::shared_ptr<AudioEffect> effect = Audio_GetBusManager()->FindEffect(effect_id);
    if (effect) bus->SetEffect(slot, std::move(effect));
}

// ---- effects ----

int32_t Audio_CreateEffect(int32_t kind, const double* params)
{
    AudioBusManager* buses = Audio_GetBusManager();
    return buses != nullptr ? buses->CreateEffect(kind, params) : -1;
}

void Audio_SetEffectParam(int32_t effect_id, int32_t param, double value)
{
    AudioBusManager* buses = Audio_GetBusManager();
    if (buses == nullptr) return;
    if (std::shared_ptr<AudioEffect> effect = buses->FindEffect(effect_id)) effect->SetParam(param, value);
}

void Audio_SetEqBand(int32_t eq_id, int32_t band, int32_t band_id)
{
    AudioBusManager* buses = Audio_GetBusManager();
    if (buses == nullptr) return;
    std::shared_ptr<AudioEffect> eq = buses->FindEffect(eq_id);
    auto* equaliser = dynamic_cast<EQEffect*>(eq.get());
    if (equaliser != nullptr) equaliser->SetBand(band, buses->FindEffect(band_id));
}

void Audio_FreeEffect(int32_t effect_id)
{
    if (AudioBusManager* buses = Audio_GetBusManager()) buses->RemoveEffect(effect_id);
}

bool Audio_EffectExists(int32_t effect_id)
{
    AudioBusManager* buses = Audio_GetBusManager();
    return buses != nullptr && buses->FindEffect(effect_id) != nullptr;
}

int32_t Audio_GetDeviceSampleRate()
{
    int32_t rate = 0, channels = 0;
    QJAL_GetDeviceFormat(&rate, &channels);
    return rate;
}

bool Audio_GetMainBusId(int32_t* out)
{
    AudioBusManager* buses = Audio_GetBusManager();
    if (buses == nullptr) return false;
    *out = int32_t(buses->GetMainBus()->GetId());
    return true;
}
