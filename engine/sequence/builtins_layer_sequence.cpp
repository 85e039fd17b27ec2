// The layer registrar's sequence rows: create, destroy and test sequence elements, place them,
// drive their instance's playback (head, direction, speed, pause and play), read their state,
// hand the instance and its sequence to scripts, and ask whether the room plays a sequence.
// Every member presets its result, then checks its argument count; misses keep the preset.
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/layer/builtins_layer_common.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_rows.h"
#include "engine/sequence/builtins_sequence.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"

using namespace layer_builtins;

namespace {

// Bit of changedProperties the head position sets.
constexpr uint64_t k_ChangedHead = uint64_t(1) << 48;

std::string count_text(const char* name) { return std::string(name) + "() - wrong number of arguments"; }

// The sequence element of argument 0 in the target room (the id converted first), or null.
CLayerSequenceElement* element_arg(RValue* args)
{
    const int32_t id = QJGI32(args, 0);
    CRoom* room = target_room();
    CLayerElement* e = room != nullptr ? element(room, id) : nullptr;
    return e != nullptr && e->type == LayerElementKind::Sequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}
CSequenceInstance* instance_arg(RValue* args, CLayerSequenceElement** element_out = nullptr)
{
    CLayerSequenceElement* e = element_arg(args);
    if (element_out != nullptr) *element_out = e;
    return e != nullptr ? SequenceManager::GetInstance(e->sequenceInstance) : nullptr;
}

// ---- placement ----

template <float CLayerSequenceElement::*Field, uint64_t Bit>
void place(RValue& r, int argc, RValue* args, const char* name)
{
    set_real(r, -1);
    if (!count_is(argc, 2, count_text(name).c_str())) return;
    CLayerSequenceElement* e = element_arg(args);
    if (e == nullptr) {
        DebugConsole().Output("%s() - invalid sequence element specified", name);
        return;
    }
    e->changedProperties |= Bit;
    e->*Field = QJGF(args, 1);
}

#define KNL_PLACE(fn_name, name, field, bit)                                          \
    void fn_name(RValue& r, CInstance*, CInstance*, int argc, RValue* args)            \
    {                                                                                 \
        place<&CLayerSequenceElement::field, uint64_t(1) << (bit)>(r, argc, args, name); \
    }
KNL_PLACE(F_LayerSequenceX, "layer_sequence_x", x, 14)
KNL_PLACE(F_LayerSequenceY, "layer_sequence_y", y, 14)
KNL_PLACE(F_LayerSequenceAngle, "layer_sequence_angle", image_angle, 8)
KNL_PLACE(F_LayerSequenceXScale, "layer_sequence_xscale", image_xscale, 15)
KNL_PLACE(F_LayerSequenceYScale, "layer_sequence_yscale", image_yscale, 15)
#undef KNL_PLACE

template <float CLayerSequenceElement::*Field>
void read_element(RValue& r, int argc, RValue* args, const char* name)
{
    set_real(r, -1);
    if (!count_is(argc, 1, count_text(name).c_str())) return;
    if (CLayerSequenceElement* e = element_arg(args)) set_real(r, e->*Field);
}

#define KNL_READ(fn_name, name, field)                                   \
    void fn_name(RValue& r, CInstance*, CInstance*, int argc, RValue* args) \
    {                                                                    \
        read_element<&CLayerSequenceElement::field>(r, argc, args, name); \
    }
KNL_READ(F_LayerSequenceGetX, "layer_sequence_get_x", x)
KNL_READ(F_LayerSequenceGetY, "layer_sequence_get_y", y)
KNL_READ(F_LayerSequenceGetAngle, "layer_sequence_get_angle", image_angle)
KNL_READ(F_LayerSequenceGetXScale, "layer_sequence_get_xscale", image_xscale)
KNL_READ(F_LayerSequenceGetYScale, "layer_sequence_get_yscale", image_yscale)
#undef KNL_READ

// ---- elements ----

void F_LayerSequenceCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 4, "layer_sequence_create() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = room != nullptr ? layer_arg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        RaiseError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    CSequence* s = Sequence_FromValue(args, 3);
    if (s == nullptr) {
        RaiseError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
    e->x = float(QJGR(args, 1));
    e->y = float(QJGR(args, 2));
    e->seq_id = s->m_index;
    set_real(r, CLayerManager::AddElement(room, layer, e, is_current(room)));
}

void F_LayerSequenceDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_sequence_destroy() - wrong number of arguments")) return;
    const int32_t id = QJGI32(args, 0);
    CRoom* room = target_room();
    if (room == nullptr) return;
    CLayerElement* e = element(room, id);
    if (e != nullptr && e->type == LayerElementKind::Sequence)
        if (CSequenceInstance* inst =
                SequenceManager::GetInstance(static_cast<CLayerSequenceElement*>(e)->sequenceInstance))
            SequenceManager::PerformInstanceEvent(inst, 1, 0);
    CLayerManager::RemoveElement(room, id, true, false);
}

