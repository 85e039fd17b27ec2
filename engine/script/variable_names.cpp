// Variable-name tables: the instance-variable names, the slot-name list, the global-name list,
// the name map and the code-locals table.
#include "engine/script/variable_names.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/name_table.h"
#include "engine/script/builtin_variables.h"

namespace {

struct InstanceName {
    std::string name;
    int32_t id;
};

struct CodeLocals {
    std::string code_name;
    std::vector<std::string> locals;
};

// Slot and global names are held one per heap string, so a name handed out by
// Variable_GetName stays valid while the lists grow.
struct Tables {
    std::vector<InstanceName> instance_names;
    NameTable instance_ids;                                  // name -> id of the list above
    std::vector<std::unique_ptr<std::string>> slot_names;    // null: never filled
    int32_t slot_used = 0;
    std::vector<std::unique_ptr<std::string>> global_names;  // null: empty entry
    NameTable name_map;  // looked up by every name a struct built-in or a slot resolves
    std::vector<CodeLocals> code_locals;
    bool code_format_flag = false;
};

Tables& tables()
{
    static Tables t;
    return t;
}

int32_t append_slot_name(const char* name)
{
    Tables& t = tables();
    int32_t p = t.slot_used;
    if (size_t(p) >= t.slot_names.size()) t.slot_names.resize(size_t(p) + 1);
    t.slot_names[size_t(p)] = std::make_unique<std::string>(name);
    t.slot_used = p + 1;
    int32_t id = k_VariableIdBase + p;
    t.name_map.Set(name, id);
    return id;
}

} // namespace

uint32_t g_VariableNameGeneration = 1;

void Variable_InitTables(int32_t instance_count, int32_t slot_count, int32_t /*unused*/)
{
    Tables& t = tables();
    if (++g_VariableNameGeneration == 0) g_VariableNameGeneration = 1;
    t.instance_names.clear();
    t.instance_ids.Clear();
    t.instance_names.reserve(size_t(instance_count > 0 ? instance_count : 0));
    t.slot_names.clear();
    t.slot_names.resize(size_t(slot_count > 0 ? slot_count : 0));
    t.slot_used = 0;
    t.name_map.Clear();
}

int32_t Variable_FindOrAddInstanceSlot(const char* name)
{
    if (name == nullptr) return k_VariableIdNone;
    Tables& t = tables();
    // A name that appears twice among the game's instance variables gets the id it got the
    // first time, so both slots address the same member.
    int32_t id = k_VariableIdNone;
    if (t.instance_ids.Find(name, &id)) return id;
    if (t.name_map.Find(name, &id) && id >= 0) return id;
    int32_t builtin = BuiltinVar_Find(name);
    if (builtin >= 0) return builtin;
    return append_slot_name(name);
}

void Variable_AddInstanceVariableName(const char* name)
{
    if (name == nullptr) return;
    int32_t id = Variable_FindSlot(name);
    if (id < 0) id = BuiltinVar_Find(name);
    Tables& t = tables();
    t.instance_names.push_back({name, id});
    t.instance_ids.Add(name, id);
}

int32_t Variable_InstanceVariableNameCount() { return int32_t(tables().instance_names.size()); }

int32_t Variable_FindOrAddSlot(const void* /*object*/, const char* name)
{
    if (name == nullptr) return k_VariableIdNone;
    return Variable_FindOrAddSlotKey(NameTable::KeyOf(name));
}

int32_t Variable_FindOrAddSlotKey(const NameTable::Key& key)
{
    if (key.name == nullptr) return k_VariableIdNone;
    int32_t id = k_VariableIdNone;
    if (tables().name_map.Find(key, &id)) return id;
    int32_t builtin = BuiltinVar_FindKey(key);
    if (builtin >= 0) return builtin;
    return append_slot_name(key.name);
}

int32_t Variable_FindSlot(const char* name)
{
    int32_t id = k_VariableIdNone;
    VariableNameMap_Find(name, &id);
    return id;
}

int32_t Variable_FindSlotKey(const NameTable::Key& key)
{
    int32_t id = k_VariableIdNone;
    tables().name_map.Find(key, &id);
    return id;
}

int32_t Variable_FindSlotFor(const void* /*object*/, const char* name) { return Variable_FindSlot(name); }

