// The audio interface layer's emitter, listener, bus and effect operations. With audio off
// each returns its fixed neutral value; otherwise an emitter operation on an index without an
// emitter record raises "Audio emitter with index %d does not exist!\n". Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class AudioBusStruct;
class AudioEffectStruct;
class QJObjectBase;

// ---- emitters ----
int32_t AudioInterface_CreateEmitter();
// A record at the index that is in use (false with audio off; never raises).
bool AudioInterface_EmitterExists(int32_t emitter);
// The emitter's listener mask (1 with audio off).
int32_t AudioInterface_EmitterGetListenerMask(int32_t emitter);
void AudioInterface_FreeEmitter(int32_t emitter);
void AudioInterface_EmitterGetPosition(int32_t emitter, float out[3]);
void AudioInterface_EmitterGetVelocity(int32_t emitter, float out[3]);
void AudioInterface_EmitterSetPosition(int32_t emitter, double x, double y, double z);
void AudioInterface_EmitterSetVelocity(int32_t emitter, double x, double y, double z);
void AudioInterface_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor);
float AudioInterface_EmitterGetGain(int32_t emitter);
void AudioInterface_EmitterSetGain(int32_t emitter, double gain);
float AudioInterface_EmitterGetPitch(int32_t emitter);
void AudioInterface_EmitterSetPitch(int32_t emitter, double pitch);
void AudioInterface_EmitterSetListenerMask(int32_t emitter, int32_t mask);
// The struct of the emitter's bus, or null.
AudioBusStruct* AudioInterface_EmitterGetBus(int32_t emitter);
void AudioInterface_EmitterSetBus(int32_t emitter, AudioBusStruct* bus);
// Emitters in use; out: the highest index holding a record (-1 when none), the table size.
int32_t AudioInterface_GetEmitterCounts(int32_t* highest, int32_t* slots);

// ---- the listener (only index 0 exists) ----
int32_t AudioInterface_GetListenerCount();
// A new ds_map {"name": "default", "mask": 1, "index": 0}, or -1.
int32_t AudioInterface_GetListenerInfo(int32_t listener);
// A new ds_map of position, velocity, look-at and up ("x" ... "up_z"), or -1.
int32_t AudioInterface_GetListenerData(int32_t listener);
void AudioInterface_SetListenerPosition(int32_t listener, double x, double y, double z);
void AudioInterface_SetListenerVelocity(int32_t listener, double x, double y, double z);
void AudioInterface_SetListenerOrientation(int32_t listener, double at_x, double at_y, double at_z, double up_x,
                                           double up_y, double up_z);
float AudioInterface_GetMasterGain(int32_t listener);
void AudioInterface_SetMasterGain(int32_t listener, float gain);
int32_t AudioInterface_GetListenerMask();
void AudioInterface_SetListenerMask(int32_t mask);

// ---- buses and effects ----
AudioBusStruct* AudioInterface_CreateBus();
// The engine bus of a bus struct that is going away (never the main bus).
void AudioInterface_DestroyBus(int32_t bus_id);
double AudioInterface_BusGetParam(int32_t bus_id, int32_t param);
void AudioInterface_BusSetParam(int32_t bus_id, int32_t param, double value);
std::vector<int32_t> AudioInterface_BusGetEmitters(AudioBusStruct* bus);
void AudioInterface_BusClearEmitters(AudioBusStruct* bus);
AudioEffectStruct* AudioInterface_CreateEffect(int32_t kind, QJObjectBase* params);
