// The compiled-game record, the variable tables made before the second chunk pass and the
// resolution of every name-and-id slot after it.
#include "engine/datafile/compiled_game_info.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/console.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/format/compiled_table_format.h"
#include "engine/datafile/game_data.h"
#include "engine/script/knl/knl.h"
#include "engine/script/script_table.h"

namespace {

// Ids at and above this are the game's own variable names and scripts.
constexpr int32_t k_name_id_base = 100000;

struct CompiledGameStore {
    CompiledGameInfo info;
    std::vector<CompiledScriptEntry> entries;
    std::unique_ptr<NameIdSlot[]> own_slots;
    // Made from registered tables: the game's name and its variable slots.
    const char* game_name = nullptr;
    std::vector<NameIdSlot> variables;
    std::vector<NameIdSlot*> variable_list; // null-terminated
};

std::unique_ptr<CompiledGameStore> g_store;
const CompiledGameTables* g_registered = nullptr;
IScriptLinks* g_links = nullptr;
CompiledGameHooks g_hooks;

std::vector<std::string> g_instance_names;
std::vector<std::string> g_global_names;
int g_global_names_used = 0;
int g_instance_count = 0;
int g_member_slots = 0;

} // namespace

CompiledGameHooks& CompiledGame_Hooks() { return g_hooks; }
CompiledGameInfo* CompiledGame_Info() { return g_store ? &g_store->info : nullptr; }
void CompiledGame_SetLinks(IScriptLinks* links) { g_links = links; }
IScriptLinks* CompiledGame_Links() { return g_links; }

CompiledGameInfo* CompiledGameInfo_Init(const CompiledFunctionRow* rows, int row_count,
                                        NameIdSlot** variable_slots, int instance_variable_count,
                                        NameIdSlot** function_slots)
{
    auto store = std::make_unique<CompiledGameStore>();
    if (row_count < 0) row_count = 0;
    store->entries.resize(size_t(row_count));
    store->own_slots = std::make_unique<NameIdSlot[]>(size_t(row_count) + 1);
    for (int i = 0; i < row_count; ++i) {
        // The compiler stores each entry's id as 100000 + its row; resolution rewrites it.
        store->own_slots[i] = {rows[i].name, k_name_id_base + i};
        store->entries[size_t(i)] = {rows[i].name, rows[i].function, &store->own_slots[i]};
    }
    CompiledGameInfo& info = store->info;
    info.instanceVariableCount = instance_variable_count;
    info.memberSlotCount = instance_variable_count;
    info.scriptCount = row_count;
    info.variableSlots = variable_slots;
    info.functionSlots = function_slots;
    info.scriptTable = row_count ? store->entries.data() : nullptr;
    g_store = std::move(store);
    return &g_store->info;
}

void CompiledGame_Register(const CompiledGameTables* tables) { g_registered = tables; }
const CompiledGameTables* CompiledGame_Registered() { return g_registered; }

void CompiledGame_CreateFromRegistered()
{
    const CompiledGameTables* t = g_registered;
    if (t == nullptr) return;
    int variable_count = t->variables ? std::max(t->variable_count, 0) : 0;
    CompiledGameInfo_Init(t->rows, t->rows ? t->row_count : 0, nullptr, variable_count, nullptr);
    CompiledGameStore& store = *g_store;
    store.game_name = t->game_name;
    // The game's own names start unresolved (-1); preparation gives them their ids.
    store.variables.resize(size_t(variable_count));
    for (int i = 0; i < variable_count; ++i) store.variables[size_t(i)] = {t->variables[i], -1};
    for (NameIdSlot& slot : store.variables) store.variable_list.push_back(&slot);
    store.variable_list.push_back(nullptr);
    store.info.variableSlots = store.variable_list.data();
}

namespace {

// A runner holds one game's code; a data file of another game (run with -game) would bind
// its code indices to that game's functions. Such a file runs without code.
void drop_code_of_another_game()
{
    if (!g_store || g_store->game_name == nullptr) return;
    const char* file_game = GameData().header.project_name ? GameData().header.project_name : "";
    if (std::strcmp(file_game, g_store->game_name) == 0) return;
    DebugConsole().Output("knl: the game data file is game \"%s\" but this runner holds the code of game "
                          "\"%s\"; the file runs without game code\n",
                          file_game, g_store->game_name);
    g_store.reset();
}

} // namespace

