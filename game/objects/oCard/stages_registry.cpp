// oCard, Step: the card enters the registries the rest of the game finds cards by: the player's
// witch, the known blueprints and cards, the id lists of its kind (once per card instance, so
// again after a load), the celestial links in slots, the crisis warnings and the lighthouse (every
// frame), and the achievement flags the card earns.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, key{"key"}, type{"type"}, name{"name"}, state{"state"}, buildingSlotID{"buildingSlotID"};
Var blueprintCheck{"blueprintCheck"}, IDTrackingCheck{"IDTrackingCheck"};
// Of the game manager.
Var known_blueprints{"known_blueprints"}, known_blueprints_names{"known_blueprints_names"};
Var wonders_base_list{"wonders_base_list"}, wonders_mid_list{"wonders_mid_list"};
Var celestial_link_id_list{"celestial_link_id_list"};
// Globals.
Var witchCard{"witchCard"}, known_cards{"known_cards"}, uniqueSpellCards{"uniqueSpellCards"};
Var attackSpellsList{"attackSpellsList"}, chestCards{"chestCards"}, recordCards{"recordCards"};
Var chefMealCards{"chefMealCards"};
Var familiarTrackerList{"familiarTrackerList"}, buildingIDList{"buildingIDList"};
Var blueprintIDList{"blueprintIDList"}, questIDList{"questIDList"}, enemyIDList{"enemyIDList"};
Var sourceIDList{"sourceIDList"}, stardropIDList{"stardropIDList"}, crystalIDList{"crystalIDList"};
Var manaIDList{"manaIDList"}, potionIDList{"potionIDList"}, cookingTokenIDList{"cookingTokenIDList"};
Var chaosSkullIDList{"chaosSkullIDList"}, chaosAltarIDList{"chaosAltarIDList"}, chestIDList{"chestIDList"};
Var recordIDList{"recordIDList"}, reagentsIDList{"reagentsIDList"};
Var phoenixEverburningBondID{"phoenixEverburningBondID"}, phoenixSoulLinkID{"phoenixSoulLinkID"};
Var phoenixEngulfingFlameID{"phoenixEngulfingFlameID"}, phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};
Var phoenixRiseAgainID{"phoenixRiseAgainID"}, phoenixMonumentIDList{"phoenixMonumentIDList"};
Var phoenixMonolithIDList{"phoenixMonolithIDList"}, voidPhoenixExists{"voidPhoenixExists"};
Var phoenixTamerExists{"phoenixTamerExists"};
Var crisisWarlordWarningGiven{"crisisWarlordWarningGiven"}, crisisWarlordWarningID{"crisisWarlordWarningID"};
Var crisisInfectionWarningGiven{"crisisInfectionWarningGiven"}, crisisInfectionWarningID{"crisisInfectionWarningID"};
Var lighthouseID{"lighthouseID"};
Var achMeal{"achMeal"}, achGateway{"achGateway"}, achAlchemists{"achAlchemists"};

Fn ds_list_add{"ds_list_add"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};

namespace object = knl_asset::object;
const Value k_game = object::oGame;

// The four alchemists that earn their achievement together.
constexpr int k_alchemists = 4;

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }
bool is_type(Frame& f, const char* t) { return card_step::text_is(f, type, t); }
bool listed(const Value& list, const Value& v) { return ds_list_find_index(list, v) != -1; }

// Adds the value to the list unless it is there already.
void add_once(const Value& list, const Value& v)
{
    if (!listed(list, v)) ds_list_add(list, v);
}

// One row of the id tracking: what the card must be, and where its id goes.
enum class Track { Add, Set, Flag };
struct Row {
    bool (*holds)(Frame&);
    const Var* registry;
    Track action;
};

#define KEY_IS(k) [](Frame& f) { return is_key(f, k); }
#define TYPE_IS(t) [](Frame& f) { return is_type(f, t); }

