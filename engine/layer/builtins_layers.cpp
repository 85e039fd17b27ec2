// The layer built-ins for layers (finding, creating, inspecting, reordering and destroying
// them, their scripts and shader, the target room and the forced draw depth) and for the
// elements and instances on layers (listing, typing and moving elements, putting instances on
// layers, destroying, activating and deactivating them).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/layer/builtins_layer.h"
#include "engine/layer/builtins_layer_common.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_world.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/script/builtin_rows.h"

using namespace layer_builtins;

namespace {

bool g_depth_forced = false;
float g_forced_depth = 0;

// An array result of count numbers or references made by fill(i, slot).
template <typename Fill>
void set_array(RValue& r, int32_t count, Fill fill)
{
    RefArray* array = RefArray_Create();
    if (count > 0) RefArray_EnsureLength(array, count);
    for (int32_t i = 0; i < count; ++i) fill(i, &array->m_items[i]);
    free_value(&r);
    r.arr = array;
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
}

void set_minus_one_array(RValue& r)
{
    set_array(r, 1, [](int32_t, RValue* v) { value_from_real(v, -1); });
}

// The common shape of the one-layer getters: result := miss, count 1, the layer by step L,
// then get(layer); a missing layer prints line when there is one.
template <typename Get>
void layer_getter(RValue& r, int argc, RValue* args, double miss, const char* count_message, const char* line, Get get)
{
    set_real(r, miss);
    if (!count_is(argc, 1, count_message)) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer != nullptr) get(layer);
    else if (line != nullptr) DebugConsole().Output("%s", line);
}

// The two-argument setters: result -1, count 2, the layer by step L, then set(layer).
template <typename Set>
void layer_setter(RValue& r, int argc, RValue* args, const char* count_message, const char* line, Set set)
{
    set_real(r, -1);
    if (!count_is(argc, 2, count_message)) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer != nullptr) set(layer);
    else if (line != nullptr) DebugConsole().Output("%s", line);
}

// ---- finding and making layers ----

void F_LayerGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_ref(r, k_RefLayer, -1);
    CRoom* room = target_room();
    if (room == nullptr) return;
    if (!count_is(argc, 1, "layer_get_id() - takes a single argument")) return;
    if (CLayer* layer = CLayerManager::GetLayerFromName(room, QJGS(args, 0))) set_ref(r, k_RefLayer, layer->id);
}

void F_LayerGetIdAtDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = target_room();
    RoomLayers* rl = Room_LayersIfAny(room);
    if (room == nullptr) return set_minus_one_array(r);
    if (argc != 1) {
        RaiseErrorText("layer_get_id_at_depth() - takes a single argument");
        return set_minus_one_array(r);
    }
    const int32_t depth = QJGI32(args, 0);
    std::vector<int32_t> ids;
    for (CLayer* l = rl != nullptr ? rl->layers.head : nullptr; l != nullptr; l = l->next)
        if (!l->dynamic && l->depth == depth) ids.push_back(l->id);
    if (ids.empty()) return set_minus_one_array(r);
    set_array(r, int32_t(ids.size()), [&](int32_t i, RValue* v) { value_from_ref(v, k_RefLayer, ids[size_t(i)]); });
}

void F_LayerGetDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, -1, "layer_get_depth() - wrong number of arguments",
                 "layer_get_depth() - layer not found in current room\n",
                 [&](CLayer* l) { set_real(r, l->depth); });
}

void F_LayerCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_ref(r, k_RefLayer, -1);
    if (argc < 1) return RaiseErrorText("layer_create() - must have at least 1 argument");
    const int32_t depth = QJGI32(args, 0);
    std::string name;
    const bool named = argc >= 2;
    if (named) name = QJGS(args, 1);
    CRoom* room = target_room();
    CLayer* layer = LayerPool::Alloc();
    layer->id = LayerIds_Next();
    layer->depth = depth;
    layer->dynamic = false;
    if (!named) {
        char made[32];
        std::snprintf(made, sizeof made, "%s_%x", "_layer", unsigned(layer->id));
        name = made;
    }
    layer->SetOwnedName(name.c_str());
    set_ref(r, k_RefLayer, layer->id);
    if (room != nullptr) {
        CLayerManager::InsertLayerByDepth(room, layer);
        return;
    }
    // Without a room the layer would belong nowhere: it takes its id and goes back to the pool.
    layer->DestroyContents();
    LayerPool::Release(layer);
}

void F_LayerDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_destroy() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_destroy() - layer not found in current room\n");
        return;
    }
    CLayerManager::DestroyLayer(room, layer->id);
}

void F_LayerExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_exists() - wrong number of arguments", nullptr,
                 [&](CLayer*) { set_real(r, 1); });
}

