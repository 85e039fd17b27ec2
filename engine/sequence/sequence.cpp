// Sequence assets, the sequence table, the binding of event functions at game start and the
// objects a sequence's instance tracks use.
#include "engine/sequence/sequence.h"

#include <algorithm>
#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/sequence/sequence_properties.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"

const char* const k_SequenceEventNames[7] = {"event_create",     "event_destroy",     "event_clean_up",
                                             "event_step",       "event_step_begin",  "event_step_end",
                                             "event_async_system"};

CSequence::CSequence()
{
    m_kind = int32_t(SequenceObjectKind::Sequence);
    Sequence_InitProperties(this);
    for (const char* name : k_SequenceEventNames) AddReal(name, -1.0, 0);
    AddReal("event_broadcast_message", -1.0, 0);
    m_message_keyframes = new CKeyFrameStore(int32_t(SequenceType::MessageEvent));
    GC_WriteBarrier(this, m_message_keyframes);
    m_moment_keyframes = new CKeyFrameStore(int32_t(SequenceType::MomentEvent));
    GC_WriteBarrier(this, m_moment_keyframes);
}

bool CSequence::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (m_message_keyframes != nullptr) GC_QueueForScan(m_message_keyframes, false);
    if (m_moment_keyframes != nullptr) GC_QueueForScan(m_moment_keyframes, false);
    for (CSequenceBaseTrack* t = m_first_track; t != nullptr; t = t->m_next) GC_QueueForScan(t, false);
    return true;
}

void CSequence::SetName(const char* name)
{
    m_has_name = name != nullptr;
    m_name = name != nullptr ? name : "";
}

std::vector<CSequenceBaseTrack*> CSequence::Tracks() const
{
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = m_first_track; t != nullptr; t = t->m_next) out.push_back(t);
    return out;
}

void CSequence::PushTrackFront(CSequenceBaseTrack* track)
{
    if (m_first_track == nullptr) {
        m_first_track = m_last_track = track;
        track->m_next = nullptr;
    } else {
        track->m_next = m_first_track;
        m_first_track->m_previous = track;
        m_first_track = track;
    }
    track->m_previous = nullptr;
    GC_WriteBarrier(this, track);
}

void CSequence::ClearTracks() { m_first_track = m_last_track = nullptr; }

// ---- the table ----

namespace {

struct SequenceTable {
    std::vector<CSequence*> slots;
    int32_t count = 0;
};
SequenceTable g_table;

}  // namespace

bool SequenceManager::Place(CSequence* sequence)
{
    if (g_table.count == int32_t(g_table.slots.size()))
        g_table.slots.resize(g_table.slots.empty() ? 1 : g_table.slots.size() * 2, nullptr);
    for (size_t i = 0; i < g_table.slots.size(); ++i) {
        if (g_table.slots[i] != nullptr) continue;
        g_table.slots[i] = sequence;
        sequence->m_index = int32_t(i);
        ++g_table.count;
        AddToGlobalContainer(sequence);
        return true;
    }
    return false;
}

CSequence* SequenceManager::CreateSequence()
{
    auto* sequence = new CSequence();
    if (Place(sequence)) return sequence;
    // Never placed, never reachable: the collector takes it.
    return nullptr;
}

void SequenceManager::DestroySequence(CSequence* sequence)
{
    if (sequence == nullptr) return;
    for (CSequence*& slot : g_table.slots) {
        if (slot != sequence) continue;
        slot = nullptr;
        --g_table.count;
        GC_UnregisterObject(sequence);
        return;
    }
}

CSequence* SequenceManager::GetSequence(int32_t index)
{
    if (index < 0 || size_t(index) >= g_table.slots.size()) return nullptr;
    return g_table.slots[size_t(index)];
}

CSequence* SequenceManager::FindByName(const char* text)
{
    if (text == nullptr) return nullptr;
    for (CSequence* s : g_table.slots)
        if (s != nullptr && s->Name() != nullptr && std::strcmp(s->Name(), text) == 0) return s;
    return nullptr;
}

bool SequenceManager::Exists(const CSequence* sequence)
{
    return sequence != nullptr && std::find(g_table.slots.begin(), g_table.slots.end(), sequence) != g_table.slots.end();
}

bool SequenceManager::IsValidIndex(int32_t index) { return GetSequence(index) != nullptr; }
int32_t SequenceManager::Capacity() { return int32_t(g_table.slots.size()); }
int32_t SequenceManager::Count() { return g_table.count; }

void SequenceManager::FreeAll()
{
    for (CSequence*& s : g_table.slots) {
        if (s == nullptr) continue;
        GC_UnregisterObject(s);
        s = nullptr;
    }
    std::vector<CSequence*>().swap(g_table.slots);
    g_table.count = 0;
    SequenceInstances_FreeAll();
}

