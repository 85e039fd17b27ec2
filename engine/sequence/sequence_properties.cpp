// The accessor properties of sequences ("Sequence") and tracks ("SequenceTrack" and the clip-mask
// and parameter tables), and the keyframe-list helpers they share with keyframe stores.
// Getters receive the element index; setters the new value, then the index.
#include "engine/sequence/sequence_properties.h"

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/property_helpers.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_track.h"

namespace seqprop {

bool keyframes_of(const RefArray* array, int32_t key_kind, std::vector<Keyframe*>* out)
{
    out->clear();
    for (int32_t i = 0; i < array->m_length; ++i) {
        auto* k = static_cast<Keyframe*>(
            array->m_items != nullptr ? SequenceObject_Of(&array->m_items[i], SequenceObjectKind::Keyframe) : nullptr);
        // A keyframe of another key kind would be read as this store's kind: refused too.
        if (k == nullptr || k->m_key_kind != key_kind) {
            RaiseError("Invalid value found in keyframe array passed to keyframes property");
            return false;
        }
        out->push_back(k);
    }
    return true;
}

void write_keyframes(CKeyFrameStore* store, RValue* value, int64_t index, const char* corrupt_text)
{
    if (index != k_NoIndex) {
        RaiseError("Can't currently set an individual element of the keyframes property");
        return;
    }
    if (store == nullptr) {
        if (corrupt_text != nullptr) RaiseErrorText(corrupt_text);
        return;
    }
    const RefArray* array = array_of(value);
    if (array == nullptr) return;
    std::vector<Keyframe*> keyframes;
    if (keyframes_of(array, store->m_key_kind, &keyframes)) store->SetKeyframes(keyframes);
}

void read_keyframes(RValue* result, const CKeyFrameStore* store, int64_t index, bool element_access)
{
    if (!element_access && !Property_CheckScalar(index)) return;
    if (store == nullptr) {
        if (Property_CheckScalar(index)) Property_ReturnReal(result, -1.0);
        return;
    }
    read_list(result, store->m_keys, index);
}

}  // namespace seqprop

using namespace seqprop;

namespace {

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }

// ---- Sequence ----

CSequence* seq(CInstance* self) { return self_as<CSequence>(self, SequenceObjectKind::Sequence); }

RValue* seq_get_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnText(result, s->Name());
    return result;
}

RValue* seq_set_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    RValue* value = setter_value(argc, args);
    if (s != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        s->SetName(Property_Text(value));
    return result;
}

template <auto Field>
RValue* seq_get_number(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, double(s->*Field));
    return result;
}

// An enumerated field: 0..max accepted (as unsigned), else its line on the debug console.
template <int32_t CSequence::*Field, uint32_t Max>
RValue* seq_set_enum(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    RValue* value = setter_value(argc, args);
    if (s == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    const int32_t v = RValue_ToInt32(value);
    if (uint32_t(v) > Max) {
        DebugConsole().Output("Trying to set %s property of sequence to out-of-bounds value %f\n",
                              Field == &CSequence::m_loopmode ? "loopmode" : "playbackSpeedType", RValue_ToReal(value));
        return result;
    }
    s->*Field = v;
    return result;
}

enum class Clamp { None, ZeroBelow, PositiveOnly };

template <float CSequence::*Field, Clamp Rule>
RValue* seq_set_float(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    RValue* value = setter_value(argc, args);
    if (s == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    float v = float(RValue_ToReal(value));
    if (Rule == Clamp::ZeroBelow && v < 0.0f) v = 0.0f;
    if (Rule == Clamp::PositiveOnly && !(v > 0.0f)) v = 0.0f;
    s->*Field = v;
    return result;
}

template <CKeyFrameStore* CSequence::*Store>
RValue* seq_get_store(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s != nullptr) read_keyframes(result, s->*Store, getter_index(argc, args), false);
    return result;
}

template <CKeyFrameStore* CSequence::*Store>
RValue* seq_set_store(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s != nullptr) write_keyframes(s->*Store, setter_value(argc, args), setter_index(argc, args), "Sequence data is corrupted");
    return result;
}

// The tracks of a "tracks" write: every element must be a track; false after the message.
bool tracks_of(RValue* value, int64_t index, std::vector<CSequenceBaseTrack*>* out, bool* given)
{
    *given = false;
    if (index != k_NoIndex) {
        RaiseError("Can't currently set an individual element of the tracks property");
        return false;
    }
    const RefArray* array = array_of(value);
    if (array == nullptr) return false;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to tracks property");
        return false;
    }
    for (int32_t i = 0; i < array->m_length; ++i) {
        auto* t = static_cast<CSequenceBaseTrack*>(SequenceObject_Of(&array->m_items[i], SequenceObjectKind::Track));
        if (t == nullptr) {
            RaiseError("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        out->push_back(t);
    }
    *given = true;
    return true;
}

RValue* seq_get_tracks(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s != nullptr) read_list(result, s->Tracks(), getter_index(argc, args));
    return result;
}

