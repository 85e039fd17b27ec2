// The tables that turn variable names into variable ids and back. Ids: 0..99,999 a built-in
// variable's index, 100,000 + a position in the slot-name list for every named member and
// global variable, -1 no such name. Object members are stored under the same ids.
#pragma once

#include <cstdint>

#include "engine/core/name_table.h"

constexpr int32_t k_VariableIdBase = 100000;
constexpr int32_t k_VariableIdNone = -1;

// The generation of the name tables: starts at 1 and moves each time Variable_InitTables
// empties them, so an id remembered with an older generation is known to be stale.
extern uint32_t g_VariableNameGeneration;

// Empties the instance-variable name list (room for instance_count names) and the slot-name
// list (room for slot_count names) and starts a new, empty name map. The third argument is
// not used.
void Variable_InitTables(int32_t instance_count, int32_t slot_count, int32_t unused = 0);

// Load-time lookup of one of the game's instance variable names: its position in the
// instance-variable name list, else the name map's id, else a built-in variable's index,
// else a new id. The caller appends the name to the instance-variable list afterwards
// (Variable_AddInstanceVariableName). The slot-name list grows when more names arrive than
// the tables were sized for.
int32_t Variable_FindOrAddInstanceSlot(const char* name);
void Variable_AddInstanceVariableName(const char* name);
int32_t Variable_InstanceVariableNameCount();

// Run-time lookup of a member named by text: the map's id, else a built-in variable's
// index, else a new id. The object is not used; it is part of the call's shape.
int32_t Variable_FindOrAddSlot(const void* object, const char* name);
// The map's id or -1, without adding.
int32_t Variable_FindSlot(const char* name);
// Both for a name whose key was worked out already.
int32_t Variable_FindOrAddSlotKey(const NameTable::Key& key);
int32_t Variable_FindSlotKey(const NameTable::Key& key);
int32_t Variable_FindSlotFor(const void* object, const char* name);

// Load-time lookup of a global variable name: a built-in variable's index, else the
// position of the name in the global-name list, else a new entry at its end.
int32_t Variable_FindOrAddGlobalName(const char* name);
// Sizes the global-name list to count empty entries (forgetting what it held).
void Variable_InitGlobalNames(int32_t count);
int32_t Variable_GlobalNameCount();
// Stores name at position (id - 100,000) of both the global-name list and the slot-name
// list, growing them as needed, and raises the slot-name list's used count past it.
void Variable_SetSlotName(int32_t position, const char* name);

// The name of an id: a built-in variable's name below 100,000 ("<unknown built-in
// variable>" when there is none); above, the slot-name list (code-format flag set) or the
// global-name list (flag clear), "<unknown variable>" past its end and null for a position
// that was never filled. The scope is not used.
const char* Variable_GetName(int32_t scope, int32_t id);
int32_t Variable_SlotNameCount();
// The slot-name list's name of an id, whatever the code-format flag; null past its used
// count or for a position never filled.
const char* Variable_SlotName(int32_t id);

// Set when the game data file's code format is 15 or more.
void Variable_SetCodeFormatFlag(bool newer_format);
bool Variable_CodeFormatFlag();

// The name map itself: the id of name (false when absent) and insertion of a copy.
bool VariableNameMap_Find(const char* name, int32_t* id);
void VariableNameMap_Insert(const char* name, int32_t id);

// A built-in variable's index; otherwise, for kinds 0, 1, 2 and 4, the map's id or -1;
// otherwise -1.
int32_t Variable_FindForDebugger(const char* name, int32_t kind);

// The local variable names of each code entry, for the interpreter and the debugger.
void CodeLocals_Clear();
void CodeLocals_Add(const char* code_name, int32_t local_count, const char* const* local_names);
int32_t CodeLocals_Count();
// The code name and locals of entry index; null outside the table.
const char* CodeLocals_GetCodeName(int32_t index);
int32_t CodeLocals_GetLocalCount(int32_t index);
const char* CodeLocals_GetLocalName(int32_t index, int32_t local);

// The shutdown hook: the tables live until the process ends, so it leaves them in place.
void Variable_FreeTables();
