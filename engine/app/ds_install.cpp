// Connects the data structures to the running game: their built-ins, the shutdown sweeps, the
// release-mode switch, the lists of the collision queries, the grids of load_csv, the resource
// counts of debug_event and the validity of data-structure references (handle_parse).
#include "engine/app/app_install.h"

#include "engine/core/csv.h"
#include "engine/io/ds.h"
#include "engine/io/mp_grid_table.h"
#include "engine/object/collision_queries.h"
#include "engine/runner/mp_grid.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/core/reference.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/maths_group.h"

namespace {

// References to data structures are valid while their slot is live; other types go on to the
// check that was installed before.
ReferenceCheck g_next_reference_check = nullptr;
bool reference_check(int32_t type, int32_t index)
{
    if (int32_t kind = Ds_TypeOfReference(type)) {
        RValue handle;
        value_from_ref(&handle, type, index);
        return Ds_Exists(&handle, kind);
    }
    return g_next_reference_check != nullptr && g_next_reference_check(type, index);
}

}  // namespace

void App_InstallDataStructures()
{
    Ds_SupplyBuiltins();
    // The 3-D group's two rows that read and write maps.
    GpuStateMaps_SupplyBuiltins();
    // The motion-planning grids, with ds_grid_to_mp_grid of the data-structure group.
    MpGrid_SupplyBuiltins();

    RunnerHookTable& hooks = RunnerHooks();
    hooks.ds_free_all = Ds_FreeAll;
    hooks.mp_grids_free_all = MpGrid_FreeAll;
    // Release mode turns the runtime checks off.
    hooks.ds_register_fast_grid_access = [] { Ds_SetRuntimeChecks(!Runner_GameState().release_mode); };

    CollisionListHooks& lists = Collision_ListHooks();
    lists.get = Ds_CollisionListGet;
    lists.add = Ds_CollisionListAdd;
    Csv_SetGridSink(Ds_CsvGridSink());
    // The buffers and other table-keeping areas installed later chain their keys before these.
    Misc_Hooks().resource_count = Ds_ResourceCount;
    if (Reference_Check() != reference_check) {
        g_next_reference_check = Reference_Check();
        Reference_SetCheck(reference_check);
    }
}
