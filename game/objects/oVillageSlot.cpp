// oVillageSlot: one building place of a village. Every frame, after its outline has followed the
// village card, it keeps its link with the card in it honest and takes its place in the row
// under the village; when the village's trigger flag is up, the first slot to see it resolves
// what the whole village produces (ejections, old trade offers, new cards in every slot). When
// the outline is gone it puts its card back on the board and removes itself.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, z{"z"}, id{"id"}, depth{"depth"}, image_index{"image_index"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var origin{"origin"}, originVillage{"originVillage"}, highlight{"highlight"}, slottedBuildingID{"slottedBuildingID"};
Var tradeSlotKey{"tradeSlotKey"}, citySlot{"citySlot"}, collapsed{"collapsed"}, slot{"slot"};
// Of the village card and of the card in the slot.
Var key{"key"}, type{"type"}, state{"state"}, villageSlots{"villageSlots"}, villageCollapsed{"villageCollapsed"};
Var citySpawnEnemy{"citySpawnEnemy"}, friendship{"friendship"}, friendshipThresholdHostile{"friendshipThresholdHostile"};
Var templeSlotID1{"templeSlotID1"}, templeSlotID2{"templeSlotID2"}, templeSlotID3{"templeSlotID3"};
Var buildingSlotID{"buildingSlotID"}, stackCardIDs{"stackCardIDs"};
// Globals and the game manager's list.
Var peacefulMode{"peacefulMode"}, currentWitch{"currentWitch"}, wonderQuestsGiven{"wonderQuestsGiven"};
Var tradeHubList{"tradeHubList"}, tradeHubRareList{"tradeHubRareList"}, traderRareList{"traderRareList"};
Var ingredientStoreList{"ingredientStoreList"}, wonders_final_list{"wonders_final_list"};

Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn draw_sprite_ext{"draw_sprite_ext"};
Fn wave{"wave"};
Fn create_card{"create_card"};
Fn count_cards{"count_cards"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn ds_list_size{"ds_list_size"};
Fn array_length{"array_length"};
Fn irandom{"irandom"};
Fn show_debug_message{"show_debug_message"};
Fn string{"string"};
namespace builtin {
Fn random{"random"};
}

namespace object = knl_asset::object;
const Value k_slot = object::oVillageSlot;
const Value k_game = object::oGame;
const Value k_highlight_sprite = knl_asset::sprite::sVoidBossAura;
const Value k_collapsed_sprite = knl_asset::sprite::sVillageSlotCollapsed;
// Light blue (red 33, green 182, blue 255), red in the low byte.
constexpr double k_blue = 16758305;
// Slot spacing and the row's drop below the outline, expanded and collapsed, and how far a
// temple's outer slots stand above its middle one.
constexpr double k_slot_width = 170, k_row_offset = 162;
constexpr double k_collapsed_width = 170 * 0.5, k_collapsed_offset = 162 - 80;
constexpr double k_temple_lift = 318;
// Refusals after which a trade draw stops drawing and takes the list's first acceptable key.
constexpr int k_trade_draw_limit = 1000;

bool one_of(const Value& v, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (EqualsText(v, k)) return true;
    return false;
}

struct Sanctum {
    const char* village;
    const char* attack;
    const char* armor;
};
constexpr Sanctum k_sanctums[] = {
    {"cCelestialSanctum", "cWitchsSanctumAttack", "cWitchsSanctumArmor"},
    {"cCulinarySanctum", "cChefSanctumAttack", "cChefSanctumArmor"},
    {"cChaosSanctum", "cChaosSanctumAttack", "cChaosSanctumArmor"},
    {"cPhoenixSanctum", "cPhoenixSanctumAttack", "cPhoenixSanctumArmor"},
};

const Sanctum* sanctum_of(const Value& village_key)
{
    for (const Sanctum& s : k_sanctums)
        if (village_key == s.village) return &s;
    return nullptr;
}

// Chests by village key.
constexpr std::pair<const char*, const char*> k_chests[] = {
    {"cFortuneTeller", "cFortuneChest"},
    {"cPhoenixTamer", "cPhoenixTamerChest"},
    {"cPhoenixTamerWonder", "cPhoenixTamerWonderChest"},
    {"cNexusVillage", "cNexusChest"},
    {"cLighthouseFoundationVillage", "cLighthouseFoundationChest"},
    {"cLighthouseSpireVillage", "cLighthouseSpireChest"},
    {"cLighthouseLampVillage", "cLighthouseLampChest"},
    {"cLighthouseCoreVillage", "cLighthouseCoreChest"},
};

bool chosen(const Value& keys, const Value& candidate)
{
    const int n = array_length(keys).to_int();
    for (int i = 0; i < n; ++i)
        if (keys.at(i) == candidate) return true;
    return false;
}

// One trade key drawn from the list and appended to the chosen keys. A key already chosen, or
// one the caller refuses, is drawn again; after k_trade_draw_limit refusals the list's first
// acceptable key is taken instead, so a list cut too short cannot stall the game, and when the
// list has none the slot gets no offer (-1) and one console line says so.
template <class Refuse>
Value draw_trade_key(Value& keys, const Value& list, int number, Refuse refuse)
{
    auto acceptable = [&](const Value& candidate) { return !chosen(keys, candidate) && !refuse(candidate); };
    Value picked = -1;
    bool found = false;
    const int length = array_length(list).to_int();
    for (int tries = 0; tries < k_trade_draw_limit && !found; ++tries) {
        const Value candidate = list.at(irandom(length - 1).to_int())[key];
        if (acceptable(candidate)) {
            picked = candidate;
            found = true;
        }
    }
    for (int i = 0; i < length && !found; ++i) {
        const Value candidate = list.at(i)[key];
        if (acceptable(candidate)) {
            picked = candidate;
            found = true;
        }
    }
    if (!found)
        show_debug_message("trade slot " + std::to_string(number) + ": no key of its list can be offered");
    keys[array_length(keys)] = picked;
    return picked;
}

// The four offers of a trading village, drawn in order; the trader's first is always reagents.
Value draw_trade_keys(const Value& village_key, const Value& spawn_key)
{
    Value list = village_key == "cIngredientStore" ? global[ingredientStoreList] : global[tradeHubList];
    const Value roll = builtin::random(100);
    const double rare_threshold = spawn_key == "cTraderSlot" ? 35 : 15;
    const bool trader = village_key == "cTrader";
    Value exclusions = Array({"cUmbralMana"});
    if (trader && !blueprint_known_check("cSecondWaypointBlueprint").truthy())
        exclusions[array_length(exclusions)] = "cGemShard";
    auto excluded = [&](const Value& candidate) { return trader && chosen(exclusions, candidate); };

    Value keys = Array({});
    if (trader) keys[0] = "cReagents";
    for (int n = trader ? 2 : 1; n <= 3; ++n) {
        const Value k = draw_trade_key(keys, list, n, excluded);
        if (n == 1) show_debug_message("\n~~~ Trade Hub Slots ~~~");
        show_debug_message("slot_" + std::to_string(n) + "_key: " + string(k).text());
    }
    if (roll > rare_threshold) {
        if (spawn_key == "cTradeHubSlot") list = global[tradeHubRareList];
        if (spawn_key == "cTraderSlot") list = global[traderRareList];
    }
    const Value k = draw_trade_key(keys, list, 4, [&](const Value& candidate) {
        return excluded(candidate) ||
               (candidate == "cAncientWaypointBlueprint" && blueprint_known_check("cAncientWaypointBlueprint").truthy()) ||
               (candidate == "cCouncilQuestGoldenWonder" &&
                !(global[wonderQuestsGiven] < ds_list_size(k_game[wonders_final_list]))) ||
               (candidate == "cWitchsMarkBlueprint" && blueprint_known_check("cWitchsMarkBlueprint").truthy()) ||
               (candidate == "cThornsCrystal" && (global[currentWitch] == "chaos" || global[currentWitch] == "phoenix"));
    });
    show_debug_message("slot_4_key: " + string(k).text());
    return keys;
}

// Runs the body once for each slot of the village, as that slot, in instance order.
template <class Body>
void each_village_slot(Frame& f, const Value& village, Body body)
{
    With(k_slot, [&] {
        if (f[originVillage] == village) body();
    });
}

// What the village produces; run by the slot that first sees the trigger flag up.
void resolve(Frame& f, bool holds)
{
    const Value village = f[originVillage];
    const Value village_key = village[key];
    Value spawn = "cFaerieFighter";
    village[citySpawnEnemy] = false;

    if (!global[peacefulMode].get().truthy() &&
        !one_of(village_key, {"cFortuneTeller", "cNexusVillage", "cCelestialSanctum", "cTradeHub", "cCulinarySanctum",
                              "cIngredientStore", "cChaosSanctum", "cChaosGateway", "cTrader", "cPhoenixSanctum",
                              "cPhoenixTamer", "cPhoenixTamerWonder"}) &&
        holds) {
        const Value card = f[slottedBuildingID];
        card[state] = "jump";
        card[buildingSlotID] = -1;
    }
    const bool trading = one_of(village_key, {"cTradeHub", "cIngredientStore", "cTrader"});
    if (trading && holds)
        each_village_slot(f, village, [&] {
            if (f[slottedBuildingID] != -1) instance_destroy(f[slottedBuildingID]);
        });

    if (village_key == "cVoidNest") spawn = "cVoidBeast";
    if (village_key == "cVoidHive") {
        spawn = "cVoidOgre";
        create_card("cVoidBeast", f[x], f[y], true, false);
    }
    for (const auto& [village_name, chest] : k_chests)
        if (village_key == village_name) spawn = chest;
    const Sanctum* sanctum = sanctum_of(village_key);
    if (sanctum != nullptr)
        each_village_slot(f, village, [&] {
            if (f[slot] == 1) spawn = sanctum->attack;
            if (f[slot] == 2) spawn = sanctum->armor;
            create_card(spawn, f[x], f[y], false, false);
        });
    if (village_key == "cChaosGateway") spawn = "cChaosGatewaySlot";
    if (village_key == "cAncientEmpire") {
        spawn = "cAncientSentinel";
        if (count_cards("cAncientSentinel") < 2) create_card("cAncientSentinel", f[x], f[y], true, false);
    }
    if (trading) {
        if (village_key == "cTradeHub") spawn = "cTradeHubSlot";
        if (village_key == "cIngredientStore") spawn = "cIngredientStoreSlot";
        if (village_key == "cTrader") spawn = "cTraderSlot";
        const Value keys = draw_trade_keys(village_key, spawn);
        each_village_slot(f, village, [&] {
            const int n = Value(f[slot]).to_int();
            if (n >= 1 && n <= 4) f[tradeSlotKey] = keys.at(n - 1);
        });
    }
    if (one_of(village_key, {"cFaerieCity0", "cFaerieCity2", "cFaerieCity3", "cFaerieCity4", "cFaerieCity5",
                             "cFaerieCapital"}) &&
        village[friendship] > village[friendshipThresholdHostile])
        spawn = "cVoidInfection";
    if (sanctum == nullptr) each_village_slot(f, village, [&] { create_card(spawn, f[x], f[y], false, false); });
}

// The card goes back on the board with what is stacked on it; an enemy is destroyed, taken out
// of its own stack list first so that the restack that follows no longer counts it.
void release(Frame& f)
{
    With(f[slottedBuildingID], [&] {
        restack_list();
        f[state] = "placed";
        f[buildingSlotID] = -1;
        if (f[type] == "Enemy") {
            const Value list = f[stackCardIDs];
            const Value at = ds_list_find_index(list, f[id]);
            if (at != -1) ds_list_delete(list, at);
            restack();
            instance_destroy();
        } else {
            restack();
        }
    });
}

} // namespace

