// Physics in the running game: the room's world made, copied and freed with its room, the
// bodies of instances at creation, room start, object change and freeing, the update's step,
// the phy_* variables, the assertion context at start-up and the physics built-ins.
#include "engine/app/app_install.h"
#include "engine/core/instance.h"
#include "engine/object/object_def.h"
#include "engine/physics/physics.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_vars_services.h"

void App_InstallPhysics()
{
    Physics_SupplyBuiltins();

    RoomWorldHooks& rooms = RoomHooks();
    rooms.physics_create = Physics_CreateInstanceBody;
    rooms.physics_recreate = Physics_RecreateInstanceBody;
    rooms.physics_free = Physics_FreeInstance;
    rooms.physics_world_create = Physics_RoomWorldCreate;
    rooms.physics_world_clone = Physics_RoomWorldClone;
    rooms.physics_world_free = Physics_RoomWorldFree;

    Update_Hooks().physics_step = Physics_Step;
    RunnerHooks().physics_install_assert_handler = Physics_InstallAssertHandler;

    InstanceServices& inst = InstanceHooks();
    inst.physics_free = Physics_FreeInstance;
    inst.physics_switch_object = Physics_SwitchObject;

    InstanceVarHooks& vars = InstanceVar_Hooks();
    vars.phy_has_body = Physics_HasBody;
    vars.phy_has_world = Physics_HasWorld;
    vars.phy_get = Physics_GetVar;
    vars.phy_set = Physics_SetVar;
}
