// Stand-in for the game manager's create event until the game manager is written. It does, in
// the game manager's order, what the card helpers and recipe tables need of it: the card table
// `cardStats` from card_stats.csv, the card lists, the run's lists and globals that the lookups
// and building checks read, and the recipe and prerequisite lists, whose scripted tables stand
// at their places among placeholders for the game manager's own recipes and prerequisites.
#include <string>

#include "engine/script/knl/knl.h"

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
Var recipeList{"recipeList"};
Var spellPrerequisites{"spellPrerequisites"};
Var playerPaused{"playerPaused"};
Var witchCard{"witchCard"};
Var phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};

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
    // What the placement rules read: play runs, no witch card yet, no fires of industry.
    global[playerPaused] = false;
    global[witchCard] = noone.number;
    global[phoenixFiresOfIndustryID] = -1;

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