RValue* seq_set_tracks(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequence* s = seq(self);
    if (s == nullptr) return result;
    std::vector<CSequenceBaseTrack*> tracks;
    bool given = false;
    if (!tracks_of(setter_value(argc, args), setter_index(argc, args), &tracks, &given) || !given) return result;
    // Each element is linked at the front in turn, so the list ends in reverse array order.
    s->ClearTracks();
    for (CSequenceBaseTrack* t : tracks) s->PushTrackFront(t);
    return result;
}

// ---- tracks ----

CSequenceBaseTrack* trk(CInstance* self) { return self_as<CSequenceBaseTrack>(self, SequenceObjectKind::Track); }

RValue* trk_get_type(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, t->m_type);
    return result;
}

RValue* trk_get_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnText(result, t->Name());
    return result;
}

RValue* trk_set_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    RValue* value = setter_value(argc, args);
    if (t == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    t->SetName(Property_Text(value));
    t->SetParameterIdFromName();
    return result;
}

RValue* trk_get_subtype(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, t->m_sub_type);
    return result;
}

RValue* trk_get_traits(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    free_value(result);
    result->v32 = t->m_traits;
    result->kind = uint32_t(RValueKind::Int32);
    return result;
}

RValue* trk_set_traits(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    RValue* value = setter_value(argc, args);
    if (t != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args)))
        t->m_traits = RValue_ToInt32(value);
    return result;
}

RValue* trk_get_tracks(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr) read_list(result, t->SubTracks(), getter_index(argc, args));
    return result;
}

RValue* trk_set_tracks(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t == nullptr) return result;
    std::vector<CSequenceBaseTrack*> tracks;
    bool given = false;
    if (!tracks_of(setter_value(argc, args), setter_index(argc, args), &tracks, &given) || !given) return result;
    // Linked at the front from the last element on, so the list keeps the array's order.
    t->ClearSubTracks();
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) t->PushSubTrackFront(*it);
    return result;
}

template <int32_t Kind>
RValue* trk_get_tag(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args)))
        Property_ReturnReal(result, t->HasTag(Kind) ? 0.0 : 1.0);
    return result;
}

template <int32_t Kind>
RValue* trk_set_tag(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    RValue* value = setter_value(argc, args);
    if (t == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    const bool on = RValue_ToBool(value);
    if (on == !t->HasTag(Kind)) return result;
    if (on) t->RemoveTag(Kind);
    else if (Kind == 1) t->SetTag(new TagInvisible());
    else t->SetTag(new TagDisable());
    return result;
}

RValue* trk_get_linked(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args)))
        Property_ReturnReal(result, t->GetLinkedTrack() != nullptr ? 1.0 : 0.0);
    return result;
}

RValue* trk_get_linked_track(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnObject(result, t->GetLinkedTrack());
    return result;
}

RValue* trk_get_keyframes(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr) read_keyframes(result, t->EffectiveStore(), getter_index(argc, args), true);
    return result;
}

RValue* trk_set_keyframes(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceBaseTrack* t = trk(self);
    if (t != nullptr)
        write_keyframes(t->EffectiveStore(), setter_value(argc, args), setter_index(argc, args), "Track data is corrupted");
    return result;
}

// The mask and subject rows of clip-mask tracks.
template <int32_t Code>
RValue* mask_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* t = static_cast<CSequenceClipMaskTrack*>(trk(self));
    if (t != nullptr && t->m_type == int32_t(SequenceType::ClipMask) && Property_CheckScalar(getter_index(argc, args)))
        Property_ReturnObject(result, t->FirstSubTrackOfType(Code));
    return result;
}

template <int32_t Code>
RValue* mask_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    auto* t = static_cast<CSequenceClipMaskTrack*>(trk(self));
    if (t == nullptr || t->m_type != int32_t(SequenceType::ClipMask) || !Property_CheckScalar(setter_index(argc, args)))
        return result;
    auto* given = static_cast<CSequenceBaseTrack*>(SequenceObject_Of(setter_value(argc, args), SequenceObjectKind::Track));
    if (given == nullptr || given->m_type != Code) {
        RaiseError("Attempting to set %s track to an invalid value", Code == 9 ? "mask" : "subject");
        return result;
    }
    t->ReplaceSubTrack(given, Code);
    return result;
}

CSequenceParameterTrack* param(CInstance* self)
{
    CSequenceBaseTrack* t = trk(self);
    if (t == nullptr) return nullptr;
    const int32_t type = t->m_type;
    if (type != int32_t(SequenceType::Real) && type != int32_t(SequenceType::Colour) &&
        type != int32_t(SequenceType::AudioEffect))
        return nullptr;
    return static_cast<CSequenceParameterTrack*>(t);
}

RValue* param_get_interpolation(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceParameterTrack* t = param(self);
    if (t != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, t->m_interpolation);
    return result;
}

RValue* param_set_interpolation(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceParameterTrack* t = param(self);
    RValue* value = setter_value(argc, args);
    if (t == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    const int32_t v = RValue_ToInt32(value);
    if (uint32_t(v) > 1u) {
        DebugConsole().Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                              RValue_ToReal(value));
        return result;
    }
    t->m_interpolation = v;
    return result;
}