int32_t Sequence_FindByName(const char* text)
{
    CSequence* s = SequenceManager::FindByName(text);
    return s != nullptr ? s->m_index : -1;
}

const char* Sequence_GetName(int32_t index)
{
    CSequence* s = SequenceManager::GetSequence(index);
    return s != nullptr ? s->Name() : nullptr;
}

void Sequence_CollectIds(std::vector<int32_t>* ids)
{
    for (size_t i = 0; i < g_table.slots.size(); ++i)
        if (g_table.slots[i] != nullptr) ids->push_back(int32_t(i));
}

// ---- event functions ----

namespace {

// The method value of a function id with no bound self, as the "method" built-in makes it;
// false when it made none.
bool unbound_method(int32_t function_id, RValue* out)
{
    value_from_real(out, -1.0);
    const int32_t method = Builtin_IndexOf("method");
    if (method < 0) return false;
    RValue args[2];
    value_from_undefined(&args[0]);
    value_from_real(&args[1], double(function_id));
    RValue* pointers[2] = {&args[0], &args[1]};
    Builtin_Call(nullptr, nullptr, *out, 2, method, pointers);
    return out->Is(RValueKind::Object) && out->obj != nullptr;
}

}  // namespace

bool Sequence_BindEventFunctions()
{
    for (CSequence* s : g_table.slots) {
        if (s == nullptr) continue;
        for (const auto& slot : s->m_event_functions.Slots()) {
            if (slot.hash == 0) continue;
            RValue method;
            if (unbound_method(slot.value, &method) && slot.key >= 0 && slot.key <= 6)
                s->AddRValue(k_SequenceEventNames[slot.key], &method, 0);
            free_value(&method);
        }
        if (s->m_moment_keyframes == nullptr) continue;
        for (Keyframe* k : s->m_moment_keyframes->m_keys) {
            CTrackKeyBase* key = k != nullptr ? k->FirstKey() : nullptr;
            if (key == nullptr || key->m_key_kind != int32_t(SequenceType::MomentEvent)) continue;
            auto* moment = static_cast<CMomentEventKey*>(key);
            if (moment->m_event_name.c_str() == nullptr) continue;
            int32_t id = -1;
            if (Code_FindFunctionId(moment->m_event_name.c_str(), &id)) {
                moment->AddReal("event", -1.0, 0);
                RValue method;
                if (unbound_method(id, &method)) {
                    moment->AddRValue("event", &method, 0);
                    GC_WriteBarrier(moment, method.obj);
                }
                free_value(&method);
            }
            moment->m_event_name.set(nullptr);
        }
    }
    return true;
}

// ---- objects of instance tracks ----

namespace {

void collect_objects(const CSequenceBaseTrack* first, std::vector<int32_t>* out, std::vector<const CSequence*>* seen)
{
    for (const CSequenceBaseTrack* t = first; t != nullptr; t = t->m_next) {
        const CKeyFrameStore* store = t->GetKeyframeStore();
        if (t->m_type == int32_t(SequenceType::Instance) && store != nullptr) {
            for (const Keyframe* k : store->m_keys) {
                if (k == nullptr) continue;
                for (const auto& slot : k->m_channels.Slots()) {
                    if (slot.hash == 0 || slot.value == nullptr ||
                        slot.value->m_key_kind != int32_t(SequenceType::Instance))
                        continue;
                    const int32_t object = static_cast<const CInstanceTrackKey*>(slot.value)->m_object_index;
                    if (object != -1 && std::find(out->begin(), out->end(), object) == out->end())
                        out->push_back(object);
                }
            }
        }
        if (t->m_type == int32_t(SequenceType::Sequence) && store != nullptr) {
            for (const Keyframe* k : store->m_keys) {
                if (k == nullptr) continue;
                for (const auto& slot : k->m_channels.Slots()) {
                    if (slot.hash == 0 || slot.value == nullptr ||
                        slot.value->m_key_kind != int32_t(SequenceType::Sequence))
                        continue;
                    const CSequence* nested =
                        SequenceManager::GetSequence(static_cast<const CSequenceTrackKey*>(slot.value)->m_sequence);
                    // A sequence that nests itself (directly or not) is walked once.
                    if (nested == nullptr || std::find(seen->begin(), seen->end(), nested) != seen->end()) continue;
                    seen->push_back(nested);
                    collect_objects(nested->m_first_track, out, seen);
                    seen->pop_back();
                }
            }
        }
        collect_objects(t->m_first_sub, out, seen);
    }
}

}  // namespace

std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence)
{
    std::vector<int32_t> out;
    if (sequence == nullptr) return out;
    std::vector<const CSequence*> seen{sequence};
    collect_objects(sequence->m_first_track, &out, &seen);
    return out;
}
