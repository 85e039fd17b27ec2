// The physics area as the rest of the engine meets it: the room's world, the bodies of
// instances, the update's step, the phy_* variables and the physics built-ins. Nothing here
// names the rigid-body kit.
#pragma once

#include <cstdint>

#include "engine/script/builtin_vars_services.h"

class CInstance;
class CRoom;
struct RValue;

// A room read from the data file that asks for physics gets its world (scale, game speed,
// the room's gravity); a running room copies its definition's; a room's world goes with it.
void Physics_RoomWorldCreate(CRoom* room);
void Physics_RoomWorldClone(CRoom* room, CRoom* source);
void Physics_RoomWorldFree(CRoom* room);
// The movement stage of a room with a world: paths, the world step, copy-back, collision events.
void Physics_Step(CRoom* room, int32_t game_speed, bool any_path);

// An instance's body from its object's physics settings (nothing unless the object uses
// physics, the instance has a sprite and the room a world).
void Physics_CreateInstanceBody(CInstance* inst, CRoom* room);
// Destroys the instance's body and makes it again in the current room's world.
void Physics_RecreateInstanceBody(CInstance* inst);
// Frees the instance's physics object (its joints and body go too) and clears its pointer.
void Physics_FreeInstance(CInstance* inst);
// An instance changed object: its body goes, and a new one comes when the new object uses physics.
void Physics_SwitchObject(CInstance* inst);

// Empties the assertion context (start-up).
void Physics_InstallAssertHandler();
// Deletes every fixture definition (program end).
void Physics_Shutdown();

// The phy_* variables.
bool Physics_HasBody(CInstance* inst);
bool Physics_HasWorld();
bool Physics_GetVar(CInstance* inst, PhyVar field, int32_t index, RValue* out);
void Physics_SetVar(CInstance* inst, PhyVar field, double value);

// Supplies the 98 rows of the physics registrar; the number taken.
int32_t Physics_SupplyBuiltins();
