// The accessor properties of keyframes ("SequenceKeyframe"), the "keyframes" member of keyframe
// stores and the fourteen keyframe-data classes. Getters receive the element index; setters
// the new value, then the index. No setter marks anything changed.
#include <algorithm>
#include <cmath>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/property_helpers.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_properties.h"

using namespace seqprop;

namespace {

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }

// ---- keyframes ----

Keyframe* kf(CInstance* self) { return self_as<Keyframe>(self, SequenceObjectKind::Keyframe); }

template <float Keyframe::*Field>
RValue* kf_get_float(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    if (k != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, k->*Field);
    return result;
}

template <float Keyframe::*Field>
RValue* kf_set_float(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    RValue* value = setter_value(argc, args);
    if (k != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        k->*Field = float(RValue_ToReal(value));
    return result;
}

template <bool Keyframe::*Field>
RValue* kf_get_bool(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    if (k != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, k->*Field ? 1 : 0);
    return result;
}

template <bool Keyframe::*Field>
RValue* kf_set_bool(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    RValue* value = setter_value(argc, args);
    if (k != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        k->*Field = RValue_ToBool(value);
    return result;
}

RValue* kf_get_channels(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    if (k == nullptr) return result;
    std::vector<CTrackKeyBase*> keys;
    for (const ChannelMap::Slot& s : k->m_channels.Slots())
        if (s.hash != 0) keys.push_back(s.value);
    const int64_t index = getter_index(argc, args);
    if (index != k_NoIndex) {
        // One element: the n-th occupied slot in the map's own order.
        read_list(result, keys, index);
        return result;
    }
    // The whole list by channel; neighbours swap only when the later one is smaller.
    for (size_t pass = 0; pass < keys.size(); ++pass)
        for (size_t i = 0; i + 1 < keys.size(); ++i)
            if (keys[i + 1]->m_channel < keys[i]->m_channel) std::swap(keys[i], keys[i + 1]);
    read_list(result, keys, k_NoIndex);
    return result;
}

RValue* kf_set_channels(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Keyframe* k = kf(self);
    if (k == nullptr) return result;
    if (setter_index(argc, args) != k_NoIndex) {
        RaiseError("Can't currently set an individual element of the channels property");
        return result;
    }
    const RefArray* array = array_of(setter_value(argc, args));
    if (array == nullptr) return result;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to channels property");
        return result;
    }
    std::vector<CTrackKeyBase*> keys;
    for (int32_t i = 0; i < array->m_length; ++i) {
        auto* key = static_cast<CTrackKeyBase*>(SequenceObject_Of(&array->m_items[i], SequenceObjectKind::TrackKey));
        // A key of another kind would be read as this keyframe's kind: refused too.
        if (key == nullptr || key->m_key_kind != k->m_key_kind) {
            RaiseError("Entry %d in array passed to channels property is not an keyframe channel", i);
            return result;
        }
        keys.push_back(key);
    }
    k->m_channels.InitSlots();
    for (CTrackKeyBase* key : keys) k->InsertKey(key);
    return result;
}

// ---- the keyframes member of stores ----

RValue* store_get_keyframes(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* store = self_as<CKeyFrameStore>(self, SequenceObjectKind::KeyframeStore);
    if (store != nullptr) read_keyframes(result, store, getter_index(argc, args), true);
    return result;
}

RValue* store_set_keyframes(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* store = self_as<CKeyFrameStore>(self, SequenceObjectKind::KeyframeStore);
    if (store != nullptr) write_keyframes(store, setter_value(argc, args), setter_index(argc, args), nullptr);
    return result;
}

// ---- keyframe data ----

template <class K, SequenceType Type>
K* key_of(CInstance* self)
{
    auto* key = self_as<CTrackKeyBase>(self, SequenceObjectKind::TrackKey);
    if (key == nullptr || key->m_key_kind != int32_t(Type)) return nullptr;
    return static_cast<K*>(key);
}

RValue* key_get_channel(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = self_as<CTrackKeyBase>(self, SequenceObjectKind::TrackKey);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, key->m_channel);
    return result;
}