void F_LayerGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, -1, "layer_get_name() - takes a layer name or ID", nullptr, [&](CLayer* l) {
        free_value(&r);
        RValue_InitString(&r, l->name != nullptr ? l->name : "");
    });
}

void F_LayerGetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_get_visible() - wrong number of arguments",
                 "layer_get_visible() - could not find specified layer in current room\n",
                 [&](CLayer* l) { set_real(r, l->visible ? 1 : 0); });
}

void F_LayerSetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_set_visible() - wrong number of arguments",
                 "layer_set_visible() - could not find specified layer in current room\n",
                 [&](CLayer* l) { l->visible = QJGB(args, 1); });
}

void F_LayerGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_get_x() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { set_real(r, l->xoffset); });
}
void F_LayerGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_get_y() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { set_real(r, l->yoffset); });
}
void F_LayerGetHspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_get_hspeed() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { set_real(r, l->hspeed); });
}
void F_LayerGetVspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, 0, "layer_get_vspeed() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { set_real(r, l->vspeed); });
}
void F_LayerX(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_x() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { l->xoffset = QJGF(args, 1); });
}
void F_LayerY(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_y() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { l->yoffset = QJGF(args, 1); });
}
void F_LayerHspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_hspeed() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { l->hspeed = QJGF(args, 1); });
}
void F_LayerVspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_vspeed() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { l->vspeed = QJGF(args, 1); });
}

void F_LayerGetShader(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, -1, "layer_get_shader() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { set_real(r, l->shaderID); });
}
void F_LayerShader(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_shader() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { l->shaderID = QJGI32(args, 1); });
}

void copy_script(RValue& r, const RValue& script)
{
    assign_value(&r, &script);
}
void F_LayerGetScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, -1, "layer_get_script_begin() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { copy_script(r, l->beginScript); });
}
void F_LayerGetScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_getter(r, argc, args, -1, "layer_get_script_end() - wrong number of arguments", nullptr,
                 [&](CLayer* l) { copy_script(r, l->endScript); });
}
void F_LayerScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_script_begin() - wrong number of arguments", nullptr, [&](CLayer* l) {
        l->SetBeginScript(args[1]);
        if (l->HasBeginScript()) LayerScript_EnsureInstance();
    });
}
void F_LayerScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    layer_setter(r, argc, args, "layer_script_end() - wrong number of arguments", nullptr, [&](CLayer* l) {
        l->SetEndScript(args[1]);
        if (l->HasEndScript()) LayerScript_EnsureInstance();
    });
}

void F_LayerDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = target_room();
    if (room == nullptr) return;
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = QJGI32(args, 1);
    if (depth == layer->depth) return;
    CLayerManager::SetLayerDepth(room, layer, depth, false);
    // The instances on it take the new depth at once and are looked at again after the stage.
    const LayerWorld& w = Layer_World();
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->type != LayerElementKind::Instance) continue;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst == nullptr) continue;
        inst->m_depth = float(depth);
        if (w.defer_layer_move != nullptr) w.defer_layer_move(inst);
    }
}

void F_LayerGetAll(RValue& r, CInstance*, CInstance*, int argc, RValue*)
{
    set_real(r, -1);
    if (!count_is(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = target_room();
    if (room == nullptr) return;
    std::vector<int32_t> ids;
    if (RoomLayers* rl = Room_LayersIfAny(room))
        for (CLayer* l = rl->layers.head; l != nullptr; l = l->next)
            if (!l->dynamic) ids.push_back(l->id);
    set_array(r, int32_t(ids.size()), [&](int32_t i, RValue* v) { value_from_real(v, ids[size_t(i)]); });
}

// ---- target room and forced depth ----

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Called without its argument it changes nothing.
    if (argc >= 1) CLayerManager::TargetRoomIndex() = QJGI32(args, 0);
}
void F_LayerGetTargetRoom(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    set_real(r, CLayerManager::TargetRoomIndex());
}
void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) { CLayerManager::TargetRoomIndex() = -1; }

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!count_is(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_depth_forced = QJGB(args, 0);
    g_forced_depth = std::clamp(float(QJGI32(args, 1)), -16000.0f, 16000.0f);
}
void F_LayerIsDrawDepthForced(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, g_depth_forced ? 1 : 0); }
void F_LayerGetForcedDepth(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, g_forced_depth); }

// ---- elements and instances on layers ----

bool instance_gone(const CLayerElement* e)
{
    if (e->type != LayerElementKind::Instance) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
    return inst != nullptr && (inst->m_inst_flags & k_InstDeleted) != 0;
}

void F_LayerGetAllElements(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CRoom* room = target_room();
    if (room == nullptr) return;
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (!instance_gone(e)) ids.push_back(e->id);
    set_array(r, int32_t(ids.size()), [&](int32_t i, RValue* v) { value_from_real(v, ids[size_t(i)]); });
}

