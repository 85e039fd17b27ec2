// Instance and audio keys of a sequence instance: the set-up walk that creates (or adopts) one
// driven instance per instance-track key and applies the overrides scripts ask for, the release
// of driven instances, and the one emitter every audio key gets when the instance starts.
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/core/instance.h"
#include "engine/core/write_barrier.h"
#include "engine/object/instance_commands.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"

// Instance ids start here; a replacement below it is an object index.
constexpr int32_t k_FirstInstanceId = 100000;

namespace {

// Walks the tree below first as the set-up walks do: every track pushed, and for a sequence
// track each live nested sequence walked with its keyframe, key and asset pushed. visit sees
// every track with the stack naming it.
template <typename Visit>
void walk_tracks(CSequenceBaseTrack* first, Visit& visit)
{
    for (CSequenceBaseTrack* t = first; t != nullptr; t = t->m_next) {
        SeqEvalScope track_scope(t);
        visit(t);
        CKeyFrameStore* store = t->GetKeyframeStore();
        if (t->m_type == int32_t(SequenceType::Sequence) && store != nullptr) {
            for (Keyframe* k : store->m_keys) {
                if (k == nullptr) continue;
                SeqEvalScope keyframe_scope(k);
                for (const auto& slot : k->m_channels.Slots()) {
                    if (slot.hash == 0 || slot.value == nullptr ||
                        slot.value->m_key_kind != int32_t(SequenceType::Sequence))
                        continue;
                    auto* key = static_cast<CSequenceTrackKey*>(slot.value);
                    if (key->m_sequence == -1) continue;
                    SeqEvalScope key_scope(key);
                    if (CSequence* nested = SequenceManager::GetSequence(key->m_sequence)) {
                        SeqEvalScope nested_scope(nested);
                        walk_tracks(nested->m_first_track, visit);
                    }
                }
            }
        }
        walk_tracks(t->m_first_sub, visit);
    }
}

// Every key of a track of the kind, pushed with its keyframe while visit runs.
template <typename Visit>
void each_key_of(CSequenceBaseTrack* t, int32_t kind, Visit visit)
{
    CKeyFrameStore* store = t->GetKeyframeStore();
    if (t->m_type != kind || store == nullptr) return;
    for (Keyframe* k : store->m_keys) {
        if (k == nullptr) continue;
        SeqEvalScope keyframe_scope(k);
        for (const auto& slot : k->m_channels.Slots()) {
            if (slot.hash == 0 || slot.value == nullptr || slot.value->m_key_kind != kind) continue;
            visit(slot.value);
        }
    }
}

CInstance* create_driven(CSequenceInstance* owner, int32_t object, int32_t layer_id)
{
    CInstance* inst = layer_id == -1 ? Command_CreateInstanceDepth(object, 0, 0, 0, owner, nullptr)
                                     : Command_CreateInstanceLayerId(object, 0, 0, layer_id, owner, nullptr);
    if (inst != nullptr) GC_WriteBarrier(owner, reinterpret_cast<QJObjectBase*>(inst));
    return inst;
}

}  // namespace

void CSequenceInstance::UpdateInstanceTracks(CSequenceBaseTrack* first, int32_t filter, int32_t replacement,
                                             int32_t layer_id)
{
    auto visit = [&](CSequenceBaseTrack* t) {
        each_key_of(t, int32_t(SequenceType::Instance), [&](CTrackKeyBase* base) {
            auto* key = static_cast<CInstanceTrackKey*>(base);
            if (key->m_object_index == -1) return;
            SeqEvalScope key_scope(key);
            const TrackPath path = SeqEvalStack_Snapshot();
            TrackInstanceEntry* entry = trackInstances.Get(path);
            if (filter == -3 || filter == key->m_object_index) {
                if (entry != nullptr && entry->owned && entry->instanceId >= 0) {
                    if (CInstance* inst = Sequence_FindInstance(entry->instanceId)) Instance_DestroyOne(inst);
                }
                TrackInstanceEntry fresh;
                fresh.key = key;
                if (replacement < k_FirstInstanceId) {
                    fresh.objectIndex = replacement;
                    fresh.owned = true;
                } else {
                    fresh.instanceId = replacement;
                    fresh.owned = false;
                }
                trackInstances.Insert(path, fresh);
                return;
            }
            if (entry != nullptr) {
                if (entry->objectIndex != -1 && entry->instanceId == -1) {
                    const int32_t object = entry->objectIndex;
                    if (CInstance* inst = create_driven(this, object, layer_id)) {
                        // The creation may have grown the map: look the entry up again.
                        if (TrackInstanceEntry* again = trackInstances.Get(path)) again->instanceId = inst->m_id;
                    }
                }
                return;
            }
            if (CInstance* inst = create_driven(this, key->m_object_index, layer_id)) {
                TrackInstanceEntry made;
                made.key = key;
                made.instanceId = inst->m_id;
                made.owned = true;
                trackInstances.Insert(path, made);
            }
        });
    };
    walk_tracks(first, visit);
}

void CSequenceInstance::SetTrackInstancesControlled(bool controlled)
{
    if (controlled) return;  // control is taken again by the instance track's evaluation
    for (auto& slot : trackInstances.Slots()) {
        if (slot.hash == 0 || slot.value.instanceId < 0) continue;
        CInstance* inst = Sequence_FindInstance(slot.value.instanceId);
        if (inst == nullptr) continue;
        inst->m_inst_flags &= ~k_SeqInstControlled;
        inst->m_sequence_instance = nullptr;
    }
}

void CSequenceInstance::ReleaseTrackInstances()
{
    // Destroying runs events that may reach this map: work from a copy of the ids.
    std::vector<std::pair<int32_t, bool>> driven;
    for (auto& slot : trackInstances.Slots()) {
        if (slot.hash == 0 || slot.value.instanceId < 0) continue;
        if (Sequence_FindInstance(slot.value.instanceId) == nullptr) continue;
        driven.push_back({slot.value.instanceId, slot.value.owned});
        slot.value.instanceId = -1;
    }
    for (const auto& [id, owned] : driven) {
        CInstance* inst = Sequence_FindInstance(id);
        if (inst == nullptr) continue;
        inst->m_inst_flags &= ~(k_SeqInstDriven | k_SeqInstControlled);
        inst->m_sequence_instance = nullptr;
        if (owned) Instance_DestroyOne(inst);
    }
}

void CSequenceInstance::CreateAudioEmitters(CSequenceBaseTrack* first)
{
    auto visit = [&](CSequenceBaseTrack* t) {
        each_key_of(t, int32_t(SequenceType::Audio), [&](CTrackKeyBase* base) {
            if (static_cast<CAudioTrackKey*>(base)->m_sound_index == -1) return;
            SeqEvalScope key_scope(base);
            const TrackPath path = SeqEvalStack_Snapshot();
            if (audioSounds.Get(path) != nullptr) return;
            const int32_t emitter = AudioInterface_CreateEmitter();
            if (!AudioInterface_EmitterExists(emitter)) return;
            AudioSoundEntry entry;
            entry.emitter = emitter;
            audioSounds.Insert(path, entry);
        });
    };
    walk_tracks(first, visit);
}