RValue* key_set_channel(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = self_as<CTrackKeyBase>(self, SequenceObjectKind::TrackKey);
    RValue* value = setter_value(argc, args);
    if (key != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        key->m_channel = RValue_ToInt32(value);
    return result;
}

template <class K, SequenceType Type, int32_t K::*Field>
RValue* key_get_int(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, key->*Field);
    return result;
}

template <class K, SequenceType Type, int32_t K::*Field>
RValue* key_set_int(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    RValue* value = setter_value(argc, args);
    if (key != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        key->*Field = RValue_ToInt32(value);
    return result;
}

template <class K, SequenceType Type, bool K::*Field>
RValue* key_get_bool(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, key->*Field ? 1 : 0);
    return result;
}

template <class K, SequenceType Type, bool K::*Field>
RValue* key_set_bool(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    RValue* value = setter_value(argc, args);
    if (key != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        key->*Field = RValue_ToBool(value);
    return result;
}

template <class K, SequenceType Type, KeyText K::*Field>
RValue* key_get_text(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnText(result, (key->*Field).c_str());
    return result;
}

template <class K, SequenceType Type, KeyText K::*Field>
RValue* key_set_text(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    K* key = key_of<K, Type>(self);
    RValue* value = setter_value(argc, args);
    if (key != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        (key->*Field).set(Property_Text(value));
    return result;
}

// "value" of real and audio-effect keys: a plain value drops the curve.
template <SequenceType Type>
RValue* curve_key_get_value(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, Type>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, key->m_value);
    return result;
}

template <SequenceType Type>
RValue* curve_key_set_value(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, Type>(self);
    RValue* value = setter_value(argc, args);
    if (key == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    key->m_value = float(RValue_ToReal(value));
    key->DropCurve();
    return result;
}

template <SequenceType Type>
RValue* curve_key_get_curve(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, Type>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnObject(result, key->Curve());
    return result;
}

template <SequenceType Type>
RValue* curve_key_set_curve(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, Type>(self);
    RValue* value = setter_value(argc, args);
    if (key == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    if (auto* curve = static_cast<CAnimCurve*>(SequenceObject_Of(value, SequenceObjectKind::AnimCurve))) {
        key->m_curve_index = curve->m_listed ? curve->m_id : -1;
        key->m_has_embedded_curve = key->m_curve_index == -1 ? 1 : 0;
        key->m_embedded_curve = key->m_curve_index == -1 ? curve : nullptr;
        GC_WriteBarrier(key, curve);
        return result;
    }
    CAnimCurve* listed = AnimCurveManager::GetCurve(RValue_ToInt32(value));
    if (listed == nullptr) {
        RaiseError("Invalid curve passed to curve property of keyframe channel");
        return result;
    }
    // Colour keys drop an embedded curve too: the index is what the key then reads.
    key->m_curve_index = listed->m_id;
    key->m_has_embedded_curve = 0;
    key->m_embedded_curve = nullptr;
    GC_WriteBarrier(key, listed);
    return result;
}

// "color" / "colour": [alpha, red, green, blue] as 0..1.
RValue* colour_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, SequenceType::Colour>(self);
    if (key == nullptr) return result;
    const uint32_t c = key->m_colour;
    const float parts[4] = {float((c >> 24) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                            float((c >> 16) & 0xFF) / 255.0f};
    const int64_t index = getter_index(argc, args);
    if (index == k_NoIndex) {
        RefArray* array = RefArray_Create();
        RefArray_EnsureLength(array, 4);
        for (int i = 0; i < 4; ++i) value_from_real(&array->m_items[i], parts[i]);
        free_value(result);
        result->arr = array;
        result->kind = uint32_t(RValueKind::Array);
        return result;
    }
    if (index < 0 || index > 3) {
        RaiseError("trying to access index %d from an array with 4 elements", int32_t(index));
        return result;
    }
    Property_ReturnReal(result, parts[index]);
    return result;
}

uint32_t colour_byte(RValue* v)
{
    const double d = RValue_ToReal(v) * 255.0;
    // Truncated to an integer; only the low 8 bits are kept.
    const int64_t t = std::isfinite(d) && std::fabs(d) < 9.0e18 ? int64_t(d) : 0;
    return uint32_t(t) & 0xFFu;
}

RValue* colour_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CCurveTrackKey, SequenceType::Colour>(self);
    RValue* value = setter_value(argc, args);
    if (key == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    if (value->Is(RValueKind::Array)) {
        const RefArray* a = value->arr;
        if (a == nullptr || a->m_items == nullptr || a->m_length != 4) {
            RaiseError("Invalid array passed to color property");
            return result;
        }
        const uint32_t alpha = colour_byte(&a->m_items[0]), red = colour_byte(&a->m_items[1]),
                       green = colour_byte(&a->m_items[2]), blue = colour_byte(&a->m_items[3]);
        key->m_colour = alpha << 24 | blue << 16 | green << 8 | red;
    } else {
        key->m_colour = uint32_t(RValue_ToInt32(value));
    }
    key->DropCurve();
    return result;
}

// "alignmentH" and "alignmentV" of text keys (int32 values).
template <int Shift>
RValue* align_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CTextTrackKey, SequenceType::Text>(self);
    if (key == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    free_value(result);
    result->v32 = Shift == 0 ? (key->m_alignment & 0xFF) : (key->m_alignment >> 8);
    result->kind = uint32_t(RValueKind::Int32);
    return result;
}

template <int Shift>
RValue* align_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CTextTrackKey, SequenceType::Text>(self);
    RValue* value = setter_value(argc, args);
    if (key == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    const int32_t byte = RValue_ToInt32(value) & 0xFF;
    if (Shift == 0) key->m_alignment = (key->m_alignment & ~0xFF) | byte;
    else key->m_alignment = (key->m_alignment & 0xFF) | (byte << 8);
    return result;
}

// "sequence" of sequence keys: the live sequence, or -1.
RValue* sequence_key_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CSequenceTrackKey, SequenceType::Sequence>(self);
    if (key != nullptr && Property_CheckScalar(getter_index(argc, args)))
        Property_ReturnObject(result, SequenceManager::GetSequence(key->m_sequence));
    return result;
}

RValue* sequence_key_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CSequenceTrackKey, SequenceType::Sequence>(self);
    RValue* value = setter_value(argc, args);
    if (key == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    auto* given = static_cast<CSequence*>(SequenceObject_Of(value, SequenceObjectKind::Sequence));
    if (given == nullptr && !value->Is(RValueKind::Object)) given = SequenceManager::GetSequence(RValue_ToInt32(value));
    if (given == nullptr) {
        RaiseError("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    key->m_sequence = given->m_index;
    return result;
}

// "events" of message keys.
RValue* events_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CMessageEventKey, SequenceType::MessageEvent>(self);
    if (key == nullptr) return result;
    const int32_t count = int32_t(key->m_events.size());
    const int64_t index = getter_index(argc, args);
    if (index == k_NoIndex) {
        RefArray* array = RefArray_Create();
        if (count > 0) RefArray_EnsureLength(array, count);
        for (int32_t i = 0; i < count; ++i) RValue_InitString(&array->m_items[i], key->m_events[size_t(i)].c_str());
        free_value(result);
        result->arr = array;
        result->kind = uint32_t(RValueKind::Array);
        return result;
    }
    if (index < 0 || index >= count) {
        RaiseError("Trying to access entry %d in an array with %d elements", int32_t(index), count);
        return result;
    }
    Property_ReturnText(result, key->m_events[size_t(index)].c_str());
    return result;
}

RValue* events_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* key = key_of<CMessageEventKey, SequenceType::MessageEvent>(self);
    if (key == nullptr) return result;
    if (setter_index(argc, args) != k_NoIndex) {
        RaiseError("Can't currently set an individual element of the events property");
        return result;
    }
    const RefArray* array = array_of(setter_value(argc, args));
    if (array == nullptr) return result;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to events property");
        return result;
    }
    std::vector<std::string> texts;
    for (int32_t i = 0; i < array->m_length; ++i) {
        RValue* e = &array->m_items[i];
        if (!e->Is(RValueKind::String) || e->str == nullptr) {
            RaiseError("Entry %d in array passed to events property is not a string", i);
            return result;
        }
        texts.emplace_back(QJGS(e, 0));
    }
    key->m_events = std::move(texts);
    return result;
}

QJObjectBase* g_keyframe_prototype = nullptr;
QJObjectBase* g_key_prototypes[20] = {};

#define KNL_CHANNEL_ROW {"channel", fn(key_get_channel), fn(key_set_channel)}
#define KNL_INT_ROW(Name, K, Type, Field)                                                                              \
    {Name, fn(key_get_int<K, SequenceType::Type, &K::Field>), fn(key_set_int<K, SequenceType::Type, &K::Field>)}

}  // namespace

