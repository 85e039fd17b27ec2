// The audio layer's emitter, listener, bus and effect calls behind the script structs and
// the emitter built-ins. Emitter calls return 0 when done and 1, doing nothing, when the index
// names no emitter in use (-1 names nothing; an index past the table prints "Warning: Invalid
// audio emitter index (%d)\n"). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// ---- emitters ----
// Soft-stops the emitter's live voices, puts it back on the main bus and marks it free.
int32_t Audio_FreeEmitter(int32_t index);
int32_t Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
int32_t Audio_EmitterSetVelocity(int32_t index, float x, float y, float z);
int32_t Audio_EmitterGetPosition(int32_t index, float out[3]);
int32_t Audio_EmitterGetVelocity(int32_t index, float out[3]);
// Stores the falloff and gives it to the live voices' sources at once.
int32_t Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
// Gain and pitch below 0 become 0; the live voices' sources take their effective values.
int32_t Audio_EmitterSetGain(int32_t index, float gain);
int32_t Audio_EmitterSetPitch(int32_t index, float pitch);
int32_t Audio_EmitterGetGain(int32_t index, float* out);
int32_t Audio_EmitterGetPitch(int32_t index, float* out);
int32_t Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
int32_t Audio_EmitterGetListenerMask(int32_t index, uint32_t* out);
// Moves the emitter to the bus of that id; 1 when either is missing.
int32_t Audio_EmitterSetBus(int32_t index, int32_t bus_id);
int32_t Audio_EmitterGetBus(int32_t index, int32_t* bus_id);
// Emitters in use; the highest index holding a record (-1 when none) and the table size.
int32_t Audio_GetEmitterCounts(int32_t* highest, int32_t* slots);

// ---- buses ----
// A new bus of the bus manager; its id (-1 without a manager).
int32_t Audio_CreateBus();
// Nothing for the main bus or an unknown id; else the bus goes, its emitters to the main bus.
void Audio_FreeBus(int32_t bus_id);
bool Audio_BusExists(int32_t bus_id);
// Every emitter of the bus goes to the main bus (nothing for the main bus or an unknown id).
void Audio_BusClearEmitters(int32_t bus_id);
// The indices of the emitters on the bus, in table order.
std::vector<int32_t> Audio_BusGetEmitters(int32_t bus_id);
// 0 bypass (0 or 1), 1 gain: 0 with the value, 1 without such a bus.
int32_t Audio_GetBusParam(int32_t bus_id, int32_t param, double* out);
void Audio_SetBusParam(int32_t bus_id, int32_t param, double value);
// Empties the slot; the id of the effect that was in it, or -1.
int32_t Audio_DetachBusEffect(int32_t bus_id, int32_t slot);
// Puts the registered effect into the slot when both exist.
void Audio_AttachBusEffect(int32_t bus_id, int32_t slot, int32_t effect_id);

// ---- effects ----
// An effect of the kind for the current output format, registered; its id, or -1.
int32_t Audio_CreateEffect(int32_t kind, const double* params);
void Audio_SetEffectParam(int32_t effect_id, int32_t param, double value);
// The equaliser takes the band effect into band 0 to 7.
void Audio_SetEqBand(int32_t eq_id, int32_t band, int32_t band_id);
// The registry lets go; the effect ends when no bus slot holds it either.
void Audio_FreeEffect(int32_t effect_id);
bool Audio_EffectExists(int32_t effect_id);
// The output device's sample rate, 0 without one.
int32_t Audio_GetDeviceSampleRate();
// The id of the bus manager's main bus; false without a manager.
bool Audio_GetMainBusId(int32_t* out);
