// The script table: loading from the script chunk's records, binding to compiled functions,
// the global initialisers and running a script by index.
#include "engine/script/script_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/code_entries.h"
#include "engine/script/knl/knl.h"
#include "engine/script/profile_sections.h"

namespace {

constexpr const char* k_script_prefix = "knl_Script_";
constexpr size_t k_script_prefix_length = 11;
constexpr int32_t k_code_index_mask = 0x7FFFFFFF;

struct ScriptTable {
    std::vector<std::unique_ptr<CScript>> scripts;
    std::vector<std::unique_ptr<std::string>> names;  // owned copies; null for empty entries
    // Name -> the highest index holding it (look-ups answer the last script of a name), made
    // with the names: start-up resolves thousands of names against hundreds of scripts.
    std::unordered_map<std::string, int32_t> by_name;
    std::vector<int32_t> global_scripts;
    // Compiled function -> script; a miss is remembered as null. The table does not change
    // after loading, so the cache is never invalidated.
    std::unordered_map<KnlScriptFn, CScript*> by_function;
};

ScriptTable& table()
{
    static ScriptTable t;
    return t;
}

RValue* g_current_args = nullptr;
int32_t g_current_argc = 0;

int32_t to_index(int32_t index_or_id)
{
    return index_or_id >= k_ScriptIdBase ? index_or_id - k_ScriptIdBase : index_or_id;
}

void free_scripts()
{
    ScriptTable& t = table();
    t.scripts.clear();
    t.names.clear();
    t.by_name.clear();
    t.by_function.clear();
}

} // namespace

void Script_Init()
{
    if (!table().scripts.empty())
        MainConsole().Output("Script_Init called with Script_Main_number %d\n", Script_Count());
    free_scripts();
}

bool Script_Load(const ScriptRecord* records, int32_t count)
{
    ScriptTable& t = table();
    free_scripts();
    if (count < 0) count = 0;
    t.scripts.resize(size_t(count));
    t.names.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!records[i].present) continue;
        auto script = std::make_unique<CScript>();
        script->m_name = records[i].name;
        script->m_codeIndex = records[i].code_index;
        t.names[size_t(i)] = std::make_unique<std::string>(records[i].name ? records[i].name : "");
        t.by_name[*t.names[size_t(i)]] = i;
        t.scripts[size_t(i)] = std::move(script);
    }
    return true;
}

void Script_SetGlobalScripts(const std::vector<int32_t>& code_indices)
{
    table().global_scripts = code_indices;
}

bool Script_Prepare(ICompiledScripts& compiled)
{
    ScriptTable& t = table();
    // Method values and statics structs share this prototype; it exists before any script runs.
    Method_GetPrototype();
    // Scripts whose code entry carries bytecode run on the bytecode machine: they need no
    // compiled function.
    std::unordered_map<int32_t, CCode*> bytecode;
    for (CCode* c = Code_ListHead(); c != nullptr; c = c->m_next)
        if (c->m_buffer != nullptr) bytecode.emplace(c->m_number, c);
    for (auto& script : t.scripts) {
        if (!script) continue;
        const char* name = nullptr;
        KnlScriptFn function = nullptr;
        const int32_t number = script->m_codeIndex & k_code_index_mask;
        const bool has_entry = compiled.entry(number, &name, &function);
        auto found = bytecode.find(number);
        if (found == bytecode.end() && function == nullptr) {
            // A script without compiled code gets its code entry here: the entry carries the
            // script's bytecode when the data file holds some.
            CCode* code = CodeTable_Get(CodeTable_Add(number, 0));
            if (code != nullptr && code->m_buffer != nullptr) found = bytecode.emplace(number, code).first;
        }
        script->m_bytecode = found != bytecode.end() ? found->second : nullptr;
        if (script->m_bytecode != nullptr) {
            if (has_entry) script->m_compiledName = name;
            continue;
        }
        if (!has_entry || function == nullptr) {
            RaiseError("COMPILATION ERROR in Script: %s\n%s", script->m_name ? script->m_name : "",
                       "no compiled function for this script");
            return false;
        }
        script->m_compiledName = name;
        script->m_compiledFunction = function;
    }
    t.by_function.clear();
    // The game code's script slots were resolved before the scripts had their functions.
    knl::LinkScripts();
    for (int32_t code_index : t.global_scripts) {
        if (compiled.game_end_requested()) break;
        compiled.run_global_script(code_index);
    }
    return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result,
                    RValue* args)
{
    CScript* script = Script_AtIndex(to_index(index));
    if (script == nullptr || (script->m_compiledFunction == nullptr && script->m_bytecode == nullptr)) return false;
    if (args == nullptr || argc < 0) argc = 0;

    // The current arguments are restored however the script ends, thrown values included.
    struct ArgumentsScope {
        RValue* saved_args = g_current_args;
        int32_t saved_argc = g_current_argc;
        ~ArgumentsScope()
        {
            g_current_args = saved_args;
            g_current_argc = saved_argc;
        }
    } scope;
    g_current_args = args;
    g_current_argc = argc;

    // Compiled calls take pointers to the values; small calls keep them on the stack.
    constexpr int k_stack_args = 16;
    RValue* stack_pointers[k_stack_args];
    std::unique_ptr<RValue*[]> heap_pointers;
    RValue** pointers = stack_pointers;
    if (argc > k_stack_args) {
        heap_pointers = std::make_unique<RValue*[]>(size_t(argc));
        pointers = heap_pointers.get();
    }
    for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
    Script_Invoke(script, self, other, *result, argc, pointers);
    return true;
}