void Keyframe_InitProperties(Keyframe* keyframe)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"frame", fn(kf_get_float<&Keyframe::m_frame>), fn(kf_set_float<&Keyframe::m_frame>)},
        {"length", fn(kf_get_float<&Keyframe::m_length>), fn(kf_set_float<&Keyframe::m_length>)},
        {"stretch", fn(kf_get_bool<&Keyframe::m_stretch>), fn(kf_set_bool<&Keyframe::m_stretch>)},
        {"disabled", fn(kf_get_bool<&Keyframe::m_disabled>), fn(kf_set_bool<&Keyframe::m_disabled>)},
        {"channels", fn(kf_get_channels), fn(kf_set_channels)},
    };
    QJObjectBase::InitNativeObject(keyframe, &g_keyframe_prototype, "SequenceKeyframe", "SequenceKeyframePrototype",
                                   rows, 5);
}

void KeyframeStore_InitProperties(CKeyFrameStore* store)
{
    store->m_flags |= k_ObjExtensible;
    Services().init_plain_struct(store);
    store->m_class_name = "SequenceKeyframeStore";
    RValue accessor;
    PropertyAccessor_Create(&accessor, store, store_get_keyframes, store_set_keyframes);
    store->AddRValue("keyframes", &accessor, 0);
    GC_WriteBarrier(store, accessor.obj);
}

