// Stand-in for the game manager's create event until the game manager is written. It does, in
// the game manager's order, what the card helpers and recipe tables need of it: the card table
// `cardStats` from card_stats.csv, the card lists, the run's lists and globals that the lookups
// and building checks read, and last the recipe and prerequisite lists.
#include <iterator>

#include "engine/script/knl/knl.h"
#include "game/scripts/data/recipe_lists.h"

using namespace knl;

namespace {

Var cardStats{"cardStats"};
Var currentLanguage{"currentLanguage"};
Var currentWitch{"currentWitch"};
Var peacefulMode{"peacefulMode"};
Var known_blueprints{"known_blueprints"};
Var known_blueprints_names{"known_blueprints_names"};
Var known_cards{"known_cards"};
Var known_cards_seen{"known_cards_seen"};
Var buildingIDList{"buildingIDList"};
Var enemyIDList{"enemyIDList"};
Var phoenixMonumentIDList{"phoenixMonumentIDList"};
Var phoenixMonolithIDList{"phoenixMonolithIDList"};
Var statsCardsCreated{"statsCardsCreated"};
Var statsStardropsEarned{"statsStardropsEarned"};
Var statsFamiliarsSummoned{"statsFamiliarsSummoned"};
Var dayTimerMax{"dayTimerMax"};

Var wonderRecursiveArmor3{"wonderRecursiveArmor3"};
Var wonderLunatorium3{"wonderLunatorium3"};
Var wonderFatedHourglass3{"wonderFatedHourglass3"};
Var wonderVault3{"wonderVault3"};
Var wonderMysticWorkflow3{"wonderMysticWorkflow3"};
Var wonderGrandmasterAlchemist3{"wonderGrandmasterAlchemist3"};
Var wonderRadiantBeacon3{"wonderRadiantBeacon3"};
Var wonderMausoleum3{"wonderMausoleum3"};
Var wonderVoidLantern3{"wonderVoidLantern3"};
Var wonderAcceleratedRites3{"wonderAcceleratedRites3"};
Var wonderTradeConnections3{"wonderTradeConnections3"};

Fn card_lists{"card_lists"};
Fn card_record{"card_record"};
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
    global[known_cards] = ds_list_create();
    global[known_cards_seen] = ds_list_create();

    load_card_table();
    card_lists();

    // What the start of a run makes that the card helpers read.
    f[known_blueprints] = ds_list_create();
    f[known_blueprints_names] = ds_list_create();
    global[buildingIDList] = ds_list_create();
    global[enemyIDList] = ds_list_create();
    global[phoenixMonumentIDList] = ds_list_create();
    global[phoenixMonolithIDList] = ds_list_create();
    for (const Var* wonder : {&wonderRecursiveArmor3, &wonderLunatorium3, &wonderFatedHourglass3, &wonderVault3,
                              &wonderMysticWorkflow3, &wonderGrandmasterAlchemist3, &wonderRadiantBeacon3,
                              &wonderMausoleum3, &wonderVoidLantern3, &wonderAcceleratedRites3,
                              &wonderTradeConnections3})
        global[*wonder] = -1;
    // The run's creation counts, which card creation raises.
    global[statsCardsCreated] = 0;
    global[statsStardropsEarned] = 0;
    global[statsFamiliarsSummoned] = 0;

    // The day's length as the run's start values give it, until the run set-up sets it: the
    // ancient empire's recipe takes eight days.
    global[dayTimerMax] = 9000;
    game_data::build_recipe_lists();
}
