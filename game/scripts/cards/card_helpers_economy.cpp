// Script file card_helpers, the card economy: the nexus chest feeding the missing ingredients of a
// building, blueprint or quest (nexus_automation), what a faerie city pays for a card
// (faerie_city_sell_value), and the healing of a card (witch_heal).
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"}, object_index{"object_index"};
Var recipe{"recipe"}, recipeList{"recipeList"}, cardsInStack{"cardsInStack"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
Var locked{"locked"};
Var friendshipState{"friendshipState"}, buildingSlotID{"buildingSlotID"}, originVillage{"originVillage"};
Var hp{"hp"}, currentHP{"currentHP"}, witchCard{"witchCard"}, witchHealingReceived{"witchHealingReceived"};

Fn card_type_get{"card_type_get"};
Fn card_value_get{"card_value_get"};
Fn create_card{"create_card"};
Fn sound_limiter{"sound_limiter"};
Fn instance_exists{"instance_exists"};
Fn array_length{"array_length"};
Fn clamp{"clamp"};
Fn show_debug_message{"show_debug_message"};

// The recipe type that feeds a card of the type.
Value recipe_type_for(const Value& card_type)
{
    if (card_type == "Blueprint") return "blueprint";
    if (card_type == "Quest") return "quest";
    return "building";
}

// How many cards of the chest's key the first recipe that the card crafts needs. Only the food
// processor, which has one recipe per ingredient, looks past a recipe that needs none of them.
Value needed_from_chest(const Value& own_key, const Value& wanted_type, const Value& held)
{
    Value needed = 0;
    const Value recipes = global[recipeList];
    for (Value i = 0; i < array_length(recipes); ++i) {
        const Value record = recipes.at(i.to_int());
        if (record[type] != wanted_type) continue;
        const Value inputs = record[recipe];
        const Value length = array_length(inputs);
        if (inputs.at(0) != own_key) continue;
        if (length == 1) break;
        for (Value j = 0; j < length; ++j)
            if (inputs.at(j.to_int()) == held) needed += 1;
        if (needed > 0) break;
        if (own_key != "cFoodProcessor") break;
    }
    return needed;
}

struct CityRow {
    const char* city;
    const char* valued;
};
const CityRow k_cities[] = {{"cFaerieCity0", "cSilversage"},    {"cFaerieCity1", "cBone"},
                            {"cFaerieCity2", "cRockGlem"},      {"cFaerieCity3", "cFloraGlem"},
                            {"cFaerieCity4", "cLightningGlem"}, {"cFaerieCity5", "cCapriHorn"},
                            {"cFaerieCapital", "cMultiGlem"}};

} // namespace

// function nexus_automation(card) {
//     var recipeType = card.type == "Blueprint" ? "blueprint" : card.type == "Quest" ? "quest" : "building";
//     var needed = 0;
//     for (var i = 0; i < array_length(global.recipeList); i++) {
//         var r = global.recipeList[i];
//         if (r.type != recipeType) continue;
//         var ingredients = r.recipe, n = array_length(ingredients);
//         if (ingredients[0] != key) continue;
//         if (n == 1) break;
//         for (var j = 0; j < n; j++) if (ingredients[j] == other.storageChestContains) needed++;
//         if (needed > 0) break;
//         if (key != "cFoodProcessor") break;
//     }
//     if (card != -1 && needed > 0 && other.storageChestContainsCount > 0) {
//         var inPlace = <cards of card.cardsInStack that exist and hold the chest's key>;
//         repeat (clamp(needed - inPlace, 0, 999)) {
//             create_card(other.storageChestContains, card.x, card.y, false, true, false, card.id);
//             other.storageChestContainsCount--;
//             if (other.storageChestContainsCount == 0) {
//                 if (!other.locked) other.storageChestContains = "";
//                 break;
//             }
//         }
//     }
// }
KNL_SCRIPT(nexus_automation)
{
    const Value card = f.arg(0);
    const Value chest = f.other();
    const Value wanted_type = recipe_type_for(card == -1 ? Value() : Value(card[type]));
    const Value needed = needed_from_chest(f[key], wanted_type, chest[storageChestContains]);
    if (card == -1 || !(needed > 0) || !(chest[storageChestContainsCount] > 0)) return f.ret();

    const Value held = chest[storageChestContains];
    const Value stack = card[cardsInStack];
    Value in_place = 0;
    for (Value i = 0; i < array_length(stack); ++i) {
        const Value member = stack.at(i.to_int());
        if (instance_exists(member).truthy() && member[key] == held) in_place += 1;
    }
    const Value to_make = clamp(needed - in_place, 0, 999);
    for (Value i = 0; i < to_make; ++i) {
        create_card(held, card[x], card[y], false, true, false, card[id]);
        chest[storageChestContainsCount] -= 1;
        if (chest[storageChestContainsCount] == 0) {
            if (!Value(chest[locked]).truthy()) chest[storageChestContains] = "";
            break;
        }
    }
    return f.ret();
}

// function faerie_city_sell_value(key) {
//     var multiplier = 1, valued;
//     if (card_type_get(key) == "City") {
//         switch (key) { case "cFaerieCity0": valued = "cSilversage"; ... case "cFaerieCapital": valued = "cMultiGlem"; }
//         if (object_index != oCompendium && friendshipState == "Friendly") multiplier = 2;
//     } else {
//         valued = key;
//         if (buildingSlotID.originVillage.friendshipState == "Friendly") multiplier = 2;
//     }
//     return (card_value_get(valued) + 1) * multiplier;
// }
// A city key outside the table has no card to stand for it and would fail the value lookup; it
// is valued as itself instead, and the gap is named on the debug console.
KNL_SCRIPT(faerie_city_sell_value)
{
    const Value wanted = f.arg(0);
    Value multiplier = 1;
    Value valued;
    if (card_type_get(wanted) == "City") {
        for (const CityRow& row : k_cities)
            if (wanted == row.city) valued = row.valued;
        if (valued.is_undefined()) {
            show_debug_message(Value("faerie_city_sell_value: no card stands for the city \"") + wanted +
                               "\"; it is valued as itself");
            valued = wanted;
        }
        if (f[object_index] != knl_asset::object::oCompendium && f[friendshipState] == "Friendly") multiplier = 2;
    } else {
        valued = wanted;
        // A card valued outside any slot has no city to be friends with: it is paid singly.
        const Value slot = f[buildingSlotID];
        if (slot != -1 && instance_exists(slot).truthy()) {
            const Value owner = slot[originVillage];
            if (instance_exists(owner).truthy() && owner[friendshipState] == "Friendly") multiplier = 2;
        }
    }
    return f.ret((card_value_get(valued) + 1) * multiplier);
}

// function witch_heal(card, amount, sound = true) {
//     if (card.hp - card.currentHP >= amount) card.currentHP += amount; else card.currentHP = card.hp;
//     if (card == global.witchCard) global.witchHealingReceived = amount;
//     if (sound) sound_limiter(sndHeal);
// }
KNL_SCRIPT(witch_heal)
{
    const Value card = f.arg(0), amount = f.arg(1);
    Value sound = f.arg(2);
    if (sound.is_undefined()) sound = true;
    if (Value(card[hp]) - card[currentHP] >= amount)
        card[currentHP] += amount;
    else
        card[currentHP] = card[hp];
    if (card == global[witchCard]) global[witchHealingReceived] = amount;
    if (sound.truthy()) sound_limiter(knl_asset::sound::sndHeal);
    return f.ret();
}
