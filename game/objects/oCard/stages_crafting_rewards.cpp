// oCard, Step: the output cases of a completion that act on the board instead of making their
// output card, or make something else: heals of the witch and the familiars, the wave of a lunar
// void rift, the witch's sword, shield and haste, the revival and burial spells, the ancient
// empire's friendship, the golden quests' spell choice and the chaos witch's own rewards. Under
// the phoenix witch, her soul link shares heals and her everburning bond shares swords and
// shields between her and her phoenix familiars.
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;
using crafting::Completion;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"};
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"}, corpseKey{"corpseKey"};
Var currentHP{"currentHP"}, hp{"hp"}, happiness{"happiness"}, attackBonus{"attackBonus"};
Var armor{"armor"}, armorCap{"armorCap"}, hasteTimer{"hasteTimer"}, hasteTimerStart{"hasteTimerStart"};
Var friendship{"friendship"}, soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};
// The spell choice screen's.
Var origin{"origin"}, golden{"golden"}, wonder{"wonder"}, purchaseCost{"purchaseCost"};
// Globals, read live.
Var witchCard{"witchCard"}, currentWitch{"currentWitch"}, familiarTrackerList{"familiarTrackerList"};
Var phoenixSoulLinkID{"phoenixSoulLinkID"}, phoenixEverburningBondID{"phoenixEverburningBondID"};
Var attackSpellsList{"attackSpellsList"}, ancientEmpireID{"ancientEmpireID"}, dayTimerMax{"dayTimerMax"};
Var lunarVoidRiftsOpened{"lunarVoidRiftsOpened"}, settingsEnemyFrequency{"settingsEnemyFrequency"};
Var voidKing2ID{"voidKing2ID"};
Var achHeal{"achHeal"}, achPhoenix{"achPhoenix"}, achSword{"achSword"}, achShield{"achShield"};
Var achGoldenQuest{"achGoldenQuest"}, witchArmorGained{"witchArmorGained"};

