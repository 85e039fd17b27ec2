// Script file compendium: the compendium's lists built from the card table: every card but four
// warnings and callers, eleven categories by card type, each a grid of keys and names in the
// current language sorted by name, their counts and headers, and one master grid of header and
// card rows that the compendium screen scrolls through.
#include <iterator>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_compendium_lists{"compendium_lists"};
Fn compendium_lists{"compendium_lists"};

Var cardStats{"cardStats"}, currentLanguage{"currentLanguage"};
Var key{"key"}, type{"type"}, name{"name"}, nameDE{"nameDE"}, namePL{"namePL"}, nameFR{"nameFR"};
Var non_compendium_cards{"non_compendium_cards"}, all_compendium_cards{"all_compendium_cards"};
Var compendium_master{"compendium_master"}, compendium_headers{"compendium_headers"};

Var compendium_witches{"compendium_witches"}, compendium_witch_count{"compendium_witch_count"};
Var compendium_resources{"compendium_resources"}, compendium_resource_count{"compendium_resource_count"};
Var compendium_sources{"compendium_sources"}, compendium_source_count{"compendium_source_count"};
Var compendium_lands{"compendium_lands"}, compendium_land_count{"compendium_land_count"};
Var compendium_villages{"compendium_villages"}, compendium_village_count{"compendium_village_count"};
Var compendium_buildings{"compendium_buildings"}, compendium_building_count{"compendium_building_count"};
Var compendium_spells{"compendium_spells"}, compendium_spell_count{"compendium_spell_count"};
Var compendium_cities{"compendium_cities"}, compendium_city_count{"compendium_city_count"};
Var compendium_quests{"compendium_quests"}, compendium_quest_count{"compendium_quest_count"};
Var compendium_enemies{"compendium_enemies"}, compendium_enemy_count{"compendium_enemy_count"};
Var compendium_packs{"compendium_packs"}, compendium_pack_count{"compendium_pack_count"};

Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn variable_global_exists{"variable_global_exists"};
Fn ds_exists{"ds_exists"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_add{"ds_list_add"};
Fn ds_grid_create{"ds_grid_create"};
Fn ds_grid_destroy{"ds_grid_destroy"};
Fn ds_grid_clear{"ds_grid_clear"};
Fn ds_grid_set{"ds_grid_set"};
Fn ds_grid_get{"ds_grid_get"};
Fn ds_grid_sort{"ds_grid_sort"};
Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

struct Category {
    const char* type;
    const Var& grid;
    const Var& count;
    const char* header;
    const char* label;
};

// The categories in the master grid's order.
const Category k_categories[] = {
    {"Witch", compendium_witches, compendium_witch_count, "header_witches", "Witches"},
    {"Resource", compendium_resources, compendium_resource_count, "header_resources", "Resources"},
    {"Source", compendium_sources, compendium_source_count, "header_sources", "Sources"},
    {"Land", compendium_lands, compendium_land_count, "header_lands", "Lands"},
    {"Village", compendium_villages, compendium_village_count, "header_villages", "Villages"},
    {"Building", compendium_buildings, compendium_building_count, "header_buildings", "Buildings"},
    {"Blueprint", compendium_spells, compendium_spell_count, "header_spells", "Spells"},
    {"City", compendium_cities, compendium_city_count, "header_cities", "Cities"},
    {"Quest", compendium_quests, compendium_quest_count, "header_quests", "Quests"},
    {"Enemy", compendium_enemies, compendium_enemy_count, "header_enemies", "Enemies"},
    {"Pack", compendium_packs, compendium_pack_count, "header_packs", "Card Packs"},
};
constexpr int k_category_count = int(std::size(k_categories));

// The order the grids are made and sorted in, and the counts logged: buildings, cities, enemies,
// lands, packs, quests, resources, sources, spells, villages, witches.
const int k_alphabetical[] = {5, 7, 9, 3, 10, 8, 1, 2, 6, 4, 0};

constexpr int k_master_rows = 600;
constexpr int k_columns = 4;

int category_of(const Value& card_type)
{
    for (int c = 0; c < k_category_count; ++c)
        if (card_type == k_categories[c].type) return c;
    return -1;
}

bool excluded(const Value& record) { return array_contains(global[non_compendium_cards], record[key]).truthy(); }

Value name_in_language(const Value& record)
{
    const Value language = global[currentLanguage];
    if (language == "german") return record[nameDE];
    if (language == "polish") return record[namePL];
    if (language == "french") return record[nameFR];
    return record[name];
}

// A global the previous build left, when it still holds a structure of that kind.
void destroy_previous(const Var& var, int ds_type, Fn& destroy)
{
    if (!variable_global_exists(var.name()).truthy()) return;
    const Value handle = global[var];
    if (ds_exists(handle, ds_type).truthy()) destroy(handle);
}

} // namespace

