// The built-in variable table: a fixed array of 500 entries and a map from name to index.
#include "engine/script/builtin_variables.h"

#include <string>

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/core/name_table.h"
#include "engine/core/rvalue.h"
#include "engine/script/variable_names.h"

namespace {

struct BuiltinVariable {
    char* name;  // owned copy
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;
    bool writable;
    BuiltinVarField field;  // the float field the getter reads, or null
};

BuiltinVariable g_vars[k_BuiltinVarCapacity];
int32_t g_count = 0;
int32_t g_boundary = -1;  // -1: no global group yet

NameTable& name_map()
{
    static NameTable map;
    return map;
}

} // namespace

bool BuiltinVar_Add(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter, bool /*flag*/)
{
    if (g_count >= k_BuiltinVarCapacity) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return false;
    }
    int32_t known = -1;
    if (name == nullptr || name[0] == '\0' || name_map().Find(name, &known)) {
        DebugConsole().Output("BuiltinVar_Add: refused %s: %s\n", name ? name : "(null)",
                              name && name[0] ? "already registered" : "no name");
        return false;
    }
    BuiltinVariable& entry = g_vars[g_count];
    if (entry.name != nullptr) FreeMemory(entry.name);
    entry.name = DuplicateString(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.writable = setter != nullptr;
    entry.field = nullptr;
    name_map().Set(name, g_count);
    ++g_count;
    return true;
}

int32_t BuiltinVar_FindKey(const NameTable::Key& key)
{
    int32_t index = -1;
    if (!name_map().Find(key, &index)) return -1;
    return index;
}

int32_t BuiltinVar_Find(const char* name)
{
    int32_t index = -1;
    if (name == nullptr || !name_map().Find(name, &index)) return -1;
    return index;
}

const char* BuiltinVar_GetName(int32_t index)
{
    if (index < 0 || index >= g_count) return "<unknown built-in variable>";
    return g_vars[index].name;
}

bool BuiltinVar_IsWritable(int32_t index)
{
    return index >= 0 && index < g_count && g_vars[index].writable;
}

BuiltinVarGetter BuiltinVar_GetterOf(int32_t index)
{
    return index >= 0 && index < g_count ? g_vars[index].getter : nullptr;
}

BuiltinVarSetter BuiltinVar_SetterOf(int32_t index)
{
    return BuiltinVar_IsWritable(index) ? g_vars[index].setter : nullptr;
}

void BuiltinVar_SetField(int32_t index, BuiltinVarField field)
{
    if (index >= 0 && index < g_count) g_vars[index].field = field;
}

BuiltinVarField BuiltinVar_FieldOf(int32_t index) { return index >= 0 && index < g_count ? g_vars[index].field : nullptr; }

bool BuiltinVar_Get(CInstance* self, int32_t index, int32_t array_index, RValue* out)
{
    if (index < 0 || index >= g_count) return false;
    value_init_unset(out);
    if (g_vars[index].getter == nullptr) return false;
    return g_vars[index].getter(self, array_index, out);
}

bool BuiltinVar_Set(CInstance* self, int32_t index, int32_t array_index, RValue* value)
{
    if (index < 0 || index >= g_count || g_vars[index].setter == nullptr) return false;
    return g_vars[index].setter(self, array_index, value);
}

int32_t BuiltinVar_Count() { return g_count; }

void BuiltinVar_BeginGlobalGroup()
{
    if (g_boundary < 0) g_boundary = g_count;
}

int32_t BuiltinVar_InstanceBoundary() { return g_boundary < 0 ? g_count : g_boundary; }
bool BuiltinVar_IsGlobal(int32_t id) { return id >= BuiltinVar_InstanceBoundary() && id < k_VariableIdBase; }

void BuiltinVar_ClearAll()
{
    for (BuiltinVariable& entry : g_vars) {
        if (entry.name != nullptr) FreeMemory(entry.name);
        entry = BuiltinVariable{};
    }
    g_count = 0;
    g_boundary = -1;
    name_map().Clear();
}