void TrackKey_InitProperties(CTrackKeyBase* key)
{
    using T = SequenceType;
    static const QJObjectBase::NativeProperty base[] = {KNL_CHANNEL_ROW};
    static const QJObjectBase::NativeProperty real[] = {
        KNL_CHANNEL_ROW,
        {"value", fn(curve_key_get_value<T::Real>), fn(curve_key_set_value<T::Real>)},
        {"curve", fn(curve_key_get_curve<T::Real>), fn(curve_key_set_curve<T::Real>)},
    };
    static const QJObjectBase::NativeProperty audio_effect[] = {
        KNL_CHANNEL_ROW,
        {"value", fn(curve_key_get_value<T::AudioEffect>), fn(curve_key_set_value<T::AudioEffect>)},
        {"curve", fn(curve_key_get_curve<T::AudioEffect>), fn(curve_key_set_curve<T::AudioEffect>)},
    };
    static const QJObjectBase::NativeProperty colour[] = {
        KNL_CHANNEL_ROW,
        {"color", fn(colour_get), fn(colour_set)},
        {"colour", fn(colour_get), fn(colour_set)},
        {"curve", fn(curve_key_get_curve<T::Colour>), fn(curve_key_set_curve<T::Colour>)},
    };
    static const QJObjectBase::NativeProperty audio[] = {
        KNL_CHANNEL_ROW,
        KNL_INT_ROW("soundIndex", CAudioTrackKey, Audio, m_sound_index),
        KNL_INT_ROW("emitterIndex", CAudioTrackKey, Audio, m_emitter_index),
        KNL_INT_ROW("playbackMode", CAudioTrackKey, Audio, m_playback_mode),
    };
    static const QJObjectBase::NativeProperty boolean[] = {
        KNL_CHANNEL_ROW,
        {"value", fn(key_get_bool<CBoolTrackKey, T::Bool, &CBoolTrackKey::m_value>),
         fn(key_set_bool<CBoolTrackKey, T::Bool, &CBoolTrackKey::m_value>)},
    };
    static const QJObjectBase::NativeProperty graphic[] = {
        KNL_CHANNEL_ROW, KNL_INT_ROW("spriteIndex", CGraphicTrackKey, Graphic, m_sprite_index)};
    static const QJObjectBase::NativeProperty instance[] = {
        KNL_CHANNEL_ROW, KNL_INT_ROW("objectIndex", CInstanceTrackKey, Instance, m_object_index)};
    static const QJObjectBase::NativeProperty particle[] = {
        KNL_CHANNEL_ROW, KNL_INT_ROW("particleSystemIndex", CParticleTrackKey, Particle, m_particle_system_index)};
    static const QJObjectBase::NativeProperty frames[] = {
        KNL_CHANNEL_ROW, KNL_INT_ROW("imageIndex", CSpriteFramesTrackKey, SpriteFrames, m_image_index)};
    static const QJObjectBase::NativeProperty message[] = {KNL_CHANNEL_ROW, {"events", fn(events_get), fn(events_set)}};
    static const QJObjectBase::NativeProperty sequence[] = {
        KNL_CHANNEL_ROW, {"sequence", fn(sequence_key_get), fn(sequence_key_set)}};
    static const QJObjectBase::NativeProperty string[] = {
        KNL_CHANNEL_ROW,
        {"value", fn(key_get_text<CStringTrackKey, T::String, &CStringTrackKey::m_value>),
         fn(key_set_text<CStringTrackKey, T::String, &CStringTrackKey::m_value>)},
    };
    static const QJObjectBase::NativeProperty text[] = {
        KNL_CHANNEL_ROW,
        {"text", fn(key_get_text<CTextTrackKey, T::Text, &CTextTrackKey::m_text>),
         fn(key_set_text<CTextTrackKey, T::Text, &CTextTrackKey::m_text>)},
        {"wrap", fn(key_get_bool<CTextTrackKey, T::Text, &CTextTrackKey::m_wrap>),
         fn(key_set_bool<CTextTrackKey, T::Text, &CTextTrackKey::m_wrap>)},
        {"alignmentV", fn(align_get<8>), fn(align_set<8>)},
        {"alignmentH", fn(align_get<0>), fn(align_set<0>)},
        KNL_INT_ROW("fontIndex", CTextTrackKey, Text, m_font_index),
    };
    struct Table {
        const char* class_name;
        const char* prototype_name;
        const QJObjectBase::NativeProperty* rows;
        int32_t count;
    };
    auto table_of = [&](int32_t kind) -> Table {
        switch (T(kind)) {
        case T::Real: return {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", real, 3};
        case T::AudioEffect:
            return {"SequenceAudioEffectKeyframeData", "SequenceAudioEffectKeyframeDataPrototype", audio_effect, 3};
        case T::Colour: return {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", colour, 4};
        case T::Audio: return {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", audio, 4};
        case T::Bool: return {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", boolean, 2};
        case T::Graphic: return {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", graphic, 2};
        case T::Instance: return {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", instance, 2};
        case T::Particle: return {"SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", particle, 2};
        case T::SpriteFrames:
            return {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", frames, 2};
        case T::MessageEvent:
            return {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", message, 2};
        case T::Sequence: return {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", sequence, 2};
        case T::String: return {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", string, 2};
        case T::Text: return {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", text, 6};
        default: return {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", base, 1};
        }
    };
    const Table t = table_of(key->m_key_kind);
    const int32_t holder = key->m_key_kind > 0 && key->m_key_kind < 20 && key->m_key_kind != int32_t(T::MomentEvent)
                               ? key->m_key_kind
                               : 0;
    QJObjectBase::InitNativeObject(key, &g_key_prototypes[holder], t.class_name, t.prototype_name, t.rows, t.count);
}
