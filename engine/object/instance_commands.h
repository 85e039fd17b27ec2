// Instance commands: creating, copying, changing, destroying, activating, deactivating,
// counting and finding the instances of the current room, and their direct-call forms.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class QJObjectBase;
struct RValue;

// What the commands ask of the room, its layers and the rollback session. The room makes
// instances: gives the next id, puts them at the end of the active list and gives them a
// layer element, a physics body and a collision-tree entry. Unset entries fall back to the
// room stand-in of object_world.h (no layers; creation by depth only) and to "no rollback".
struct InstanceCommandHooks {
    CInstance* (*create_at_depth)(float x, float y, float depth, int32_t object) = nullptr;
    CInstance* (*create_on_layer)(float x, float y, int32_t layer, int32_t object) = nullptr;
    bool (*layer_exists)(int32_t layer) = nullptr;
    // The id of the room's layer of that name, -1 none.
    int32_t (*layer_by_name)(const char* name) = nullptr;
    // A new instance of the object at (x, y) with the next id, in the room's active list.
    CInstance* (*new_instance)(float x, float y, int32_t object) = nullptr;
    // CRoom::AddCopiedInstance: layer element and collision tree for a copied instance.
    void (*add_copied_instance)(CInstance* copy, CInstance* source) = nullptr;
    // The rollback session's refusal text when it forbids changing managed objects, or null.
    const char* (*managed_change_refused)() = nullptr;
    int32_t (*rollback_frame)() = nullptr;
};
InstanceCommandHooks& InstanceCommand_Hooks();

// The global counts the room's removal pass and the rollback session read.
int32_t& Instance_DeletedCount();
int32_t& Instance_PendingDestroyCount();

// ---- creation ----
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth, QJObjectBase* owner,
                                       QJObjectBase* vars);
CInstance* Command_CreateInstanceLayerId(int32_t object, float x, float y, int32_t layer, QJObjectBase* owner,
                                         QJObjectBase* vars);
CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layer, QJObjectBase* owner,
                                           QJObjectBase* vars);
void Instance_ApplyVarStruct(CInstance* inst, QJObjectBase* vars);
// instance_copy: the copy, or null with no room (the error when self is not an instance).
CInstance* Command_InstanceCopy(CInstance* self, bool perform_events);

// ---- change and destroy ----
void Instance_ChangeObject(CInstance* inst, int32_t object, bool perform_events);  // CInstance::ChangeObject
void Instance_DestroyOne(CInstance* inst);                                          // CInstance::Destroy
void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool perform_events, bool immediate);
void Instance_DestroyArgs(CInstance* self, CInstance* other, int argc, RValue** args);
void Command_InstanceChange(CInstance* self, int32_t object, bool perform_events);
void Command_PositionChange(float x, float y, int32_t object, bool perform_events);
void Command_PositionDestroy(float x, float y);

// ---- activation ----
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_DeactivateAll(CInstance* self, bool notme);
void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notme);
void Command_ActivateAll();
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);  // Instance_Activate
void Command_ActivateRegion(float left, float top, float width, float height, bool inside);

// ---- queries ----
// The direct form of instance_exists: -1 and -2 answer 1 or 0, anything else the count.
int32_t Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// What instance_exists answers for a target given as a number (an object, an instance id, self,
// other, all): whether the walk of the target meets an instance that is alive.
bool Instance_AnyExists(CInstance* self, CInstance* other, int32_t target);
int32_t Command_InstanceNumber(int32_t target);
CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n);
// Every instance Command_InstanceFind answers for n = 0, 1, 2, ..., in that order, from one walk
// (a loop of instance_find calls walks the target's instances again for each n).
void Command_InstanceFindAll(CInstance* self, CInstance* other, int32_t target, std::vector<CInstance*>* out);
CInstance* Command_InstanceNearest(float x, float y, int32_t object);
CInstance* Command_InstanceFurthest(float x, float y, int32_t object);
// The id at position n of the active list, -4 when there is none.
int32_t Command_InstanceIdGet(int32_t n);

// The cached snapshots of the room's alive and deactivated instances (rebuilt when dirty).
const std::vector<CInstance*>& Instance_ActiveSnapshot();
const std::vector<CInstance*>& Instance_DeactivatedSnapshot();

// The instance built-ins: queries and commands, position commands, deactivation and
// activation, in their order of the game-function group.
void Instance_SupplyBuiltins();