// The element queries: the element of argument 0, or the console lines of a miss.
CLayerElement* queried_element(RValue* args, const char* name)
{
    CRoom* room = target_room();
    if (room == nullptr) {
        DebugConsole().Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* e = element(room, QJGI32(args, 0));
    if (e == nullptr) DebugConsole().Output("%s() - can't find specified element\n", name);
    return e;
}

void F_LayerGetElementLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayerElement* e = queried_element(args, "layer_get_element_layer");
    if (e == nullptr) return;
    if (e->layer == nullptr) {
        DebugConsole().Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    set_real(r, e->layer->id);
}

void F_LayerGetElementType(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    if (CLayerElement* e = queried_element(args, "layer_get_element_type")) set_real(r, int32_t(e->type));
}

void F_LayerElementMove(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_element_move() - takes two parameters")) return;
    CLayerElement* e = queried_element(args, "layer_element_move");
    if (e == nullptr) return;
    CRoom* room = target_room();
    CLayer* target = layer_id_arg(room, args, 1);
    if (target == nullptr) {
        DebugConsole().Output("layer_element_move() - can't find target layer\n");
        return;
    }
    if (e->layer == target) return;
    if (e->layer != nullptr) e->layer->elements.Unlink(e);
    // LinkElement enters it into the maps again; a map keeps one entry per id.
    RoomLayers* rl = Room_Layers(room);
    rl->element_hash.Remove(e->id);
    if (e->type == LayerElementKind::Instance && rl->instance_map.Find(static_cast<CLayerInstanceElement*>(e)->inst_id) == e)
        rl->instance_map.Remove(static_cast<CLayerInstanceElement*>(e)->inst_id);
    CInstance* inst = e->type == LayerElementKind::Instance ? static_cast<CLayerInstanceElement*>(e)->instance : nullptr;
    if (inst != nullptr) {
        inst->m_layer_id = target->id;
        inst->m_inst_flags |= k_InstOnLayer;
    }
    CLayerManager::LinkElement(room, target, e, false);
    if (inst != nullptr) CLayerManager::MoveInstanceElement(room, inst);
}

void F_LayerInstanceGetInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -4);
    if (!count_is(argc, 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    CLayerElement* e = element(target_room(), QJGI32(args, 0));
    if (e != nullptr && e->type == LayerElementKind::Instance)
        set_ref(r, k_RefInstance, static_cast<CLayerInstanceElement*>(e)->inst_id);
}

// An instance element of another room than the current one, known by id only: its old
// element leaves, when it stands on the layer the room's map gives, and a new one joins layer.
void add_instance_elsewhere(CRoom* room, CLayer* layer, int32_t id)
{
    RoomLayers* rl = Room_Layers(room);
    if (auto* old = static_cast<CLayerInstanceElement*>(rl->instance_map.Find(id))) {
        CLayer* on = old->layer;
        CLayer* mapped = on != nullptr ? CLayerManager::GetLayerFromID(room, on->id) : nullptr;
        if (on != nullptr && mapped == on) {
            on->elements.Unlink(old);
            rl->element_hash.Remove(old->id);
            rl->instance_map.Remove(id);
            if (rl->lastElement == old) rl->lastElement = nullptr;
            ElementPool::Release(old);
            if (on->dynamic && on->elements.count == 0) CLayerManager::DestroyLayer(room, on->id);
        } else {
            DebugConsole().Output("Layer system integrity compromised, instance %d not on layer %d\n", id,
                                  mapped != nullptr ? mapped->id : -1);
        }
    }
    auto* e = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
    e->inst_id = id;
    CLayerManager::AddElement(room, layer, e, false);
}

void F_LayerAddInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) return RaiseErrorText("layer_add_instance() - could not find specified layer in current room");
    const int32_t id = QJGI32(args, 1);
    if (!is_current(room)) return add_instance_elsewhere(room, layer, id);
    CInstance* inst = Layer_FindInstance(id);
    if (inst == nullptr) return RaiseErrorText("layer_add_instance() - could not find specified instance");
    CLayerManager::RemoveInstance(room, inst);
    CLayerManager::AddInstanceToLayer(room, layer, inst);
}

void F_LayerHasInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_bool(r, false);
    if (!count_is(argc, 2, "layer_has_instance() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t v = QJGI32(args, 1);
    if (v >= 100000) {
        CInstance* inst = Layer_FindInstance(v);
        if (inst == nullptr) {
            DebugConsole().Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        set_bool(r, (inst->m_inst_flags & k_InstOnLayer) != 0 && inst->m_layer_id == layer->id);
        return;
    }
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->type != LayerElementKind::Instance) continue;
        const CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst == nullptr) continue;
        const ObjectDef* def = ObjectDef_Find(inst->m_object_index);
        if (inst->m_object_index == v || (def != nullptr && def->HasAncestor(v))) return set_bool(r, true);
    }
}

