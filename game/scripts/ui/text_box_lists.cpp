// Script file text_box, the two list texts: what an explore card may yield (discovered cards by
// name, the others only counted) and the ingredients of a recipe, grouped by their shown name.
// Also the keys the explore lists are given once per run, which the explore text only reads.
#include "engine/script/knl/knl.h"
#include "game/scripts/ui/explore_keys.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace font = knl_asset::font;

Var currentWitch{"currentWitch"}, known_cards{"known_cards"}, recipeList{"recipeList"};
Var explore_starter{"explore_starter"}, explore_1{"explore_1"}, explore_2{"explore_2"}, explore_3{"explore_3"};
Var faerie_groves_list{"faerie_groves_list"}, all_lands{"all_lands"};
Var cards_in_explore{"cards_in_explore"}, cards_in_recipe{"cards_in_recipe"};
Var flavor_text{"flavor_text"}, textName{"textName"}, text{"text"}, key{"key"}, recipe{"recipe"};

Fn instance_exists{"instance_exists"}, card_name_get{"card_name_get"}, string_get{"string_get"}, string{"string"};
Fn set_font_string{"set_font_string"}, array_length{"array_length"};
Fn ds_list_create{"ds_list_create"}, ds_list_destroy{"ds_list_destroy"}, ds_list_add{"ds_list_add"};
Fn ds_list_size{"ds_list_size"}, ds_list_find_value{"ds_list_find_value"}, ds_list_find_index{"ds_list_find_index"};
Fn ds_list_sort{"ds_list_sort"};
Fn ds_grid_create{"ds_grid_create"}, ds_grid_destroy{"ds_grid_destroy"}, ds_grid_add{"ds_grid_add"};
Fn ds_grid_get{"ds_grid_get"}, ds_grid_value_exists{"ds_grid_value_exists"}, ds_grid_value_y{"ds_grid_value_y"};

// One explore card: its list on the game manager, the keys it always holds, the chef's extras,
// and whether the lands and the witch's own card belong to it.
struct ExploreList {
    const char* card;
    const Var* list;
    std::initializer_list<const char*> keys;
    std::initializer_list<const char*> chef;
    bool wide;
};

const ExploreList k_lists[] = {
    {"cExplore", &explore_starter, {"cRuins"}, {"cGemFruit", "cNinthHoney", "cVeggiefish"}, true},
    {"cExplore1", &explore_1, {"cRuins"}, {"cShieldNut", "cInkyMushroom"}, true},
    {"cExplore2", &explore_2, {"cVoidRuins", "cCrystalDeposit", "cGemDeposit", "cAbandonedLibrary"},
     {"cPepberry", "cWitchsWheat"}, true},
    {"cExplore3", &explore_3, {"cVoidRuins", "cCrystalDeposit", "cGemDeposit", "cFaerieGroves", "cAbandonedLibrary"},
     {"cVoidSpice"}, true},
    {"cFaerieGroves", &faerie_groves_list, {}, {}, false},
};

const ExploreList* list_for(const Value& card)
{
    for (const ExploreList& l : k_lists)
        if (card == l.card) return &l;
    return nullptr;
}

void ensure(const Value& list, const Value& k)
{
    if (ds_list_find_index(list, k) == -1) ds_list_add(list, k);
}

Value the_witchs_card(const Value& witch)
{
    if (witch == "celestial") return "cCelestialDew";
    if (witch == "chaos") return "cChaosSkull";
    if (witch == "phoenix") return "cEmber";
    return Value();
}

// Recipe cards of the chef describe the dish they cook.
Value dish_of(const Value& k)
{
    static const char* const k_dishes[][2] = {{"cFlameCakeRecipe", "cFlameCake"},
                                               {"cFriendlySoupRecipe", "cFriendlySoup"},
                                               {"cArchivistsPastaRecipe", "cArchivistsPasta"},
                                               {"cDiamondPieRecipe", "cDiamondPie"},
                                               {"cHoneyedTreatRecipe", "cHoneyedTreat"},
                                               {"cSpeedyRoastRecipe", "cSpeedyRoast"},
                                               {"cArmoredSmoothieRecipe", "cArmoredSmoothie"},
                                               {"cExplosiveBerrySaladRecipe", "cExplosiveBerrySalad"}};
    for (const auto& row : k_dishes)
        if (k == row[0]) return row[1];
    return k;
}

} // namespace

namespace game {

void EnsureExploreKeys()
{
    const Value manager = object::oGame;
    if (!instance_exists(manager).truthy()) return;
    const bool chef = global[currentWitch] == "chef";
    const Value lands = manager[all_lands];
    for (const ExploreList& l : k_lists) {
        const Value list = manager[*l.list];
        for (const char* k : l.keys) ensure(list, k);
        if (chef)
            for (const char* k : l.chef) ensure(list, k);
        if (!l.wide) continue;
        const int n = ds_list_size(lands).to_int();
        for (int i = 0; i < n; ++i) {
            const Value land = ds_list_find_value(lands, i);
            if (land != "cMoonglade") ensure(list, land);
        }
    }
}

} // namespace game

