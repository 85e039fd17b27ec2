// Code entries and their table: construction from the compiled-function table, the global
// list of entries, and execution in the entry's calling form.
#include "engine/script/code_entries.h"

#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/memory_manager.h"
#include "engine/script/compiled_function.h"

namespace {

struct CodeTable {
    CCode** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

CodeTable g_table;
CodeFunctionSource g_source{};
CCode* g_list = nullptr;
int32_t g_list_count = 0;
bool g_compiled_mode = true;
CodeBytecodeHooks g_bytecode_hooks;
CodeProfileHooks g_profile_hooks;

constexpr uint32_t k_top_bit = 0x80000000u;

void grow_table()
{
    int32_t capacity = g_table.capacity;
    int32_t grown = capacity == 0 ? (g_source.script_count ? g_source.script_count() : 0) : (capacity * 3 + 1) / 2;
    // A table must make room for at least the entry being added.
    if (grown <= capacity) grown = capacity + 1;
    g_table.entries = static_cast<CCode**>(ReallocMemory(g_table.entries, size_t(grown) * sizeof(CCode*)));
    g_table.capacity = grown;
}

} // namespace

bool g_CodeExecutionEnabled = true;

CodeCallForm Code_CallFormOf(const char* name)
{
    if (name == nullptr) return CodeCallForm::Event;
    if (std::strncmp(name, "knl_Script", 10) == 0 || std::strncmp(name, "knl_GlobalScript", 16) == 0)
        return CodeCallForm::Script;
    return CodeCallForm::Event;
}

CCode::CCode(int32_t number, int32_t kind)
{
    value_init_unset(&m_constant);
    m_constant.flags = 0;
    m_number = int32_t(uint32_t(number) & ~k_top_bit);
    m_kind = kind + 1;
    if (uint32_t(number) & k_top_bit) m_flags |= k_top_bit;
    if (g_compiled_mode && g_source.row != nullptr) {
        const char* name = nullptr;
        CodeFunction function = nullptr;
        if (g_source.row(m_number, &name, &function)) {
            m_function = function;
            BindName(name);
        }
    }
    if (number >= 0) Link();
    if (g_bytecode_hooks.attach != nullptr && m_number >= 0) g_bytecode_hooks.attach(this);
}

CCode::CCode(const char* name, CodeFunction function, int32_t kind)
{
    value_init_unset(&m_constant);
    m_constant.flags = 0;
    m_kind = kind + 1;
    m_function = function;
    BindName(name);
}

CCode::~CCode()
{
    if (m_linked) {
        if (m_prev) m_prev->m_next = m_next;
        else g_list = m_next;
        if (m_next) m_next->m_prev = m_prev;
        --g_list_count;
    }
    if ((m_buffer != nullptr || m_line_map != nullptr) && g_bytecode_hooks.release != nullptr) g_bytecode_hooks.release(this);
    free_value(&m_constant);
}

void CCode::BindName(const char* name)
{
    m_name = name;
    m_form = Code_CallFormOf(name);
}

void CCode::Link()
{
    m_next = g_list;
    if (g_list) g_list->m_prev = this;
    g_list = this;
    m_linked = true;
    ++g_list_count;
}

void CCode::SetConstant(const RValue& value) { assign_value(&m_constant, &value); }

CodeBytecodeHooks& Code_BytecodeHooks() { return g_bytecode_hooks; }
bool ProfilerActive = false;
CodeProfileHooks& Code_ProfileHooks() { return g_profile_hooks; }

void CodeTable_SetFunctionSource(const CodeFunctionSource& source) { g_source = source; }
CodeFunctionSource& CodeTable_FunctionSource() { return g_source; }

int32_t CodeTable_Add(int32_t number, int32_t kind)
{
    if (g_table.count >= g_table.capacity) grow_table();
    int32_t position = g_table.count++;
    g_table.entries[position] = g_compiled_mode && number != -1 ? new CCode(number, kind) : nullptr;
    return position;
}

CCode* CodeTable_Get(int32_t position)
{
    if (position < 0 || position >= g_table.count) return nullptr;
    return g_table.entries[position];
}

int32_t CodeTable_Count() { return g_table.count; }
int32_t CodeTable_Capacity() { return g_table.capacity; }

void CodeTable_Free()
{
    for (int32_t i = 0; i < g_table.count; ++i) delete g_table.entries[i];
    FreeMemory(g_table.entries);
    g_table = CodeTable{};
}

CCode* Code_ListHead() { return g_list; }
int32_t Code_ListCount() { return g_list_count; }

void Code_SetCompiledMode(bool on) { g_compiled_mode = on; }
bool Code_CompiledMode() { return g_compiled_mode; }
void Code_SetExecutionEnabled(bool on) { g_CodeExecutionEnabled = on; }

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc)
{
    (void)argc;
    if (!g_CodeExecutionEnabled) return true;
    Error_ClearSuppressed();
    if (code == nullptr) return true;
    if (code->m_kind == 1 || code->m_kind == 2) {
        // The run is the entry's profiler section (kind 1, its code number).
        CodeProfileSection section(1, code->m_number);
        // Bytecode wins over a compiled function: it is what the data file says the code is.
        if (code->m_buffer != nullptr && g_bytecode_hooks.run != nullptr) {
            g_bytecode_hooks.run(self, other, code, result, argc, nullptr);
            return true;
        }
        if (code->m_function == nullptr) return true;
        if (code->m_form == CodeCallForm::Script) {
            reinterpret_cast<KnlScriptFn>(code->m_function)(self, other, *result, 0, nullptr);
        } else {
            reinterpret_cast<KnlEventFn>(code->m_function)(self, other);
        }
    } else if (code->m_kind == 3) {
        assign_value(result, &code->m_constant);
    }
    return true;
}

namespace {
// The compiled event-form function of an entry, unless the entry is of another kind or form,
// or holds bytecode that a bytecode machine would run in its place.
CodeEventBody event_body(const CCode* code, bool bytecode_runs)
{
    if (code == nullptr || (code->m_kind != 1 && code->m_kind != 2) || code->m_function == nullptr ||
        code->m_form == CodeCallForm::Script || (code->m_buffer != nullptr && bytecode_runs))
        return nullptr;
    return reinterpret_cast<KnlEventFn>(code->m_function);
}
} // namespace

// Any bytecode counts here: whether a machine runs it is asked at each run.
CodeEventBody Code_EventBodyOf(const CCode* code) { return event_body(code, true); }

bool Code_RunCompiledEvent(CInstance* self, CInstance* other, CCode* code)
{
    CodeEventBody body = event_body(code, g_bytecode_hooks.run != nullptr);
    if (body == nullptr) return false;
    Code_RunEventBody(body, code, self, other);
    return true;
}

bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc)
{
    if (Code_Execute(self, other, code, result, argc)) return true;
    RaiseErrorText(Error_LastText());
    Error_ClearSuppressed();
    return false;
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc)
{
    if (Code_Execute(self, other, code, result, argc)) return true;
    RValue_AssignString(result, "ERROR");
    return false;
}