void F_LayerDestroyInstances(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = target_room();
    if (room == nullptr) return;
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    const int32_t layer_id = layer->id;
    // Destroy events may change the list and return elements to their pool, so the walk goes
    // on from the element before by its id, found again after every destroy.
    int32_t resume = -1;
    for (;;) {
        layer = CLayerManager::GetLayerFromID(room, layer_id);
        if (layer == nullptr) return;
        CLayerElement* e = resume >= 0 ? element(room, resume) : nullptr;
        if (e == nullptr || e->layer != layer) {
            e = layer->elements.head;
            resume = -1;
        } else {
            e = e->next;
        }
        while (e != nullptr && e->type != LayerElementKind::Instance) {
            resume = e->id;
            e = e->next;
        }
        if (e == nullptr) return;
        const int32_t id = e->id;
        CLayerManager::RemoveElement(room, id, false, true);
        if (element(room, id) == e) return;  // not removable: stop rather than walk in place
    }
}

// The activation walks: deactivate from the head, activate from the tail, each ending at the
// first instance already in the wanted state.
void activation_walk(CLayer* layer, bool deactivate)
{
    CLayerElement* e = deactivate ? layer->elements.head : layer->elements.tail;
    while (e != nullptr) {
        CLayerElement* following = deactivate ? e->next : e->prev;
        CInstance* inst = e->type == LayerElementKind::Instance ? static_cast<CLayerInstanceElement*>(e)->instance
                                                                 : nullptr;
        if (inst != nullptr) {
            const bool off = (inst->m_inst_flags & k_IfDeactivated) != 0;
            if (off == deactivate) return;
            if (deactivate) Instance_Deactivate(inst);
            else Instance_Activate(inst);
        }
        e = following;
    }
}

void F_InstanceActivateLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 1, "instance_activate_layer() - wrong number of arguments")) return;
    if (CLayer* layer = layer_arg(target_room(), args, 0)) activation_walk(layer, false);
}

void F_InstanceDeactivateLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 1, "instance_deactivate_layer() - wrong number of arguments")) return;
    if (CLayer* layer = layer_arg(target_room(), args, 0)) activation_walk(layer, true);
}

const BuiltinSupply k_layer_rows[] = {
    {"layer_get_id", F_LayerGetId},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth},
    {"layer_get_depth", F_LayerGetDepth},
    {"layer_create", F_LayerCreate},
    {"layer_destroy", F_LayerDestroy},
    {"layer_destroy_instances", F_LayerDestroyInstances},
    {"layer_add_instance", F_LayerAddInstance},
    {"layer_has_instance", F_LayerHasInstance},
    {"layer_set_visible", F_LayerSetVisible},
    {"layer_get_visible", F_LayerGetVisible},
    {"layer_exists", F_LayerExists},
    {"layer_x", F_LayerX},
    {"layer_y", F_LayerY},
    {"layer_get_x", F_LayerGetX},
    {"layer_get_y", F_LayerGetY},
    {"layer_hspeed", F_LayerHspeed},
    {"layer_vspeed", F_LayerVspeed},
    {"layer_get_hspeed", F_LayerGetHspeed},
    {"layer_get_vspeed", F_LayerGetVspeed},
    {"layer_script_begin", F_LayerScriptBegin},
    {"layer_script_end", F_LayerScriptEnd},
    {"layer_shader", F_LayerShader},
    {"layer_get_script_begin", F_LayerGetScriptBegin},
    {"layer_get_script_end", F_LayerGetScriptEnd},
    {"layer_get_shader", F_LayerGetShader},
    {"layer_set_target_room", F_LayerSetTargetRoom},
    {"layer_get_target_room", F_LayerGetTargetRoom},
    {"layer_reset_target_room", F_LayerResetTargetRoom},
    {"layer_get_all", F_LayerGetAll},
    {"layer_get_all_elements", F_LayerGetAllElements},
    {"layer_get_name", F_LayerGetName},
    {"layer_depth", F_LayerDepth},
    {"layer_get_element_layer", F_LayerGetElementLayer},
    {"layer_get_element_type", F_LayerGetElementType},
    {"layer_element_move", F_LayerElementMove},
    {"layer_force_draw_depth", F_LayerForceDrawDepth},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced},
    {"layer_get_forced_depth", F_LayerGetForcedDepth},
    {"instance_activate_layer", F_InstanceActivateLayer},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance},
};

}  // namespace

bool Layer_IsDrawDepthForced() { return g_depth_forced; }
float Layer_ForcedDrawDepth() { return g_forced_depth; }

void Layer_SupplyLayerBuiltins() { Builtin_SupplyAll(k_layer_rows); }
