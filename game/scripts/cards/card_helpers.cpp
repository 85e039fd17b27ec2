// Script file card_helpers, first share: a card's statistics and texts from the card table, the
// reset of a card's crafting state, and the file's initialiser. The card lists, the lookups and
// the building checks of the same file live beside it (card_helpers_*.cpp).
#include <string>

#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_table.h"
#include "game/scripts/utilities/first_record_index.h"

using namespace knl;

namespace {

Var cardStats{"cardStats"};
Var currentLanguage{"currentLanguage"};
Var cardStatsMissingKeys{"cardStatsMissingKeys"};

// Card record fields.
Var key{"key"};
Var name{"name"};
Var desc{"desc"};
Var flavor{"flavor"};
Var sprite{"sprite"};
Var color{"color"};
Var value{"value"};
Var hp{"hp"};
Var attack{"attack"};
Var type{"type"};
Var stackable{"stackable"};
Var witch{"witch"};
Var nameDE{"nameDE"};
Var descDE{"descDE"};
Var flavorDE{"flavorDE"};
Var namePL{"namePL"};
Var descPL{"descPL"};
Var flavorPL{"flavorPL"};
Var nameFR{"nameFR"};
Var descFR{"descFR"};
Var flavorFR{"flavorFR"};

// The create variables of the caller.
Var createKey{"createKey"};
Var createName{"createName"};
Var createDesc{"createDesc"};
Var createFlavor{"createFlavor"};
Var createSprite{"createSprite"};
Var createColor{"createColor"};
Var createValue{"createValue"};
Var createHp{"createHp"};
Var createAttack{"createAttack"};
Var createType{"createType"};
Var createStackable{"createStackable"};
Var createWitch{"createWitch"};

// A card's crafting state.
Var recipeWitchID{"recipeWitchID"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var recipeCorpseID{"recipeCorpseID"};
Var recipeOutputKey{"recipeOutputKey"};
Var recipeOutputType{"recipeOutputType"};
Var recipeCardIDs{"recipeCardIDs"};
Var stackCardIDs{"stackCardIDs"};
Var recipeFound{"recipeFound"};
Var timer{"timer"};
Var timerStart{"timerStart"};
Var timerY{"timerY"};
Var timerYDefault{"timerYDefault"};

// The globals the initialiser binds, one per function of the file, in the file's order.
Var v_card_lists{"card_lists"};
Var v_card_stats_get{"card_stats_get"};
Var v_card_localize{"card_localize"};
Var v_nearby_cards_list{"nearby_cards_list"};
Var v_find_closest{"find_closest"};
Var v_explore_jukebox_chance{"explore_jukebox_chance"};
Var v_create_card{"create_card"};
Var v_crafting_reset{"crafting_reset"};
Var v_card_placement_conditions{"card_placement_conditions"};
Var v_slot_placement_conditions{"slot_placement_conditions"};
Var v_card_placement_conditions_storage_chest_other{"card_placement_conditions_storage_chest_other"};
Var v_card_placement_conditions_storage_chest_self{"card_placement_conditions_storage_chest_self"};
Var v_card_find{"card_find"};
Var v_card_name_get{"card_name_get"};
Var v_card_type_get{"card_type_get"};
Var v_card_value_get{"card_value_get"};
Var v_card_sprite_get{"card_sprite_get"};
Var v_blueprint_known_check{"blueprint_known_check"};
Var v_card_known_check{"card_known_check"};
Var v_card_seen_check{"card_seen_check"};
Var v_wonder_owned_check{"wonder_owned_check"};
Var v_restack_list{"restack_list"};
Var v_restack{"restack"};
Var v_add_blueprint_name{"add_blueprint_name"};
Var v_put_in_chest{"put_in_chest"};
Var v_autocaster_check{"autocaster_check"};
Var v_fated_delegate_check{"fated_delegate_check"};
Var v_phoenix_building_check{"phoenix_building_check"};
Var v_phoenix_building_count{"phoenix_building_count"};
Var v_phoenix_calculate_happiness{"phoenix_calculate_happiness"};
Var v_burst_effect{"burst_effect"};
Var v_sparkle_effect{"sparkle_effect"};
Var v_card_place_center{"card_place_center"};
Var v_nexus_automation{"nexus_automation"};
Var v_draw_quest_icons{"draw_quest_icons"};
Var v_faerie_city_sell_value{"faerie_city_sell_value"};
Var v_link_connections_effect{"link_connections_effect"};
Var v_witch_heal{"witch_heal"};
Var v_auto_purchase{"auto_purchase"};
Var v_find_recipe_for_stack{"find_recipe_for_stack"};

Fn card_lists{"card_lists"};
Fn card_stats_get{"card_stats_get"};
Fn card_localize{"card_localize"};
Fn nearby_cards_list{"nearby_cards_list"};
Fn find_closest{"find_closest"};
Fn explore_jukebox_chance{"explore_jukebox_chance"};
Fn create_card{"create_card"};
Fn crafting_reset{"crafting_reset"};
Fn card_placement_conditions{"card_placement_conditions"};
Fn slot_placement_conditions{"slot_placement_conditions"};
Fn card_placement_conditions_storage_chest_other{"card_placement_conditions_storage_chest_other"};
Fn card_placement_conditions_storage_chest_self{"card_placement_conditions_storage_chest_self"};
Fn card_find{"card_find"};
Fn card_name_get{"card_name_get"};
Fn card_type_get{"card_type_get"};
Fn card_value_get{"card_value_get"};
Fn card_sprite_get{"card_sprite_get"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn card_known_check{"card_known_check"};
Fn card_seen_check{"card_seen_check"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn add_blueprint_name{"add_blueprint_name"};
Fn put_in_chest{"put_in_chest"};
Fn autocaster_check{"autocaster_check"};
Fn fated_delegate_check{"fated_delegate_check"};
Fn phoenix_building_check{"phoenix_building_check"};
Fn phoenix_building_count{"phoenix_building_count"};
Fn phoenix_calculate_happiness{"phoenix_calculate_happiness"};
Fn burst_effect{"burst_effect"};
Fn sparkle_effect{"sparkle_effect"};
Fn card_place_center{"card_place_center"};
Fn nexus_automation{"nexus_automation"};
Fn draw_quest_icons{"draw_quest_icons"};
Fn faerie_city_sell_value{"faerie_city_sell_value"};
Fn link_connections_effect{"link_connections_effect"};
Fn witch_heal{"witch_heal"};
Fn auto_purchase{"auto_purchase"};
Fn find_recipe_for_stack{"find_recipe_for_stack"};

Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn array_push{"array_push"};
Fn is_array{"is_array"};
Fn ds_list_clear{"ds_list_clear"};
Fn variable_instance_exists{"variable_instance_exists"};

// A key the table does not hold leaves the caller's create variables as the previous lookup
// left them, so a misspelt key silently yields a copy of the last card. Callers rely on that
// result, so it stays; the key is named once on the debug console, so the slip can be found.
void report_missing_key(const Value& wanted)
{
    if (!is_array(global[cardStats]).truthy()) return;
    if (!is_array(global[cardStatsMissingKeys]).truthy()) global[cardStatsMissingKeys] = Array({});
    Value reported = global[cardStatsMissingKeys];
    if (array_contains(reported, wanted).truthy()) return;
    array_push(reported, wanted);
    DebugConsole().Output("card_stats_get: the card table has no card \"%s\"; the create variables keep the "
                          "previous card's values\n",
                          wanted.text().c_str());
}

} // namespace

namespace cards {

namespace {

// The first row of each key in the card table: every draw of a chest or a trade slot asks for
// its content's sprite, so a lookup does not scan the table.
game::FirstRecordIndex g_key_index{"key"};

Value scan_for(const Value& table, const Value& wanted)
{
    const int count = array_length(table).to_int();
    for (int i = 0; i < count; ++i) {
        Value record = table.at(i);
        if (record[key] == wanted) return record;
    }
    return Value();
}

} // namespace

Value card_record_of(const Value& wanted)
{
    const Value table = global[cardStats];
    if (const int at = g_key_index.row_of(table, wanted); at >= 0) return table.at(at);
    return scan_for(table, wanted);
}

} // namespace cards

// function card_stats_get(key) {
//     for (var i = 0; i < array_length(global.cardStats); i++) {
//         var c = global.cardStats[i];
//         if (c.key == key) {
//             createKey = c.key; createName = c.name; createDesc = c.desc; createFlavor = c.flavor;
//             createSprite = c.sprite; createColor = c.color; createValue = c.value; createHp = c.hp;
//             createAttack = c.attack; createType = c.type; createStackable = c.stackable;
//             createWitch = c.witch;
//             card_localize(key, true);
//             break;
//         }
//     }
// }
KNL_SCRIPT(card_stats_get)
{
    Value wanted = f.arg(0);
    Value c = cards::card_record_of(wanted);
    if (c.is_undefined()) {
        report_missing_key(wanted);
        return f.ret();
    }
    f[createKey] = c[key];
    f[createName] = c[name];
    f[createDesc] = c[desc];
    f[createFlavor] = c[flavor];
    f[createSprite] = c[sprite];
    f[createColor] = c[color];
    f[createValue] = c[value];
    f[createHp] = c[hp];
    f[createAttack] = c[attack];
    f[createType] = c[type];
    f[createStackable] = c[stackable];
    f[createWitch] = c[witch];
    card_localize(wanted, true);
    return f.ret();
}

// function card_localize(key, create = false) {
//     for (var i = 0; i < array_length(global.cardStats); i++) {
//         var c = global.cardStats[i];
//         if (c.key == key) {
//             switch (global.currentLanguage) { case "english": ... case "german": ... }
//             break;
//         }
//     }
// }
// Each language takes its own three fields as they stand: an empty translation gives an empty
// text, and a language outside the four writes nothing.
KNL_SCRIPT(card_localize)
{
    Value wanted = f.arg(0);
    Value create = f.arg(1);
    if (create.is_undefined()) create = false;
    Value c = cards::card_record_of(wanted);
    if (c.is_undefined()) return f.ret();
    const Value language = global[currentLanguage];
    Value n, d, fl;
    if (language == "english") {
        n = c[name];
        d = c[desc];
        fl = c[flavor];
    } else if (language == "german") {
        n = c[nameDE];
        d = c[descDE];
        fl = c[flavorDE];
    } else if (language == "polish") {
        n = c[namePL];
        d = c[descPL];
        fl = c[flavorPL];
    } else if (language == "french") {
        n = c[nameFR];
        d = c[descFR];
        fl = c[flavorFR];
    } else {
        return f.ret();
    }
    if (create) {
        f[createName] = n;
        f[createDesc] = d;
        f[createFlavor] = fl;
    } else {
        f[name] = n;
        f[desc] = d;
        f[flavor] = fl;
    }
    return f.ret();
}

// function crafting_reset() {
//     recipeWitchID = -1; recipeSourceCardID = -1; recipeCorpseID = -1;
//     recipeOutputKey = -1; recipeOutputType = -1;
//     ds_list_clear(recipeCardIDs); ds_list_clear(stackCardIDs);
//     for (var i = 0; i < array_length(recipeFound); i++) recipeFound[i] = -1;
//     timerY = timerYDefault; timer = -1; timerStart = timer;
// }
KNL_SCRIPT(crafting_reset)
{
    f[recipeWitchID] = -1;
    f[recipeSourceCardID] = -1;
    f[recipeCorpseID] = -1;
    f[recipeOutputKey] = -1;
    f[recipeOutputType] = -1;
    ds_list_clear(f[recipeCardIDs]);
    ds_list_clear(f[stackCardIDs]);
    for (int i = 0; i < array_length(f[recipeFound]).to_int(); ++i) f[recipeFound][i] = -1;
    f[timerY] = f[timerYDefault];
    f[timer] = -1;
    f[timerStart] = f[timer];
    return f.ret();
}

// Binds each function of the file to the global of its name, in the file's order. The
// functions of the file that are not written yet get their globals when they are.
KNL_GLOBAL_SCRIPT(card_helpers)
{
    const Value self = f.self();
    global[v_card_lists] = Bind(card_lists.method(), self);
    global[v_card_stats_get] = Bind(card_stats_get.method(), self);
    global[v_card_localize] = Bind(card_localize.method(), self);
    global[v_nearby_cards_list] = Bind(nearby_cards_list.method(), self);
    global[v_find_closest] = Bind(find_closest.method(), self);
    global[v_explore_jukebox_chance] = Bind(explore_jukebox_chance.method(), self);
    global[v_create_card] = Bind(create_card.method(), self);
    global[v_crafting_reset] = Bind(crafting_reset.method(), self);
    global[v_card_placement_conditions] = Bind(card_placement_conditions.method(), self);
    global[v_slot_placement_conditions] = Bind(slot_placement_conditions.method(), self);
    global[v_card_placement_conditions_storage_chest_other] =
        Bind(card_placement_conditions_storage_chest_other.method(), self);
    global[v_card_placement_conditions_storage_chest_self] =
        Bind(card_placement_conditions_storage_chest_self.method(), self);
    global[v_card_find] = Bind(card_find.method(), self);
    global[v_card_name_get] = Bind(card_name_get.method(), self);
    global[v_card_type_get] = Bind(card_type_get.method(), self);
    global[v_card_value_get] = Bind(card_value_get.method(), self);
    global[v_card_sprite_get] = Bind(card_sprite_get.method(), self);
    global[v_blueprint_known_check] = Bind(blueprint_known_check.method(), self);
    global[v_card_known_check] = Bind(card_known_check.method(), self);
    global[v_card_seen_check] = Bind(card_seen_check.method(), self);
    global[v_wonder_owned_check] = Bind(wonder_owned_check.method(), self);
    global[v_burst_effect] = Bind(burst_effect.method(), self);
    global[v_sparkle_effect] = Bind(sparkle_effect.method(), self);
    global[v_card_place_center] = Bind(card_place_center.method(), self);
    global[v_nexus_automation] = Bind(nexus_automation.method(), self);
    global[v_restack_list] = Bind(restack_list.method(), self);
    global[v_restack] = Bind(restack.method(), self);
    global[v_add_blueprint_name] = Bind(add_blueprint_name.method(), self);
    global[v_draw_quest_icons] = Bind(draw_quest_icons.method(), self);
    global[v_faerie_city_sell_value] = Bind(faerie_city_sell_value.method(), self);
    global[v_put_in_chest] = Bind(put_in_chest.method(), self);
    global[v_link_connections_effect] = Bind(link_connections_effect.method(), self);
    global[v_witch_heal] = Bind(witch_heal.method(), self);
    global[v_autocaster_check] = Bind(autocaster_check.method(), self);
    global[v_fated_delegate_check] = Bind(fated_delegate_check.method(), self);
    global[v_auto_purchase] = Bind(auto_purchase.method(), self);
    global[v_phoenix_building_check] = Bind(phoenix_building_check.method(), self);
    global[v_phoenix_building_count] = Bind(phoenix_building_count.method(), self);
    global[v_phoenix_calculate_happiness] = Bind(phoenix_calculate_happiness.method(), self);
    global[v_find_recipe_for_stack] = Bind(find_recipe_for_stack.method(), self);
}
