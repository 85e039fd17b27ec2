// The layer manager's layer, element and instance operations. Two orders hold in every room:
// layers run from the smallest depth to the largest, and inside a layer the instance elements
// of active instances come first, then the other kinds, then the instance elements of
// deactivated instances (the update and the draw passes stop at the first deactivated one).
#include "engine/layer/layer_manager.h"

#include <strings.h>

#include <cmath>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_world.h"
#include "engine/runner/room.h"

namespace {

int32_t g_target_room = -1;

bool deactivated(const CInstance* inst) { return (inst->m_inst_flags & k_InstDeactivated) != 0; }
bool on_deactivated_list(const CInstance* inst) { return (inst->m_inst_flags & k_InstInDeactivatedList) != 0; }

void forget_cached(RoomLayers* rl, CLayerElement* e)
{
    if (rl != nullptr && rl->lastElement == e) rl->lastElement = nullptr;
}

// Places a non-instance element after the leading run of active instance elements.
void insert_after_active_instances(ElementList& list, CLayerElement* e)
{
    CLayerElement* last = nullptr;
    for (CLayerElement* p = list.head; p != nullptr && p->type == LayerElementKind::Instance; p = p->next) {
        CInstance* inst = static_cast<CLayerInstanceElement*>(p)->instance;
        if (inst != nullptr && deactivated(inst)) break;
        last = p;
    }
    list.InsertAfter(last, e);
}

void move_layer(LayerList& list, CLayer* layer, CLayer* after)
{
    list.Unlink(layer);
    list.InsertAfter(after, layer);
}

// Moves every element of a dynamic layer into the target and returns the layer to its pool.
void merge_into(CRoom* room, RoomLayers* rl, CLayer* layer, CLayer* target)
{
    while (CLayerElement* e = layer->elements.head) {
        layer->elements.Unlink(e);
        e->layer = target;
        if (e->type != LayerElementKind::Instance) {
            insert_after_active_instances(target->elements, e);
            continue;
        }
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst != nullptr) inst->m_layer_id = target->id;
        if (inst != nullptr && on_deactivated_list(inst)) {
            CLayerElement* before = target->elements.head;
            while (before != nullptr) {
                CInstance* other = before->type == LayerElementKind::Instance
                                       ? static_cast<CLayerInstanceElement*>(before)->instance
                                       : nullptr;
                if (other != nullptr && on_deactivated_list(other)) break;
                before = before->next;
            }
            target->elements.InsertBefore(before, e);
        } else {
            target->elements.PushFront(e);
        }
    }
    rl->layers.Unlink(layer);
    rl->layer_hash.Remove(layer->id);
    LayerPool::Release(layer);
    (void)room;
}

}  // namespace

namespace CLayerManager {

// ---- lookups ----

CLayer* GetLayerFromID(CRoom* room, int32_t id)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    return rl ? static_cast<CLayer*>(rl->layer_hash.Find(id)) : nullptr;
}

CLayerElement* GetElementFromID(CRoom* room, int32_t id, CLayer** layer_out)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return nullptr;
    CLayerElement* e = rl->lastElement;
    if (e == nullptr || e->id != id) {
        e = static_cast<CLayerElement*>(rl->element_hash.Find(id));
        if (e == nullptr) return nullptr;
        rl->lastElement = e;
    }
    if (layer_out) *layer_out = e->layer;
    return e;
}

int32_t GetInstanceLayerID(CRoom* room, int32_t instance_id)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return -1;
    auto* e = static_cast<CLayerElement*>(rl->instance_map.Find(instance_id));
    return e != nullptr && e->layer != nullptr ? e->layer->id : -1;
}

CLayer* GetLayerFromName(CRoom* room, const char* name)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr || name == nullptr) return nullptr;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next)
        if (l->name != nullptr && strcasecmp(l->name, name) == 0) return l;
    return nullptr;
}

CLayer* FindLayerAtDepth(CRoom* room, int32_t depth, bool dynamic_only)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return nullptr;
    for (CLayer* l = rl->layers.head; l != nullptr && l->depth <= depth; l = l->next)
        if (l->depth == depth && (!dynamic_only || l->dynamic)) return l;
    return nullptr;
}

int32_t& TargetRoomIndex() { return g_target_room; }

