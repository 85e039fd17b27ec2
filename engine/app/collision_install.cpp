// Connects the collision tree to the rooms and the update, and the instance commands
// (instance_create_depth, instance_create_layer, instance_copy) to the running room.
#include "engine/app/app_install.h"

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/tilemap_collision.h"
#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_commands.h"
#include "engine/object/object_world.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"

namespace {

CInstance* create_at_depth(float x, float y, float depth, int32_t object)
{
    CRoom* room = Runner_CurrentRoom();
    return room != nullptr ? room->CreateInstanceDepth(x, y, depth, object) : nullptr;
}

CInstance* create_on_layer(float x, float y, int32_t layer, int32_t object)
{
    CRoom* room = Runner_CurrentRoom();
    return room != nullptr ? room->CreateInstance(x, y, layer, object) : nullptr;
}

bool layer_exists(int32_t layer)
{
    CRoom* room = Runner_CurrentRoom();
    return room != nullptr && CLayerManager::GetLayerFromID(room, layer) != nullptr;
}

int32_t layer_by_name(const char* name)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr || name == nullptr) return -1;
    CLayer* layer = CLayerManager::GetLayerFromName(room, name);
    return layer != nullptr ? layer->id : -1;
}

// The first half of a copy: a plain instance of the object with the next id, alive in the
// room's active list and the id table. The command copies the source into it and then hands it
// to add_copied_instance, which places it as CRoom::AddInstance places a new one.
CInstance* new_instance(float x, float y, int32_t object)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return nullptr;
    CInstance* inst = new CInstance(x, y, ++InstanceId_Last(), object);
    AddToGlobalContainer(inst);
    room->active.PushBack(inst);
    InstanceId_Add(inst);
    return inst;
}

// The copy took the source's layer id and depth, so it joins the source's layer.
void add_copied_instance(CInstance* copy, CInstance*)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    RoomWorldHooks& h = RoomHooks();
    if (h.layer_add_instance) h.layer_add_instance(room, copy);
    if (h.object_inherit_collision_flag) h.object_inherit_collision_flag(copy->m_object_index);
    CollisionTree_AddInstance(copy);
}

}  // namespace

void App_InstallCollisions()
{
    RoomWorldHooks& h = RoomHooks();
    h.collision_add = CollisionTree_AddInstance;
    h.collision_remove = CollisionTree_RemoveInstance;
    h.collision_reset = CollisionTree_Reset;
    h.collision_rebuild = CollisionTree_Rebuild;
    h.collision_destroy = CollisionTree_Destroy;
    h.collision_exists = CollisionTree_Exists;
    h.instance_destroy = Instance_DestroyOne;

    Update_Hooks().perform_collisions = Run_PerformCollisions;

    // No rollback session is built, so managed changes are never refused and the rollback
    // frame stays unset.
    InstanceCommandHooks& c = InstanceCommand_Hooks();
    c.create_at_depth = create_at_depth;
    c.create_on_layer = create_on_layer;
    c.layer_exists = layer_exists;
    c.layer_by_name = layer_by_name;
    c.new_instance = new_instance;
    c.add_copied_instance = add_copied_instance;

    // Queries given a tilemap test its tiles.
    CollisionTilemapHooks& t = Collision_TilemapHooks();
    t.point = [](int32_t tilemap, float x, float y, bool prec) { return Tilemap_PointPlace(x, y, tilemap, prec); };
    t.rectangle = [](int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) {
        return Tilemap_CollisionRect(x1, y1, x2, y2, tilemap, prec);
    };
    t.ellipse = [](int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) {
        return Tilemap_CollisionEllipse(x1, y1, x2, y2, tilemap, prec);
    };
    t.line = [](int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) {
        return Tilemap_CollisionLine(x1, y1, x2, y2, tilemap, prec);
    };
    t.instance = [](int32_t tilemap, CInstance* inst, bool prec) { return Tilemap_InstancePlace(inst, tilemap, prec); };
    t.position = Tilemap_Position;
}
