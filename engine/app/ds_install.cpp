// Connects the data structures to the running game: their built-ins, the shutdown sweeps, the
// release-mode switch, the lists of the collision queries, the grids of load_csv and the
// resource counts of debug_event.
#include "engine/app/app_install.h"

#include "engine/core/csv.h"
#include "engine/io/ds.h"
#include "engine/io/mp_grid_table.h"
#include "engine/object/collision_queries.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/script/builtins_misc.h"

void App_InstallDataStructures()
{
    Ds_SupplyBuiltins();

    RunnerHookTable& hooks = RunnerHooks();
    hooks.ds_free_all = Ds_FreeAll;
    hooks.mp_grids_free_all = MpGrid_FreeAll;
    // Release mode turns the runtime checks off.
    hooks.ds_register_fast_grid_access = [] { Ds_SetRuntimeChecks(!Runner_GameState().release_mode); };

    CollisionListHooks& lists = Collision_ListHooks();
    lists.get = Ds_CollisionListGet;
    lists.add = Ds_CollisionListAdd;
    Csv_SetGridSink(Ds_CsvGridSink());
    Misc_Hooks().resource_count = Ds_ResourceCount;
}