// function compendium_lists(): rebuilt at start and whenever the language changes. The list and
// the twelve grids of the previous build are freed first: nothing else holds them, and a build
// per language change would otherwise leave thirteen structures behind each time.
KNL_SCRIPT(compendium_lists)
{
    destroy_previous(all_compendium_cards, ds_type_list, ds_list_destroy);
    destroy_previous(compendium_master, ds_type_grid, ds_grid_destroy);
    for (const Category& c : k_categories) destroy_previous(c.grid, ds_type_grid, ds_grid_destroy);

    global[non_compendium_cards] = Array({"cVoidWarning", "cVoidWarningRed", "cVoidCaller", "cVoidCallerBlueprint"});
    global[all_compendium_cards] = ds_list_create();
    global[compendium_master] = ds_grid_create(k_columns, k_master_rows);
    ds_grid_clear(global[compendium_master], -1);

    // First pass: the listed cards and the size of each category.
    int counts[k_category_count] = {};
    const Value table = global[cardStats];
    const int cards = array_length(table).to_int();
    for (int i = 0; i < cards; ++i) {
        const Value record = table.at(i);
        if (excluded(record)) continue;
        ds_list_add(global[all_compendium_cards], record[key]);
        const int c = category_of(record[type]);
        if (c >= 0) ++counts[c];
    }

    Value grids[k_category_count];
    for (int c : k_alphabetical) {
        grids[c] = ds_grid_create(k_columns, counts[c]);
        ds_grid_clear(grids[c], -1);
        global[k_categories[c].grid] = grids[c];
    }

    // Second pass: keys and names into the category grids.
    int rows[k_category_count] = {};
    for (int i = 0; i < cards; ++i) {
        const Value record = table.at(i);
        if (excluded(record)) continue;
        const int c = category_of(record[type]);
        if (c < 0) continue;
        ds_grid_set(grids[c], 0, rows[c], record[key]);
        ds_grid_set(grids[c], 1, rows[c], name_in_language(record));
        if (&k_categories[c].grid == &compendium_buildings)
            show_debug_message(Value("buildings: ") + string(rows[c]) + " " + string(record[key]));
        ++rows[c];
    }
    for (int c : k_alphabetical) ds_grid_sort(grids[c], 1, true);

    // The master grid: each category's header row, then its cards in order.
    Value headers = Array({});
    for (int c = 0; c < k_category_count; ++c) headers[c] = k_categories[c].header;
    global[compendium_headers] = headers;
    const Value master = global[compendium_master];
    int row = 0;
    for (int c = 0; c < k_category_count; ++c) {
        ds_grid_set(master, 0, row, k_categories[c].header);
        ds_grid_set(master, 1, row, k_categories[c].label);
        ++row;
        for (int j = 0; j < counts[c]; ++j, ++row) {
            ds_grid_set(master, 0, row, ds_grid_get(grids[c], 0, j));
            ds_grid_set(master, 1, row, ds_grid_get(grids[c], 1, j));
        }
    }

    Value counted = "";
    for (int n = 0; n < k_category_count; ++n)
        counted += (n ? Value(" ") : Value("")) + string(counts[k_alphabetical[n]]);
    show_debug_message(counted);
    for (int c = 0; c < k_category_count; ++c) global[k_categories[c].count] = counts[c];
    return f.ret();
}

KNL_GLOBAL_SCRIPT(compendium) { global[v_compendium_lists] = Bind(compendium_lists.method(), f.self()); }
