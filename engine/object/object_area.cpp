// What the object area installs into the layers below it at start-up.
#include "engine/object/collision_tree.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/object/timeline.h"
#include "engine/script/builtin_registrars.h"

void ObjectArea_Install()
{
    Object_RegisterReader();
    Object_InstallInstanceHooks();
    CollisionTree_Install();
    Object_InstallInstanceWorld();
    TimeLine_InstallDispatchHook();
    BuiltinRegistrars_Install(BuiltinRegistrar::Game, Object_SupplyGameFunctions);
}
