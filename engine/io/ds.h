// The data structures as the rest of the engine sees them: the registrar, the shutdown sweep,
// the live counts and the services the app hands to other areas.
#pragma once

#include <cstdint>

struct RValue;
class CsvGridSink;

// Supplies the functions of the data-structure registrar's rows (every row but
// ds_grid_to_mp_grid, which the motion-planning grids supply); the number supplied. The registrar then
// registers all 137 rows in their family order. While runtime checks are off the
// grid accessors supplied are the unchecked pair.
int32_t Ds_SupplyBuiltins();
// gpu_get_state and gpu_set_state (rows of the 3-D group that read and write maps).
int32_t GpuStateMaps_SupplyBuiltins();
// Binds "ds_grid_set" and "ds_grid_get" to the checked forms (checks true) or the unchecked ones.
void Ds_RegisterFastGridAccess(bool checks);
// knl_release_mode's switch: checks = (x < 0.5); stores it and re-binds the grid accessors.
void Ds_SetRuntimeChecks(bool checks);

// Destroys every structure (maps, lists, stacks, queues, grids, priority queues, nested
// structures with them); the tables keep their counts.
void Ds_FreeAll();
// ds_exists: true when handle names a live structure of type (1 map .. 6 priority).
bool Ds_Exists(const RValue* handle, int32_t type);
// The ds_exists type (1 map .. 6 priority) of a data-structure reference type, 0 for others.
int32_t Ds_TypeOfReference(int32_t reference_type);

// Live structures of a kind; out the highest live slot (-1 when none) and the table count.
int32_t DsList_Count(int32_t* max_index, int32_t* table_count);
int32_t DsMap_Count(int32_t* max_index, int32_t* table_count);
int32_t DsGrid_Count(int32_t* max_index, int32_t* table_count);
int32_t DsQueue_Count(int32_t* max_index, int32_t* table_count);
int32_t DsStack_Count(int32_t* max_index, int32_t* table_count);
int32_t DsPriority_Count(int32_t* max_index, int32_t* table_count);
// debug_event's resource counts for the keys "list", "map", "queue", "grid", "priority",
// "stack" and "mpGrid"; false for any other key.
bool Ds_ResourceCount(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated);

// The grid sink of load_csv: grids made and filled with text cells.
CsvGridSink* Ds_CsvGridSink();
// The list access of the collision _list queries: the list of a slot (or null after the error)
// and appending a copy.
void* Ds_CollisionListGet(int32_t index);
void Ds_CollisionListAdd(void* list, const RValue* value);