#define KNL_TRACK_BASE_ROWS                                                                                            \
    {"type", fn(trk_get_type), nullptr}, {"name", fn(trk_get_name), fn(trk_set_name)},                                 \
        {"subType", fn(trk_get_subtype), nullptr}, {"traits", fn(trk_get_traits), fn(trk_set_traits)},                 \
        {"tracks", fn(trk_get_tracks), fn(trk_set_tracks)}, {"visible", fn(trk_get_tag<1>), fn(trk_set_tag<1>)},       \
        {"enabled", fn(trk_get_tag<2>), fn(trk_set_tag<2>)}, {"linked", fn(trk_get_linked), nullptr},                  \
        {"linkedTrack", fn(trk_get_linked_track), nullptr}, {"keyframes", fn(trk_get_keyframes), fn(trk_set_keyframes)}

QJObjectBase* g_sequence_prototype = nullptr;
QJObjectBase* g_track_prototype = nullptr;
QJObjectBase* g_clip_mask_prototype = nullptr;
QJObjectBase* g_real_prototype = nullptr;
QJObjectBase* g_colour_prototype = nullptr;
QJObjectBase* g_audio_effect_prototype = nullptr;

}  // namespace

void Sequence_InitProperties(CSequence* sequence)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"name", fn(seq_get_name), fn(seq_set_name)},
        {"loopmode", fn(seq_get_number<&CSequence::m_loopmode>), fn(seq_set_enum<&CSequence::m_loopmode, 2>)},
        {"playbackSpeed", fn(seq_get_number<&CSequence::m_playback_speed>),
         fn(seq_set_float<&CSequence::m_playback_speed, Clamp::None>)},
        {"playbackSpeedType", fn(seq_get_number<&CSequence::m_playback_speed_type>),
         fn(seq_set_enum<&CSequence::m_playback_speed_type, 1>)},
        {"length", fn(seq_get_number<&CSequence::m_length>), fn(seq_set_float<&CSequence::m_length, Clamp::ZeroBelow>)},
        {"xorigin", fn(seq_get_number<&CSequence::m_xorigin>), fn(seq_set_float<&CSequence::m_xorigin, Clamp::None>)},
        {"yorigin", fn(seq_get_number<&CSequence::m_yorigin>), fn(seq_set_float<&CSequence::m_yorigin, Clamp::None>)},
        {"volume", fn(seq_get_number<&CSequence::m_volume>), fn(seq_set_float<&CSequence::m_volume, Clamp::PositiveOnly>)},
        {"messageEventKeyframes", fn(seq_get_store<&CSequence::m_message_keyframes>),
         fn(seq_set_store<&CSequence::m_message_keyframes>)},
        {"momentKeyframes", fn(seq_get_store<&CSequence::m_moment_keyframes>),
         fn(seq_set_store<&CSequence::m_moment_keyframes>)},
        {"tracks", fn(seq_get_tracks), fn(seq_set_tracks)},
    };
    QJObjectBase::InitNativeObject(sequence, &g_sequence_prototype, "Sequence", "SequencePrototype", rows, 11);
}

void Track_InitProperties(CSequenceBaseTrack* track)
{
    static const QJObjectBase::NativeProperty base[] = {KNL_TRACK_BASE_ROWS};
    static const QJObjectBase::NativeProperty clip_mask[] = {
        KNL_TRACK_BASE_ROWS,
        {"mask", fn(mask_get<9>), fn(mask_set<9>)},
        {"subject", fn(mask_get<10>), fn(mask_set<10>)},
    };
    static const QJObjectBase::NativeProperty parameter[] = {
        KNL_TRACK_BASE_ROWS,
        {"interpolation", fn(param_get_interpolation), fn(param_set_interpolation)},
    };
    switch (SequenceType(track->m_type)) {
    case SequenceType::ClipMask:
        QJObjectBase::InitNativeObject(track, &g_clip_mask_prototype, "SequenceClipMaskTrack",
                                       "SequenceClipMaskTrackPrototype", clip_mask, 12);
        break;
    case SequenceType::Real:
        QJObjectBase::InitNativeObject(track, &g_real_prototype, "SequenceRealTrack", "SequenceRealTrackPrototype",
                                       parameter, 11);
        break;
    case SequenceType::Colour:
        QJObjectBase::InitNativeObject(track, &g_colour_prototype, "SequenceColourTrack", "SequenceColourPrototype",
                                       parameter, 11);
        break;
    case SequenceType::AudioEffect:
        QJObjectBase::InitNativeObject(track, &g_audio_effect_prototype, "SequenceAudioEffectTrack",
                                       "SequenceAudioEffectTrackPrototype", parameter, 11);
        break;
    default:
        QJObjectBase::InitNativeObject(track, &g_track_prototype, "SequenceTrack", "SequenceTrackPrototype", base, 10);
        break;
    }
}
