// Sequence events: the event functions of sequence assets called for their instances, the
// message and moment keys a moving head crosses (collected during the update, delivered at its
// end), and the message keys of sprites' sequences, delivered after the step event. A message
// reaches the sequences and every instance with the broadcast-message event through an
// event_data map that lives for that one delivery.
#include <algorithm>

#include "engine/core/exception.h"
#include "engine/core/object_services.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/object/event_passes.h"
#include "engine/layer/layer_types.h"
#include "engine/runner/room.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"

namespace {

struct PendingMessage {
    Keyframe* keyframe;
    int32_t id;
};
struct PendingMoment {
    Keyframe* keyframe;
    CSequenceInstance* instance;
};
std::vector<PendingMessage> g_messages;
std::vector<PendingMoment> g_moments;
std::vector<PendingMessage> g_sprite_messages;
int32_t g_event_data = -1;

// The event member of a (type, subtype) pair, or null.
const char* instance_event_name(int32_t type, int32_t subtype)
{
    switch (type) {
    case 0: return "event_create";
    case 1: return "event_destroy";
    case 12: return "event_clean_up";
    case 3: return subtype == 0 ? "event_step" : subtype == 1 ? "event_step_begin" : subtype == 2 ? "event_step_end" : nullptr;
    default: return nullptr;
    }
}
const char* room_event_name(int32_t type, int32_t subtype)
{
    if (type == 3) return instance_event_name(type, subtype);
    if (type == 7 && subtype == 75) return "event_async_system";
    if (type == 7 && subtype == 76) return "event_broadcast_message";
    return nullptr;
}

// The crossed keyframes of a store, range by range, in crossing order.
template <typename Add>
void collect(CSequenceInstance* instance, CSequence* s, CKeyFrameStore* store, double fps, Add add)
{
    if (instance == nullptr || s == nullptr || store == nullptr || store->GetKeyframeCount() == 0) return;
    float step = s->m_playback_speed;
    if (s->m_playback_speed_type == 0) step = float(double(step) / fps);
    if (instance->speedScale != 0.0f) step *= instance->speedScale;
    float direction = instance->headDirection;
    if (step < 0.0f) {
        direction = -direction;
        step = -step;
    }
    int32_t firsts[2] = {-1, -1}, lasts[2] = {-1, -1};
    if (!store->FindCrossedKeys(s->m_loopmode, 1.0f / step, s->m_length, instance->previousHeadPosition,
                                instance->headPosition, direction, firsts, lasts, true, instance->wrapped))
        return;
    for (int r = 0; r < 2; ++r) {
        if (firsts[r] == -1) continue;
        const int32_t d = firsts[r] <= lasts[r] ? 1 : -1;
        for (int32_t i = firsts[r];; i += d) {
            add(store->At(i));
            if (i == lasts[r]) break;
        }
    }
}

void deliver(std::vector<PendingMessage>& list, const char* event_type)
{
    // Deliveries may collect more (a nested update): take the list as it stands.
    const std::vector<PendingMessage> pending = list;
    for (const PendingMessage& m : pending) {
        auto* key = static_cast<CMessageEventKey*>(Keyframe_DataOf(m.keyframe, int32_t(SequenceType::MessageEvent)));
        if (key == nullptr) continue;
        for (const std::string& text : key->m_events) {
            g_event_data = DsMap_CreateFromPairs(3, "event_type", 0.0, event_type, "element_id", double(m.id),
                                                 static_cast<const char*>(nullptr), "message", 0.0, text.c_str());
            struct Clear {
                ~Clear()
                {
                    if (g_event_data >= 0) {
                        DsLock lock;
                        DsMap_Destroy(g_event_data);
                    }
                    g_event_data = -1;
                }
            } clear;
            SequenceManager::PerformRoomEvent(Sequence_CurrentRoom(), 7, 76);
            Run_PerformEventOnAll(7, 76);
        }
    }
}

}  // namespace

