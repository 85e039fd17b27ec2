// The sequence rows of the resource group: create, destroy, get and test sequences, construct
// keyframes, keyframe data and tracks by type number, and list a sequence's objects. Every one
// answers -1 unless it gets further.
#include "engine/sequence/builtins_sequence.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/instance.h"
#include "engine/script/builtin_rows.h"
#include "engine/sequence/asset_rows.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_track.h"

CSequence* Sequence_FromValue(RValue* args, int i)
{
    if (args[i].Is(RValueKind::Object))
        return static_cast<CSequence*>(SequenceObject_Of(&args[i], SequenceObjectKind::Sequence));
    if (args[i].Is(RValueKind::String)) return SequenceManager::FindByName(QJGS(args, i));
    const int32_t index = GetArgRefIndex(args, i, k_RefSequence, SequenceManager::Capacity(), nullptr, false, false);
    return SequenceManager::GetSequence(index);
}

namespace {

using asset_rows::AnswerObject;
using asset_rows::Preset;

// The sequence table, for the rows sequences share with curves.
struct SequenceRows {
    using Asset = CSequence;
    static constexpr SequenceObjectKind k_kind = SequenceObjectKind::Sequence;
    static constexpr int32_t k_ref = k_RefSequence;
    static CSequence* Create() { return SequenceManager::CreateSequence(); }
    static void Destroy(CSequence* s) { SequenceManager::DestroySequence(s); }
    static bool Exists(const CSequence* s) { return SequenceManager::Exists(s); }
    static CSequence* At(int32_t index) { return SequenceManager::GetSequence(index); }
    static CSequence* FromArg(RValue* args, int i) { return Sequence_FromValue(args, i); }
    static bool FromData(const CSequence* s) { return s->m_from_game_data; }
    static constexpr const char* k_create_failed = "sequence_create() - could not create new sequence";
    static constexpr const char* k_get_count = "sequence_get() - requires a sequence ID";
    static constexpr const char* k_get_invalid = "sequence_get() - specified sequence not valid";
    static constexpr const char* k_destroy_count = "sequence_destroy() - requires a sequence ID or object";
    static constexpr const char* k_destroy_invalid = "sequence_destroy() - specified sequence not valid";
    static constexpr const char* k_destroy_from_data = "sequence_destroy() - can't delete a sequence created in the IDE";
    static constexpr const char* k_exists_count = "sequence_exists() - requires a sequence ID or struct";
};

// Types scripts may construct keyframes and keyframe data of: those with a key class, audio
// effects aside (their keys come from data only).
bool script_key_type(int32_t type) { return SequenceType_HasKeys(type) && type != int32_t(SequenceType::AudioEffect); }

void F_SequenceKeyframeNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("sequencekeyframe_new() - requires a type parameter");
        return;
    }
    const int32_t type = QJGI32(args, 0);
    if (!script_key_type(type)) {
        RaiseError("Unsupported keyframe type");
        return;
    }
    AnswerObject(result, new Keyframe(type));
}

void F_SequenceKeyframedataNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("sequencekeyframedata_new() - requires a type parameter");
        return;
    }
    const int32_t type = QJGI32(args, 0);
    CTrackKeyBase* key = script_key_type(type) ? TrackKey_Create(type) : nullptr;
    if (key == nullptr) {
        RaiseError("Unsupported keyframe type");
        return;
    }
    AnswerObject(result, key);
}

void F_SequenceTrackNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("sequencetrack_new() - requires a type parameter");
        return;
    }
    CSequenceBaseTrack* track = Track_Create(QJGI32(args, 0));
    if (track == nullptr) {
        RaiseError("Unsupported track type");
        return;
    }
    AnswerObject(result, track);
}

void F_SequenceGetObjects(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("sequence_get_objects() - wrong number of arguments");
        return;
    }
    CSequence* s = Sequence_FromValue(args, 0);
    if (s == nullptr) return;
    const std::vector<int32_t> objects = Sequence_GetObjects(s);
    RefArray* array = RefArray_Create();
    if (!objects.empty()) RefArray_EnsureLength(array, int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) value_from_ref(&array->m_items[i], k_RefObject, objects[i]);
    free_value(&result);
    result.arr = array;
    result.kind = uint32_t(RValueKind::Array);
}

void F_SequenceInstanceOverrideObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 3) {
        RaiseError("sequence_instance_override_object() - wrong number of arguments");
        return;
    }
    auto* instance =
        static_cast<CSequenceInstance*>(SequenceObject_Of(&args[0], SequenceObjectKind::SequenceInstance));
    if (instance == nullptr) {
        RaiseError("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    CSequence* s = instance->Sequence();
    if (s == nullptr) return;
    const int32_t object = int32_t(RValue_ToRefIndex(args, 1, k_RefObject, false));
    int32_t replacement;
    if (args[2].Is(RValueKind::Object) && args[2].obj != nullptr &&
        args[2].obj->m_kind == int32_t(ObjectKind::Instance))
        replacement = reinterpret_cast<CInstance*>(args[2].obj)->m_id;
    else
        replacement = QJGI32(args, 2);
    SeqEvalScope scope(s);
    instance->UpdateInstanceTracks(s->m_first_track, object, replacement, -1);
}

const BuiltinFunction k_rows[] = {
    {"sequence_create", asset_rows::Create<SequenceRows>, 0},
    {"sequence_destroy", asset_rows::Destroy<SequenceRows>, 1},
    {"sequence_get", asset_rows::Get<SequenceRows>, 1},
    {"sequence_exists", asset_rows::Exists<SequenceRows>, 1},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", F_SequenceKeyframedataNew, 1},
    {"sequence_track_new", F_SequenceTrackNew, 1},
    {"sequence_get_objects", F_SequenceGetObjects, 1},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3},
};

}  // namespace

int32_t Sequence_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