CRoom* GetTargetRoom()
{
    const LayerWorld& w = Layer_World();
    if (g_target_room != -1) {
        CRoom* running = w.running_room ? w.running_room(g_target_room) : nullptr;
        if (running != nullptr && running->persistent) return running;
        if (CRoom* def = w.room_at_index ? w.room_at_index(g_target_room) : nullptr) return def;
    }
    return Layer_CurrentRoom();
}

// ---- layers ----

void InsertLayerByDepth(CRoom* room, CLayer* layer)
{
    RoomLayers* rl = Room_Layers(room);
    CLayer* before = rl->layers.head;
    while (before != nullptr && before->depth <= layer->depth) before = before->next;
    rl->layers.InsertBefore(before, layer);
    rl->layer_hash.Insert(layer->id, layer);
}

CLayer* AddLayer(CRoom* room, int32_t depth, const char* name)
{
    CLayer* layer = LayerPool::Alloc();
    layer->id = LayerIds_Next();
    layer->depth = depth;
    layer->dynamic = false;
    if (name != nullptr) layer->SetOwnedName(name);
    if (room != nullptr) InsertLayerByDepth(room, layer);
    return layer;
}

CLayer* AddDynamicLayer(CRoom* room, int32_t depth)
{
    CLayer* layer = LayerPool::Alloc();
    layer->id = LayerIds_Next();
    layer->depth = depth;
    layer->dynamic = true;
    if (room != nullptr) InsertLayerByDepth(room, layer);
    return layer;
}

void DestroyLayer(CRoom* room, int32_t layer_id)
{
    CLayer* layer = GetLayerFromID(room, layer_id);
    if (layer == nullptr || layer->destroying) return;
    layer->destroying = true;
    while (layer->elements.head != nullptr) DeleteElement(room, layer, layer->elements.head, true);
    RoomLayers* rl = Room_LayersIfAny(room);
    rl->layers.Unlink(layer);
    rl->layer_hash.Remove(layer->id);
    LayerPool::Release(layer);
}

void SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge_dynamic)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr || layer == nullptr || layer->depth == depth) return;
    const int32_t old = layer->depth;
    layer->depth = depth;
    const bool merge = merge_dynamic && layer->dynamic;
    if (depth < old) {
        CLayer* p = layer->prev;
        for (; p != nullptr; p = p->prev) {
            if (merge && p->dynamic && p->depth == depth) return merge_into(room, rl, layer, p);
            if (p->depth < depth) break;
        }
        if (p == nullptr) {
            if (rl->layers.head != layer) move_layer(rl->layers, layer, nullptr);
        } else if (layer->prev != p) {
            move_layer(rl->layers, layer, p);
        }
    } else {
        CLayer* n = layer->next;
        for (; n != nullptr; n = n->next) {
            if (merge && n->dynamic && n->depth == depth) return merge_into(room, rl, layer, n);
            if (n->depth > depth) break;
        }
        if (n == nullptr) {
            if (rl->layers.tail != layer) move_layer(rl->layers, layer, rl->layers.tail);
        } else if (layer->next != n) {
            move_layer(rl->layers, layer, n->prev);
        }
    }
}

// ---- elements ----

void LinkElement(CRoom* room, CLayer* layer, CLayerElement* e, bool append)
{
    RoomLayers* rl = Room_Layers(room);
    if (append) layer->elements.PushBack(e);
    else if (e->type == LayerElementKind::Instance) layer->elements.PushFront(e);
    else insert_after_active_instances(layer->elements, e);
    e->layer = layer;
    rl->element_hash.Insert(e->id, e);
    if (e->type == LayerElementKind::Instance)
        rl->instance_map.Insert(static_cast<CLayerInstanceElement*>(e)->inst_id, e);
}

int32_t AddElement(CRoom* room, CLayer* layer, CLayerElement* e, bool instantiate)
{
    if (room == nullptr || layer == nullptr || e == nullptr) return -1;
    e->id = ElementIds_Next();
    LinkElement(room, layer, e, false);
    if (instantiate) InstantiateElement(room, layer, e);
    return e->id;
}

