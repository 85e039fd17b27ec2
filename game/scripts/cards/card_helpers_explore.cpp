// Script file card_helpers, the exploration draw: what exploring a location finds. A run's first
// explorations follow a fixed opening (with the two first faerie cities and the ruins at fixed
// counts); the others mix fortune tellers, faerie cities, ruins, deposits, the witch's unique
// resource and enemies, steered by counters that last the run.
#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_create.h"
#include "knl_assets.h"

using namespace knl;
using cards::CreateCall;
using cards::random_entry;

namespace {

Var recipeSourceCardID{"recipeSourceCardID"};
Var useCount{"useCount"};
Var exploreCrystalDepositGiven{"exploreCrystalDepositGiven"};

// The game manager's lists.
Var all_faerie_cities{"all_faerie_cities"};
Var all_lands{"all_lands"};
Var chef_ingredients_0{"chef_ingredients_0"};
Var chef_ingredients_1{"chef_ingredients_1"};
Var chef_ingredients_2{"chef_ingredients_2"};
Var chef_ingredients_3{"chef_ingredients_3"};

// The run's globals.
Var tutorialExploreStep{"tutorialExploreStep"};
Var peacefulMode{"peacefulMode"};
Var settingsFaerieCityFrequency{"settingsFaerieCityFrequency"};
Var currentWitch{"currentWitch"};
Var currentDay{"currentDay"};
Var dayTimer{"dayTimer"};
Var dayTimerMax{"dayTimerMax"};
Var cityPrevious{"cityPrevious"};
Var cityPreviousPrevious{"cityPreviousPrevious"};
Var cityPreviousExploreCount{"cityPreviousExploreCount"};
Var cityPreviousEnemyCount{"cityPreviousEnemyCount"};
Var cityPreviousEnemyCountCap{"cityPreviousEnemyCountCap"};
Var expansionPreviousExploreCount{"expansionPreviousExploreCount"};
Var expansionsPerformed{"expansionsPerformed"};
Var expansionCap{"expansionCap"};
Var fortuneTellerExists{"fortuneTellerExists"};
Var ruinsPreviousExploreCount{"ruinsPreviousExploreCount"};
Var ruinsPreviousExploreCountCap{"ruinsPreviousExploreCountCap"};
Var voidKing2ID{"voidKing2ID"};
Var exploreUniqueResourceChance{"exploreUniqueResourceChance"};
Var exploreFirstUse{"exploreFirstUse"};
Var exploreSecondUse{"exploreSecondUse"};
Var faerieGrovesFound{"faerieGrovesFound"};

Fn create_card{"create_card"};
Fn explore_jukebox_chance{"explore_jukebox_chance"};
Fn card_find{"card_find"};
Fn card_type_get{"card_type_get"};
Fn count_faerie_cities{"count_faerie_cities"};
Fn count_violent_enemies{"count_violent_enemies"};
Fn count_resource_cards{"count_resource_cards"};
Fn clamp{"clamp"};
Fn choose{"choose"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
Fn floor{"floor"};
}

const Value k_game = knl_asset::object::oGame;
const char* const k_list_names[] = {"explore_starter", "explore_1", "explore_2", "explore_3"};
enum Which { k_starter, k_first, k_second, k_third };

// The run's opening: the key of each early exploration count. Counts 14, 38 and 74 have rules
// of their own (scripted_key).
struct Scripted {
    int count;
    const char* key;
};
constexpr Scripted k_opening[] = {
    {0, "cCrystal"},   {1, "cReagents"},        {2, "cCrystalDeposit"},  {3, "cCrystalDeposit"},
    {4, "cSilversage"}, {5, "cCrystal"},        {6, "cReagents"},        {7, "cSilversage"},
    {8, "cForest"},    {9, "cReagents"},        {10, "cCrystalDeposit"}, {11, "cCrystal"},
    {12, "cReagents"}, {13, "cCrystalDeposit"}, {26, "cRuins"},          {62, "cRuins"},
};

bool truthy(const Member& m) { return Value(m).truthy(); }

// The scripted key of this exploration count, or undefined when the count is left to chance.
// The first two faerie cities become the run's previous cities as they are found.
Value scripted_key(const Value& count)
{
    for (const Scripted& s : k_opening)
        if (count == s.count) return s.key;
    if (count == 14) return truthy(global[peacefulMode]) ? "cVoidSalts" : "cVoidling";
    const bool cities = global[settingsFaerieCityFrequency] > 0;
    if (count == 38) {
        if (!cities) return "cReagents";
        global[cityPreviousPrevious] = "cFaerieCity0";
        return "cFaerieCity0";
    }
    if (count == 74) {
        if (!cities) return "cReagents";
        global[cityPrevious] = "cFaerieCity1";
        return "cFaerieCity1";
    }
    return Value();
}

Value day_limit() { return global[dayTimerMax] * 0.75; }

// The chances of one random exploration, all drawn before any branch runs.
struct Chances {
    bool expansion_due, city_due, enemy_due, ruins_due;
};

Chances roll_chances(Which which)
{
    Chances c{};
    const Value expansion_roll = builtin::random(100);
    const Value expansion_threshold = clamp(Value(-60) + Value(4) * global[expansionPreviousExploreCount], -60, 95);
    c.expansion_due = expansion_roll < expansion_threshold && !truthy(global[fortuneTellerExists]) &&
                      global[expansionsPerformed] < global[expansionCap];

    Value city_cap = Value(4) + builtin::floor(global[expansionsPerformed] / Value(2.5));
    const Value city_roll = builtin::random(100);
    Value city_step = 4;
    const Value frequency = global[settingsFaerieCityFrequency];
    if (frequency == 1) city_step = city_step / Value(2);
    if (frequency == 3) {
        city_cap += 1;
        city_step = city_step * Value(2);
    }
    Value city_threshold = clamp(Value(-72) + city_step * global[cityPreviousExploreCount], -72, 95);
    if (count_faerie_cities() >= city_cap) city_threshold -= 999;
    if (frequency == 3) city_threshold += 5;
    // The faerie city's own conditions, which no pass of its draw changes.
    c.city_due = global[cityPrevious] != noone.number && global[cityPreviousPrevious] != noone.number &&
                 city_roll < city_threshold && global[voidKing2ID] == -1 && frequency > 0;

    global[cityPreviousEnemyCount] += 1;
    if (global[voidKing2ID] != -1) global[cityPreviousEnemyCount] = 0;
    c.enemy_due = global[cityPreviousEnemyCount] >= global[cityPreviousEnemyCountCap] && !truthy(global[peacefulMode]) &&
                  global[currentDay] > 5;

    if (global[tutorialExploreStep] > 80) global[ruinsPreviousExploreCount] += 1;
    const Value ruins_roll = builtin::random(100);
    const Value ruins_threshold = which == k_starter || which == k_first ? 4 : 6;
    c.ruins_due = ruins_roll < ruins_threshold && global[ruinsPreviousExploreCount] > global[ruinsPreviousExploreCountCap];
    return c;
}

// A faerie city that is neither of the last two, and one already on the board only on
// a repeat roll below 5; the day's last quarter brings no "cFaerieCity1". False when no pick is
// accepted within the bound (a city list of nothing but the last two cities): the branch is
// dropped for this exploration.
bool draw_city(Value& found)
{
    const Value limit = day_limit();
    for (int pass = 0; pass < cards::k_redraw_bound; ++pass) {
        const Value pick = random_entry(k_game[all_faerie_cities]);
        const bool fresh = pick != global[cityPrevious] && pick != global[cityPreviousPrevious];
        const Value repeat_roll = builtin::random(100);
        const Value on_board = card_find(pick);
        if (pick != -1 && fresh && (on_board == -1 || repeat_roll < 5) && (pick != "cFaerieCity1" || global[dayTimer] < limit)) {
            global[cityPreviousPrevious] = global[cityPrevious];
            global[cityPrevious] = pick;
            global[cityPreviousExploreCount] = 0;
            found = pick;
            return true;
        }
    }
    DebugConsole().Output("create_card: no entry of all_faerie_cities was accepted in %d draws; this exploration "
                          "finds no faerie city\n",
                          cards::k_redraw_bound);
    return false;
}

// Ruins, void ruins, or the faerie groves from the last list until they are found.
Value draw_ruins(Which which)
{
    Value found;
    if (which == k_starter || which == k_first) {
        found = "cRuins";
    } else {
        found = "cVoidRuins";
        if (which == k_third) {
            found = choose("cVoidRuins", "cFaerieGroves");
            if (!truthy(global[faerieGrovesFound])) found = "cFaerieGroves";
        }
        if (truthy(global[peacefulMode]) && found == "cVoidRuins") found = "cRuins";
    }
    global[ruinsPreviousExploreCount] = 0;
    return found;
}

// A regular pick of the list itself, redrawn while it is an enemy out of its time, a second
// crystal deposit of the source, or a site. Its type is written to `type`. A list of nothing
// acceptable gives "cReagents" at the bound.
Value draw_regular(const Value& list, const Value& source, Which which, Value& type)
{
    const Value limit = day_limit();
    for (int pass = 0; pass < cards::k_redraw_bound; ++pass) {
        const Value pick = random_entry(list);
        type = card_type_get(pick);
        const bool enemy = type == "Enemy";
        if (!(global[currentDay] > 5 || !enemy || count_violent_enemies() < 1)) continue;
        if (enemy && !(global[dayTimer] < limit && global[cityPreviousEnemyCount] > 4)) continue;
        if (pick == "cCrystalDeposit" && truthy(source[exploreCrystalDepositGiven])) continue;
        if (pick == "cRuins" || pick == "cVoidRuins" || pick == "cVoidChasm" || pick == "cFaerieGroves") continue;
        return pick;
    }
    const Value fallback = "cReagents";
    type = card_type_get(fallback);
    DebugConsole().Output("create_card: no entry of %s was accepted in %d draws; \"cReagents\" is taken\n",
                          k_list_names[which], cards::k_redraw_bound);
    return fallback;
}

// The witch's unique resource, made before the card the exploration itself yields.
void make_unique_resource(const CreateCall& call, Which which)
{
    const Value witch = global[currentWitch];
    Value unique;
    if (witch == "celestial") {
        unique = "cCelestialDew";
    } else if (witch == "chaos") {
        unique = "cChaosSkull";
    } else if (witch == "chef") {
        const Var* tiers[] = {&chef_ingredients_0, &chef_ingredients_1, &chef_ingredients_2, &chef_ingredients_3};
        unique = random_entry(k_game[*tiers[which]]);
    } else if (witch == "phoenix") {
        unique = "cEmber";
    } else {
        return;
    }
    create_card(unique, call.spawnX, call.spawnY, call.animateJump, call.autoStack, Value(), Value(), Value());
}

// What follows an accepted regular pick, in order; `type` stays the pick's whatever the key
// becomes.
Value after_regular_pick(const CreateCall& call, const Value& source, Which which, const Chances& chances, Value found,
                         const Value& type)
{
    const bool early = which == k_starter || which == k_first;
    if (call.resourceRoll < global[exploreUniqueResourceChance]) make_unique_resource(call, which);
    explore_jukebox_chance(call.recordRoll, Value());
    if (!truthy(global[fortuneTellerExists]) && global[expansionsPerformed] < global[expansionCap])
        global[expansionPreviousExploreCount] += 1;
    if (global[cityPrevious] != noone.number && global[cityPreviousPrevious] != noone.number)
        global[cityPreviousExploreCount] += 1;

    // A forest is often another land, never the moonglade.
    if (found == "cForest" && builtin::random(100) >= 30) {
        for (int i = 0; i < 999; ++i) {
            const Value land = random_entry(k_game[all_lands]);
            if (land != "cMoonglade") {
                found = land;
                break;
            }
        }
    }

    // A source's last use gives its crystal deposit, or Reagents while few exist.
    if (found == "cCrystalDeposit") {
        source[exploreCrystalDepositGiven] = true;
    } else if (source[useCount] == 0 && !truthy(source[exploreCrystalDepositGiven])) {
        const Value roll = builtin::random(100);
        Value threshold = 28;
        found = "cCrystalDeposit";
        if (!early) {
            if (builtin::random(100) < 60) found = "cGemDeposit";
            if (builtin::random(100) < 5) found = "cAbandonedLibrary";
        }
        const Value reagents = count_resource_cards("cReagents", Value());
        if (reagents < 1) threshold = 100;
        else if (reagents < 2) threshold = 90;
        if (roll < threshold) found = "cReagents";
    }

    // The void's enemy, when one is due in daylight and the board is not overrun early on.
    if (chances.enemy_due && global[dayTimer] < day_limit() && (global[currentDay] > 5 || count_violent_enemies() < 1))
        found = "cVoidling";

    // The first regular finds of the first two lists are fixed.
    if (which == k_first && !truthy(global[exploreFirstUse])) {
        found = "cCapri";
        global[exploreFirstUse] = true;
    }
    if (which == k_second && !truthy(global[exploreSecondUse])) {
        found = "cGemDeposit";
        global[exploreSecondUse] = true;
    }

    // An enemy calms the faerie cities' enemies; peaceful mode finds its remains instead.
    if (type == "Enemy" || found == "cVoidling") {
        global[cityPreviousEnemyCount] = 0;
        if (truthy(global[peacefulMode])) {
            found = "cVoidSalts";
            if (builtin::random(100) < 40) found = "cBone";
        }
    }
    return found;
}

// The branches in order, the first that applies choosing the key: a fortune teller when an
// expansion is due, a faerie city, ruins, else a regular pick of the list and what follows it.
Value random_exploration(Frame& f, const CreateCall& call, Which which)
{
    const Chances chances = roll_chances(which);
    if (chances.expansion_due) {
        global[fortuneTellerExists] = true;
        global[expansionPreviousExploreCount] = 0;
        return "cFortuneTeller";
    }
    Value found;
    if (chances.city_due && draw_city(found)) return found;
    if (chances.ruins_due) return draw_ruins(which);
    const Value source = f[recipeSourceCardID];
    Value type;
    found = draw_regular(call.cardKey, source, which, type);
    return after_regular_pick(call, source, which, chances, found, type);
}

} // namespace

namespace cards {

Value draw_exploration(Frame& f, CreateCall& call, int which_index)
{
    const Which which = Which(which_index);
    Value found = scripted_key(global[tutorialExploreStep]);
    if (found.is_undefined()) found = random_exploration(f, call, which);
    global[tutorialExploreStep] += 1;
    return found;
}

} // namespace cards