Fn witch_heal{"witch_heal"};
Fn sound_limiter{"sound_limiter"};
Fn instance_create_layer{"instance_create_layer"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn irandom{"irandom"};
Fn choose{"choose"};
Fn clamp{"clamp"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

using card_step::exists;
using card_step::in_keys;
using crafting::make;
using crafting::sparkle_on;

constexpr double k_heal = 2;
constexpr double k_treat_happiness = 15;
constexpr double k_happiness_max = 100;
constexpr int k_burial_goods = 2;
constexpr double k_ancient_friendship = 0.2;
constexpr double k_golden_price = 3;

bool is_witch_card(const Value& card) { return card == global[witchCard]; }

// The live cards of the familiar list, in its order (the list is read afresh at each index).
template <class Body>
void each_familiar(Body body)
{
    const Value list = global[familiarTrackerList];
    for (int i = 0; Value(i) < ds_list_size(list); ++i) {
        const Value card = ds_list_find_value(list, i);
        if (exists(card)) body(card);
    }
}

// Who shares a phoenix link with the acting card: from the witch card every phoenix familiar,
// from a phoenix familiar the witch card, from anyone else nobody.
std::vector<Value> phoenix_partners(const Value& acting)
{
    std::vector<Value> partners;
    if (is_witch_card(acting)) {
        each_familiar([&](const Value& card) {
            if (card[key] == "cFamiliarPhoenix") partners.push_back(card);
        });
    } else if (exists(acting) && acting[key] == "cFamiliarPhoenix" && exists(global[witchCard])) {
        partners.push_back(global[witchCard]);
    }
    return partners;
}

// The everburning bond is the phoenix witch's once it stands.
std::vector<Value> bond_partners(const Value& acting)
{
    if (global[currentWitch] != "phoenix" || global[phoenixEverburningBondID] == -1) return {};
    return phoenix_partners(acting);
}

} // namespace

namespace crafting {

// Case 1: heal 2 on the acting card; a phoenix treat also cheers a phoenix. The soul link shares
// the heal between the witch and her phoenix familiars. A stack without a witch has nobody to
// heal.
void heal_witch(Frame& f, Completion&)
{
    const Value acting = acting_card(f);
    if (acting != -1) witch_heal(acting, k_heal, Value());
    global[achHeal] = true;
    if (card_step::text_is(f, recipeOutputKey, "cPhoenixTreat heal")) {
        global[achPhoenix] = true;
        if (acting != -1) acting[happiness] = clamp(acting[happiness] + k_treat_happiness, 0, k_happiness_max);
    }
    if (global[currentWitch] != "phoenix" || global[phoenixSoulLinkID] == -1) return;
    for (const Value& partner : phoenix_partners(acting)) {
        witch_heal(partner, k_heal, Value());
        sparkle_on(partner);
    }
}

// Case 2: every hurt familiar (no attack spell, never the witch card) heals by 1, or 3 for the
// greater blueprint, with a spell circle on it; one heal sound for all.
void heal_familiars(Frame& f, Completion&)
{
    const Value amount = card_step::text_is(f, recipeOutputKey, "cSuperFamiliarHealBlueprint") ? 3 : 1;
    each_familiar([&](const Value& card) {
        if (card[type] != "Witch" || is_witch_card(card) || !(card[currentHP] < card[hp]) ||
            in_keys(attackSpellsList, card[key]))
            return;
        card[currentHP] = clamp(card[currentHP] + amount, 0, card[hp]);
        const Value circle = instance_create_layer(card[x], card[y], "Instances", object::oSpellCircle);
        circle[origin] = card;
    });
    sound_limiter(sound::sndHeal);
    global[achHeal] = true;
}

// Case 8: a lunar void rift. The first four waves are fixed; from the fifth on, two beasts and a
// growing number of random creatures, fewer while the second void king stands and more at a
// higher enemy frequency. Every creature jumps out on its own.
void rift_wave(Frame& f, Completion&)
{
    static const char* const k_fixed_waves[4][5] = {
        {"cVoidling", "cVoidling", "cVoidling", nullptr, nullptr},
        {"cVoidBeast", "cVoidSpike", "cVoidIcicle", nullptr, nullptr},
        {"cVoidSlime", "cVoidSlime", "cVoidSlime", "cVoidSlime", nullptr},
        {"cVoidBeast", "cVoidSpike", "cVoidIcicle", "cVoidCocoon", "cVoidCocoon"},
    };
    static const char* const k_random_kinds[] = {"cVoidSlime",   "cVoidSpike", "cVoidIcicle",     "cVoidCocoon",
                                                 "cVoidBramble", "cVoidOgre",  "cVoidGiantSlime", "cVoidBomb"};
    const Value opened = global[lunarVoidRiftsOpened];
    const auto spawn = [&](const char* creature) { make(f, creature, false); };
    int fixed = -1;
    for (int r = 0; r < 4; ++r)
        if (opened == r) fixed = r;
    if (fixed >= 0) {
        for (int i = 0; i < 5 && k_fixed_waves[fixed][i] != nullptr; ++i) {
            // The phoenix witch's third rift brings one slime fewer.
            if (fixed == 2 && i == 3 && global[currentWitch] == "phoenix") break;
            spawn(k_fixed_waves[fixed][i]);
        }
    } else {
        spawn("cVoidBeast");
        spawn("cVoidBeast");
        const double beyond = clamp(opened - 4, 0, 10).real();
        int n = 4 + int(beyond);
        if (global[voidKing2ID] != -1) n = 2;
        const Value frequency = global[settingsEnemyFrequency];
        if (frequency == 0) n -= 2;
        else if (frequency == 2) n += 2;
        else if (frequency == 3) n += 3;
        const int widest = opened > 5 ? 7 : 6;
        for (int i = 0; i < n; ++i) spawn(k_random_kinds[irandom(widest).to_int()]);
    }
    global[lunarVoidRiftsOpened] += 1;
}

// Case 9: a sword for the acting card (or the witch's sanctum of attack).
void attack_bonus(Frame& f, Completion&)
{
    const Value acting = acting_card(f);
    if (acting != -1) acting[attackBonus] += 1;
    sparkle_on(f[id]);
    if (card_step::text_is(f, recipeOutputKey, "cSword") && !card_step::text_is(f, recipeOutputType, "building"))
        global[achSword] = true;
    for (const Value& partner : bond_partners(acting)) {
        partner[attackBonus] += 1;
        sparkle_on(partner);
    }
}

// Case 10: a shield for the acting card (or the witch's sanctum of armour); the bond shares it
// only with a card below its armour cap.
void armor_gain(Frame& f, Completion&)
{
    const Value acting = acting_card(f);
    if (acting != -1) acting[armor] += 1;
    if (acting != -1 && is_witch_card(acting)) global[witchArmorGained] = true;
    sparkle_on(f[id]);
    if (card_step::text_is(f, recipeOutputKey, "cShield") && !card_step::text_is(f, recipeOutputType, "building"))
        global[achShield] = true;
    for (const Value& partner : bond_partners(acting)) {
        if (!(partner[armor] < partner[armorCap])) continue;
        partner[armor] += 1;
        sparkle_on(partner);
    }
}

// Case 11: two days of haste for the acting card.
void haste(Frame& f, Completion&)
{
    const Value acting = acting_card(f);
    if (acting == -1) return;
    const Value days = Value(global[dayTimerMax]) * 2;
    acting[hasteTimer] = days;
    acting[hasteTimerStart] = days;
}

// Case 12: the corpse's familiar comes back.
void revival(Frame& f, Completion&)
{
    make(f, f[corpseKey], Value());
    sparkle_on(f[id]);
}

// Case 13: two goods of the grave, each drawn on its own.
void burial(Frame& f, Completion&)
{
    for (int i = 0; i < k_burial_goods; ++i) make(f, choose("cMana", "cReagents", "cBone", "cSpellPage"), Value());
    sparkle_on(f[id]);
}

// Case 14: the ancient empire's first quest wins its friendship.
void ancient_friendship(Frame&, Completion&)
{
    const Value empire = global[ancientEmpireID];
    if (!exists(empire)) return;
    empire[friendship] += k_ancient_friendship;
    sparkle_on(empire);
    sound_limiter(sound::sndQuestChime);
}

// Case 15: a golden quest opens a spell choice for the witch card, which gets back what the
// choice cannot offer where the quest was completed.
void golden_spell_choice(Frame& f, Completion&)
{
    const Value choice = instance_create_layer(f[x], f[y], "Instances", object::oSpellChoice);
    const Value witch = global[witchCard];
    choice[origin] = witch;
    if (card_step::text_is(f, recipeOutputKey, "cCouncilQuestGolden"))
        choice[golden] = true;
    else
        choice[wonder] = true;
    choice[purchaseCost] = k_golden_price;
    if (!exists(witch)) return;
    witch[soldPotionX] = f[x];
    witch[soldPotionY] = f[y];
}

// Case 18: the chaos witch's fated summoning gives a sword instead.
void chaos_sword(Frame& f, Completion&)
{
    make(f, "cSword", Value());
    global[achGoldenQuest] = true;
}

// Case 19: the chaos witch's faerie champion, which joins no stack.
void chaos_champion(Frame& f, Completion&) { make(f, "cFamiliarFaerieChampionChaos", false); }

} // namespace crafting
