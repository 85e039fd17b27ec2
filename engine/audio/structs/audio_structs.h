// The script structs of audio buses and effects. Scripts see each engine bus through one
// AudioBusStruct ("AudioBus": `bypass`, `gain`, `effects`) and make effects as AudioEffectStruct
// objects (one class name per kind), which hold the parameter values and, each time they are
// put into a bus slot, ask the audio layer for a new engine instance made from those values;
// every later parameter change reaches all of their instances. The collector owns both: a bus
// marks the effects in its slots, an equaliser its eight bands. Main thread only.
//
// The engine is let go of in PreFree (on the main thread, before the collector's freeing
// thread frees the object's own memory): a bus struct destroys its engine bus, an effect
// struct the engine instances it made.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/effects/audio_effect.h"
#include "engine/core/qj_object.h"

constexpr int32_t k_ObjectKindAudioBus = 26;
constexpr int32_t k_ObjectKindAudioEffect = 27;

// One parameter row: shared with the effect processors' own clamps.
using AudioParamDesc = EffectParamDesc;

// Above max becomes max; not above min becomes min (NaN too); integer rows are floored.
double AudioParam_Clamp(const AudioParamDesc& row, double value);

class AudioEffectStruct;

class AudioBusStruct final : public QJObjectBase {
public:
    explicit AudioBusStruct(int32_t bus_id);
    ~AudioBusStruct() override;

    int32_t GetBusId() const { return m_bus_id; }
    const std::vector<double>& GetParamValues() const { return m_param_values; }
    // The effect in a slot; null when empty or outside 0 to 7.
    AudioEffectStruct* GetEffect(int32_t slot) const;
    // Empties the engine slot (the old effect drops that instance), stores the effect and
    // gives the engine slot a new instance of it.
    void SetEffect(int32_t slot, AudioEffectStruct* effect);
    // Clamps by the bus row, caches and forwards.
    void SetParam(int32_t index, double value);

    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void PreFree() override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

private:
    void ReleaseEngine();

    int32_t m_bus_id;
    std::vector<double> m_param_values;
    AudioEffectStruct* m_effects[8] = {};
    bool m_released = false;
};

// A new engine bus with its struct, registered by id (null with audio off).
AudioBusStruct* AudioBusStruct_Create();
// The struct of engine bus 0, kept alive in the global container.
AudioBusStruct* AudioBusStruct_CreateMain();
AudioBusStruct* AudioBusStruct_GetMain();
// Lets the main bus struct go (audio shutdown).
void AudioBusStruct_ReleaseMain();
AudioBusStruct* AudioBusStruct_FindByBusId(int32_t bus_id);
void AudioBusStruct_Unregister(int32_t bus_id);
const AudioParamDesc* AudioBusStruct_GetParamDescs(int32_t* count);

class AudioEffectStruct : public QJObjectBase {
public:
    // A struct of the kind with its class name and properties; the values start empty.
    explicit AudioEffectStruct(int32_t kind);
    ~AudioEffectStruct() override;

    int32_t GetType() const { return m_type; }
    const std::vector<double>& GetParamValues() const { return m_param_values; }
    const std::vector<int32_t>& GetInstanceIds() const { return m_instance_ids; }
    const AudioParamDesc* GetParamDescs(int32_t* count) const;

    // A new engine instance from the current values; its id.
    virtual int32_t CreateInstance();
    // Clamps (the filter frequencies also to half the output rate), caches and sends to
    // every instance.
    virtual void SetParam(int32_t index, double value);
    // Destroys that instance and forgets its id (nothing for an id it does not hold).
    void RemoveInstance(int32_t id);

    void PreFree() override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

protected:
    void ReleaseEngine();

    int32_t m_type;
    std::vector<double> m_param_values;
    std::vector<int32_t> m_instance_ids;
    bool m_released = false;
};

class EQEffectStruct final : public AudioEffectStruct {
public:
    // The bands are made by AudioEffectStruct_Create before the equaliser.
    EQEffectStruct(AudioEffectStruct* const bands[8]);
    AudioEffectStruct* GetBand(int32_t band) const { return band >= 0 && band < 8 ? m_bands[band] : nullptr; }
    // One equaliser instance and one new instance of each band, bound as its bands.
    int32_t CreateInstance() override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;

private:
    AudioEffectStruct* m_bands[8] = {};
};

// A struct of the kind (0 to 11) with the initial values of the struct p (null: the
// defaults); null for any other kind. A value that does not convert raises its message and
// leaves nothing made.
AudioEffectStruct* AudioEffectStruct_Create(int32_t kind, QJObjectBase* initial);
AudioEffectStruct* AudioEffectStruct_CreateTracked(int32_t kind, QJObjectBase* initial);
// The effect struct behind a value (object kind 27), or null.
AudioEffectStruct* AudioEffectStruct_Of(const RValue* value);
