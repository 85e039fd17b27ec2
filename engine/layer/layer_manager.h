// The layer manager: the operations that change a room's layers and elements while keeping
// its depth-ordered layer list, its three id maps and the instances' layer fields in step, and
// the run-time parts of elements (instance binding, legacy tiles, particle systems, sequences).
#pragma once

#include <cstdint>

#include "engine/layer/layer_types.h"

class CInstance;
class CRoom;

namespace CLayerManager {

// ---- lookups ----
CLayer* GetLayerFromID(CRoom* room, int32_t id);
CLayerElement* GetElementFromID(CRoom* room, int32_t id, CLayer** layer_out = nullptr);
int32_t GetInstanceLayerID(CRoom* room, int32_t instance_id);
// The first layer whose name equals name ignoring case.
CLayer* GetLayerFromName(CRoom* room, const char* name);
CLayer* FindLayerAtDepth(CRoom* room, int32_t depth, bool dynamic_only);
// The room the layer built-ins act on (the target room index, else the current room).
CRoom* GetTargetRoom();
int32_t& TargetRoomIndex();

// ---- layers ----
CLayer* AddLayer(CRoom* room, int32_t depth, const char* name);
CLayer* AddDynamicLayer(CRoom* room, int32_t depth);
void DestroyLayer(CRoom* room, int32_t layer_id);
void SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge_dynamic);
// Puts a layer into the room's list after every layer of equal depth, and into its map.
void InsertLayerByDepth(CRoom* room, CLayer* layer);

// ---- elements ----
void LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
int32_t AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool instantiate);
int32_t AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool instantiate,
                          bool use_dynamic_layer);
CLayerParticleSystemElement* NewParticleSystemElement();
CLayerSequenceElement* NewSequenceElement();
void RemoveElement(CRoom* room, int32_t element_id, bool destroy_empty_dynamic, bool destroy_instance);
void DeleteElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroy_instance);

// ---- instances ----
void AddInstance(CRoom* room, CInstance* inst);
void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst);
void RemoveInstance(CRoom* room, CInstance* inst);
void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst);
void MoveInstanceElement(CRoom* room, CInstance* inst);
void ProcessDeferred(CRoom* room, CInstance* inst);

// ---- rooms ----
// Deletes every element (instances are kept) and layer, and frees the room's layer state.
void FreeRoomLayers(CRoom* room);
void PlaceRoomInstances(CRoom* room);

// ---- run-time parts ----
void InstantiateElement(CRoom* room, CLayer* layer, CLayerElement* element);
void ExpandLegacyTiles(CRoom* room, CLayer* layer, CLayerLegacyTilesElement* element);
void ReleaseElementRuntime(CRoom* room, CLayerElement* element);
void DestroyRoomSequences(CRoom* room);

}  // namespace CLayerManager
