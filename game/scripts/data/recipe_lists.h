// The recipe and prerequisite lists: the shape of a literal row, the one loop that turns rows
// into records at the end of their list, and the game manager's build of both lists.
#pragma once

#include <array>
#include <span>

namespace game_data {

// A recipe's input card keys, once for every card the stack must hold; at most 21 (a golden
// quest card and twenty stardrops), the unused places null.
using Inputs = std::array<const char*, 21>;

// The craft time of a row that takes eight days of the day clock as it stands when the row is
// built (eight times `dayTimerMax`), in place of a number of frames.
inline constexpr double k_eight_days = -8;

// A recipe: what it makes, from what, of which type, in how many frames; a faerie city's row
// also names its city.
struct RecipeRow {
    const char* key;
    Inputs recipe;
    const char* type;
    double craft_time;
    const char* city = nullptr;
};

// A prerequisite: the keys that must all be known first (none at all stands for noone), and the
// one witch it is offered to, when it names one.
struct PrerequisiteRow {
    const char* key;
    std::array<const char*, 3> required;
    const char* witch = nullptr;
};

// Appends one new record per row, in order, each with a new array of its own, to the array the
// global `recipeList` (`spellPrerequisites`) holds, one array_push per record. Nothing is tested:
// a global that holds no array makes the first push raise the language's error.
void append_recipes(std::span<const RecipeRow> rows);
void append_prerequisites(std::span<const PrerequisiteRow> rows);

// The last step of the game manager's create event: `recipeList` becomes a new array holding the
// literal recipes with the seven recipe scripts' rows at their places, then `spellPrerequisites`
// a new array holding the literal prerequisites and the wonders'. A second build makes new arrays
// again, equal to the first.
void build_recipe_lists();

} // namespace game_data
