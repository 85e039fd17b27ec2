// Stand-in for the game manager's create event until the game manager is written. It does, in
// the game manager's order, what the card helpers, the recipe tables and the board need of it:
// the game manager's own globals the board reads, the card table `cardStats` from
// card_stats.csv, the card lists, the start of a run (game_init), and last the recipe and
// prerequisite lists.
#include <iterator>

#include "engine/script/knl/knl.h"
#include "game/scripts/data/recipe_lists.h"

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

Fn card_lists{"card_lists"};
Fn card_record{"card_record"};
Fn game_init{"game_init"};
Fn hex_to_color{"hex_to_color"};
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
        // A braced list is evaluated in order, so a bad cell raises the first column's error.
        const Value fields[] = {cell(0), cell(1), cell(2), cell(3), asset_get_index(cell(4)), hex_to_color(cell(5)),
                                real(cell(6)), real(cell(7)), real(cell(8)), cell(9), real(cell(10)), cell(11),
                                cell(14), cell(15), cell(16), cell(17), cell(18), cell(19), cell(20), cell(21),
                                cell(22)};
        Value record = NewWith(Value(card_record.id()), fields, int(std::size(fields)));
        array_push(global[cardStats], record);
    }
    ds_grid_destroy(grid);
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

    // The recipe and prerequisite lists, after the run's start values: the ancient empire's
    // recipe takes eight of game_init's days.
    game_data::build_recipe_lists();
}
