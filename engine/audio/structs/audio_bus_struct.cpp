// The bus script struct: its parameters, the effect slots, the bus registry and the main bus.
#include <cmath>
#include <unordered_map>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/layer/audio_calls.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/audio/structs/struct_properties.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"

namespace {

QJObjectBase* g_bus_prototype = nullptr;
AudioBusStruct* g_main = nullptr;
std::unordered_map<int32_t, AudioBusStruct*> g_registry;

AudioBusStruct* bus_of(CInstance* self)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    return obj != nullptr && obj->m_kind == k_ObjectKindAudioBus ? static_cast<AudioBusStruct*>(obj) : nullptr;
}

RValue* get_bypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (AudioBusStruct* bus = bus_of(self))
        value_assign_bool(result, AudioInterface_BusGetParam(bus->GetBusId(), 0) != 0.0);
    return result;
}

RValue* set_bypass(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioBusStruct* bus = bus_of(self);
    RValue* value = AudioProperty_Value(argc, args);
    if (bus != nullptr && value != nullptr) bus->SetParam(0, RValue_ToBool(value) ? 1.0 : 0.0);
    return result;
}

RValue* get_gain(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (AudioBusStruct* bus = bus_of(self)) value_assign_real(result, AudioInterface_BusGetParam(bus->GetBusId(), 1));
    return result;
}

RValue* set_gain(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioBusStruct* bus = bus_of(self);
    RValue* value = AudioProperty_Value(argc, args);
    if (bus != nullptr && value != nullptr) bus->SetParam(1, value_as_real(value));
    return result;
}

RValue* get_effects(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioBusStruct* bus = bus_of(self);
    if (bus == nullptr) return result;
    const int64_t index = AudioProperty_Index(argc, args, 0);
    if (index == k_NoIndex) {
        // A new array on every read: changing it changes nothing on the bus.
        RefArray* array = RefArray_Create();
        RefArray_EnsureLength(array, 8);
        for (int32_t i = 0; i < 8; ++i) {
            AudioEffectStruct* e = bus->GetEffect(i);
            if (e == nullptr) {
                value_from_undefined(&array->m_items[i]);
                continue;
            }
            value_from_object(&array->m_items[i], e);
            GC_WriteBarrier(array->m_proxy, e);
        }
        free_value(result);
        result->arr = array;
        result->kind = uint32_t(RValueKind::Array);
        result->flags = 0;
        return result;
    }
    if (index >= 8) {
        RaiseError("Invalid index %d for array of size %d.", int32_t(index), 8);
        return result;
    }
    free_value(result);
    AudioEffectStruct* e = index >= 0 ? bus->GetEffect(int32_t(index)) : nullptr;
    if (e != nullptr) value_from_object(result, e);
    else value_from_undefined(result);
    return result;
}

