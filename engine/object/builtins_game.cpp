// The game-function group: adapters of the room, game and timing built-ins and the group's
// registrar. The group's other rows (motion, paths, planning, instance commands, collision
// queries, saved games, geometry tests) join this table in their places as they are built:
// motion and place commands, distances, paths, planning, collisions, instance queries and
// commands, position commands, deactivation and activation, then the rows below, then saved
// games, then the six geometry tests.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/object/collision_queries.h"
#include "engine/object/containment.h"
#include "engine/object/instance_commands.h"
#include "engine/object/motion.h"
#include "engine/object/motion_planning.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

int32_t room_arg(RValue* args, int i) { return int32_t(RValue_ToRefIndex(args, i, k_RefRoom, false)); }

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) { Room_Goto(room_arg(args, 0)); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) { Room_GotoPrevious(); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) { Room_GotoNext(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Room_Goto(RoomCmd_CurrentIndex()); }

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t r = room_arg(args, 0);
    value_from_real(&result, RoomCmd_Exists(r) && r != RoomCmd_First() ? RoomCmd_Previous(r) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t r = room_arg(args, 0);
    value_from_real(&result, RoomCmd_Exists(r) && r != RoomCmd_Last() ? RoomCmd_Next(r) : -1);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue* first = argc > 0 ? &args[0] : nullptr;
    Game_End(argc > 0 ? 1 : 0, &first);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Game_Restart(); }
void F_GameChange(RValue&, CInstance*, CInstance*, int, RValue* args) { Game_ChangeDirect(QJGS(args, 0), QJGS(args, 1)); }
void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) { Timing_Sleep(int64_t(QJGR(args, 0) * 1000.0), false); }
void F_SchedulerSet(RValue&, CInstance*, CInstance*, int, RValue* args) { Scheduler_SetResolution(QJGI32(args, 0)); }
void F_SchedulerGet(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&result, Scheduler_GetResolution());
}

const BuiltinFunction k_rows[] = {
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, -1},
    {"game_restart", F_GameRestart, 0},
    {"game_change", F_GameChange, 2},
    {"sleep", F_Sleep, 1},
    {"scheduler_resolution_set", F_SchedulerSet, 1},
    {"scheduler_resolution_get", F_SchedulerGet, 0},
};

} // namespace

void Object_SupplyGameFunctions()
{
    Motion_SupplyBuiltins();
    Collision_SupplyPlaceBuiltins();
    Planning_SupplyBuiltins();
    Collision_SupplyQueryBuiltins();
    Instance_SupplyBuiltins();
    Builtin_SupplyAll(k_rows);
    Containment_SupplyBuiltins();
}

void Object_RegisterGameFunctions()
{
    Object_SupplyGameFunctions();
    BuiltinRows_Register(BuiltinRegistrar::Game);
}
