// The game manager's recipe and prerequisite lists: its 200 literal recipes in seven tables, its
// 84 literal prerequisites, the loop that turns rows into records, and the build that puts the
// literal tables and the seven recipe scripts' rows in their fixed order. The file is mostly
// data: long rows of card keys stand as they are, one row per line, in list order.
#include "game/scripts/data/recipe_lists.h"

#include "engine/script/knl/knl.h"

using namespace knl;

namespace game_data {

namespace {

Var recipeList{"recipeList"};
Var spellPrerequisites{"spellPrerequisites"};
Var dayTimerMax{"dayTimerMax"};

Fn recipe_record{"recipe_record"};
Fn prerequisite_record{"prerequisite_record"};
Fn array_push{"array_push"};
Fn terrain_recycler_recipes{"terrain_recycler_recipes"};
Fn soul_trainer_recipes{"soul_trainer_recipes"};
Fn lighthouse_recipes{"lighthouse_recipes"};
Fn food_processor_recipes{"food_processor_recipes"};
Fn cooking_recipes{"cooking_recipes"};
Fn wonder_recipes_and_prereqs{"wonder_recipes_and_prereqs"};
Fn faerie_city_recipes{"faerie_city_recipes"};

// Everyday crafts: villages from a land and a beacon, exploring, deposits and ruins, summons,
// familiar upgrades and a few actions. They come first, so they are tried before every other row.
const RecipeRow k_standard[] = {
    {"cForestVillage", {"cForest", "cBeacon"}, "standard", 1800},
    {"cMountainVillage", {"cMountain", "cBeacon"}, "standard", 1800},
    {"cPlainsVillage", {"cPlains", "cBeacon"}, "standard", 1800},
    {"cRuinsVillage", {"cRuins", "cBeacon"}, "standard", 1800},
    {"cBogVillage", {"cBog", "cBeacon"}, "standard", 1800},
    {"cRuinsVillage", {"cRuinedFoundation", "cBeacon"}, "standard", 1800},
    {"cMoongladeVillage", {"cMoonglade", "cBeacon"}, "standard", 1800},
    {"cBarrensVillage", {"cBarrens", "cBeacon"}, "standard", 1800},
    {"cMeadowVillage", {"cMeadow", "cBeacon"}, "standard", 1800},
    {"explore_starter", {"cExplore"}, "standard", 600},
    {"explore_1", {"cExplore1"}, "standard", 600},
    {"explore_2", {"cExplore2"}, "standard", 720},
    {"explore_3", {"cExplore3"}, "standard", 720},
    {"cCrystal", {"cCrystalDeposit"}, "standard", 600},
    {"cFamiliar", {"cSummonFamiliar"}, "standard", 1800},
    {"cBeacon", {"cSummonBeacon"}, "standard", 3600},
    {"ruins_list", {"cRuins"}, "standard", 1000},
    {"cFamiliarFated", {"cSummonFamiliarFated"}, "standard", 1800},
    {"void_rift_list", {"cSummonVoid"}, "standard", 1800},
    {"cFamiliarFrostweaver", {"cFamiliar", "cFrostCrystal"}, "standard", 900},
    {"cGemShard", {"cGemDeposit"}, "standard", 600},
    {"cMagnetChest", {"cMagnet", "cStorageChest"}, "standard", 900},
    {"void_ruins_list", {"cVoidRuins"}, "standard", 3600},
    {"cSword", {"cSword"}, "standard", 900},
    {"cShield", {"cShield"}, "standard", 900},
    {"revival", {"cSummonFamiliarRevival"}, "standard", 1800},
    {"cFamiliarAncient", {"cSummonFamiliarAncient"}, "standard", 1800},
    {"cCardPackAncient", {"cAncientEmpireFriendly"}, "standard", k_eight_days},  // 72000 on a 9000-frame day
    {"faerie_groves_list", {"cFaerieGroves"}, "standard", 3600},
    {"void_chasm_list", {"cVoidChasm"}, "standard", 3600},
    {"cFamiliarBramblepelt", {"cFamiliar", "cThornsCrystal"}, "standard", 900},
    {"cMultiGlem", {"cRockGlem", "cFloraGlem", "cLightningGlem"}, "standard", 900},
    {"cFamiliarFaerieChampion", {"cSummonFamiliarFaerieChampion"}, "standard", 1800},
    {"cVoidWarning", {"cVoidWarning"}, "standard", 9999},
    {"return orders", {"cReturnOrders"}, "standard", 300},
    {"cSpellPage", {"cAbandonedLibrary"}, "standard", 600},
};

// A blueprint card with its materials makes a building, a spell card or a spell's effect.
const RecipeRow k_blueprint[] = {
    {"cSummonBeacon", {"cBeaconBlueprint", "cMoondrop", "cMoondrop", "cMoondrop"}, "blueprint", 1200},
    {"cAlchemist", {"cAlchemistBlueprint", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cManaExtractor", {"cManaExtractorBlueprint", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cSummonFamiliar", {"cFamiliarBlueprint", "cMana", "cReagents"}, "blueprint", 1200},
    {"cHealBlueprint", {"cHealBlueprint", "cSilversage", "cSilversage", "cReagents"}, "blueprint", 600},
    {"cHerbalist", {"cHerbalistBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cCrystalQuarry", {"cCrystalQuarryBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cVillageUpgrade", {"cVillageUpgradeBlueprint", "cMoondrop", "cReagents"}, "blueprint", 1800},
    {"cTrainingCamp", {"cTrainingCampBlueprint", "cCrystal", "cCrystal", "cCrystal", "cVoidSalts"}, "blueprint", 1800},
    {"cMarket", {"cMarketBlueprint", "cCrystal", "cCrystal", "cCrystal", "cStardrop"}, "blueprint", 1800},
    {"cStorageChest", {"cStorageChestBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cFirstWaypoint", {"cFirstWaypointBlueprint", "cMana", "cMana"}, "blueprint", 1800},
    {"cFamiliarHome", {"cFamiliarHomeBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cTerrainRecycler", {"cTerrainRecyclerBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cCapriPen", {"cCapriPenBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cSorcerersSchool", {"cSorcerersSchoolBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCapriHorn", "cCapriHorn"}, "blueprint", 1800},
    {"cFamiliarHealBlueprint", {"cFamiliarHealBlueprint", "cSilversage", "cSilversage", "cSilversage", "cSilversage", "cSilversage", "cReagents"}, "blueprint", 900},
    {"cSuperFamiliarHealBlueprint", {"cSuperFamiliarHealBlueprint", "cSilverLight", "cReagents"}, "blueprint", 900},
    {"cEmbassy", {"cEmbassyBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cFaerieBribe", {"cFaerieBribeBlueprint", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop"}, "blueprint", 900},
    {"cTempleOfRites", {"cTempleOfRitesBlueprint", "cMoondrop", "cBone"}, "blueprint", 1800},
    {"cShackle", {"cShackleBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"}, "blueprint", 900},
    {"cBottleVillage", {"cBottleVillageBlueprint", "cMoondrop", "cMoondrop", "cPotion"}, "blueprint", 1800},
    {"cSecondWaypoint", {"cSecondWaypointBlueprint", "cFirstWaypoint", "cFirstWaypoint", "cCapriHorn"}, "blueprint", 1800},
    {"cGemForge", {"cGemForgeBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cMagnet", {"cMagnetBlueprint", "cCrystal", "cGemHeart"}, "blueprint", 1800},
    {"cMagnetLand", {"cMagnetLandBlueprint", "cMagnet"}, "blueprint", 900},
    {"cMagnetIngredient", {"cMagnetIngredientBlueprint", "cMagnet"}, "blueprint", 900},
    {"cMagnetFireball", {"cMagnetFireballBlueprint", "cMagnet"}, "blueprint", 900},
    {"cSunAltar", {"cSunAltarBlueprint", "cCrystal", "cCrystal", "cGemHeart", "cVoidCore"}, "blueprint", 1800},
    {"cMoonAltar", {"cMoonAltarBlueprint", "cCrystal", "cCrystal", "cGemHeart", "cVoidCore"}, "blueprint", 1800},
    {"cSpellArchive", {"cSpellArchiveBlueprint", "cCrystal", "cCrystal", "cSpellPage"}, "blueprint", 1800},
    {"cFireball", {"cFireballBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"}, "blueprint", 900},
    {"cWeaken", {"cWeakenBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"}, "blueprint", 900},
    {"cFreeze", {"cFreezeBlueprint", "cFrostCrystal", "cReagents", "cSpellPage"}, "blueprint", 900},
    {"cWitchsMark", {"cWitchsMarkBlueprint", "cMana", "cMana", "cReagents", "cSpellPage", "cSpellPage"}, "blueprint", 900},
    {"all_lands", {"cPathfindingBlueprint", "cBone", "cBone"}, "blueprint", 900},
    {"cDarkRitual", {"cDarkRitualBlueprint", "cSpellPage", "cReagents"}, "blueprint", 1800},
    {"cNexusVillage", {"cNexusVillageBlueprint", "cMoondrop", "cMagnet", "cMagnet", "cMagnet", "cMagnet"}, "blueprint", 1800},
    {"cNexusVillage", {"cNexusInABox", "cMoondrop", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cAutocaster", {"cAutocasterBlueprint", "cGemHeart", "cSpellPage"}, "blueprint", 1800},
    {"cSoulTrainer", {"cSoulTrainerBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cRequestFaerieSupport", {"cRequestFaerieSupportBlueprint", "cMana", "cReagents"}, "blueprint", 900},
    {"cThirdWaypoint", {"cThirdWaypointBlueprint", "cSecondWaypoint", "cSecondWaypoint", "cGemHeart"}, "blueprint", 1800},
    {"cWatchtower", {"cWatchtowerBlueprint", "cGemHeart", "cCrystal"}, "blueprint", 1800},
    {"cVoidWorkshop", {"cVoidWorkshopBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cBlacksmith", {"cBlacksmithBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cArmory", {"cArmoryBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cGemQuarry", {"cGemQuarryBlueprint", "cGemShard", "cGemShard", "cGemShard", "cGemShard"}, "blueprint", 1800},
    {"cOutpost", {"cOutpostBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cFamiliarNeighborhood", {"cFamiliarNeighborhoodBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cSummonFamiliarRevival", {"cRevivalBlueprint", "cCorpse", "cSilverLight", "cMana", "cReagents"}, "blueprint", 600},
    {"cTradeHub", {"cTradeHubBlueprint", "cMoondrop", "cGemHeart", "cStardrop"}, "blueprint", 1800},
    {"cAutosorter", {"cAutosorterBlueprint", "cGemHeart", "cCrystal"}, "blueprint", 1800},
    {"cJukebox", {"cJukeboxBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"burial spell", {"cBurialBlueprint", "cCorpse", "cCorpse"}, "blueprint", 600},
    {"cFatedDelegate", {"cFatedDelegateBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"cAncientWaypoint", {"cAncientWaypointBlueprint", "cThirdWaypoint", "cThirdWaypoint", "cShield", "cSword"}, "blueprint", 7200},
};

// The buildings' production, the building card first in every row.
const RecipeRow k_building[] = {
    {"cPotion", {"cAlchemist"}, "building", 9000},
    {"cMana", {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"}, "building", 1800},
    {"cSilversage", {"cHerbalist", "cSilversage"}, "building", 3600},
    {"cCrystal", {"cCrystalQuarry"}, "building", 3600},
    {"cFamiliarWarrior", {"cTrainingCamp", "cFamiliar", "cMana"}, "building", 900},
    {"cFamiliarMerchant", {"cMarket", "cFamiliar", "cMana"}, "building", 900},
    {"cCapriHorn", {"cCapriPen", "cCapri"}, "building", 7200},
    {"cFamiliarApprentice", {"cSorcerersSchool", "cFamiliar", "cMana"}, "building", 900},
    {"cVillageUpgrade", {"cVillageUpgrade"}, "building", 1800},
    {"cFamiliarEnvoy", {"cEmbassy", "cFamiliar", "cMana"}, "building", 900},
    {"cGemHeart", {"cGemForge", "cGemShard", "cGemShard", "cGemShard"}, "building", 1800},
    {"cSpellPage", {"cSpellArchive", "cCapriHorn", "cCapriHorn"}, "building", 1800},
    {"cDarkRitual", {"cDarkRitual"}, "building", 1800},
    {"cUmbralMana", {"cVoidWorkshop", "cVoidSalts", "cVoidSalts", "cVoidSalts", "cVoidSalts", "cVoidSalts", "cMana"}, "building", 1800},
    {"cSword", {"cBlacksmith", "cUmbralMana", "cReagents"}, "building", 900},
    {"cShield", {"cArmory", "cUmbralMana", "cReagents"}, "building", 900},
    {"cGemShard", {"cGemQuarry"}, "building", 3600},
    {"cFamiliarScout", {"cOutpost", "cFamiliar", "cMana"}, "building", 900},
    {"cAncientWaypoint", {"cAncientWaypoint"}, "building", 9999},
};

// An enemy's fight: each enemy's one row names the loot list it yields (the ancient sentinel
// yields a bone itself). Every bout lasts 360 frames.
const RecipeRow k_enemy[] = {
    {"loot_voidling", {"cVoidling"}, "enemy", 360},
    {"loot_void_beast", {"cVoidBeast"}, "enemy", 360},
    {"loot_voidling", {"cVoidSpike"}, "enemy", 360},
    {"loot_voidling", {"cVoidSlime"}, "enemy", 360},
    {"loot_voidling", {"cVoidSmallSlime"}, "enemy", 360},
    {"loot_voidling", {"cVoidGiantSlime"}, "enemy", 360},
    {"loot_void_icicle", {"cVoidIcicle"}, "enemy", 360},
    {"loot_voidling", {"cVoidCocoon"}, "enemy", 360},
    {"loot_void_emergence", {"cVoidEmergence"}, "enemy", 360},
    {"loot_voidling", {"cVoidShieldling"}, "enemy", 360},
    {"loot_void_boss", {"cVoidBoss"}, "enemy", 360},
    {"loot_void_bramble", {"cVoidBramble"}, "enemy", 360},
    {"loot_voidling", {"cVoidOgre"}, "enemy", 360},
    {"loot_void_colossus", {"cVoidColossus"}, "enemy", 360},
    {"loot_voidling", {"cVoidInfection"}, "enemy", 360},
    {"loot_voidling", {"cVoidBomb"}, "enemy", 360},
    {"loot_voidling", {"cVoidTouchedPhoenix"}, "enemy", 360},
    {"loot_void_boss", {"cVoidHerald"}, "enemy", 360},
    {"loot_voidling", {"cVoidMote"}, "enemy", 360},
    {"loot_void_colossus", {"cVoidKing1"}, "enemy", 360},
    {"loot_void_boss", {"cVoidKing2"}, "enemy", 360},
    {"loot_void_colossus", {"cVoidKing3"}, "enemy", 360},
    {"loot_void_colossus", {"cSuperVoidKing1"}, "enemy", 360},
    {"loot_void_boss", {"cSuperVoidKing2"}, "enemy", 360},
    {"loot_void_colossus", {"cSuperVoidKing3"}, "enemy", 360},
    {"loot_faerie_fighter", {"cFaerieFighter"}, "enemy", 360},
    {"loot_faerie_fighter", {"cFaerieChampion"}, "enemy", 360},
    {"loot_faerie_warlord", {"cFaerieWarlord"}, "enemy", 360},
    {"cBone", {"cAncientSentinel"}, "enemy", 360},
};

// Quest cards and their payment make card packs and spell choices.
const RecipeRow k_quest[] = {
    {"cCardPackFate", {"cCouncilQuest0", "cCrystal", "cCrystal"}, "quest", 200},
    {"cCardPackFate", {"cCouncilQuest1", "cReagents", "cReagents"}, "quest", 200},
    {"cCardPackFate", {"cCouncilQuest5", "cCapriHorn", "cCapriHorn"}, "quest", 200},
    {"cCardPackFate", {"cCouncilQuest9", "cGemShard", "cGemShard"}, "quest", 200},
    {"cCardPackFateSilver", {"cCouncilQuest0Silver", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "quest", 200},
    {"cCardPackFateSilver", {"cCouncilQuest1Silver", "cReagents", "cReagents", "cReagents", "cReagents", "cReagents", "cReagents"}, "quest", 200},
    {"cCardPackFateSilver", {"cCouncilQuest5Silver", "cCapriHorn", "cCapriHorn", "cCapriHorn", "cCapriHorn", "cCapriHorn", "cCapriHorn"}, "quest", 200},
    {"cCardPackFateSilver", {"cCouncilQuest9Silver", "cGemShard", "cGemShard", "cGemShard", "cGemShard", "cGemShard", "cGemShard"}, "quest", 200},
    {"cCardPackFateSilver", {"cCouncilQuestSilverFamiliar"}, "standard", 200},
    {"cCouncilQuestGolden", {"cCouncilQuestGolden", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop"}, "quest", 200},
    {"cCouncilQuestGoldenWonder", {"cCouncilQuestGoldenWonder", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop"}, "quest", 200},
    {"cAncientQuest0", {"cAncientQuest0", "cMoondrop", "cMoondrop"}, "quest", 200},
};

// The celestial witch's rows (1 to 8), then the chef witch's (9 to 18).
const RecipeRow k_celestial_and_chef[] = {
    {"cCelestialLink", {"cCelestialLinkBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCelestialDew", "cCelestialDew", "cCelestialDew"}, "blueprint", 1800},
    {"cCelestialSource", {"cCelestialSourceBlueprint", "cCelestialDew", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cAstrolabe", {"cAstrolabeBlueprint", "cCelestialDew", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cCelestialSanctum", {"cCelestialSanctumBlueprint", "cMoondrop", "cGemHeart", "cCelestialDew"}, "blueprint", 1800},
    {"cCelestialDew", {"cCelestialSource"}, "building", 7200},
    {"cFamiliarAstrologian", {"cAstrolabe", "cFamiliar", "cMana"}, "building", 900},
    {"cWitchsSanctumArmor", {"cWitchsSanctumArmor", "cWitch", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew"}, "building", 900},
    {"cWitchsSanctumAttack", {"cWitchsSanctumAttack", "cWitch", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew", "cCelestialDew"}, "building", 900},
    {"cCauldron", {"cCauldronBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cFoodProcessor", {"cFoodProcessorBlueprint", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cGreenhouse", {"cGreenhouseBlueprint", "cCookingToken", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cChefsBlock", {"cChefsBlockBlueprint", "cCookingToken", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cCulinarySanctum", {"cCulinarySanctumBlueprint", "cMoondrop", "cGemHeart", "cCookingToken"}, "blueprint", 1800},
    {"cIngredientStore", {"cIngredientStoreBlueprint", "cMoondrop", "cGemHeart", "cCookingToken"}, "blueprint", 1800},
    {"all_ingredients", {"cGreenhouse"}, "building", 5400},
    {"cFamiliarChef", {"cChefsBlock", "cFamiliar", "cMana"}, "building", 900},
    {"cWitchsSanctumArmor", {"cChefSanctumArmor", "cWitch", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken"}, "building", 900},
    {"cWitchsSanctumAttack", {"cChefSanctumAttack", "cWitch", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken", "cCookingToken"}, "building", 900},
};

// The chaos witch's rows (1 to 9), then the phoenix witch's (10 to 28).
const RecipeRow k_chaos_and_phoenix[] = {
    {"cChaosSanctum", {"cChaosSanctumBlueprint", "cMoondrop", "cGemHeart", "cChaosSkull"}, "blueprint", 1800},
    {"cVoidCaller", {"cVoidCallerBlueprint", "cChaosSkull", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cChaosAltar", {"cChaosAltarBlueprint", "cChaosSkull", "cGemHeart", "cVoidCore"}, "blueprint", 1800},
    {"cChaosGateway", {"cChaosGatewayBlueprint", "cChaosSkull", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cFireball", {"cFlamebloodBlueprint", "cChaosSkull", "cMana"}, "blueprint", 900},
    {"cVoidling", {"cVoidCaller"}, "building", 7200},
    {"cWitchsSanctumArmor", {"cChaosSanctumArmor", "cWitch", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull"}, "building", 900},
    {"cWitchsSanctumAttack", {"cChaosSanctumAttack", "cWitch", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull", "cChaosSkull"}, "building", 900},
    {"cChaosWatchtower", {"cChaosWatchtowerBlueprint", "cGemHeart", "cCrystal"}, "blueprint", 1800},
    {"cFamiliarPhoenix", {"cPhoenixEgg"}, "standard", 5400},
    {"cFireball", {"cPhoenixFlameBlueprint", "cEmber", "cMana"}, "blueprint", 900},
    {"cPhoenixTreat", {"cPhoenixTreatBlueprint", "cEmber", "cEmber"}, "blueprint", 900},
    {"cPhoenixTreat heal", {"cPhoenixTreat"}, "standard", 600},
    {"cEmberHearth", {"cEmberHearthBlueprint", "cEmber", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cEmber", {"cEmberHearth"}, "building", 7200},
    {"cPhoenixSanctum", {"cPhoenixSanctumBlueprint", "cMoondrop", "cGemHeart", "cEmber"}, "blueprint", 1800},
    {"cWitchsSanctumArmor", {"cPhoenixSanctumArmor", "cWitch", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber"}, "building", 900},
    {"cWitchsSanctumAttack", {"cPhoenixSanctumAttack", "cWitch", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber", "cEmber"}, "building", 900},
    {"cEverburningBond", {"cEverburningBondBlueprint", "cEmber", "cEmber", "cEmber", "cMana"}, "blueprint", 1800},
    {"cSoulLink", {"cSoulLinkBlueprint", "cEmber", "cEmber", "cEmber", "cMana"}, "blueprint", 1800},
    {"cFlameOfWar", {"cFlameOfWarBlueprint", "cMana", "cReagents"}, "blueprint", 1800},
    {"cFlameOfTrade", {"cFlameOfTradeBlueprint", "cMana", "cReagents"}, "blueprint", 1800},
    {"cFlameOfFriendship", {"cFlameOfFriendshipBlueprint", "cMana", "cReagents"}, "blueprint", 1800},
    {"cPhoenixMonument", {"cPhoenixMonumentBlueprint", "cEmber", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cPhoenixMonolith", {"cPhoenixMonolithBlueprint", "cPhoenixMonument", "cPhoenixMonument", "cPhoenixMonument", "cGemHeart"}, "blueprint", 1800},
    {"cTrainingCampPhoenix", {"cTrainingCampPhoenixBlueprint", "cCrystal", "cCrystal", "cCrystal", "cVoidSalts"}, "blueprint", 1800},
    {"cSorcerersSchoolPhoenix", {"cSorcerersSchoolPhoenixBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCapriHorn", "cCapriHorn"}, "blueprint", 1800},
    {"cOutpostPhoenix", {"cOutpostPhoenixBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
};

// Which blueprints and spells the spell choice may offer once which keys are known, and to which
// witch alone; rows 1, 60 and 63 need nothing.
const PrerequisiteRow k_prerequisites[] = {
    {"cManaExtractorBlueprint", {}},
    {"cVillageUpgradeBlueprint", {"cManaExtractorBlueprint"}},
    {"cHerbalistBlueprint", {"cManaExtractorBlueprint"}},
    {"cCrystalQuarryBlueprint", {"cManaExtractorBlueprint"}},
    {"cTrainingCampBlueprint", {"cManaExtractorBlueprint"}},
    {"cMarketBlueprint", {"cManaExtractorBlueprint"}},
    {"cStorageChestBlueprint", {"cVillageUpgradeBlueprint", "cCrystalQuarryBlueprint", "cHerbalistBlueprint"}},
    {"cFirstWaypointBlueprint", {"cStorageChestBlueprint"}},
    {"cFamiliarHomeBlueprint", {"cFirstWaypointBlueprint"}},
    {"cTerrainRecyclerBlueprint", {"cFirstWaypointBlueprint"}},
    {"cCapriPenBlueprint", {"cFirstWaypointBlueprint"}},
    {"cSorcerersSchoolBlueprint", {"cCapriPenBlueprint"}},
    {"cFamiliarHealBlueprint", {"cSorcerersSchoolBlueprint"}},
    {"cFireballBlueprint", {"cSorcerersSchoolBlueprint"}},
    {"cEmbassyBlueprint", {"cFirstWaypointBlueprint", "cMarketBlueprint"}},
    {"cFaerieBribeBlueprint", {"cEmbassyBlueprint"}},
    {"cSoulTrainerBlueprint", {"cFirstWaypointBlueprint"}},
    {"cBottleVillageBlueprint", {"cCapriPenBlueprint"}},
    {"cTempleOfRitesBlueprint", {"cTrainingCampBlueprint", "cSorcerersSchoolBlueprint", "cBottleVillageBlueprint"}},
    {"cShackleBlueprint", {"cTempleOfRitesBlueprint", "cSecondWaypointBlueprint"}},
    {"cSecondWaypointBlueprint", {"cTempleOfRitesBlueprint"}},
    {"cGemForgeBlueprint", {"cSecondWaypointBlueprint"}},
    {"cMagnetBlueprint", {"cGemForgeBlueprint"}},
    {"cSunAltarBlueprint", {"cGemForgeBlueprint"}},
    {"cMoonAltarBlueprint", {"cGemForgeBlueprint"}},
    {"cSpellArchiveBlueprint", {"cGemForgeBlueprint"}},
    {"cWeakenBlueprint", {"cSpellArchiveBlueprint", "cFireballBlueprint"}},
    {"cFreezeBlueprint", {"cSpellArchiveBlueprint", "cFireballBlueprint"}},
    {"cPathfindingBlueprint", {"cSpellArchiveBlueprint"}},
    {"cDarkRitualBlueprint", {"cSpellArchiveBlueprint", "cNexusVillageBlueprint"}},
    {"cNexusVillageBlueprint", {"cMagnetBlueprint"}},
    {"cAutocasterBlueprint", {"cNexusVillageBlueprint"}},
    {"cRequestFaerieSupportBlueprint", {"cFaerieBribeBlueprint", "cSecondWaypointBlueprint"}},
    {"cThirdWaypointBlueprint", {"cNexusVillageBlueprint", "cSpellArchiveBlueprint", "cFamiliarHomeBlueprint"}},
    {"cWatchtowerBlueprint", {"cThirdWaypointBlueprint"}},
    {"cVoidWorkshopBlueprint", {"cThirdWaypointBlueprint"}},
    {"cBlacksmithBlueprint", {"cVoidWorkshopBlueprint"}},
    {"cArmoryBlueprint", {"cVoidWorkshopBlueprint"}},
    {"cGemQuarryBlueprint", {"cThirdWaypointBlueprint"}},
    {"cOutpostBlueprint", {"cThirdWaypointBlueprint"}},
    {"cFamiliarNeighborhoodBlueprint", {"cVoidWorkshopBlueprint"}},
    {"cRevivalBlueprint", {"cVoidWorkshopBlueprint"}},
    {"cTradeHubBlueprint", {"cThirdWaypointBlueprint"}},
    {"cAutosorterBlueprint", {"cThirdWaypointBlueprint"}},
    {"cBurialBlueprint", {"cRevivalBlueprint"}},
    {"cFatedDelegateBlueprint", {"cAutocasterBlueprint", "cBlacksmithBlueprint", "cArmoryBlueprint"}},
    {"cCelestialLinkBlueprint", {"cManaExtractorBlueprint", "cFirstWaypointBlueprint"}, "celestial"},
    {"cCelestialSourceBlueprint", {"cSecondWaypointBlueprint"}, "celestial"},
    {"cAstrolabeBlueprint", {"cCelestialSourceBlueprint"}, "celestial"},
    {"cCelestialSanctumBlueprint", {"cCelestialSourceBlueprint", "cGemForgeBlueprint"}, "celestial"},
    {"cFoodProcessorBlueprint", {"cSecondWaypointBlueprint"}, "chef"},
    {"cGreenhouseBlueprint", {"cFoodProcessorBlueprint"}, "chef"},
    {"cChefsBlockBlueprint", {"cFoodProcessorBlueprint"}, "chef"},
    {"cCulinarySanctumBlueprint", {"cFoodProcessorBlueprint", "cGemForgeBlueprint"}, "chef"},
    {"cIngredientStoreBlueprint", {"cThirdWaypointBlueprint", "cCulinarySanctumBlueprint", "cGreenhouseBlueprint"}},
    {"cChaosAltarBlueprint", {"cGemForgeBlueprint"}, "chaos"},
    {"cChaosSanctumBlueprint", {"cChaosTrample", "cGemForgeBlueprint"}, "chaos"},
    {"cFlamebloodBlueprint", {"cFireballBlueprint"}, "chaos"},
    {"cChaosWatchtowerBlueprint", {"cThirdWaypointBlueprint"}, "chaos"},
    {"cCultOfChaos", {}},
    {"cChaosTrample", {"cCultOfChaos", "cSecondWaypointBlueprint"}},
    {"cChaosIron", {"cCultOfChaos"}},
    {"cLuckySkull", {}},
    {"cPhoenixFlameBlueprint", {"cFireballBlueprint"}, "phoenix"},
    {"cPhoenixTreatBlueprint", {"cManaExtractorBlueprint"}, "phoenix"},
    {"cEmberHearthBlueprint", {"cFirstWaypointBlueprint"}, "phoenix"},
    {"cPhoenixSanctumBlueprint", {"cEmberHearthBlueprint", "cGemForgeBlueprint"}, "phoenix"},
    {"cEverburningBondBlueprint", {"cEmberHearthBlueprint", "cPhoenixSanctumBlueprint"}, "phoenix"},
    {"cSoulLinkBlueprint", {"cEmberHearthBlueprint"}, "phoenix"},
    {"cFlameOfTradeBlueprint", {"cManaExtractorBlueprint"}, "phoenix"},
    {"cFlameOfFriendshipBlueprint", {"cFirstWaypointBlueprint", "cFlameOfTradeBlueprint"}, "phoenix"},
    {"cPhoenixMonumentBlueprint", {"cFirstWaypointBlueprint"}, "phoenix"},
    {"cPhoenixMonolithBlueprint", {"cVoidWorkshopBlueprint"}, "phoenix"},
    {"cTrainingCampPhoenixBlueprint", {"cManaExtractorBlueprint"}, "phoenix"},
    {"cSorcerersSchoolPhoenixBlueprint", {"cCapriPenBlueprint"}, "phoenix"},
    {"cOutpostPhoenixBlueprint", {"cThirdWaypointBlueprint"}, "phoenix"},
    {"cRiteOfIron", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfRescue", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfCourage", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfWealth", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfFate", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfAbundance", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfTheHunt", {"cTempleOfRitesBlueprint"}},
    {"cRiteOfTheNewMoon", {"cTempleOfRitesBlueprint"}},
};

// Rows first to last of a table, counted from 1 as the table counts them.
template <size_t N>
std::span<const RecipeRow> table_rows(const RecipeRow (&table)[N], size_t first, size_t last)
{
    return std::span<const RecipeRow>(table).subspan(first - 1, last - first + 1);
}

// A new array of the keys up to the first empty place.
template <size_t N>
Value keys_of(const std::array<const char*, N>& keys)
{
    Value out = Array({});
    for (size_t i = 0; i < N && keys[i] != nullptr; ++i) out[int(i)] = keys[i];
    return out;
}

} // namespace

void append_recipes(std::span<const RecipeRow> rows)
{
    for (const RecipeRow& row : rows) {
        const Value craft_time = row.craft_time == k_eight_days ? global[dayTimerMax].get() * Value(8)
                                                                : Value(row.craft_time);
        const Value record = row.city != nullptr
                                 ? New(recipe_record, row.key, keys_of(row.recipe), row.type, craft_time, row.city)
                                 : New(recipe_record, row.key, keys_of(row.recipe), row.type, craft_time);
        array_push(global[recipeList], record);
    }
}

void append_prerequisites(std::span<const PrerequisiteRow> rows)
{
    for (const PrerequisiteRow& row : rows) {
        const Value required = row.required[0] != nullptr ? keys_of(row.required) : Value(noone.number);
        const Value record = row.witch != nullptr ? New(prerequisite_record, row.key, required, row.witch)
                                                  : New(prerequisite_record, row.key, required);
        array_push(global[spellPrerequisites], record);
    }
}

// The scripts' rows sit among the literal ones, so each script's rows are tried after every
// literal row before its call and before every literal row after it. The prerequisite list is
// made only once the last witch's recipes are in, right before its rows.
void build_recipe_lists()
{
    global[recipeList] = Array({});
    append_recipes(k_standard);
    append_recipes(k_blueprint);
    append_recipes(table_rows(k_building, 1, 2));
    terrain_recycler_recipes();
    append_recipes(table_rows(k_building, 3, 17));
    soul_trainer_recipes();
    append_recipes(table_rows(k_building, 18, 19));
    lighthouse_recipes();
    append_recipes(k_enemy);
    append_recipes(k_quest);
    append_recipes(table_rows(k_celestial_and_chef, 1, 15));
    food_processor_recipes();
    append_recipes(table_rows(k_celestial_and_chef, 16, 18));
    cooking_recipes();
    append_recipes(k_chaos_and_phoenix);
    global[spellPrerequisites] = Array({});
    append_prerequisites(k_prerequisites);
    wonder_recipes_and_prereqs();
    faerie_city_recipes();
}

} // namespace game_data