RValue* set_effects(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioBusStruct* bus = bus_of(self);
    RValue* value = AudioProperty_Value(argc, args);
    if (bus == nullptr || value == nullptr) return result;
    const int64_t index = AudioProperty_Index(argc, args, 1);
    if (index == k_NoIndex) {
        RaiseError("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index >= 8) {
        RaiseError("Invalid index %d for array of size %d.", int32_t(index), 8);
        return result;
    }
    if (AudioEffectStruct* effect = AudioEffectStruct_Of(value)) {
        bus->SetEffect(int32_t(index), effect);
        return result;
    }
    if (value->Is(RValueKind::Undefined)) {
        if (index >= 0) bus->SetEffect(int32_t(index), nullptr);
        return result;
    }
    RaiseError("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    return result;
}

}  // namespace

double AudioParam_Clamp(const AudioParamDesc& row, double value)
{
    value = EffectParam_Clamp(value, row.minimum, row.maximum);
    return row.integer != 0 ? std::floor(value) : value;
}

const AudioParamDesc* AudioBusStruct_GetParamDescs(int32_t* count) { return EffectParams_ForBus(count); }

AudioBusStruct::AudioBusStruct(int32_t bus_id) : QJObjectBase(3, uint32_t(RValueKind::Unset)), m_bus_id(bus_id)
{
    m_kind = k_ObjectKindAudioBus;
    static const NativeProperty rows[] = {
        {"bypass", AudioProperty_Fn(get_bypass), AudioProperty_Fn(set_bypass)},
        {"gain", AudioProperty_Fn(get_gain), AudioProperty_Fn(set_gain)},
        {"effects", AudioProperty_Fn(get_effects), AudioProperty_Fn(set_effects)},
    };
    InitNativeObject(this, &g_bus_prototype, "AudioBus", "AudioBusPrototype", rows, 3);
    Register();
    int32_t count = 0;
    const AudioParamDesc* descs = AudioBusStruct_GetParamDescs(&count);
    for (int32_t i = 0; i < count; ++i) m_param_values.push_back(descs[i].default_value);
}

AudioBusStruct::~AudioBusStruct() { ReleaseEngine(); }

void AudioBusStruct::ReleaseEngine()
{
    if (m_released) return;
    m_released = true;
    if (this == g_main) g_main = nullptr;
    if (AudioInterface_AudioOff()) return;
    AudioInterface_DestroyBus(m_bus_id);
    auto it = g_registry.find(m_bus_id);
    if (it != g_registry.end() && it->second == this) g_registry.erase(it);
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const
{
    return uint32_t(slot) < 8 ? m_effects[slot] : nullptr;
}

void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect)
{
    if (uint32_t(slot) >= 8) return;
    const int32_t removed = Audio_DetachBusEffect(m_bus_id, slot);
    if (removed != -1 && m_effects[slot] != nullptr) m_effects[slot]->RemoveInstance(removed);
    m_effects[slot] = effect;
    if (effect == nullptr) return;
    GC_WriteBarrier(this, effect);
    const int32_t id = effect->CreateInstance();
    Audio_AttachBusEffect(m_bus_id, slot, id);
}

void AudioBusStruct::SetParam(int32_t index, double value)
{
    int32_t count = 0;
    const AudioParamDesc* descs = AudioBusStruct_GetParamDescs(&count);
    if (index < 0 || index >= count) return;
    value = AudioParam_Clamp(descs[index], value);
    m_param_values[size_t(index)] = value;
    AudioInterface_BusSetParam(m_bus_id, index, value);
}

bool AudioBusStruct::Mark(uint32_t* bitmap, int32_t bit_count)
{
    const bool marked = QJObjectBase::Mark(bitmap, bit_count);
    if (marked)
        for (AudioEffectStruct* e : m_effects)
            if (e != nullptr) GC_QueueForScan(e, false);
    return marked;
}

void AudioBusStruct::PreFree()
{
    ReleaseEngine();
    QJObjectBase::PreFree();
}

void AudioBusStruct::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void AudioBusStruct::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

AudioBusStruct* AudioBusStruct_Create()
{
    if (AudioInterface_AudioOff()) return nullptr;
    const int32_t id = Audio_CreateBus();
    if (id < 0) return nullptr;
    auto* bus = new AudioBusStruct(id);
    g_registry[id] = bus;
    return bus;
}

AudioBusStruct* AudioBusStruct_CreateMain()
{
    if (g_main != nullptr) return g_main;
    // The bus the audio layer made at start-up (bus 0 in the process's first run).
    int32_t main_id = 0;
    if (Audio_GetMainBusId(&main_id)) {
        g_main = new AudioBusStruct(main_id);
        AddToGlobalContainer(g_main);
    }
    return g_main;
}

AudioBusStruct* AudioBusStruct_GetMain() { return g_main; }

void AudioBusStruct_ReleaseMain()
{
    AudioBusStruct* main = g_main;
    g_main = nullptr;
    if (main != nullptr) GC_UnregisterObject(main);
    // The structs of this run's buses keep their ids; the ids are never given out again.
    g_registry.clear();
}

AudioBusStruct* AudioBusStruct_FindByBusId(int32_t bus_id)
{
    if (g_main != nullptr && g_main->GetBusId() == bus_id) return g_main;
    auto it = g_registry.find(bus_id);
    return it != g_registry.end() ? it->second : nullptr;
}

void AudioBusStruct_Unregister(int32_t bus_id) { g_registry.erase(bus_id); }