void F_LayerSequenceExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 2, "layer_sequence_exists() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = room != nullptr ? layer_arg(room, args, 0) : nullptr;
    if (layer == nullptr) return;
    CLayerElement* e = first_with_id(layer, QJGI32(args, 1));
    set_real(r, e != nullptr && e->type == LayerElementKind::Sequence ? 1 : 0);
}

// ---- playback ----

void F_LayerSequenceHeadpos(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_sequence_headpos() - wrong number of arguments")) return;
    CLayerSequenceElement* e = nullptr;
    CSequenceInstance* inst = instance_arg(args, &e);
    if (inst == nullptr) return;
    float p = QJGF(args, 1);
    if (!(p > 0.0f)) p = 0.0f;
    if (CSequence* s = inst->Sequence())
        if (!(p < s->m_length)) p = s->m_length;
    if (inst->headPosition == p && inst->previousHeadPosition == p) return;
    inst->headPosition = inst->previousHeadPosition = p;
    e->changedProperties |= k_ChangedHead;
}

void F_LayerSequenceHeaddir(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_sequence_headdir() - wrong number of arguments")) return;
    CSequenceInstance* inst = instance_arg(args);
    if (inst == nullptr) return;
    const float d = QJGF(args, 1);
    if (d > 0.0f) inst->headDirection = 1.0f;
    else if (d < 0.0f) inst->headDirection = -1.0f;
}

void F_LayerSequenceSpeedscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_sequence_speedscale() - wrong number of arguments")) return;
    if (CSequenceInstance* inst = instance_arg(args)) inst->speedScale = QJGF(args, 1);
}

void F_LayerSequencePause(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_sequence_pause() - wrong number of arguments")) return;
    if (CSequenceInstance* inst = instance_arg(args)) inst->Pause();
}

void F_LayerSequencePlay(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_sequence_play() - wrong number of arguments")) return;
    CSequenceInstance* inst = instance_arg(args);
    if (inst == nullptr) return;
    inst->Play();
    if (!inst->finished) return;
    if (inst->headDirection < 0.0f) {
        if (CSequence* s = inst->Sequence()) inst->headPosition = inst->previousHeadPosition = s->m_length - 1.0f;
    } else {
        inst->headPosition = inst->previousHeadPosition = 0.0f;
    }
    inst->finished = false;
}

// An instance getter: preset, count, then the value when the instance is found.
template <typename Read>
void read_instance(RValue& r, int argc, RValue* args, const char* name, double preset, Read read)
{
    set_real(r, preset);
    if (!count_is(argc, 1, count_text(name).c_str())) return;
    if (CSequenceInstance* inst = instance_arg(args)) read(inst);
}

