// IScriptLinks over the script runtime's variable-name tables and function registries.
#include "engine/datafile/compiled_game_info.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/variable_names.h"

namespace {

class RuntimeLinks : public IScriptLinks {
public:
    void init_variable_tables(int instance_count, int member_slots, int flags) override
    {
        Variable_InitTables(instance_count, member_slots, flags);
    }
    // The runtime's look-up takes the name alone; the file's id and kind do not change it.
    int find_or_add_instance_slot(const char* name, int, int) override
    {
        return Variable_FindOrAddInstanceSlot(name);
    }
    void add_instance_variable_name(const char* name) override { Variable_AddInstanceVariableName(name); }
    void init_global_names(int count) override { Variable_InitGlobalNames(count); }
    int find_or_add_global_name(const char* name) override { return Variable_FindOrAddGlobalName(name); }
    void set_variable_name(int index, const char* name) override { Variable_SetSlotName(index, name); }
    void insert_variable_name(const char* name, int id) override { VariableNameMap_Insert(name, id); }
    int find_function_id(const char* name) override
    {
        int32_t id = k_FunctionIdNone;
        return Code_FindFunctionId(name, &id) ? id : k_FunctionIdNone;
    }
};

} // namespace

IScriptLinks& ScriptRuntimeLinks()
{
    static RuntimeLinks links;
    return links;
}