int32_t AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* e, bool instantiate, bool use_dynamic_layer)
{
    if (room == nullptr || e == nullptr) return -1;
    CLayer* layer = FindLayerAtDepth(room, depth, use_dynamic_layer);
    if (layer == nullptr) {
        if (!use_dynamic_layer) return -1;
        layer = AddDynamicLayer(room, depth);
    }
    return AddElement(room, layer, e, instantiate);
}

CLayerParticleSystemElement* NewParticleSystemElement()
{
    return ElementPool::AllocAs<CLayerParticleSystemElement>(LayerElementKind::ParticleSystem);
}

CLayerSequenceElement* NewSequenceElement()
{
    return ElementPool::AllocAs<CLayerSequenceElement>(LayerElementKind::Sequence);
}

void RemoveElement(CRoom* room, int32_t element_id, bool destroy_empty_dynamic, bool destroy_instance)
{
    if (room == nullptr) return;
    CLayer* layer = nullptr;
    CLayerElement* e = GetElementFromID(room, element_id, &layer);
    if (e == nullptr) return;
    const int32_t layer_id = layer != nullptr ? layer->id : -1;
    DeleteElement(room, layer, e, destroy_instance);
    // The destroy events may have taken the layer away already.
    layer = GetLayerFromID(room, layer_id);
    if (destroy_empty_dynamic && layer != nullptr && layer->dynamic && layer->elements.count == 0)
        DestroyLayer(room, layer_id);
}

void DeleteElement(CRoom* room, CLayer* layer, CLayerElement* e, bool destroy_instance)
{
    if (layer == nullptr || e == nullptr) return;
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl != nullptr) rl->element_hash.Remove(e->id);
    forget_cached(rl, e);
    ReleaseElementRuntime(room, e);
    if (e->type == LayerElementKind::Instance) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        if (rl != nullptr && rl->instance_map.Find(ie->inst_id) == e) rl->instance_map.Remove(ie->inst_id);
        if (ie->instance != nullptr) {
            ie->instance->m_inst_flags &= ~k_InstOnLayer;
            ie->instance->m_layer_id = -1;
        }
        if (destroy_instance && ie->inst_id != -14 && Layer_World().destroy_instance)
            Layer_World().destroy_instance(ie->inst_id);
    }
    if (e->layer == layer) layer->elements.Unlink(e);
    ElementPool::Release(e);
}

// ---- instances ----

void AddInstance(CRoom* room, CInstance* inst)
{
    if (room == nullptr || inst == nullptr || (inst->m_inst_flags & k_InstOnLayer)) return;
    CLayer* layer = inst->m_layer_id != -1 ? GetLayerFromID(room, inst->m_layer_id) : nullptr;
    if (layer == nullptr) {
        const int32_t depth = int32_t(inst->m_depth);
        layer = FindLayerAtDepth(room, depth, true);
        if (layer == nullptr) layer = AddDynamicLayer(room, depth);
    }
    AddInstanceToLayer(room, layer, inst);
}

void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst)
{
    if (room == nullptr || layer == nullptr || inst == nullptr || (inst->m_inst_flags & k_InstOnLayer)) return;
    RoomLayers* rl = Room_Layers(room);
    auto* e = static_cast<CLayerInstanceElement*>(rl->instance_map.Find(inst->m_id));
    if (e != nullptr && e->instance != nullptr) {
        DebugConsole().Output("Attempting to add instance %d multiple times to a layer\n", inst->m_id);
        return;
    }
    const bool reused = e != nullptr;
    if (!reused) {
        e = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
        e->id = ElementIds_Next();
        e->inst_id = inst->m_id;
    }
    e->instance = inst;
    inst->m_inst_flags |= k_InstOnLayer;
    inst->m_layer_id = layer->id;
    inst->m_depth = float(layer->depth);
    e->instantiated = true;
    if (!reused) {
        LinkElement(room, layer, e, on_deactivated_list(inst));
    } else if (deactivated(inst) && e->layer != nullptr) {
        e->layer->elements.Unlink(e);
        e->layer->elements.PushBack(e);
    }
}

void RemoveInstance(CRoom* room, CInstance* inst)
{
    if (inst == nullptr || !(inst->m_inst_flags & k_InstOnLayer)) return;
    if (CLayer* layer = GetLayerFromID(room, inst->m_layer_id)) {
        RemoveInstanceFromLayer(room, layer, inst);
    } else {
        inst->m_inst_flags &= ~k_InstOnLayer;
        inst->m_layer_id = -1;
    }
}