void F_LayerSequenceGetHeadpos(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_headpos", -1,
                  [&](CSequenceInstance* i) { set_real(r, i->headPosition); });
}
void F_LayerSequenceGetHeaddir(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_headdir", 1,
                  [&](CSequenceInstance* i) { set_real(r, i->headDirection); });
}
void F_LayerSequenceGetSpeedscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_speedscale", -1,
                  [&](CSequenceInstance* i) { set_real(r, i->speedScale); });
}
void F_LayerSequenceGetLength(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_length", -1, [&](CSequenceInstance* i) {
        if (CSequence* s = i->Sequence()) set_real(r, s->m_length);
    });
}
void F_LayerSequenceGetSequence(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_sequence", -1, [&](CSequenceInstance* i) {
        if (CSequence* s = i->Sequence()) {
            free_value(&r);
            value_from_object(&r, s);
        }
    });
}
void F_LayerSequenceGetInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_get_instance", -1, [&](CSequenceInstance* i) {
        free_value(&r);
        value_from_object(&r, i);
    });
}
void F_LayerSequenceIsPaused(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_is_paused", -1,
                  [&](CSequenceInstance* i) { set_real(r, i->paused ? 1 : 0); });
}
void F_LayerSequenceIsFinished(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    read_instance(r, argc, args, "layer_sequence_is_finished", -1,
                  [&](CSequenceInstance* i) { set_real(r, i->finished ? 1 : 0); });
}

void F_SequenceInstanceExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_bool(r, false);
    if (!count_is(argc, 1, "sequence_instance_exists() - wrong number of arguments")) return;
    const int32_t v = QJGI32(args, 0);
    CRoom* room = target_room();
    if (room == nullptr) return;
    for (int32_t id : room->sequence_element_ids) {
        CLayerElement* e = element(room, id);
        if (e != nullptr && e->type == LayerElementKind::Sequence && static_cast<CLayerSequenceElement*>(e)->seq_id == v) {
            set_bool(r, true);
            return;
        }
    }
}

const BuiltinSupply k_rows[] = {
    {"layer_sequence_create", F_LayerSequenceCreate},
    {"layer_sequence_destroy", F_LayerSequenceDestroy},
    {"layer_sequence_exists", F_LayerSequenceExists},
    {"layer_sequence_x", F_LayerSequenceX},
    {"layer_sequence_y", F_LayerSequenceY},
    {"layer_sequence_angle", F_LayerSequenceAngle},
    {"layer_sequence_xscale", F_LayerSequenceXScale},
    {"layer_sequence_yscale", F_LayerSequenceYScale},
    {"layer_sequence_headpos", F_LayerSequenceHeadpos},
    {"layer_sequence_headdir", F_LayerSequenceHeaddir},
    {"layer_sequence_pause", F_LayerSequencePause},
    {"layer_sequence_play", F_LayerSequencePlay},
    {"layer_sequence_speedscale", F_LayerSequenceSpeedscale},
    {"layer_sequence_get_x", F_LayerSequenceGetX},
    {"layer_sequence_get_y", F_LayerSequenceGetY},
    {"layer_sequence_get_angle", F_LayerSequenceGetAngle},
    {"layer_sequence_get_xscale", F_LayerSequenceGetXScale},
    {"layer_sequence_get_yscale", F_LayerSequenceGetYScale},
    {"layer_sequence_get_headpos", F_LayerSequenceGetHeadpos},
    {"layer_sequence_get_headdir", F_LayerSequenceGetHeaddir},
    {"layer_sequence_get_sequence", F_LayerSequenceGetSequence},
    {"layer_sequence_get_instance", F_LayerSequenceGetInstance},
    {"layer_sequence_is_paused", F_LayerSequenceIsPaused},
    {"layer_sequence_is_finished", F_LayerSequenceIsFinished},
    {"layer_sequence_get_speedscale", F_LayerSequenceGetSpeedscale},
    {"layer_sequence_get_length", F_LayerSequenceGetLength},
    {"sequence_instance_exists", F_SequenceInstanceExists},
};

}  // namespace

int32_t Sequence_SupplyLayerBuiltins() { return Builtin_SupplyAll(k_rows); }
