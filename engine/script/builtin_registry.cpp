// The built-in function table: registration in a fixed order, rebinding, and name-to-id
// resolution across scripts, extension functions and built-ins.
#include "engine/script/builtin_registry.h"

#include <string_view>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/extension_functions.h"
#include "engine/script/script_table.h"

namespace {

// The table grows by this many entries; about 2,600 built-ins fill six steps.
constexpr int32_t k_grow_step = 500;

BuiltinFunction* g_table = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

// Index of every registered name (the names are the registrars' constant texts, so views of
// them stay valid). Registration checks each new name against all before it and start-up
// resolves thousands of names, so a search of the whole table each time costs millions of
// string comparisons a start.
std::unordered_map<std::string_view, int32_t>& name_index()
{
    static std::unordered_map<std::string_view, int32_t> index;
    return index;
}

} // namespace

// Beside each entry, the fast path of its function (null for most).
BuiltinFastPath* g_BuiltinFastPaths = nullptr;
int32_t g_BuiltinFastPathCount = 0;

bool Builtin_Register(const char* name, BuiltinFn function, int32_t argc, bool /*flag*/)
{
    if (name == nullptr || name[0] == '\0') {
        DebugConsole().Output("Builtin_Register: refused a built-in without a name\n");
        return false;
    }
    if (function == nullptr) {
        DebugConsole().Output("Builtin_Register: refused %s: no function\n", name);
        return false;
    }
    if (argc < -1) {
        DebugConsole().Output("Builtin_Register: refused %s: impossible argument count %d\n", name, argc);
        return false;
    }
    if (Builtin_IndexOf(name) >= 0) {
        DebugConsole().Output("Builtin_Register: refused %s: already registered\n", name);
        return false;
    }
    if (g_count >= g_capacity) {
        int32_t capacity = g_capacity + k_grow_step;
        void* grown = KNL_REALLOC(g_table, uint64_t(capacity) * sizeof(BuiltinFunction));
        if (grown == nullptr) return false;
        g_table = static_cast<BuiltinFunction*>(grown);
        void* grown_fast = KNL_REALLOC(g_BuiltinFastPaths, uint64_t(capacity) * sizeof(BuiltinFastPath));
        if (grown_fast == nullptr) return false;
        g_BuiltinFastPaths = static_cast<BuiltinFastPath*>(grown_fast);
        g_capacity = capacity;
    }
    g_table[g_count] = BuiltinFunction{name, function, argc};
    g_BuiltinFastPaths[g_count] = Builtin_FastPathFor(function);
    name_index().emplace(std::string_view(name), g_count);
    ++g_count;
    g_BuiltinFastPathCount = g_count;
    return true;
}

int32_t Builtin_IndexOf(const char* name)
{
    if (name == nullptr) return -1;
    const auto& index = name_index();
    const auto found = index.find(std::string_view(name));
    return found != index.end() ? found->second : -1;
}

int32_t Builtin_Find(const char* name, BuiltinFn function)
{
    int32_t index = Builtin_IndexOf(name);
    if (index >= 0) {
        g_table[index].function = function;
        g_BuiltinFastPaths[index] = Builtin_FastPathFor(function);
    }
    return index;
}

void Builtin_GetEntry(int32_t index, const char** name, BuiltinFn* function, int32_t* argc)
{
    if (index < 0 || index >= g_count) return;
    if (name) *name = g_table[index].name;
    if (function) *function = g_table[index].function;
    if (argc) *argc = g_table[index].argc;
}

const BuiltinFunction* Builtin_Entry(int32_t index)
{
    if (index < 0 || index >= g_count) return nullptr;
    return &g_table[index];
}

BuiltinFastPath Builtin_FastPathOf(int32_t index)
{
    if (index < 0 || index >= g_count) return nullptr;
    return g_BuiltinFastPaths[index];
}

int32_t Builtin_Count() { return g_count; }
int32_t Builtin_Capacity() { return g_capacity; }

void Builtin_FreeTable()
{
    if (g_table != nullptr) KNL_FREE(g_table);
    if (g_BuiltinFastPaths != nullptr) KNL_FREE(g_BuiltinFastPaths);
    g_table = nullptr;
    g_BuiltinFastPaths = nullptr;
    g_count = 0;
    g_BuiltinFastPathCount = 0;
    g_capacity = 0;
    name_index().clear();
}

bool Code_FindFunctionId(const char* name, int32_t* id)
{
    int32_t found = k_FunctionIdNone;
    bool ok = false;
    if (name != nullptr && name[0] != '\0') {
        int32_t index = Script_Find(name);
        if (index >= 0) {
            found = k_ScriptIdBase + index;
            ok = true;
        } else if ((index = Extension_FindFunctionId(name)) >= 0) {
            found = k_ExtensionIdBase + index;
            ok = true;
        } else if ((index = Builtin_IndexOf(name)) >= 0) {
            found = index;
            ok = true;
        }
    }
    if (id) *id = found;
    return ok;
}
