// Script file card_helpers, the key a list yields: card packs, sites, faerie groves, ingredients,
// story message packs and loot each draw by their own rule (the four exploration lists by the
// exploration draw beside it), and the music record chance that exploring gives once the void
// king has fallen.
#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_create.h"
#include "knl_assets.h"

using namespace knl;
using cards::CreateCall;
using cards::random_entry;

namespace {

Var x{"x"};
Var y{"y"};
Var key{"key"};
Var cardPackCards{"cardPackCards"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var useCount{"useCount"};

// The game manager's lists the draw recognises.
Var booster_starter{"booster_starter"};
Var booster_fate{"booster_fate"};
Var booster_fate_silver{"booster_fate_silver"};
Var booster_ancient{"booster_ancient"};
Var booster_lighthouse{"booster_lighthouse"};
Var booster_message_single{"booster_message_single"};
Var booster_message_default{"booster_message_default"};
Var booster_message_final{"booster_message_final"};
Var ruins_list{"ruins_list"};
Var void_ruins_list{"void_ruins_list"};
Var void_chasm_list{"void_chasm_list"};
Var faerie_groves_list{"faerie_groves_list"};
Var all_ingredients{"all_ingredients"};
Var loot_void_bramble{"loot_void_bramble"};
Var explore_starter{"explore_starter"};
Var explore_1{"explore_1"};
Var explore_2{"explore_2"};
Var explore_3{"explore_3"};

// The run's globals the draws read and write.
Var currentWitch{"currentWitch"};
Var peacefulMode{"peacefulMode"};
Var dayTimer{"dayTimer"};
Var dayTimerMax{"dayTimerMax"};
Var cityPreviousEnemyCount{"cityPreviousEnemyCount"};
Var fatedJudgeID{"fatedJudgeID"};
Var storyMessageStep{"storyMessageStep"};
Var wonderQuestsGiven{"wonderQuestsGiven"};
Var voidKingDefeated{"voidKingDefeated"};
Var recordCards{"recordCards"};
Var recordIDList{"recordIDList"};

Fn explore_jukebox_chance{"explore_jukebox_chance"};
Fn create_card{"create_card"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn letter_get_key{"letter_get_key"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn is_array{"is_array"};
Fn array_length{"array_length"};
Fn irandom{"irandom"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
}

const Value k_game = knl_asset::object::oGame;

// The jukebox's own blueprint, and the most record keys one chance draws.
constexpr const char* k_jukebox_blueprint = "cJukeboxBlueprint";
constexpr int k_record_draws = 99;

// Whether the list is the game manager's list of that name.
bool is_list(const Value& list, const Var& name) { return list == k_game[name]; }

bool is_void_beast_or_ogre(const Value& pick) { return pick == "cVoidBeast" || pick == "cVoidOgre"; }

// Whether a faerie groves pick is turned down: the silver light and the chasm on a roll above
// 55 (when a roll is drawn), the beasts late in the day, and the void in peaceful mode.
bool grove_rejected(const Value& pick, const Value* roll)
{
    if (roll != nullptr && (pick == "cSilverLight" || pick == "cVoidChasm") && *roll > 55) return true;
    if (global[dayTimer] >= global[dayTimerMax] * 0.75 && is_void_beast_or_ogre(pick)) return true;
    return Value(global[peacefulMode]).truthy() && (is_void_beast_or_ogre(pick) || pick == "cVoidChasm");
}

// The first entry of the list, in list order, that passes `ok`; the last pick when none does.
template <class Ok>
Value first_passing(const Value& list, const Value& last_pick, Ok ok)
{
    for (int i = 0; i < ds_list_size(list).to_int(); ++i) {
        const Value entry = ds_list_find_value(list, i);
        if (ok(entry)) return entry;
    }
    return last_pick;
}

void report_bound(const char* list, const Value& taken)
{
    DebugConsole().Output("create_card: no entry of %s was accepted in %d draws; \"%s\" is taken\n", list,
                          cards::k_redraw_bound, taken.text().c_str());
}

// Redraws until a pick is accepted: a beast or an ogre then calms the faerie cities' enemies.
// A list that offers nothing acceptable (every entry void in peaceful mode) would redraw for
// ever, so after the bound the first entry that passes without the roll is taken.
Value draw_grove(const Value& list)
{
    Value pick;
    bool accepted = false;
    for (int pass = 0; pass < cards::k_redraw_bound && !accepted; ++pass) {
        pick = random_entry(list);
        const Value roll = builtin::random(100);
        accepted = !grove_rejected(pick, &roll);
    }
    if (!accepted) {
        pick = first_passing(list, pick, [](const Value& entry) { return !grove_rejected(entry, nullptr); });
        report_bound("faerie_groves_list", pick);
    }
    if (is_void_beast_or_ogre(pick)) global[cityPreviousEnemyCount] = 0;
    return pick;
}

// Redraws the void spice until the third waypoint is known; a list of nothing but spice stops
// at the bound on the first other entry, or the spice.
Value draw_ingredient(const Value& list)
{
    Value pick;
    for (int pass = 0; pass < cards::k_redraw_bound; ++pass) {
        pick = random_entry(list);
        if (pick != "cVoidSpice" || blueprint_known_check("cThirdWaypointBlueprint").truthy()) return pick;
    }
    pick = first_passing(list, pick, [](const Value& entry) { return entry != "cVoidSpice"; });
    report_bound("all_ingredients", pick);
    return pick;
}

// The message pack's next card by its count; "letter" stands for the witch's next story letter.
Value draw_message(Frame& f, const Value& list)
{
    Value drawn = ds_list_find_value(list, f[cardPackCards] - 1);
    if (drawn == "letter") {
        drawn = letter_get_key();
        if (global[fatedJudgeID] == -1) global[storyMessageStep] += 1;
    }
    if (drawn == "cCouncilQuestGoldenWonder") global[wonderQuestsGiven] += 1;
    return drawn;
}

// A random entry of a void site's list; the site's last use gives its boss instead.
Value draw_void_site(Frame& f, const Value& list, const char* boss)
{
    Value drawn = random_entry(list);
    if (Value(f[recipeSourceCardID])[useCount] == 0) drawn = boss;
    return drawn;
}

} // namespace

namespace cards {

// The lists are told apart by their handles, in this order; the first match draws.
Value draw_key_from_list(Frame& f, CreateCall& call)
{
    const Value list = call.cardKey;
    if (is_list(list, booster_starter) || is_list(list, booster_fate) || is_list(list, booster_fate_silver) ||
        is_list(list, booster_ancient) || is_list(list, booster_lighthouse))
        return ds_list_find_value(list, f[cardPackCards] - 1);
    if (is_list(list, ruins_list)) return ds_list_find_value(list, Value(f[recipeSourceCardID])[useCount]);
    if (is_list(list, void_ruins_list)) return draw_void_site(f, list, "cVoidBoss");
    if (is_list(list, void_chasm_list)) return draw_void_site(f, list, "cVoidColossus");
    if (is_list(list, faerie_groves_list)) {
        const Value drawn = draw_grove(list);
        explore_jukebox_chance(call.recordRoll, 6);
        return drawn;
    }
    if (is_list(list, all_ingredients)) return draw_ingredient(list);
    if (is_list(list, booster_message_single) || is_list(list, booster_message_default) ||
        is_list(list, booster_message_final))
        return draw_message(f, list);
    const Value witch = global[currentWitch];
    if (is_list(list, loot_void_bramble) && (witch == "chaos" || witch == "phoenix")) return "cBone";
    const Var* explorations[] = {&explore_starter, &explore_1, &explore_2, &explore_3};
    for (int which = 0; which < 4; ++which)
        if (is_list(list, *explorations[which])) return draw_exploration(f, call, which);
    return random_entry(list);
}

} // namespace cards

// function explore_jukebox_chance(roll, chance = 3) {
//     if (!global.voidKingDefeated || !(roll < chance)) return;
//     var records = is_array(global.recordCards) ? array_length(global.recordCards) : 0;
//     if (ds_list_size(global.recordIDList) >= records) return;
//     if (!blueprint_known_check("cJukeboxBlueprint")) { create_card("cJukeboxBlueprint", x, y, true, false); return; }
//     var result = -1;
//     repeat (99) {
//         var candidate = global.recordCards[irandom(records - 1)];
//         <candidate is on the board when a card of recordIDList has its key>
//         if (!on_board) { result = candidate; break; }
//     }
//     if (result != -1) create_card(result, x, y, true, false);
// }
// The count compares listed record cards with record keys, so two cards of one record can hide
// a missing one; the draws then all miss and nothing is made.
KNL_SCRIPT(explore_jukebox_chance)
{
    const Value roll = f.arg(0);
    Value chance = f.arg(1);
    if (chance.is_undefined()) chance = 3;
    if (!Value(global[voidKingDefeated]).truthy() || !(roll < chance)) return f.ret();
    const Value records = global[recordCards];
    const Value record_count = is_array(records).truthy() ? array_length(records) : Value(0);
    const Value listed = global[recordIDList];
    if (!(ds_list_size(listed) < record_count)) return f.ret();
    if (!blueprint_known_check(k_jukebox_blueprint).truthy()) {
        create_card(k_jukebox_blueprint, f[x], f[y], true, false, Value(), Value(), Value());
        return f.ret();
    }
    Value result = -1;
    for (int draw = 0; draw < k_record_draws; ++draw) {
        const Value candidate = records.at(irandom(record_count - 1).to_int());
        bool on_board = false;
        for (int i = 0; i < ds_list_size(listed).to_int() && !on_board; ++i)
            on_board = ds_list_find_value(listed, i)[key] == candidate;
        if (!on_board) {
            result = candidate;
            break;
        }
    }
    if (result != -1) create_card(result, f[x], f[y], true, false, Value(), Value(), Value());
    return f.ret();
}
