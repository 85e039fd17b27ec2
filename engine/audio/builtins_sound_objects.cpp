// The audio built-ins of emitters, the listener, buses and effects: each reads its arguments,
// calls one operation of the audio interface and writes its result.
#include "engine/audio/builtins_sound.h"

#include <vector>

#include "engine/audio/builtin_results.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

using Args = RValue*;

using namespace audio_results;

// A struct value, or undefined when there is no object (audio off).
void set_struct(RValue& result, QJObjectBase* object)
{
    free_value(&result);
    if (object != nullptr) value_from_object(&result, object);
    else value_from_undefined(&result);
}
// The object a bus or parameter struct argument holds (null for any other value).
QJObjectBase* object_arg(const PaddedArgs& a, int i)
{
    const RValue& v = a.get()[i];
    return v.Is(RValueKind::Object) ? v.obj : nullptr;
}
AudioBusStruct* bus_arg(const PaddedArgs& a, int i)
{
    QJObjectBase* obj = object_arg(a, i);
    return obj != nullptr && obj->m_kind == k_ObjectKindAudioBus ? static_cast<AudioBusStruct*>(obj) : nullptr;
}

// ---- emitters ----

void audio_emitter_create(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_int32(result, AudioInterface_CreateEmitter());
}
void audio_emitter_free(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_FreeEmitter(PaddedArgs(argc, args, 1).i(0));
}
void audio_emitter_exists(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_EmitterExists(PaddedArgs(argc, args, 1).i(0)));
}
template <int Component>
void audio_emitter_get_position(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    float xyz[3];
    AudioInterface_EmitterGetPosition(PaddedArgs(argc, args, 1).i(0), xyz);
    set_number(result, xyz[Component]);
}
template <int Component>
void audio_emitter_get_velocity(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    float xyz[3];
    AudioInterface_EmitterGetVelocity(PaddedArgs(argc, args, 1).i(0), xyz);
    set_number(result, xyz[Component]);
}
void audio_emitter_position(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    AudioInterface_EmitterSetPosition(a.i(0), QJGR(a.get(), 1), QJGR(a.get(), 2), QJGR(a.get(), 3));
}
void audio_emitter_velocity(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    AudioInterface_EmitterSetVelocity(a.i(0), QJGR(a.get(), 1), QJGR(a.get(), 2), QJGR(a.get(), 3));
}
void audio_emitter_falloff(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    AudioInterface_EmitterSetFalloff(a.i(0), QJGR(a.get(), 1), QJGR(a.get(), 2), QJGR(a.get(), 3));
}
void audio_emitter_gain(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_EmitterSetGain(a.i(0), QJGR(a.get(), 1));
}
void audio_emitter_get_gain(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_EmitterGetGain(PaddedArgs(argc, args, 1).i(0)));
}
void audio_emitter_pitch(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_EmitterSetPitch(a.i(0), QJGR(a.get(), 1));
}
void audio_emitter_get_pitch(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_EmitterGetPitch(PaddedArgs(argc, args, 1).i(0)));
}
void audio_emitter_set_listener_mask(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_EmitterSetListenerMask(a.i(0), int32_t(a.u(1)));
}
void audio_emitter_get_listener_mask(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_EmitterGetListenerMask(PaddedArgs(argc, args, 1).i(0)));
}
void audio_emitter_bus(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_EmitterSetBus(a.i(0), bus_arg(a, 1));
}
void audio_emitter_get_bus(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_struct(result, AudioInterface_EmitterGetBus(PaddedArgs(argc, args, 1).i(0)));
}

// ---- the listener ----

void audio_listener_position(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 3);
    AudioInterface_SetListenerPosition(0, QJGR(a.get(), 0), QJGR(a.get(), 1), QJGR(a.get(), 2));
}
void audio_listener_velocity(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 3);
    AudioInterface_SetListenerVelocity(0, QJGR(a.get(), 0), QJGR(a.get(), 1), QJGR(a.get(), 2));
}
void audio_listener_orientation(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 6);
    RValue* v = a.get();
    AudioInterface_SetListenerOrientation(0, QJGR(v, 0), QJGR(v, 1), QJGR(v, 2), QJGR(v, 3), QJGR(v, 4), QJGR(v, 5));
}
void audio_listener_set_position(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    AudioInterface_SetListenerPosition(a.i(0), QJGR(a.get(), 1), QJGR(a.get(), 2), QJGR(a.get(), 3));
}
void audio_listener_set_velocity(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    AudioInterface_SetListenerVelocity(a.i(0), QJGR(a.get(), 1), QJGR(a.get(), 2), QJGR(a.get(), 3));
}
void audio_listener_set_orientation(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 7);
    RValue* v = a.get();
    AudioInterface_SetListenerOrientation(a.i(0), QJGR(v, 1), QJGR(v, 2), QJGR(v, 3), QJGR(v, 4), QJGR(v, 5),
                                          QJGR(v, 6));
}
void audio_listener_get_data(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_GetListenerData(PaddedArgs(argc, args, 1).i(0)));
}
void audio_get_listener_info(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetListenerInfo(PaddedArgs(argc, args, 1).i(0)));
}
void audio_get_listener_count(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_number(result, AudioInterface_GetListenerCount());
}
void audio_get_listener_mask(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_int32(result, AudioInterface_GetListenerMask());
}
void audio_set_listener_mask(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_SetListenerMask(int32_t(PaddedArgs(argc, args, 1).u(0)));
}
void audio_master_gain(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    AudioInterface_SetMasterGain(0, float(QJGR(a.get(), 0)));
}
void audio_set_master_gain(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetMasterGain(a.i(0), float(QJGR(a.get(), 1)));
}
void audio_get_master_gain(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetMasterGain(PaddedArgs(argc, args, 1).i(0)));
}

