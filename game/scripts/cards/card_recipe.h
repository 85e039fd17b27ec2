// What one run of find_recipe_for_stack learns about its card, its stack and the record it chose,
// shared by the matcher and the rules and time that judge and time the record.
#pragma once

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"

namespace cards {

struct RecipeCheck {
    // The card that runs the matcher and where it lies. `village` is the card that owns the
    // card's slot, -1 when the card is in no slot or the slot names no existing card.
    knl::Value card, card_key, card_type;
    std::string key_text, type_text;
    bool has_on_top = false, is_building = false, lone_crafter = false, in_slot = false, in_city_slot = false;
    knl::Value slot = -1, village = -1;
    std::string village_key;

    // The stack, gathered in instance order: every member counted, witch cards apart from the
    // others, each list with its cards' keys beside it.
    int stack_count = 0, witch_count = 0;
    std::vector<knl::Value> witches, witch_keys, plain, plain_keys, plain_types;
    knl::Value witch = -1;  // the last witch card met: the caster
    std::string witch_key;  // its key, empty when there is none
    bool blueprint = false, sword_or_shield = false, flameblood = false, phoenix_flame = false;

    // The record the walk took, and the forced mark of a lone witch card in a city slot.
    knl::Value record, out_key, out_type, ingredients;
    std::string K, T;
    int ingredient_count = 0;
    bool forced = false;

    // Counted once after the walk, for the rules.
    bool phoenix_casting_allowed = false;
    int building_count = 0, blueprint_count = 0;

    // The crafting state the card had before this check, so a recipe found again keeps its time.
    knl::Value old_timer, old_key, old_type;

    // How the recipe started: a witch recipe, or a recipe of a building, enemy, quest or city.
    bool witch_recipe = false;
};

// The number of the first rejection rule the record breaks, 0 when it breaks none. The one rule
// with an effect (the phoenix casting tutorial, shown once) has it before the answer.
int recipe_rejection(knl::Frame& f, RecipeCheck& c);

// When the stack's enemy would kill the player's witch card with its blow, throws the witch card
// off the enemy's stack, leaves the enemy without a recipe and answers true.
bool enemy_throws_witch_off(knl::Frame& f, const RecipeCheck& c);

// Whether the recipe starts; records in `c` which kind of recipe it started as.
bool recipe_starts(knl::Frame& f, RecipeCheck& c);

// The started recipe's full crafting time, and the time left, which is the time still left of
// the same recipe when it was running before this check.
struct CraftingTime {
    knl::Value start, left;
};
CraftingTime crafting_time(knl::Frame& f, const RecipeCheck& c);

} // namespace cards