int32_t Variable_FindOrAddGlobalName(const char* name)
{
    if (name == nullptr) return k_VariableIdNone;
    int32_t builtin = BuiltinVar_Find(name);
    if (builtin >= 0) return builtin;
    Tables& t = tables();
    for (size_t p = 0; p < t.global_names.size(); ++p) {
        if (t.global_names[p] && *t.global_names[p] == name) return k_VariableIdBase + int32_t(p);
    }
    t.global_names.push_back(std::make_unique<std::string>(name));
    return k_VariableIdBase + int32_t(t.global_names.size()) - 1;
}

void Variable_InitGlobalNames(int32_t count)
{
    Tables& t = tables();
    t.global_names.clear();
    t.global_names.resize(size_t(count > 0 ? count : 0));
}

int32_t Variable_GlobalNameCount() { return int32_t(tables().global_names.size()); }

void Variable_SetSlotName(int32_t position, const char* name)
{
    if (position < 0 || name == nullptr) return;
    Tables& t = tables();
    size_t p = size_t(position);
    if (p >= t.global_names.size()) t.global_names.resize(p + 1);
    t.global_names[p] = std::make_unique<std::string>(name);
    if (p >= t.slot_names.size()) t.slot_names.resize(p + 1);
    t.slot_names[p] = std::make_unique<std::string>(name);
    if (t.slot_used < position + 1) t.slot_used = position + 1;
}

const char* Variable_GetName(int32_t /*scope*/, int32_t id)
{
    if (id < k_VariableIdBase) return BuiltinVar_GetName(id);
    Tables& t = tables();
    size_t p = size_t(id - k_VariableIdBase);
    if (t.code_format_flag) {
        if (p >= size_t(t.slot_used)) return "<unknown variable>";
        return t.slot_names[p] ? t.slot_names[p]->c_str() : nullptr;
    }
    if (p >= t.global_names.size()) return "<unknown variable>";
    return t.global_names[p] ? t.global_names[p]->c_str() : nullptr;
}

int32_t Variable_SlotNameCount() { return tables().slot_used; }

const char* Variable_SlotName(int32_t id)
{
    if (id < k_VariableIdBase) return nullptr;
    Tables& t = tables();
    const size_t p = size_t(id - k_VariableIdBase);
    if (p >= size_t(t.slot_used) || p >= t.slot_names.size() || !t.slot_names[p]) return nullptr;
    return t.slot_names[p]->c_str();
}

void Variable_SetCodeFormatFlag(bool newer_format) { tables().code_format_flag = newer_format; }
bool Variable_CodeFormatFlag() { return tables().code_format_flag; }

bool VariableNameMap_Find(const char* name, int32_t* id)
{
    if (name == nullptr) return false;
    int32_t found = k_VariableIdNone;
    if (!tables().name_map.Find(name, &found)) return false;
    if (id) *id = found;
    return true;
}

void VariableNameMap_Insert(const char* name, int32_t id)
{
    if (name != nullptr) tables().name_map.Set(name, id);
}

int32_t Variable_FindForDebugger(const char* name, int32_t kind)
{
    int32_t builtin = BuiltinVar_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return Variable_FindSlot(name);
    return k_VariableIdNone;
}

void CodeLocals_Clear() { tables().code_locals.clear(); }

void CodeLocals_Add(const char* code_name, int32_t local_count, const char* const* local_names)
{
    CodeLocals entry;
    entry.code_name = code_name ? code_name : "";
    for (int32_t i = 0; i < local_count; ++i) {
        const char* local = local_names ? local_names[i] : nullptr;
        entry.locals.emplace_back(local ? local : "");
    }
    tables().code_locals.push_back(std::move(entry));
}

int32_t CodeLocals_Count() { return int32_t(tables().code_locals.size()); }

const char* CodeLocals_GetCodeName(int32_t index)
{
    if (index < 0 || index >= CodeLocals_Count()) return nullptr;
    return tables().code_locals[size_t(index)].code_name.c_str();
}

int32_t CodeLocals_GetLocalCount(int32_t index)
{
    if (index < 0 || index >= CodeLocals_Count()) return 0;
    return int32_t(tables().code_locals[size_t(index)].locals.size());
}

const char* CodeLocals_GetLocalName(int32_t index, int32_t local)
{
    if (local < 0 || local >= CodeLocals_GetLocalCount(index)) return nullptr;
    return tables().code_locals[size_t(index)].locals[size_t(local)].c_str();
}

void Variable_FreeTables() {}