const Row k_tracking[] = {
    {[](Frame& f) {
         return is_type(f, "Witch") && f[id] != global[witchCard] && !card_step::key_in(f, attackSpellsList) &&
                !is_key(f, "cFatedJudge");
     },
     &familiarTrackerList, Track::Add},
    {TYPE_IS("Building"), &buildingIDList, Track::Add},
    {TYPE_IS("Blueprint"), &blueprintIDList, Track::Add},
    {TYPE_IS("Quest"), &questIDList, Track::Add},
    {TYPE_IS("Enemy"), &enemyIDList, Track::Add},
    {TYPE_IS("Source"), &sourceIDList, Track::Add},
    {KEY_IS("cStardrop"), &stardropIDList, Track::Add},
    {KEY_IS("cCrystal"), &crystalIDList, Track::Add},
    {KEY_IS("cMana"), &manaIDList, Track::Add},
    {KEY_IS("cPotion"), &potionIDList, Track::Add},
    {KEY_IS("cCookingToken"), &cookingTokenIDList, Track::Add},
    {KEY_IS("cChaosSkull"), &chaosSkullIDList, Track::Add},
    {KEY_IS("cChaosAltar"), &chaosAltarIDList, Track::Add},
    {[](Frame& f) { return card_step::key_in(f, chestCards); }, &chestIDList, Track::Add},
    {[](Frame& f) { return card_step::key_in(f, recordCards); }, &recordIDList, Track::Add},
    {KEY_IS("cReagents"), &reagentsIDList, Track::Add},
    {KEY_IS("cEverburningBond"), &phoenixEverburningBondID, Track::Set},
    {KEY_IS("cSoulLink"), &phoenixSoulLinkID, Track::Set},
    {KEY_IS("cEngulfingFlame"), &phoenixEngulfingFlameID, Track::Set},
    {KEY_IS("cFiresOfIndustry"), &phoenixFiresOfIndustryID, Track::Set},
    {KEY_IS("cRiseAgain"), &phoenixRiseAgainID, Track::Set},
    {KEY_IS("cPhoenixMonument"), &phoenixMonumentIDList, Track::Add},
    {KEY_IS("cPhoenixMonolith"), &phoenixMonolithIDList, Track::Add},
    {KEY_IS("cVoidTouchedPhoenix"), &voidPhoenixExists, Track::Flag},
    {[](Frame& f) { return is_key(f, "cPhoenixTamer") || is_key(f, "cPhoenixTamerWonder"); }, &phoenixTamerExists,
     Track::Flag},
};

#undef KEY_IS
#undef TYPE_IS

// An alchemist standing in a building slot.
bool slotted_alchemist(const Value& card)
{
    return card[key] == "cAlchemist" && card[buildingSlotID] != -1 && card[state] == "placed";
}

} // namespace

namespace card_step {

// Stage 29: the first "cWitch" on the board is the player's witch.
void witch_register(Frame& f, Run&) { global[witchCard] = f[id]; }

// Stage 31: a blueprint joins the known ones (by name too, unless it is a wonder or a unique
// spell), and any card joins the cards ever seen.
void blueprint_check(Frame& f, Run&)
{
    f[blueprintCheck] = false;
    const Value k = f[key];
    const Value blueprints = k_game[known_blueprints];
    if (is_type(f, "Blueprint") && !listed(blueprints, k)) {
        ds_list_add(blueprints, k);
        if (!listed(k_game[wonders_base_list], k) && !listed(k_game[wonders_mid_list], k) &&
            !in_keys(uniqueSpellCards, k))
            ds_list_add(k_game[known_blueprints_names], f[name]);
    }
    add_once(global[known_cards], k);
}

// Stage 32: every row of the id tracking that holds, in order.
void id_tracking(Frame& f, Run&)
{
    f[IDTrackingCheck] = false;
    const Value me = f[id];
    for (const Row& row : k_tracking) {
        if (!row.holds(f)) continue;
        switch (row.action) {
        case Track::Add: add_once(global[*row.registry], me); break;
        case Track::Set: global[*row.registry] = me; break;
        case Track::Flag: global[*row.registry] = true; break;
        }
    }
}

// Stage 35: a celestial link that has left its slot leaves the list of slotted links.
void celestial_link_leave(Frame& f, Run&)
{
    const Value links = k_game[celestial_link_id_list];
    const Value at = ds_list_find_index(links, f[id]);
    if (at != -1) ds_list_delete(links, at);
}

// The crisis warning cards name themselves every frame (the first part of stage 42).
void crisis_warnings(Frame& f, Run&)
{
    if (is_key(f, "cFaeriesMark")) {
        global[crisisWarlordWarningGiven] = true;
        global[crisisWarlordWarningID] = f[id];
    }
    if (is_key(f, "cSickness")) {
        global[crisisInfectionWarningGiven] = true;
        global[crisisInfectionWarningID] = f[id];
    }
}

// The lighthouse register and the achievement flags (the last part of stage 43).
void achievement_flags(Frame& f, Run&)
{
    if (is_key(f, "cLighthouse")) global[lighthouseID] = f[id];
    if (!global_flag(achMeal) && card_step::key_in(f, chefMealCards)) global[achMeal] = true;
    if (!global_flag(achGateway) && is_key(f, "cChaosGateway")) global[achGateway] = true;
    // The card's own fields are read through its frame: a card that destroyed itself earlier in
    // this step is no longer found by its id.
    const bool me_slotted =
        is_key(f, "cAlchemist") && f[buildingSlotID] != -1 && card_step::text_is(f, state, "placed");
    if (!global_flag(achAlchemists) && me_slotted) {
        const Value buildings = global[buildingIDList];
        const int n = ds_list_size(buildings).to_int();
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const Value card = ds_list_find_value(buildings, i);
            if (!exists(card) || !slotted_alchemist(card)) continue;
            if (++count >= k_alchemists) {
                global[achAlchemists] = true;
                break;
            }
        }
    }
}

} // namespace card_step