// ---- buses and effects ----

void audio_bus_create(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_struct(result, AudioInterface_CreateBus());
}
void audio_bus_get_emitters(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    const std::vector<int32_t> emitters = AudioInterface_BusGetEmitters(bus_arg(a, 0));
    free_value(&result);
    result.arr = RefArray_Create();
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
    if (!emitters.empty()) RefArray_EnsureLength(result.arr, int32_t(emitters.size()));
    for (size_t i = 0; i < emitters.size(); ++i) value_from_real(&result.arr->m_items[i], emitters[i]);
}
void audio_bus_clear_emitters(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    AudioInterface_BusClearEmitters(bus_arg(a, 0));
}
void audio_effect_create(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    if (argc < 1) {
        RaiseError("audio_effect_create requires at least 1 argument");
        return;
    }
    PaddedArgs a(argc, args, 2);
    QJObjectBase* params = argc >= 2 ? object_arg(a, 1) : nullptr;
    set_struct(result, AudioInterface_CreateEffect(a.i(0), params));
}

constexpr BuiltinSupply k_rows[] = {
    {"audio_listener_position", audio_listener_position},
    {"audio_listener_velocity", audio_listener_velocity},
    {"audio_listener_orientation", audio_listener_orientation},
    {"audio_emitter_create", audio_emitter_create},
    {"audio_emitter_free", audio_emitter_free},
    {"audio_emitter_exists", audio_emitter_exists},
    {"audio_emitter_get_x", audio_emitter_get_position<0>},
    {"audio_emitter_get_y", audio_emitter_get_position<1>},
    {"audio_emitter_get_z", audio_emitter_get_position<2>},
    {"audio_emitter_position", audio_emitter_position},
    {"audio_emitter_get_vx", audio_emitter_get_velocity<0>},
    {"audio_emitter_get_vy", audio_emitter_get_velocity<1>},
    {"audio_emitter_get_vz", audio_emitter_get_velocity<2>},
    {"audio_emitter_velocity", audio_emitter_velocity},
    {"audio_emitter_falloff", audio_emitter_falloff},
    {"audio_emitter_get_gain", audio_emitter_get_gain},
    {"audio_emitter_gain", audio_emitter_gain},
    {"audio_emitter_get_pitch", audio_emitter_get_pitch},
    {"audio_emitter_pitch", audio_emitter_pitch},
    {"audio_emitter_get_listener_mask", audio_emitter_get_listener_mask},
    {"audio_emitter_set_listener_mask", audio_emitter_set_listener_mask},
    {"audio_emitter_get_bus", audio_emitter_get_bus},
    {"audio_emitter_bus", audio_emitter_bus},
    {"audio_master_gain", audio_master_gain},
    {"audio_set_master_gain", audio_set_master_gain},
    {"audio_get_master_gain", audio_get_master_gain},
    {"audio_get_listener_mask", audio_get_listener_mask},
    {"audio_set_listener_mask", audio_set_listener_mask},
    {"audio_get_listener_count", audio_get_listener_count},
    {"audio_listener_set_position", audio_listener_set_position},
    {"audio_listener_set_velocity", audio_listener_set_velocity},
    {"audio_listener_set_orientation", audio_listener_set_orientation},
    {"audio_listener_get_data", audio_listener_get_data},
    {"audio_get_listener_info", audio_get_listener_info},
    {"audio_bus_create", audio_bus_create},
    {"audio_effect_create", audio_effect_create},
    {"audio_bus_get_emitters", audio_bus_get_emitters},
    {"audio_bus_clear_emitters", audio_bus_clear_emitters},
};

}  // namespace

void Sound_SupplyObjectBuiltins() { Builtin_SupplyAll(k_rows); }