void Sequence_CallMethodMember(QJObjectBase* holder, const char* member, QJObjectBase* self)
{
    if (holder == nullptr) return;
    RValue* method = holder->FindMemberByName(member);
    if (method == nullptr || !method->Is(RValueKind::Object) || method->obj == nullptr ||
        method->obj->m_kind != int32_t(ObjectKind::ScriptRef))
        return;
    auto* ref = static_cast<CScriptRef*>(method->obj);
    free_value(&ref->m_bound_self);
    value_init_unset(&ref->m_bound_self);
    RValue result;
    value_from_undefined(&result);
    try {
        Services().call_method(method, self, self, &result, 0, nullptr);
    } catch (const QJKNLException& e) {
        free_value(&result);
        HandleUncaughtException(e.Value());
    }
    free_value(&result);
}

void SequenceManager::PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype)
{
    if (instance == nullptr) return;
    const char* name = instance_event_name(type, subtype);
    CSequence* s = instance->Sequence();
    if (name == nullptr || s == nullptr) return;
    Sequence_CallMethodMember(s, name, instance);
}

void SequenceManager::PerformRoomEvent(CRoom* room, int32_t type, int32_t subtype)
{
    if (room == nullptr) return;
    const char* name = room_event_name(type, subtype);
    if (name == nullptr) return;
    const std::vector<int32_t> ids = room->sequence_element_ids;
    for (int32_t id : ids) {
        CLayerSequenceElement* e = Sequence_ElementOf(room, id);
        CSequenceInstance* inst = e != nullptr ? GetInstance(e->sequenceInstance) : nullptr;
        if (inst == nullptr || inst->paused || inst->finished) continue;
        if (CSequence* s = inst->Sequence()) Sequence_CallMethodMember(s, name, inst);
    }
}

void SequenceEvents_ResetPending()
{
    g_messages.clear();
    g_moments.clear();
}

void Sequence_CollectMessageEvents(CSequenceInstance* instance, CSequence* s, int32_t element_id, double fps)
{
    if (s == nullptr) return;
    collect(instance, s, s->m_message_keyframes, fps, [&](Keyframe* k) { g_messages.push_back({k, element_id}); });
}

void Sequence_CollectMomentEvents(CSequenceInstance* instance, CSequence* s, int32_t, double fps)
{
    if (s == nullptr) return;
    collect(instance, s, s->m_moment_keyframes, fps, [&](Keyframe* k) { g_moments.push_back({k, instance}); });
}

void Sequence_CollectEventKeys(CSequence* ss, int32_t id, double fps, float multiplier, float direction,
                               float previous_head, float head)
{
    if (ss == nullptr || ss->m_message_keyframes == nullptr || ss->m_message_keyframes->GetKeyframeCount() == 0)
        return;
    float step = ss->m_playback_speed;
    if (ss->m_playback_speed_type == 0) step = float(double(step) / fps);
    if (multiplier != 0.0f) step *= multiplier;
    if (step < 0.0f) {
        direction = -direction;
        step = -step;
    }
    int32_t firsts[2] = {-1, -1}, lasts[2] = {-1, -1};
    if (!ss->m_message_keyframes->FindCrossedKeys(ss->m_loopmode, 1.0f / step, ss->m_length, previous_head, head,
                                                  direction, firsts, lasts, true, false))
        return;
    for (int r = 0; r < 2; ++r) {
        if (firsts[r] == -1) continue;
        const int32_t d = firsts[r] <= lasts[r] ? 1 : -1;
        for (int32_t i = firsts[r];; i += d) {
            g_sprite_messages.push_back({ss->m_message_keyframes->At(i), id});
            if (i == lasts[r]) break;
        }
    }
}

void SequenceEvents_Dispatch() { deliver(g_messages, "sequence event"); }

void SequenceEvents_RunMoments()
{
    const std::vector<PendingMoment> pending = g_moments;
    for (const PendingMoment& m : pending) {
        if (m.keyframe == nullptr || m.instance == nullptr) continue;
        CTrackKeyBase* key = Keyframe_DataOf(m.keyframe, int32_t(SequenceType::MomentEvent));
        if (key != nullptr) Sequence_CallMethodMember(key, "event", m.instance);
    }
}

void SpriteEvents_Dispatch() { deliver(g_sprite_messages, "sprite event"); }
void SpriteEvents_Reset() { g_sprite_messages.clear(); }
int32_t SequenceEvents_EventDataMap() { return g_event_data; }
