// The script properties of sequence instances ("SequenceInstance"): the played sequence, the
// head, direction, speed and volume, the paused and finished state, the top level of the
// evaluation tree, the element that plays the instance and the two event maps.
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/write_barrier.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_types.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/property_helpers.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"

using namespace seqprop;

namespace {

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }
CSequenceInstance* inst_of(CInstance* self)
{
    return self_as<CSequenceInstance>(self, SequenceObjectKind::SequenceInstance);
}

// A scalar getter: the value of read() for the whole property.
template <double (*Read)(const CSequenceInstance*)>
RValue* get_scalar(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceInstance* i = inst_of(self);
    if (i != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, Read(i));
    return result;
}

double read_head(const CSequenceInstance* i) { return i->headPosition; }
double read_direction(const CSequenceInstance* i) { return i->headDirection; }
double read_speed(const CSequenceInstance* i) { return i->speedScale; }
double read_volume(const CSequenceInstance* i) { return i->volume; }
double read_paused(const CSequenceInstance* i) { return i->paused ? 1 : 0; }
double read_finished(const CSequenceInstance* i) { return i->finished ? 1 : 0; }
double read_async_load(const CSequenceInstance*)
{
    return InstanceVar_Hooks().async_load_map != nullptr ? InstanceVar_Hooks().async_load_map() : -1;
}
double read_event_data(const CSequenceInstance*)
{
    const int32_t own = SequenceEvents_EventDataMap();
    if (own >= 0) return own;
    return InstanceVar_Hooks().event_data_map != nullptr ? InstanceVar_Hooks().event_data_map() : -1;
}

double read_element_id(const CSequenceInstance* ci)
{
    auto* i = const_cast<CSequenceInstance*>(ci);
    CRoom* room = Sequence_CurrentRoom();
    if (room == nullptr) {
        i->cachedElementID = -1;
        return -1;
    }
    if (i->cachedElementID != -1) {
        CLayerSequenceElement* e = Sequence_ElementOf(room, i->cachedElementID);
        if (e != nullptr && e->sequenceInstance == i->index) return i->cachedElementID;
    }
    i->cachedElementID = -1;
    if (RoomLayers* rl = Room_LayersIfAny(room)) {
        for (CLayer* l = rl->layers.head; l != nullptr; l = l->next)
            for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next)
                if (e->type == LayerElementKind::Sequence &&
                    static_cast<CLayerSequenceElement*>(e)->sequenceInstance == i->index) {
                    i->cachedElementID = e->id;
                    return e->id;
                }
    }
    return -1;
}

// A scalar setter: the value as a float handed to write().
template <void (*Write)(CSequenceInstance*, RValue*)>
RValue* set_scalar(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceInstance* i = inst_of(self);
    RValue* value = setter_value(argc, args);
    if (i != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args))) Write(i, value);
    return result;
}

void write_head(CSequenceInstance* i, RValue* value)
{
    float v = float(RValue_ToReal(value));
    if (!(v > 0.0f)) v = 0.0f;
    if (CSequence* s = i->Sequence())
        if (!(v < s->m_length)) v = s->m_length;
    i->headPosition = i->previousHeadPosition = v;
}
void write_direction(CSequenceInstance* i, RValue* value)
{
    const double v = value->Is(RValueKind::Number) || value->Is(RValueKind::Int32) || value->Is(RValueKind::Int64) ||
                             value->Is(RValueKind::Bool)
                         ? RValue_ToReal(value)
                         : 0.0;
    if (v > 0) i->headDirection = 1.0f;
    else if (v < 0) i->headDirection = -1.0f;
}
void write_speed(CSequenceInstance* i, RValue* value) { i->speedScale = float(RValue_ToReal(value)); }
void write_volume(CSequenceInstance* i, RValue* value)
{
    const float v = float(RValue_ToReal(value));
    i->volume = v > 0.0f ? v : 0.0f;
}

RValue* get_sequence(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceInstance* i = inst_of(self);
    if (i == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    if (CSequence* s = i->Sequence()) Property_ReturnObject(result, s);
    else Property_ReturnReal(result, i->sequence);
    return result;
}

RValue* set_sequence(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceInstance* i = inst_of(self);
    RValue* value = setter_value(argc, args);
    if (i == nullptr || value == nullptr || !Property_CheckScalar(setter_index(argc, args))) return result;
    CSequence* s = nullptr;
    if (value->Is(RValueKind::Object)) {
        if (value->obj == nullptr) {
            DebugConsole().Output("sequence property - invalid sequence specified\n");
            return result;
        }
        if (value->obj->m_kind != int32_t(SequenceObjectKind::Sequence)) {
            DebugConsole().Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        s = static_cast<CSequence*>(value->obj);
        if (!SequenceManager::Exists(s)) {
            DebugConsole().Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    } else {
        s = SequenceManager::GetSequence(RValue_ToInt32(value));
        if (s == nullptr) {
            DebugConsole().Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    i->sequence = s->m_index;
    GC_WriteBarrier(i, s);
    DebugConsole().Output("setting sequence ID %d!!!\n", s->m_index);
    return result;
}

RValue* get_active_tracks(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CSequenceInstance* i = inst_of(self);
    if (i == nullptr) return result;
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* n = i->activeTracks; n != nullptr; n = n->next) nodes.push_back(n);
    read_list(result, nodes, getter_index(argc, args));
    return result;
}

QJObjectBase* g_instance_prototype = nullptr;

}  // namespace

void SequenceInstance_InitProperties(CSequenceInstance* instance)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"sequence", fn(get_sequence), fn(set_sequence)},
        {"headPosition", fn(get_scalar<read_head>), fn(set_scalar<write_head>)},
        {"headDirection", fn(get_scalar<read_direction>), fn(set_scalar<write_direction>)},
        {"speedScale", fn(get_scalar<read_speed>), fn(set_scalar<write_speed>)},
        {"volume", fn(get_scalar<read_volume>), fn(set_scalar<write_volume>)},
        {"paused", fn(get_scalar<read_paused>), nullptr},
        {"finished", fn(get_scalar<read_finished>), nullptr},
        {"activeTracks", fn(get_active_tracks), nullptr},
        {"elementID", fn(get_scalar<read_element_id>), nullptr},
        {"async_load", fn(get_scalar<read_async_load>), nullptr},
        {"event_data", fn(get_scalar<read_event_data>), nullptr},
    };
    QJObjectBase::InitNativeObject(instance, &g_instance_prototype, "SequenceInstance", "SequenceInstancePrototype",
                                   rows, 11);
}
