// The record that ties the compiled scripts to the game data file, and the resolution of the
// name-and-id slots through which compiled code names built-ins, variables and scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/compiled_function.h"

class DataReader;
struct TraceFrame;

// A name the compiled code uses, with the id start-up resolves for it.
struct NameIdSlot {
    const char* name;
    int32_t id;
};

// A compiled function as the script table stores it; callers cast it back to its shape,
// which its name prefix tells ("knl_Script_" scripts, the other prefixes events).
using KnlFunction = void (*)();

// One row of the generated table of compiled functions.
struct CompiledFunctionRow {
    const char* name;
    KnlFunction function;
};

struct CompiledScriptEntry {
    const char* name;
    KnlFunction function;
    NameIdSlot* slot;
};

struct CompiledGameInfo {
    const uint8_t* embeddedData = nullptr;
    uint32_t embeddedSize = 0;
    int32_t instanceVariableCount = 0;
    int32_t memberSlotCount = 0;
    int32_t scriptCount = 0;
    NameIdSlot** variableSlots = nullptr; // null-terminated
    NameIdSlot** functionSlots = nullptr; // null-terminated
    CompiledScriptEntry* scriptTable = nullptr;
    TraceFrame** traceHead = nullptr;
};

// What slot resolution needs of the script runtime. The script area implements it over its
// variable-name tables and its built-in, extension and script registries.
class IScriptLinks {
public:
    virtual ~IScriptLinks() = default;
    // Variable_InitTables.
    virtual void init_variable_tables(int instance_count, int member_slots, int flags) = 0;
    // Variable_FindOrAddInstanceSlot: the id of a game variable name (100000 + position).
    virtual int find_or_add_instance_slot(const char* name, int id, int kind) = 0;
    // Appends a name to the instance-variable name list (after its slot was found).
    virtual void add_instance_variable_name(const char* name) {}
    // Sizes the global-name list to count empty entries before the names are stored.
    virtual void init_global_names(int count) {}
    // Variable_FindOrAddGlobalName: a built-in variable's index, else 100000 + a position.
    virtual int find_or_add_global_name(const char* name) = 0;
    // Stores a name in the variable-name list at index (id - 100000).
    virtual void set_variable_name(int index, const char* name) = 0;
    // VariableNameMap_Insert.
    virtual void insert_variable_name(const char* name, int id) = 0;
    // Code_FindFunctionId: built-in index, 100000 + script, 500000 + extension, or -1.
    virtual int find_function_id(const char* name) = 0;
    // CodeLocals_Load: the code-locals table after the new-layout "FUNC" records.
    virtual void load_code_locals(DataReader& rest) {}
};

// The script runtime's registries behind IScriptLinks (what start-up installs).
IScriptLinks& ScriptRuntimeLinks();

// Calls of the preparation and resolution into areas that are built elsewhere; null entries
// are skipped. The script table is emptied by the preparation itself (Script_Init).
struct CompiledGameHooks {
    void (*reset_asset_tables)() = nullptr;        // preparation step 1
    bool (*global_object_exists)() = nullptr;      // preparation step 2
    void (*create_global_object)(int slot_count) = nullptr; // preparation steps 5-8
    void (*loading_finished)() = nullptr;          // resolution step 5 (collector generation 0)
    CInstance* (*global_self)() = nullptr;         // self and other of the global initialisers
};
CompiledGameHooks& CompiledGame_Hooks();

// What a game's runner links in: the tables `datapack gen-code` writes from the game's
// manifest. The runner registers them once, before start-up; every pass of the restart loop
// (a relaunch included) makes its record from them, since shutdown forgets the record.
struct CompiledGameTables {
    const char* game_name;              // the manifest's game name (the data file's project name)
    const CompiledFunctionRow* rows;    // the compiled script table by row
    int row_count;
    const char* const* variables;       // the game's own variable names, in slot order
    int variable_count;
};
void CompiledGame_Register(const CompiledGameTables* tables);
const CompiledGameTables* CompiledGame_Registered();
// Start-up's reading of the game file (RunnerLoadGame): makes the pass's record from the
// registered tables; without registered tables the record stays as it is.
void CompiledGame_CreateFromRegistered();

// The program's record, filled by CompiledGameInfo_Init; null before.
CompiledGameInfo* CompiledGame_Info();
void CompiledGame_SetLinks(IScriptLinks* links);
IScriptLinks* CompiledGame_Links();

// Fills the record from the generated table: one script-table entry per row, each with an
// own-id slot holding 100000 + its row (what the compiler stores), plus the null-terminated
// variable and function slot lists; the first instance_variable_count variable slots are the
// game's own names. The record and the entries' slots live until CompiledGame_End.
CompiledGameInfo* CompiledGameInfo_Init(const CompiledFunctionRow* rows, int row_count,
                                        NameIdSlot** variable_slots, int instance_variable_count,
                                        NameIdSlot** function_slots);

// Preparation before the second chunk pass (steps 1-8; the counts, variable tables and
// instance-variable names are done here, the rest through the hooks).
void CompiledGame_PrepareTables();
// Resolution after the second chunk pass: the record's slots, then the game-script layer's
// (knl::ResolveSlots). Rows that name a function no game code defines are named on the debug
// console ("knl: no game code defines NAME").
void CompiledGame_ResolveSlots();
// The compiled script table as Script_Prepare binds it: entries by code index and the
// global-script initialisers run with the global object as self and other.
class ICompiledScripts;
ICompiledScripts& CompiledGame_Scripts();

// Forgets the record, its tables and the name lists.
void CompiledGame_End();

// What preparation and resolution made.
const std::vector<std::string>& CompiledGame_InstanceVariableNames();
const std::vector<std::string>& CompiledGame_GlobalNames();
int CompiledGame_GlobalNamesUsed();
int CompiledGame_InstanceVariableCount();
int CompiledGame_MemberSlotCount();
