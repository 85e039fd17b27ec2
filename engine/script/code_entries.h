// Code entries: the records that stand for scripts, object events and global-script
// initialisers, the table that addresses them by position, and their execution. Every entry
// of this program is compiled; an entry's calling form follows from its name.
#pragma once

#include <cstdint>

#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/script/profile_sections.h"

class CInstance;
class QJObjectBase;
class VMBuffer;

// An untyped compiled function as the compiled-function table stores it.
using CodeFunction = void (*)();

// How an entry's compiled function is called.
enum class CodeCallForm : int32_t {
    Event = 0,   // (self, other): object events and other code
    Script = 1,  // (self, other, result, argc, args): names starting "knl_Script" or "knl_GlobalScript"
};

class CCode {
public:
    // An entry for row number of the compiled-function table (top bit: a flag kept apart);
    // kind is the creator's kind number, stored + 1. Entries with a non-negative number join
    // the global list of code entries.
    CCode(int32_t number, int32_t kind);
    // An entry for a function given directly (loaders and tests), with its name.
    CCode(const char* name, CodeFunction function, int32_t kind);
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Kind 3 entries return this value instead of running code.
    void SetConstant(const RValue& value);

    int32_t m_kind = 1;  // 1 and 2 run code, 3 returns the constant
    const char* m_name = nullptr;
    int32_t m_number = -1;
    uint32_t m_flags = 0;  // bit 31: the number's top bit
    CodeFunction m_function = nullptr;
    CodeCallForm m_form = CodeCallForm::Event;
    RValue m_constant;  // unset until SetConstant
    QJObjectBase* m_statics = nullptr;
    bool m_statics_ready = false;  // bytecode marked its statics initialised ("setstatic")
    // Bytecode, for entries of a data file whose code is not compiled: the code buffer (it
    // wins over a compiled function), its line map, the function's start offset in the code
    // and its source text. The bytecode machine attaches and frees them (CodeBytecodeHooks).
    VMBuffer* m_buffer = nullptr;
    VMBuffer* m_line_map = nullptr;
    int32_t m_start_offset = 0;
    int32_t m_locals_count = 0;
    int32_t m_args_count = 0;
    const char* m_source = nullptr;
    CCode* m_next = nullptr;
    CCode* m_prev = nullptr;
    bool m_linked = false;

private:
    void Link();
    void BindName(const char* name);
};

// The bytecode machine's side of code entries; null entries leave entries compiled only.
struct CodeBytecodeHooks {
    // Gives a new entry of a code number its bytecode when the game data holds some.
    void (*attach)(CCode* code) = nullptr;
    // Runs an entry's bytecode with argc arguments at args (may be null).
    void (*run)(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc, RValue* args) = nullptr;
    // Frees an entry's code buffers when the entry goes.
    void (*release)(CCode* code) = nullptr;
};
CodeBytecodeHooks& Code_BytecodeHooks();

// The calling form a name implies.
CodeCallForm Code_CallFormOf(const char* name);

// Where entries find their rows: the compiled-function table of the running game.
struct CodeFunctionSource {
    // Row number's name and function; false for a row that does not exist.
    bool (*row)(int32_t number, const char** name, CodeFunction* function);
    // The number of scripts of the compiled game (the table's first capacity).
    int32_t (*script_count)();
};
void CodeTable_SetFunctionSource(const CodeFunctionSource& source);
CodeFunctionSource& CodeTable_FunctionSource();

// Adds an entry for code number with kind (a null entry when compiled mode is off or number
// is -1) and answers its position.
int32_t CodeTable_Add(int32_t number, int32_t kind);
// The entry at position, or null at or beyond the count.
CCode* CodeTable_Get(int32_t position);
int32_t CodeTable_Count();
int32_t CodeTable_Capacity();
// Deletes every entry and empties the table.
void CodeTable_Free();

// The global list of code entries (newest first) and its length.
CCode* Code_ListHead();
int32_t Code_ListCount();

// The compiled-mode switch (on for the whole run) and the code-execution switch ("-oldexec"
// turns it off, after which running an entry does nothing).
void Code_SetCompiledMode(bool on);
bool Code_CompiledMode();
void Code_SetExecutionEnabled(bool on);
// Read inline: every event an instance runs asks.
extern bool g_CodeExecutionEnabled;
inline bool Code_ExecutionEnabled() { return g_CodeExecutionEnabled; }

// Runs an entry: clears the error-suppressed flag, calls its function in its form (scripts
// with no arguments), or copies a kind-3 entry's constant into result. Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
// Code_Execute for an event whose entry is a compiled function in the event form (no result,
// no bytecode in its place): true when it ran it (or execution is off), false when the entry
// is of another kind and takes Code_Execute.
bool Code_RunCompiledEvent(CInstance* self, CInstance* other, CCode* code);
// The compiled function Code_RunCompiledEvent calls straight for an entry of the event form
// that has no bytecode, or null (such an entry takes Code_Execute). A pass over many
// instances looks it up once and runs it with Code_RunEventBody.
using CodeEventBody = void (*)(CInstance* self, CInstance* other);
CodeEventBody Code_EventBodyOf(const CCode* code);
// What Code_RunCompiledEvent does with the body it found: nothing while execution is off,
// else the error-suppressed flag cleared and the body run as the entry's profiler section.
inline void Code_RunEventBody(CodeEventBody body, const CCode* code, CInstance* self, CInstance* other)
{
    if (!Code_ExecutionEnabled()) return;
    Error_ClearSuppressed();
    CodeProfileSection section(1, code->m_number);
    body(self, other);
}
// Code_Execute, raising the last error text (and clearing the suppressed flag) on failure.
bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
// Code_Execute, with the string "ERROR" as the result on failure.
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
