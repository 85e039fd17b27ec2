// The card table against the rules of crafting: what each card kind must be for the recipes,
// slots and chests that name it to work at all, worked out from the game's own recipe list and
// chest lists as the running game builds them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace card_rules_check {

// One record of recipeList.
struct Recipe {
    int row = 0;  // its place in the list, counted from 1
    std::string key, type, city;
    std::vector<std::string> inputs;
};

// What the game builds at start and what its cards are made with.
struct Tables {
    std::vector<Recipe> recipes;
    // The ordinary and the special chest keys (chestCards, specialChestCards).
    std::vector<std::string> chest_cards, special_chest_cards;
    // The kind each special chest holds from the moment it is made ("" for a chest that takes
    // the kind of the first card put in).
    std::vector<std::pair<std::string, std::string>> chest_holds;
};

// Every card row that the rules would refuse where the tables put it, one line each, naming the
// row of card_stats.csv, what it must be and the recipe or chest that needs it; empty when the
// table holds.
std::vector<std::string> Check(const Tables& tables, const std::string& card_csv);

}  // namespace card_rules_check