void Script_Invoke(CScript* script, CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    if (script == nullptr) return;
    // The call is a section of the script's code entry, compiled or bytecode.
    CodeProfileSection section(k_ProfileKindCode, script->m_codeIndex & k_code_index_mask);
    CCode* code = script->m_bytecode;
    const CodeBytecodeHooks& hooks = Code_BytecodeHooks();
    if (code != nullptr && code->m_buffer != nullptr && hooks.run != nullptr) {
        // The machine takes the arguments as one block of values.
        std::vector<RValue> values(size_t(argc > 0 ? argc : 0));
        for (int i = 0; i < argc; ++i) std::memcpy(&values[size_t(i)], args[i], sizeof(RValue));
        hooks.run(self, other, code, &result, argc, values.empty() ? nullptr : values.data());
        return;
    }
    if (script->m_compiledFunction != nullptr) script->m_compiledFunction(self, other, result, argc, args);
}

CScript* Script_AtIndex(int32_t index)
{
    ScriptTable& t = table();
    if (index < 0 || size_t(index) >= t.scripts.size()) return nullptr;
    return t.scripts[size_t(index)].get();
}

bool Script_Exists(int32_t index_or_id) { return Script_AtIndex(to_index(index_or_id)) != nullptr; }

int32_t Script_Count() { return int32_t(table().scripts.size()); }

int32_t Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    const ScriptTable& t = table();
    const auto found = t.by_name.find(name);
    return found != t.by_name.end() ? found->second : -1;
}

int32_t Script_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "%s%s", k_script_prefix, name);
    // The last script called either the compiled name or the plain one.
    const int32_t index = std::max(Script_Find(prefixed), Script_Find(name));
    return index >= 0 ? k_ScriptIdBase + index : -1;
}

const char* Script_GetName(int32_t index_or_id)
{
    int32_t index = to_index(index_or_id);
    ScriptTable& t = table();
    if (index < 0 || size_t(index) >= t.names.size() || !t.names[size_t(index)]) return "<undefined>";
    const char* name = t.names[size_t(index)]->c_str();
    if (std::strncmp(name, k_script_prefix, k_script_prefix_length) == 0) name += k_script_prefix_length;
    return name;
}

CScript* Script_FindForFunction(KnlScriptFn function)
{
    ScriptTable& t = table();
    auto cached = t.by_function.find(function);
    if (cached != t.by_function.end()) return cached->second;
    CScript* found = nullptr;
    for (auto& script : t.scripts) {
        if (script && script->m_compiledFunction == function) {
            found = script.get();
            break;
        }
    }
    t.by_function.emplace(function, found);
    return found;
}

void Script_CollectIds(std::vector<int32_t>& ids)
{
    for (int32_t i = 0; i < Script_Count(); ++i) ids.push_back(k_ScriptIdBase + i);
}

void Script_Free()
{
    ScriptTable& t = table();
    MainConsole().Output("Script_Free called with %d and global %d\n", Script_Count(),
                         int32_t(t.global_scripts.size()));
    free_scripts();
    t.global_scripts.clear();
}

RValue* Script_CurrentArguments() { return g_current_args; }
int32_t Script_CurrentArgumentCount() { return g_current_argc; }
