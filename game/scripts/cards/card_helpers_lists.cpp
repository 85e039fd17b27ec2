// Script file card_helpers, card lists: the fixed pools and sets of card keys the game manager
// builds once at start, as lists of the game object, global key arrays and trade offers.
#include <initializer_list>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var cardStats{"cardStats"};
Var id{"id"};
Var key{"key"};
Var type{"type"};
Var amount{"amount"};
Var valueMultiplier{"valueMultiplier"};

Var booster_starter{"booster_starter"};
Var booster_fate{"booster_fate"};
Var booster_fate_silver{"booster_fate_silver"};
Var booster_ancient{"booster_ancient"};
Var booster_lighthouse{"booster_lighthouse"};
Var booster_message_single{"booster_message_single"};
Var booster_message_default{"booster_message_default"};
Var booster_message_final{"booster_message_final"};
Var explore_starter{"explore_starter"};
Var explore_1{"explore_1"};
Var explore_2{"explore_2"};
Var explore_3{"explore_3"};
Var ruins_list{"ruins_list"};
Var void_ruins_list{"void_ruins_list"};
Var void_chasm_list{"void_chasm_list"};
Var faerie_groves_list{"faerie_groves_list"};
Var loot_voidling{"loot_voidling"};
Var loot_void_beast{"loot_void_beast"};
Var loot_void_icicle{"loot_void_icicle"};
Var loot_void_emergence{"loot_void_emergence"};
Var loot_void_boss{"loot_void_boss"};
Var loot_void_bramble{"loot_void_bramble"};
Var loot_void_colossus{"loot_void_colossus"};
Var loot_faerie_fighter{"loot_faerie_fighter"};
Var loot_faerie_warlord{"loot_faerie_warlord"};
Var chef_ingredients_0{"chef_ingredients_0"};
Var chef_ingredients_1{"chef_ingredients_1"};
Var chef_ingredients_2{"chef_ingredients_2"};
Var chef_ingredients_3{"chef_ingredients_3"};
Var all_ingredients{"all_ingredients"};
Var chaos_gateway_buildings{"chaos_gateway_buildings"};
Var wonders_base_list{"wonders_base_list"};
Var wonders_mid_list{"wonders_mid_list"};
Var wonders_final_list{"wonders_final_list"};
Var all_blueprints{"all_blueprints"};
Var all_quests{"all_quests"};
Var all_faerie_cities{"all_faerie_cities"};
Var all_lands{"all_lands"};
Var advancements_list{"advancements_list"};
Var summonFamiliarPortals{"summonFamiliarPortals"};
Var attackSpellsList{"attackSpellsList"};
Var nonStandardVillages{"nonStandardVillages"};
Var nonProductionBuildings{"nonProductionBuildings"};
Var lockedIntoSlotCards{"lockedIntoSlotCards"};
Var chefRecipeCards{"chefRecipeCards"};
Var chefMealCards{"chefMealCards"};
Var chestCards{"chestCards"};
Var specialChestCards{"specialChestCards"};
Var magnetChestCards{"magnetChestCards"};
Var riteCards{"riteCards"};
Var letterCards{"letterCards"};
Var judgmentQuestCards{"judgmentQuestCards"};
Var gatewayCards{"gatewayCards"};
Var chaosBannedSpells{"chaosBannedSpells"};
Var voidKingCards{"voidKingCards"};
Var voidKingArmCards{"voidKingArmCards"};
Var superVoidKingCards{"superVoidKingCards"};
Var uniqueSpellCards{"uniqueSpellCards"};
Var lighthouseSectionCards{"lighthouseSectionCards"};
Var recordCards{"recordCards"};
Var hazeWhitelist{"hazeWhitelist"};
Var tradeHubList{"tradeHubList"};
Var tradeHubRareList{"tradeHubRareList"};
Var traderRareList{"traderRareList"};
Var ingredientStoreList{"ingredientStoreList"};

Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_copy{"ds_list_copy"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn array_length{"array_length"};
Fn array_push{"array_push"};
Fn variable_instance_exists{"variable_instance_exists"};

const Value k_game = knl_asset::object::oGame;

// A new list of self's, stored in its variable: a copy of another of self's lists when one is
// named, then the keys, appended one at a time in order.
void new_list(Frame& f, const Var& list, std::initializer_list<const char*> keys, const Var* copy_of = nullptr)
{
    f[list] = ds_list_create();
    if (copy_of != nullptr) ds_list_copy(f[list], f[*copy_of]);
    for (const char* k : keys) ds_list_add(f[list], k);
}

// An array literal of card keys.
Value key_array(std::initializer_list<const char*> keys)
{
    Value out = Array({});
    int i = 0;
    for (const char* k : keys) out[i++] = k;
    return out;
}

struct TradeOffer {
    const char* key;
    double amount;
    double value_multiplier;
};

// A new array of trade_entry records, one struct of its own per offer, pushed in order.
Value trade_array(std::initializer_list<TradeOffer> offers)
{
    Value out = Array({});
    for (const TradeOffer& o : offers) {
        Value entry = Struct({{key, o.key}, {amount, o.amount}, {valueMultiplier, o.value_multiplier}});
        array_push(out, entry);
    }
    return out;
}

// The keys of the card table's records of a type, in table order, less those `excluded` names.
// Every record that passes counts, so a key written in two rows stands twice.
void derived_list(Frame& f, const Var& list, const char* wanted_type, bool (*excluded)(const Value&))
{
    f[list] = ds_list_create();
    for (int i = 0; i < array_length(global[cardStats]).to_int(); ++i) {
        Value c = global[cardStats][i];
        if (c[type] != wanted_type) continue;
        const Value k = c[key];
        if (excluded(k)) continue;
        ds_list_add(f[list], k);
    }
}

bool is_one_of(const Value& k, std::initializer_list<const char*> keys)
{
    for (const char* other : keys)
        if (k == other) return true;
    return false;
}

} // namespace

