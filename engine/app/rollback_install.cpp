// Rollback games in the running game: the twenty rollback built-ins and six variables, the
// managed-change lock the instance commands and room creation ask, the rollback frame scheduled
// destroys are stamped with, and the rollback-game flag that keeps managed instances out of the
// collision tree. The frame driver installs itself when a game is created.
#include "engine/app/app_install.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/room_services.h"
#include "engine/script/builtin_registrars.h"

void App_InstallRollback()
{
    Rollback_SupplyBuiltins();
    BuiltinRegistrars_Install(BuiltinRegistrar::Rollback, RegisterRollbackFunctions);
    Collision_Services().rollback_active = Rollback_GameFlag;
    InstanceCommandHooks& c = InstanceCommand_Hooks();
    c.managed_change_refused = Rollback_ManagedChangeRefused;
    c.rollback_frame = [] { return int32_t(Run_GetRollbackFrame()); };
    RoomHooks().managed_creation_refused = Rollback_ManagedChangeRefused;
}
