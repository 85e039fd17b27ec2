// The layer system's entries in the runner's room and frame hook tables.
#include "engine/layer/layer_install.h"

#include "engine/core/instance.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_save.h"
#include "engine/layer/room_draw.h"
#include "engine/layer/room_layers.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"

namespace {

void add_instance_to(CRoom* room, CInstance* inst, int32_t layer_id)
{
    if (CLayer* layer = CLayerManager::GetLayerFromID(room, layer_id))
        CLayerManager::AddInstanceToLayer(room, layer, inst);
    else
        CLayerManager::AddInstance(room, inst);
}

const char* instance_layer_name(CInstance* inst)
{
    CLayer* layer = CLayerManager::GetLayerFromID(Layer_CurrentRoom(), inst->m_layer_id);
    return layer != nullptr && !layer->dynamic ? layer->name : nullptr;
}

int32_t find_or_add(CRoom* room, const char* name, float depth)
{
    if (name == nullptr) return -1;
    CLayer* layer = CLayerManager::GetLayerFromName(room, name);
    if (layer == nullptr) layer = CLayerManager::AddLayer(room, int32_t(depth), name);
    return layer->id;
}

// Scrolling layers move by their speeds once a step.
void update_layers(CRoom* room)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) {
        l->xoffset += l->hspeed;
        l->yoffset += l->vspeed;
    }
}

}  // namespace

void Layers_FillRoomHooks(RoomWorldHooks* h)
{
    h->read_layers = Room_ReadLayers;
    h->create_layers_from_definition = Room_CreateLayersFromDefinition;
    h->free_room_layers = CLayerManager::FreeRoomLayers;
    h->remove_instance_element = CLayerManager::RemoveInstance;
    h->layer_add_instance = CLayerManager::AddInstance;
    h->layer_add_instance_to = add_instance_to;
    h->layer_for_instance_id = CLayerManager::GetInstanceLayerID;
    h->place_room_instances = CLayerManager::PlaceRoomInstances;
    h->destroy_room_sequences = CLayerManager::DestroyRoomSequences;
    h->update_layers = update_layers;
    h->move_instance_element = CLayerManager::MoveInstanceElement;
    h->instance_layer_name = instance_layer_name;
    h->layer_find_or_add = find_or_add;
    h->process_deferred_layer_move = [](CInstance* inst) { CLayerManager::ProcessDeferred(Layer_CurrentRoom(), inst); };
    h->serialise_layers = Room_SerialiseLayers;
    h->deserialise_layers = Room_DeserialiseLayers;
}

void Layers_FillFrameHooks(FrameHooks* f) { f->room_draw = Room_DrawFrame; }
