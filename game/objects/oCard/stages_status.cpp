// oCard, Step: small per-card rules that keep a card's status in line with the run: a bought card
// steps aside, frozen cards cannot be stacked and haste wears off with the day clock, a chosen
// spell appears where the potion was sold, witch-type cards get their armour cap and the chaos
// witch's familiars their attack taken, villages gain the radiant beacon's slot, the void kings
// keep their order, and land is worth nothing until the first village.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"};
Var purchaseMade{"purchaseMade"}, frozen{"frozen"}, stackable{"stackable"}, hasteTimer{"hasteTimer"};
Var createSpell{"createSpell"}, soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};
Var hp{"hp"}, armorCap{"armorCap"}, attack{"attack"}, attackBonus{"attackBonus"}, currentHP{"currentHP"};
Var radiantBeaconSlotsGranted{"radiantBeaconSlotsGranted"}, villageSlots{"villageSlots"};
Var villageSlotsMax{"villageSlotsMax"}, value{"value"};
// Globals.
Var witchCard{"witchCard"}, daySpeed{"daySpeed"}, chaosIronCount{"chaosIronCount"}, currentWitch{"currentWitch"};
Var chaosDailyMinimumArmor{"chaosDailyMinimumArmor"}, familiarTrackerList{"familiarTrackerList"};
Var attackSpellsList{"attackSpellsList"}, nonStandardVillages{"nonStandardVillages"}, voidKingCards{"voidKingCards"};
Var voidShieldlingCount{"voidShieldlingCount"}, voidKing1ID{"voidKing1ID"}, voidKing2ID{"voidKing2ID"};
Var voidKing3ID{"voidKing3ID"}, tutorialFirstVillage{"tutorialFirstVillage"};

Fn create_card{"create_card"};
Fn advanced_moondrop_create{"advanced_moondrop_create"};
Fn wonder_owned_check{"wonder_owned_check"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn ds_list_size{"ds_list_size"};
Fn clamp{"clamp"};

// A bought card moves this far right and up from where it was made.
constexpr double k_purchase_offset = 200;
// A land card's and the beacon's value once the first village stands.
constexpr double k_land_value = 1;
constexpr double k_beacon_value = 5;

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }

} // namespace

namespace card_step {

// Stage 30.
void purchase_offset(Frame& f, Run&)
{
    f[x] += k_purchase_offset;
    f[y] -= k_purchase_offset;
    f[purchaseMade] = false;
}

// Stage 36: a frozen card other than an enemy cannot be stacked, a thawed witch can again; haste
// runs with the day clock.
void frozen_and_haste(Frame& f, Run&)
{
    const bool is_frozen = card_step::own_flag(f, frozen);
    if (is_frozen && !card_step::text_is(f, type, "Enemy")) f[stackable] = false;
    if (!is_frozen && card_step::text_is(f, type, "Witch")) f[stackable] = true;
    if (f[hasteTimer] > 0) f[hasteTimer] -= global[daySpeed];
}

// Stage 37: the spell chosen on the spell choice screen appears where the potion was sold; a
// moondrop comes twice, with the extra ones the moondrop rate adds.
void spell_creation(Frame& f, Run&)
{
    const Value spell = f[createSpell];
    const Value px = f[soldPotionX], py = f[soldPotionY];
    if (spell == "cMoondrop") {
        for (int i = 0; i < 2; ++i) create_card(spell, px, py, false, Value(), Value(), Value(), Value());
        advanced_moondrop_create(2, px, py);
    } else {
        create_card(spell, px, py, false, Value(), Value(), Value(), Value());
    }
    f[createSpell] = -1;
}

// Stage 38: the armour cap of every witch-type card; the chaos witch's daily minimum armour and
// the attack her ordinary familiars lose.
void witch_stats(Frame& f, Run&)
{
    Value cap = f[hp];
    if (wonder_owned_check("cRecursiveArmor3").truthy()) cap = cap * 2;
    cap += global[chaosIronCount];
    f[armorCap] = cap;

    if (global[currentWitch] != "chaos") return;
    const Value me = f[id];
    if (me == global[witchCard]) {
        if (blueprint_known_check("cCultOfChaos").truthy())
            global[chaosDailyMinimumArmor] = clamp(ds_list_size(global[familiarTrackerList]), 1, 999);
        return;
    }
    if (card_step::key_in(f, attackSpellsList) || is_key(f, "cFamiliarAncient") || is_key(f, "cFamiliarFaerieChampionChaos"))
        return;
    f[attack] = 0;
    f[attackBonus] = 0;
}

// Stage 40: an ordinary village gains one slot once the radiant beacon wonder is owned.
void radiant_beacon_slot(Frame& f, Run&)
{
    if (card_step::own_flag(f, radiantBeaconSlotsGranted) || card_step::key_in(f, nonStandardVillages)) return;
    f[radiantBeaconSlotsGranted] = true;
    f[villageSlotsMax] += 1;
    f[villageSlots] = clamp(f[villageSlots] + 1, 0, f[villageSlotsMax]);
}

// The void boss and the void kings (the first part of stage 43): the boss is shielded while its
// shieldlings live, the middle king may be stacked on only once both side kings cannot, and the
// kings stand in the middle king's row.
void void_kings(Frame& f, Run&)
{
    if (is_key(f, "cVoidBoss")) f[stackable] = !(global[voidShieldlingCount] > 0);

    const Value middle = card_step::global_value(voidKing2ID);
    const bool middle_here = exists(middle);
    if (middle_here && f[id] == middle) {
        const Value first = global[voidKing1ID], third = global[voidKing3ID];
        if (exists(first) && exists(third)) {
            const bool side_open = first[stackable].get().truthy() || third[stackable].get().truthy();
            if (side_open) f[stackable] = false;
            else if (f[currentHP] > 0) f[stackable] = true;
        }
    }
    if (middle_here && card_step::key_in(f, voidKingCards)) f[y] = middle[y];
}

// Stage 45: land and the beacon are worth nothing before the first village, and their set worth
// after it.
void land_value(Frame& f, Run&)
{
    // The flag and the card's value are read where they lie (card_cells.h), as the reads by name
    // give them: every land card asks both each frame.
    if (!card_step::global_flag(tutorialFirstVillage)) {
        f[value] = -1;
        return;
    }
    if (card_step::own(f, value) == -1) f[value] = is_key(f, "cBeacon") ? k_beacon_value : k_land_value;
}

} // namespace card_step
