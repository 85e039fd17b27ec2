// Stand-in for the game manager's create event until the game manager is written. It does, in
// the game manager's order, what the card helpers, the recipe tables and the board need of it:
// the game manager's own globals the board reads, the card table `cardStats` from
// card_stats.csv, the card lists, the start of a run (game_init), and the recipe and
// prerequisite lists, whose scripted tables stand at their places among placeholders for the
// game manager's own recipes and prerequisites.
#include <string>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var cardStats{"cardStats"};
Var currentLanguage{"currentLanguage"};
Var currentWitch{"currentWitch"};
Var peacefulMode{"peacefulMode"};
Var optionsFullscreen{"optionsFullscreen"}, optionsRatio{"optionsRatio"}, optionsScreenshake{"optionsScreenshake"};
Var optionsAutoPause{"optionsAutoPause"}, optionsInteractPan{"optionsInteractPan"};
Var devBuild{"devBuild"}, devHideHUD{"devHideHUD"}, devHideTooltips{"devHideTooltips"};
Var currentSave{"currentSave"}, autosaveCooldown{"autosaveCooldown"};
Var tutorialFirstBooster{"tutorialFirstBooster"}, tutorialPauseTimer{"tutorialPauseTimer"};
Var tutorialChaosFamiliar{"tutorialChaosFamiliar"};
Var settingsDayLength{"settingsDayLength"}, settingsMoondropRate{"settingsMoondropRate"};
Var settingsSpellCostRate{"settingsSpellCostRate"}, settingsEnemyFrequency{"settingsEnemyFrequency"};
Var settingsFaerieCityFrequency{"settingsFaerieCityFrequency"}, settingsStartingSize{"settingsStartingSize"};
Var known_cards{"known_cards"};
Var known_cards_seen{"known_cards_seen"};
Var recipeList{"recipeList"};
Var spellPrerequisites{"spellPrerequisites"};

// Card record fields, in the record's order.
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
// Recipe and prerequisite fields.
Var recipe{"recipe"};
Var craftTime{"craftTime"};
Var required{"required"};


Fn card_lists{"card_lists"};
Fn game_init{"game_init"};
Fn hex_to_color{"hex_to_color"};
Fn terrain_recycler_recipes{"terrain_recycler_recipes"};
Fn soul_trainer_recipes{"soul_trainer_recipes"};
Fn cooking_recipes{"cooking_recipes"};
Fn food_processor_recipes{"food_processor_recipes"};
Fn faerie_city_recipes{"faerie_city_recipes"};
Fn wonder_recipes_and_prereqs{"wonder_recipes_and_prereqs"};
Fn lighthouse_recipes{"lighthouse_recipes"};
Fn load_csv{"load_csv"};
Fn ds_grid_height{"ds_grid_height"};
Fn ds_grid_get{"ds_grid_get"};
Fn ds_grid_destroy{"ds_grid_destroy"};
Fn ds_list_create{"ds_list_create"};
Fn asset_get_index{"asset_get_index"};
Fn real{"real"};
Fn array_push{"array_push"};
Fn show_debug_message{"show_debug_message"};

// One record per row of the card table after its header, in row order.
void load_card_table()
{
    global[cardStats] = Array({});
    Value grid = load_csv("card_stats.csv");
    if (grid == -1) {
        show_debug_message("card_stats.csv could not be read: the card table is empty");
        return;
    }
    const int rows = ds_grid_height(grid).to_int();
    for (int r = 1; r < rows; ++r) {
        auto cell = [&](int column) { return ds_grid_get(grid, column, r); };
        Value record = Struct({{key, cell(0)},
                               {name, cell(1)},
                               {desc, cell(2)},
                               {flavor, cell(3)},
                               {sprite, asset_get_index(cell(4))},
                               {color, hex_to_color(cell(5))},
                               {value, real(cell(6))},
                               {hp, real(cell(7))},
                               {attack, real(cell(8))},
                               {type, cell(9)},
                               {stackable, real(cell(10))},
                               {witch, cell(11)},
                               {nameDE, cell(14)},
                               {descDE, cell(15)},
                               {flavorDE, cell(16)},
                               {namePL, cell(17)},
                               {descPL, cell(18)},
                               {flavorPL, cell(19)},
                               {nameFR, cell(20)},
                               {descFR, cell(21)},
                               {flavorFR, cell(22)}});
        array_push(global[cardStats], record);
    }
    ds_grid_destroy(grid);
}

// Placeholders for the game manager's own recipes `first` to `last` (counted from 1): records
// of the recipe shape whose one input is a key no card has, so no stack ever matches them.
void placeholder_recipes(int first, int last)
{
    for (int n = first; n <= last; ++n) {
        const std::string stands_for = "placeholder recipe " + std::to_string(n);
        Value record = Struct({{key, stands_for}, {recipe, Array({Value(stands_for)})}, {type, "standard"}, {craftTime, 60}});
        array_push(global[recipeList], record);
    }
}

void placeholder_prerequisites(int count)
{
    for (int n = 1; n <= count; ++n) {
        Value row = Struct({{key, "placeholder prerequisite " + std::to_string(n)}, {required, noone.number}});
        array_push(global[spellPrerequisites], row);
    }
}

} // namespace

KNL_EVENT(oGame, Create, 0)
{
    global[currentLanguage] = "english";
    global[currentWitch] = "celestial";
    global[peacefulMode] = false;
    // The player's options (as a missing options file gives them), the developer switches, the
    // save slot, the tutorial flags the board reads and the advanced settings' defaults.
    global[optionsFullscreen] = 1;
    global[optionsRatio] = 0;
    global[optionsScreenshake] = 1;
    global[optionsAutoPause] = 0;
    global[optionsInteractPan] = 1;
    global[devBuild] = false;
    global[devHideHUD] = false;
    global[devHideTooltips] = false;
    global[currentSave] = "savedgame1.save";
    global[autosaveCooldown] = 1800;
    global[tutorialFirstBooster] = false;
    global[tutorialPauseTimer] = false;
    global[tutorialChaosFamiliar] = false;
    global[settingsDayLength] = 1;
    global[settingsMoondropRate] = 0;
    global[settingsSpellCostRate] = 1;
    global[settingsEnemyFrequency] = 1;
    global[settingsFaerieCityFrequency] = 2;
    global[settingsStartingSize] = 1;
    global[known_cards] = ds_list_create();
    global[known_cards_seen] = ds_list_create();

    load_card_table();
    card_lists();

    // The start of a run.
    game_init();

    // The recipe list: the game manager's 200 recipes with the seven tables at their places.
    global[recipeList] = Array({});
    placeholder_recipes(1, 96);
    terrain_recycler_recipes();
    placeholder_recipes(97, 111);
    soul_trainer_recipes();
    placeholder_recipes(112, 113);
    lighthouse_recipes();
    placeholder_recipes(114, 169);
    food_processor_recipes();
    placeholder_recipes(170, 172);
    cooking_recipes();
    placeholder_recipes(173, 200);
    global[spellPrerequisites] = Array({});
    placeholder_prerequisites(84);
    wonder_recipes_and_prereqs();
    faerie_city_recipes();
}