// function text_box_explore(card key): what that explore card may yield, under the box's text:
// the discovered cards by name in alphabetical order, the others as one "???" count. The lists
// are only read here; the run start gave them their keys.
KNL_SCRIPT(text_box_explore)
{
    const Value card = f.arg(0);
    const Value witch = global[currentWitch], known = global[known_cards];
    const ExploreList* which = list_for(card);
    if (which == nullptr) return f.ret();
    f[cards_in_explore] = ds_list_create();
    const Value names = f[cards_in_explore];
    const Value list = Value(object::oGame)[*which->list];

    int unknown = 0;
    const auto count = [&](const Value& k) {
        if (ds_list_find_index(known, k) == -1) ++unknown;
        else ds_list_add(names, card_name_get(k));
    };
    const int n = ds_list_size(list).to_int();
    for (int i = 0; i < n; ++i) count(ds_list_find_value(list, i));
    if (which->wide && witch != "chef") {
        const Value own = the_witchs_card(witch);
        if (!own.is_undefined()) count(own);
    }
    ds_list_sort(names, true);

    const Value small = set_font_string(knl_asset::font::fSmall);
    f[flavor_text] = Value("[") + small + "][fa_center][fa_bottom][c_white][scale,1]";
    Value body = string_get("tooltip_may_contain");
    if (unknown > 0) body += Value("\n??? x ") + string(unknown);
    const int shown = ds_list_size(names).to_int();
    for (int i = 0; i < shown; ++i) body += Value("\n") + string(ds_list_find_value(names, i));
    f[flavor_text] += body;
    ds_list_destroy(names);
    return f.ret();
}

// function text_box_recipe(card key, by_product = false): the ingredients of the first recipe
// that starts with the card (a blueprint and its materials) or, by product, that makes it. A
// card without such a recipe leaves the texts as they were.
KNL_SCRIPT(text_box_recipe)
{
    Value k = f.arg(0);
    const bool by_product = !f.arg(1).is_undefined() && f.arg(1).truthy();
    const Value header = card_name_get(k);
    k = dish_of(k);

    const Value recipes = global[recipeList];
    const int total = array_length(recipes).to_int();
    Value found;
    for (int i = 0; i < total && found.is_undefined(); ++i) {
        const Value r = recipes.at(i);
        if (by_product ? r[key] == k : Value(r[recipe]).at(0) == k) found = r;
    }
    if (found.is_undefined()) return f.ret();

    const Value parts = found[recipe];
    const int count = array_length(parts).to_int();
    f[cards_in_recipe] = ds_grid_create(2, count);
    const Value grid = f[cards_in_recipe];
    int rows = 0;
    for (int i = by_product ? 0 : 1; i < count; ++i) {
        const Value part = card_name_get(parts.at(i));
        if (ds_grid_value_exists(grid, 0, 0, 2, count, part).truthy()) {
            ds_grid_add(grid, 1, ds_grid_value_y(grid, 0, 0, 2, count, part), 1);
        } else {
            ds_grid_add(grid, 0, rows, part);
            ds_grid_add(grid, 1, rows, 1);
            ++rows;
        }
    }

    const Value small = set_font_string(font::fSmall);
    f[textName] = Value("[") + set_font_string(font::fMedium) + "][fa_center][fa_top]" + header;
    Value product = string(card_name_get(found[key]));
    if (found[key] == "all_lands") product = card_name_get("cPathfindingBlueprint");
    else if (found[key] == "burial spell") product = card_name_get("cBurialBlueprint");
    const Value kind = string_get(by_product ? "tooltip_recipe" : "tooltip_blueprint");
    const bool cast = k == "cHealBlueprint" || k == "cFamiliarHealBlueprint" || k == "cPathfindingBlueprint" ||
                      k == "cRevivalBlueprint" || k == "cBurialBlueprint";
    const Value action = string_get(cast ? "tooltip_cast" : "tooltip_create");
    f[text] = f[textName] + "\n\n[" + small + "]" + kind + " " + action + ": " + product + "\n";
    for (int r = 0; r < rows; ++r)
        f[text] += Value("\n") + string(ds_grid_get(grid, 0, r)) + " x " + string(ds_grid_get(grid, 1, r));
    f[text] += Value("\n") + string_get(k == "cPhoenixFlameBlueprint" ? "tooltip_phoenix" : "tooltip_witch") + " x 1";
    ds_grid_destroy(grid);
    return f.ret();
}