void CompiledGame_PrepareTables()
{
    drop_code_of_another_game();
    Script_Init();
    if (g_hooks.reset_asset_tables) g_hooks.reset_asset_tables();

    // Counts: the compiler's when it gave them (and no global object survives from before),
    // else what the "VARI" chunk said.
    const GameDataState& game = GameData();
    g_instance_count = game.vari_instance_count;
    g_member_slots = game.vari_member_slots;
    CompiledGameInfo* info = CompiledGame_Info();
    bool global_exists = g_hooks.global_object_exists && g_hooks.global_object_exists();
    if (info && !global_exists) {
        if (info->instanceVariableCount > 0) g_instance_count = info->instanceVariableCount;
        if (info->memberSlotCount > 0) g_member_slots = info->memberSlotCount;
    }

    g_instance_names.clear();
    if (g_links) {
        g_links->init_variable_tables(g_instance_count, g_member_slots, 0);
        if (info && info->variableSlots) {
            // The links may keep the name pointers, so the list must not move its texts.
            int named = 0;
            while (named < g_instance_count && info->variableSlots[named]) ++named;
            g_instance_names.reserve(size_t(named));
            for (int i = 0; i < g_instance_count && info->variableSlots[i]; ++i) {
                NameIdSlot* slot = info->variableSlots[i];
                g_instance_names.emplace_back(slot->name ? slot->name : "");
                slot->id = g_links->find_or_add_instance_slot(g_instance_names.back().c_str(), 1, 1);
                g_links->add_instance_variable_name(g_instance_names.back().c_str());
            }
        }
        // Bytecode names its variables through "VARI": the tables were set up again, so its
        // occurrences get the ids of the tables that now stand.
        GameDataState& data = GameData();
        for (const GameDataState::VariableUses& uses : data.variable_uses) {
            const int32_t id = g_links->find_or_add_instance_slot(uses.name, -1, -1);
            if (id < 0) continue;
            for (uint32_t at : uses.offsets) {
                if (data.data == nullptr || uint64_t(at) + 8 > data.size) continue;
                uint8_t* word = data.data + at + 4;
                uint32_t old;
                std::memcpy(&old, word, 4);
                old = (old & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu);
                std::memcpy(word, &old, 4);
            }
        }
    }

    if (g_hooks.create_global_object)
        g_hooks.create_global_object(std::max(g_instance_count, g_member_slots));
}

namespace {

// The manifest named these functions, but the game's runner was linked without them (the
// generated table refers to them weakly): say so once per pass, by name.
void report_rows_without_code(const CompiledGameInfo& info)
{
    size_t prefix = std::strlen(datafile::k_PlaceholderRowPrefix);
    for (int i = 0; i < info.scriptCount; ++i) {
        const CompiledScriptEntry& entry = info.scriptTable[i];
        if (entry.function != nullptr || entry.name == nullptr) continue;
        if (std::strncmp(entry.name, datafile::k_PlaceholderRowPrefix, prefix) == 0) continue;
        DebugConsole().Output("knl: no game code defines %s\n", entry.name);
    }
}

} // namespace

void CompiledGame_ResolveSlots()
{
    CompiledGameInfo* info = CompiledGame_Info();
    g_global_names.assign(size_t(std::max(g_member_slots, 0)), std::string());
    g_global_names_used = 0;
    if (info && g_links) {
        g_links->init_global_names(int(g_global_names.size()));
        for (NameIdSlot** p = info->variableSlots; p && *p; ++p) {
            NameIdSlot* slot = *p;
            const char* name = slot->name ? slot->name : "";
            if (slot->id >= k_name_id_base) {
                size_t n = size_t(slot->id - k_name_id_base);
                // An id past the table the counts promised grows the table rather than
                // writing past its end.
                if (n >= g_global_names.size()) g_global_names.resize(n + 1);
                g_global_names[n] = name;
                g_links->set_variable_name(int(n), name);
                g_global_names_used = std::max(g_global_names_used, int(n) + 1);
                g_links->insert_variable_name(name, slot->id);
            } else {
                slot->id = g_links->find_or_add_global_name(name);
            }
        }
        for (NameIdSlot** p = info->functionSlots; p && *p; ++p)
            (*p)->id = g_links->find_function_id((*p)->name ? (*p)->name : "");
        for (int i = 0; i < info->scriptCount; ++i) {
            CompiledScriptEntry& entry = info->scriptTable[i];
            if (!entry.slot || !entry.name) continue;
            int id = g_links->find_function_id(entry.name);
            if (id > 0) entry.slot->id = id;
        }
    }
    if (info) report_rows_without_code(*info);
    // The game-script layer's own slots, now that scripts, built-ins and names are known.
    knl::ResolveSlots();
    if (g_hooks.loading_finished) g_hooks.loading_finished();
}

void CompiledGame_End()
{
    g_store.reset();
    g_instance_names.clear();
    g_global_names.clear();
    g_global_names_used = 0;
    g_instance_count = 0;
    g_member_slots = 0;
}

const std::vector<std::string>& CompiledGame_InstanceVariableNames() { return g_instance_names; }
const std::vector<std::string>& CompiledGame_GlobalNames() { return g_global_names; }
int CompiledGame_GlobalNamesUsed() { return g_global_names_used; }
int CompiledGame_InstanceVariableCount() { return g_instance_count; }
int CompiledGame_MemberSlotCount() { return g_member_slots; }

namespace {

// Script_Prepare's view of the compiled script table.
class CompiledScripts : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        CompiledGameInfo* info = CompiledGame_Info();
        if (!info || index < 0 || index >= info->scriptCount) return false;
        const CompiledScriptEntry& e = info->scriptTable[index];
        *name = e.name;
        *function = reinterpret_cast<KnlScriptFn>(e.function);
        return true;
    }
    void run_global_script(int32_t code_index) override
    {
        CompiledGameInfo* info = CompiledGame_Info();
        if (!info || code_index < 0 || code_index >= info->scriptCount) return;
        KnlFunction f = info->scriptTable[code_index].function;
        if (!f) return;
        CInstance* global = g_hooks.global_self ? g_hooks.global_self() : nullptr;
        // A global script's initialiser has a script's shape (as code entries call it).
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        struct Release {
            RValue* v;
            ~Release() { free_value(v); }
        } release{&result};
        reinterpret_cast<KnlScriptFn>(f)(global, global, result, 0, nullptr);
    }
};

} // namespace

ICompiledScripts& CompiledGame_Scripts()
{
    static CompiledScripts scripts;
    return scripts;
}
