// The script table: one CScript per script of the game, bound to its compiled function,
// addressed by index and, from the outside, by id = 100,000 + index.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/compiled_function.h"

class QJObjectBase;
class CCode;

class CScript {
public:
    const char* m_name = nullptr;            // text inside the loaded game data (not owned)
    int32_t m_codeIndex = 0;                 // top bit: may be used with `new`
    const char* m_compiledName = nullptr;    // the compiled entry's name, once bound
    KnlScriptFn m_compiledFunction = nullptr;
    QJObjectBase* m_statics = nullptr;       // the script's static variables, made on first use
    CCode* m_bytecode = nullptr;             // its code entry when that carries bytecode
};

// One record of the script chunk: present is false for a zero offset (an empty entry).
struct ScriptRecord {
    bool present;
    const char* name;
    int32_t code_index;
};

// What binding needs of the compiled code: the entry at an index of the compiled script
// table and the running of a global script's initialiser (with the global object as self
// and other). The data-file layer implements it over CompiledGameInfo; tests over a table.
class ICompiledScripts {
public:
    virtual ~ICompiledScripts() = default;
    // False when the table has no entry at index.
    virtual bool entry(int32_t index, const char** name, KnlScriptFn* function) = 0;
    virtual void run_global_script(int32_t code_index) = 0;
    // True once a game end has been requested; stops the initialisers early.
    virtual bool game_end_requested() { return false; }
};

// Frees the table (printing its size on the main console when there was one).
void Script_Init();
// Fills the table from the script chunk's records (the data-file reader decodes the chunk).
bool Script_Load(const ScriptRecord* records, int32_t count);
// The global scripts' code indices, in the order their initialisers run.
void Script_SetGlobalScripts(const std::vector<int32_t>& code_indices);
// Binds every script to its compiled entry, then runs the global initialisers. On a script
// without a compiled entry raises "COMPILATION ERROR in Script: %s\n%s" and answers false.
bool Script_Prepare(ICompiledScripts& compiled);
// Calls a script with argc argument pointers: its bytecode on the bytecode machine when its
// code entry carries some (a profiler section of the entry), else its compiled function.
void Script_Invoke(CScript* script, CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// Runs script index (or id 100,000 + index) with argc values from args; false, doing
// nothing, when no script has that index. Script errors propagate as exceptions.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result,
                    RValue* args);
CScript* Script_AtIndex(int32_t index);
bool Script_Exists(int32_t index_or_id);
int32_t Script_Count();
// Exact, case-sensitive search from the last entry down; -1 when absent.
int32_t Script_Find(const char* name);
// The id of name or "knl_Script_" + name (whichever the highest entry matches), or -1.
int32_t Script_FindByName(const char* name);
// The name without a leading "knl_Script_", or "<undefined>".
const char* Script_GetName(int32_t index_or_id);
// The script whose compiled function is function, or null; answers repeat from a cache.
CScript* Script_FindForFunction(KnlScriptFn function);
void Script_CollectIds(std::vector<int32_t>& ids);
// Prints its figures on the main console and frees the table and the global scripts.
void Script_Free();

// The arguments of the script call that is running (the argument built-in variables).
RValue* Script_CurrentArguments();
int32_t Script_CurrentArgumentCount();