void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr || layer == nullptr || inst == nullptr || !(inst->m_inst_flags & k_InstOnLayer)) return;
    auto* e = static_cast<CLayerInstanceElement*>(rl->instance_map.Find(inst->m_id));
    if (e == nullptr || e->layer == nullptr) return;
    if (e->layer != layer) {
        DebugConsole().Output("Layer system integrity compromised, instance %d not on layer %d\n", inst->m_id,
                              layer->id);
        return;
    }
    rl->element_hash.Remove(e->id);
    rl->instance_map.Remove(inst->m_id);
    layer->elements.Unlink(e);
    forget_cached(rl, e);
    ElementPool::Release(e);
    inst->m_inst_flags &= ~k_InstOnLayer;
    inst->m_layer_id = -1;
    if (layer->dynamic && layer->elements.count == 0) DestroyLayer(room, layer->id);
}

void MoveInstanceElement(CRoom* room, CInstance* inst)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr || inst == nullptr || !(inst->m_inst_flags & k_InstOnLayer)) return;
    if (GetLayerFromID(room, inst->m_layer_id) == nullptr) return;
    auto* e = static_cast<CLayerElement*>(rl->instance_map.Find(inst->m_id));
    if (e == nullptr || e->layer == nullptr) return;
    e->layer->elements.Unlink(e);
    if (deactivated(inst)) e->layer->elements.PushBack(e);
    else e->layer->elements.PushFront(e);
}

void ProcessDeferred(CRoom* room, CInstance* inst)
{
    if (inst == nullptr || !(inst->m_inst_flags & k_InstOnLayer)) return;
    CLayer* layer = GetLayerFromID(room, inst->m_layer_id);
    if (layer == nullptr) return;
    const int32_t d = int32_t(inst->m_depth);
    if (layer->depth == d) return;
    if (std::fabs(double(inst->m_depth) - double(layer->depth)) < 20.0 && layer->dynamic &&
        layer->elements.count == 1) {
        // Alone on its dynamic layer, the instance carries the layer along.
        RoomLayers* rl = Room_LayersIfAny(room);
        if (layer->elements.head == rl->instance_map.Find(inst->m_id)) SetLayerDepth(room, layer, d, true);
        return;
    }
    RemoveInstanceFromLayer(room, layer, inst);
    inst->m_inst_flags &= ~k_InstOnLayer;
    inst->m_layer_id = -1;
    AddInstance(room, inst);
}

// ---- rooms ----

void FreeRoomLayers(CRoom* room)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return;
    while (CLayer* layer = rl->layers.head) {
        while (layer->elements.head != nullptr) DeleteElement(room, layer, layer->elements.head, false);
        rl->layers.Unlink(layer);
        LayerPool::Release(layer);
    }
    delete rl;
    room->layers = nullptr;
}

void PlaceRoomInstances(CRoom* room)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) {
        // The next element is read after the call: binding may take an older element away.
        for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) InstantiateElement(room, l, e);
    }
    std::vector<CInstance*> instances;
    if (Layer_World().room_instances) Layer_World().room_instances(room, &instances);
    for (CInstance* inst : instances)
        if (!(inst->m_inst_flags & k_InstOnLayer)) AddInstance(room, inst);
    for (CLayer* l = rl->layers.head; l != nullptr;) {
        CLayer* next_layer = l->next;
        const int32_t id = l->id;
        for (CLayerElement* e = l->elements.head; e != nullptr;) {
            CLayerElement* next = e->next;
            if (e->type == LayerElementKind::Instance && static_cast<CLayerInstanceElement*>(e)->instance == nullptr)
                RemoveElement(room, e->id, true, false);
            if (GetLayerFromID(room, id) == nullptr) break;
            e = next;
        }
        l = next_layer;
    }
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) {
        for (CLayerElement* e = l->elements.tail; e != nullptr;) {
            CLayerElement* prev = e->prev;
            if (e->type == LayerElementKind::Instance) {
                CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
                if (inst != nullptr && deactivated(inst) && e != l->elements.tail) {
                    l->elements.Unlink(e);
                    l->elements.PushBack(e);
                }
            }
            e = prev;
        }
    }
}

}  // namespace CLayerManager