// Create: no outline, no village card and nothing slotted yet; the outline that makes a slot
// sets its origin, village and number right after.
KNL_EVENT(oVillageSlot, Create, 0)
{
    f[origin] = -1;
    f[originVillage] = -1;
    f[highlight] = false;
    f[slottedBuildingID] = -1;
    f[tradeSlotKey] = -1;
    f[citySlot] = false;
    f[collapsed] = false;
    // Slotted cards take the slot's height from its first frame on.
    f[z] = 0;
}

// End Step: the link check, then either the place under the village and the trigger, or, with
// the outline gone, the release.
KNL_EVENT(oVillageSlot, Step, 2)
{
    const Value held = f[slottedBuildingID];
    const bool holds = held != -1 && instance_exists(held).truthy() && held[buildingSlotID] == f[id];
    if (!holds) f[slottedBuildingID] = -1;

    // A village card removed after its outline's step leaves the outline for one more frame;
    // the slot does not read the missing card but lets its card go at once.
    const bool outline_there = f[origin] != -1 && instance_exists(f[origin]).truthy();
    if (!outline_there || !instance_exists(f[originVillage]).truthy()) {
        if (holds) release(f);
        return;
    }
    const Value outline = f[origin];
    const Value village = f[originVillage];
    f[collapsed] = village[villageCollapsed];

    bool temple_slot = false;
    if (village[key] == "cTempleOfRites") {
        const Var* const ids[] = {&templeSlotID1, &templeSlotID2, &templeSlotID3};
        const int n = Value(f[slot]).to_int();
        if (f[slot] == n && n >= 1 && n <= 3) {
            village[*ids[n - 1]] = f[id];
            temple_slot = true;
        }
    }

    const bool folded = Value(f[collapsed]).truthy();
    const double w = folded ? k_collapsed_width : k_slot_width;
    const double d = folded ? k_collapsed_offset : k_row_offset;
    const Value count = village[villageSlots];
    const Value half = w * 0.5 * (count - 1);
    if (!(f[slot] > count)) {
        f[x] = outline[x] - half + w * (f[slot] - 1);
        f[y] = outline[y] + d;
        if (temple_slot && (f[slot] == 1 || f[slot] == 3)) f[y] -= k_temple_lift;
    }
    f[depth] = outline[depth] - 1;
    f[z] = outline[z];

    if (!Value(village[citySpawnEnemy]).truthy()) return;
    resolve(f, holds);
}

KNL_EVENT(oVillageSlot, Draw, 0)
{
    if (f[origin] == -1 || !instance_exists(f[origin]).truthy()) {
        instance_destroy();
        return;
    }
    if (Value(f[highlight]).truthy() && f[image_yscale] == 1) {
        const Value w = wave(1.03, 1.06, 1.2, 0);
        draw_sprite_ext(k_highlight_sprite, f[image_index], f[x], f[y], w, w, f[image_angle], f[image_blend],
                        f[image_alpha]);
    }
    if (Value(f[collapsed]).truthy())
        draw_sprite_ext(k_collapsed_sprite, f[image_index], f[x], f[y], 0.35, 0.35, f[image_angle], k_blue,
                        f[image_alpha]);
}