// function card_lists(): run once by the game manager, with the game object as self.
KNL_SCRIPT(card_lists)
{
    // The card packs. "letter" stands for the story letter that card creation puts in its place.
    new_list(f, booster_starter, {"cBeacon", "cExplore", "cStardrop", "cWitch"});
    new_list(f, booster_fate, {"cStardrop", "cStardrop", "cMoondrop"});
    new_list(f, booster_fate_silver, {"cStardrop", "cStardrop", "cMoondrop", "cMoondrop"});
    new_list(f, booster_ancient,
             {"cSummonFamiliarAncient", "cPotion", "cPotion", "cPotion", "cPotion", "cSword", "cShield"});
    new_list(f, booster_lighthouse,
             {"cLighthouseCoreVillageBlueprint", "cLighthouseLampVillageBlueprint", "cLighthouseSpireVillageBlueprint",
              "cLighthouseFoundationVillageBlueprint", "cLighthouseBlueprint"});
    new_list(f, booster_message_single, {"letter"});
    new_list(f, booster_message_default, {"cMoondrop", "letter"});
    new_list(f, booster_message_final, {"cCouncilQuestGoldenWonder", "cMoondrop", "cMoondrop", "letter"});

    // What exploring finds; the later tiers start as copies of the earlier ones.
    new_list(f, explore_starter, {"cCrystal", "cCrystalDeposit", "cForest", "cReagents", "cVoidling", "cSilversage"});
    new_list(f, explore_1, {"cCapri", "cSpellPage"}, &explore_starter);
    new_list(f, explore_2, {"cForest", "cReagents", "cVoidBeast", "cSilversage", "cGemShard", "cSpellPage"});
    new_list(f, explore_3, {}, &explore_2);

    // What the sites give.
    new_list(f, ruins_list, {"cPotion", "cMana", "cStardrop"});
    new_list(f, void_ruins_list, {"cVoidBeast", "cVoidSpike", "cVoidSlime"});
    new_list(f, void_chasm_list, {"cVoidBramble", "cVoidSpike", "cVoidOgre", "cVoidGiantSlime"});
    new_list(f, faerie_groves_list,
             {"cBone", "cVoidSalts", "cVoidBeast", "cVoidOgre", "cRockGlem", "cFloraGlem", "cLightningGlem",
              "cSilverLight", "cVoidChasm"});

    // What each enemy leaves behind.
    new_list(f, loot_voidling, {"cVoidSalts"});
    new_list(f, loot_void_beast, {"cVoidSalts"});
    new_list(f, loot_void_icicle, {"cFrostCrystal"});
    new_list(f, loot_void_emergence, {"cUmbralMana"});
    new_list(f, loot_void_boss, {"cVoidCore"});
    new_list(f, loot_void_bramble, {"cThornsCrystal"});
    new_list(f, loot_void_colossus, {"cSilverLight"});
    new_list(f, loot_faerie_fighter, {"cBone"});
    new_list(f, loot_faerie_warlord, {"cMultiGlem"});

    // The chef's ingredient tiers, each the one before it and more.
    new_list(f, chef_ingredients_0, {"cGemFruit", "cNinthHoney", "cVeggiefish"});
    new_list(f, chef_ingredients_1, {"cShieldNut", "cInkyMushroom"}, &chef_ingredients_0);
    new_list(f, chef_ingredients_2, {"cPepberry", "cWitchsWheat"}, &chef_ingredients_1);
    new_list(f, chef_ingredients_3, {"cVoidSpice"}, &chef_ingredients_2);
    new_list(f, all_ingredients, {}, &chef_ingredients_3);

    // The chaos gateway's buildings and the wonders by tier.
    new_list(f, chaos_gateway_buildings, {"cCultOfChaos", "cChaosTrample", "cChaosIron", "cLuckySkull"});
    new_list(f, wonders_base_list,
             {"cRecursiveArmor1", "cLunatorium1", "cFatedHourglass1", "cVault1", "cMysticWorkflow1",
              "cGrandmasterAlchemist1", "cRadiantBeacon1", "cMausoleum1", "cVoidLantern1", "cAcceleratedRites1",
              "cTradeConnections1"});
    new_list(f, wonders_mid_list,
             {"cRecursiveArmor2", "cLunatorium2", "cFatedHourglass2", "cVault2", "cMysticWorkflow2",
              "cGrandmasterAlchemist2", "cRadiantBeacon2", "cMausoleum2", "cVoidLantern2", "cAcceleratedRites2",
              "cTradeConnections2"});
    new_list(f, wonders_final_list,
             {"cRecursiveArmor3", "cLunatorium3", "cFatedHourglass3", "cVault3", "cMysticWorkflow3",
              "cGrandmasterAlchemist3", "cRadiantBeacon3", "cMausoleum3", "cVoidLantern3", "cAcceleratedRites3",
              "cTradeConnections3"});

    // The lists drawn from the card table by type. Blueprints leave out the first and second
    // wonder tiers (read through the game object, which is self here).
    derived_list(f, all_blueprints, "Blueprint", [](const Value& k) {
        return ds_list_find_index(k_game[wonders_base_list], k) != -1 ||
               ds_list_find_index(k_game[wonders_mid_list], k) != -1;
    });
    derived_list(f, all_quests, "Quest", [](const Value& k) {
        return is_one_of(k, {"cAncientQuest0", "cAncientQuest1", "cAncientQuest2", "cFatedJudgeQuest0",
                             "cFatedJudgeQuest1", "cFatedJudgeQuest2"});
    });
    derived_list(f, all_faerie_cities, "City", [](const Value& k) {
        return is_one_of(k, {"cFaerieCapital", "cAncientEmpire", "cVoidNest", "cVoidHive"});
    });
    derived_list(f, all_lands, "Land", [](const Value& k) { return is_one_of(k, {"cRuinedFoundation"}); });

    // The trade offers of the village trade buildings.
    global[tradeHubList] = trade_array({{"cCrystal", 5, 2},
                                        {"cMana", 2, 2},
                                        {"cUmbralMana", 1, 2},
                                        {"cReagents", 2, 2},
                                        {"cSilversage", 3, 2},
                                        {"cGemShard", 5, 2},
                                        {"cVoidSalts", 5, 2},
                                        {"cBone", 5, 2},
                                        {"cCapri", 1, 2},
                                        {"cSpellPage", 2, 2}});
    global[tradeHubRareList] = trade_array({{"cMoondrop", 1, 50},
                                            {"cVoidCore", 1, 5},
                                            {"cSilverLight", 1, 5},
                                            {"cFrostCrystal", 1, 5},
                                            {"cThornsCrystal", 1, 5},
                                            {"cAncientWaypointBlueprint", 1, 4},
                                            {"cCouncilQuestGoldenWonder", 1, 4},
                                            {"cWitchsMarkBlueprint", 1, 4}});
    global[traderRareList] = trade_array({{"cVoidCore", 1, 5}});
    global[ingredientStoreList] = trade_array({{"cInkyMushroom", 2, 2},
                                               {"cWitchsWheat", 2, 2},
                                               {"cPepberry", 2, 2},
                                               {"cGemFruit", 2, 2},
                                               {"cNinthHoney", 2, 2},
                                               {"cVeggiefish", 2, 2},
                                               {"cShieldNut", 2, 2},
                                               {"cVoidSpice", 2, 2}});

    // The advancements; only this list is guarded against an earlier run of the script.
    if (variable_instance_exists(f[id], "advancements_list").truthy()) ds_list_destroy(f[advancements_list]);
    new_list(f, advancements_list,
             {"cAdvancementSpell", "cAdvancementBuilding", "cAdvancementStorage", "cAdvancementRevive"});

    // The sets of keys other rules treat specially.
    global[summonFamiliarPortals] =
        key_array({"cSummonFamiliar", "cSummonFamiliarFated", "cSummonFamiliarRevival", "cSummonFamiliarAncient",
                   "cSummonFamiliarFaerieChampion", "cPhoenixEgg"});
    global[attackSpellsList] = key_array({"cFireball", "cWeaken", "cWitchsMark", "cExplosiveBerrySalad", "cFreeze",
                                          "cShackle", "cShackledFaerie", "cShackledVoid"});
    global[nonStandardVillages] = key_array({"cFortuneTeller",
                                             "cNexusVillage",
                                             "cAutocaster",
                                             "cCelestialSanctum",
                                             "cTradeHub",
                                             "cCulinarySanctum",
                                             "cIngredientStore",
                                             "cTempleOfRites",
                                             "cChaosSanctum",
                                             "cChaosGateway",
                                             "cJukebox",
                                             "cTrader",
                                             "cLighthouseFoundationVillage",
                                             "cLighthouseSpireVillage",
                                             "cLighthouseLampVillage",
                                             "cLighthouseCoreVillage",
                                             "cFatedDelegate",
                                             "cPhoenixSanctum",
                                             "cPhoenixTamer",
                                             "cPhoenixTamerWonder"});
    global[nonProductionBuildings] =
        key_array({"cFamiliarHome", "cFamiliarNeighborhood", "cFirstWaypoint", "cSecondWaypoint", "cThirdWaypoint",
                   "cAncientWaypoint", "cSunAltar", "cMoonAltar", "cCelestialLink", "cFriendlySoup", "cArchivistsPasta",
                   "cChaosAltar", "cTrainingCampPhoenix", "cSorcerersSchoolPhoenix", "cOutpostPhoenix"});
    global[lockedIntoSlotCards] = key_array(
        {"cFortuneChest",         "cNexusChest",           "cWitchsSanctumArmor",  "cWitchsSanctumAttack",
         "cTradeHubSlot",         "cChefSanctumArmor",     "cChefSanctumAttack",   "cIngredientStoreSlot",
         "cChaosSanctumArmor",    "cChaosSanctumAttack",   "cChaosGatewaySlot",    "cLighthouseFoundationChest",
         "cLighthouseSpireChest", "cLighthouseLampChest",  "cLighthouseCoreChest", "cTraderSlot",
         "cPhoenixSanctumArmor",  "cPhoenixSanctumAttack", "cPhoenixTamerChest",   "cPhoenixTamerWonderChest"});
    global[chefRecipeCards] = key_array({"cFlameCakeRecipe", "cFriendlySoupRecipe", "cArchivistsPastaRecipe",
                                         "cDiamondPieRecipe", "cHoneyedTreatRecipe", "cSpeedyRoastRecipe",
                                         "cArmoredSmoothieRecipe", "cExplosiveBerrySaladRecipe"});
    global[chefMealCards] = key_array({"cFlameCake", "cFriendlySoup", "cArchivistsPasta", "cDiamondPie",
                                       "cHoneyedTreat", "cSpeedyRoast", "cArmoredSmoothie", "cExplosiveBerrySalad"});
    global[chestCards] = key_array({"cStorageChest", "cMagnetChest", "cNexusChest"});
    global[specialChestCards] =
        key_array({"cFortuneChest", "cLighthouseFoundationChest", "cLighthouseSpireChest", "cLighthouseLampChest",
                   "cLighthouseCoreChest", "cPhoenixTamerChest", "cPhoenixTamerWonderChest"});
    global[magnetChestCards] = key_array({"cMagnetChest", "cNexusChest", "cLighthouseFoundationChest",
                                          "cLighthouseSpireChest", "cLighthouseLampChest", "cLighthouseCoreChest"});
    global[riteCards] = key_array({"cRiteOfIron", "cRiteOfRescue", "cRiteOfCourage", "cRiteOfWealth", "cRiteOfFate",
                                   "cRiteOfAbundance", "cRiteOfTheHunt", "cRiteOfTheNewMoon"});
    global[letterCards] = key_array({"cCelestialLetter1", "cCelestialLetter2", "cCelestialLetter3", "cCelestialLetter4",
                                     "cCelestialLetter5", "cChefLetter1",      "cChefLetter2",      "cChefLetter3",
                                     "cChefLetter4",      "cChefLetter5",      "cChaosLetter1",     "cChaosLetter2",
                                     "cChaosLetter3",     "cChaosLetter4",     "cChaosLetter5",     "cPhoenixLetter1",
                                     "cPhoenixLetter2",   "cPhoenixLetter3",   "cPhoenixLetter4",   "cPhoenixLetter5"});
    global[judgmentQuestCards] = key_array({"cFatedJudgeQuest0", "cFatedJudgeQuest1", "cFatedJudgeQuest2"});
    global[gatewayCards] = key_array({"cCultOfChaos", "cChaosTrample", "cChaosIron", "cLuckySkull"});
    global[chaosBannedSpells] = key_array({"cRiteOfIron", "cRiteOfRescue", "cRiteOfCourage", "cFamiliarHealBlueprint"});
    global[voidKingCards] =
        key_array({"cVoidKing1", "cVoidKing2", "cVoidKing3", "cSuperVoidKing1", "cSuperVoidKing2", "cSuperVoidKing3"});
    global[voidKingArmCards] = key_array({"cVoidKing1", "cVoidKing3", "cSuperVoidKing1", "cSuperVoidKing3"});
    global[superVoidKingCards] = key_array({"cSuperVoidKing1", "cSuperVoidKing2", "cSuperVoidKing3"});
    global[uniqueSpellCards] =
        key_array({"cTempleOfRitesBlueprint", "cLighthouseBlueprint", "cLighthouseFoundationVillageBlueprint",
                   "cLighthouseSpireVillageBlueprint", "cLighthouseLampVillageBlueprint",
                   "cLighthouseCoreVillageBlueprint", "cJukeboxBlueprint", "cFatedDelegateBlueprint", "cNexusInABox",
                   "cEverburningBondBlueprint", "cSoulLinkBlueprint"});
    global[lighthouseSectionCards] =
        key_array({"cLighthouseFoundation", "cLighthouseSpire", "cLighthouseLamp", "cLighthouseCore"});
    global[recordCards] =
        key_array({"cRecordTitle", "cRecordCuriousCoven", "cRecordHeartfeltIncantation", "cRecordCelestial",
                   "cRecordChef", "cRecordChaos", "cRecordCombat", "cRecordVoidKing"});
    global[hazeWhitelist] =
        key_array({"cVoidNest", "cVoidHive", "cAncientEmpire", "cFlameOfFriendship", "cFlameOfWar"});

    return f.ret();
}
