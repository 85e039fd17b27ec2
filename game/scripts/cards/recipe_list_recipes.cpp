// Script file recipe_list_recipes: seven tables of recipes, each appended by its own script to
// the global recipe list (and the wonders' prerequisites to the prerequisite list) when the game
// manager builds them. The file is data: long rows of card keys stand as they are.
#include "engine/script/knl/knl.h"
#include "game/scripts/data/recipe_lists.h"

using namespace knl;
using game_data::append_prerequisites;
using game_data::append_recipes;
using game_data::PrerequisiteRow;
using game_data::RecipeRow;

namespace {

Var v_terrain_recycler_recipes{"terrain_recycler_recipes"};
Var v_soul_trainer_recipes{"soul_trainer_recipes"};
Var v_cooking_recipes{"cooking_recipes"};
Var v_food_processor_recipes{"food_processor_recipes"};
Var v_faerie_city_recipes{"faerie_city_recipes"};
Var v_wonder_recipes_and_prereqs{"wonder_recipes_and_prereqs"};
Var v_lighthouse_recipes{"lighthouse_recipes"};

Fn terrain_recycler_recipes{"terrain_recycler_recipes"};
Fn soul_trainer_recipes{"soul_trainer_recipes"};
Fn cooking_recipes{"cooking_recipes"};
Fn food_processor_recipes{"food_processor_recipes"};
Fn faerie_city_recipes{"faerie_city_recipes"};
Fn wonder_recipes_and_prereqs{"wonder_recipes_and_prereqs"};
Fn lighthouse_recipes{"lighthouse_recipes"};

// Every rule of the terrain recycler turns two terrain cards into reagents: each pair of the
// eight terrains once, the earlier terrain first, a terrain with itself included.
const RecipeRow k_terrain_recycler[] = {
    {"cReagents", {"cTerrainRecycler", "cForest", "cForest"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cMountain"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cPlains"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cBog"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cRuinedFoundation"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cForest", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cMountain"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cPlains"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cBog"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cRuinedFoundation"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMountain", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cPlains"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cBog"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cRuinedFoundation"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cPlains", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBog", "cBog"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBog", "cRuinedFoundation"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBog", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBog", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBog", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cRuinedFoundation", "cRuinedFoundation"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cRuinedFoundation", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cRuinedFoundation", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cRuinedFoundation", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMoonglade", "cMoonglade"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMoonglade", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMoonglade", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBarrens", "cBarrens"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cBarrens", "cMeadow"}, "building", 1800},
    {"cReagents", {"cTerrainRecycler", "cMeadow", "cMeadow"}, "building", 1800},
};

// The soul trainer turns a trained familiar (or the fated judge) back into a plain familiar.
const RecipeRow k_soul_trainer[] = {
    {"cFamiliar", {"cSoulTrainer", "cFamiliarWarrior"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarMerchant"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarApprentice"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarFated"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarEnvoy"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarFrostweaver"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarScout"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarAstrologian"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarBramblepelt"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFamiliarChef"}, "building", 900},
    {"cFamiliar", {"cSoulTrainer", "cFatedJudge"}, "building", 900},
};

// Dishes from the cauldron and two ingredients, then four dishes fed to the witch card; the keys
// of the last four name what the witch card gains, not a card.
const RecipeRow k_cooking[] = {
    {"cFlameCake", {"cCauldron", "cPepberry", "cWitchsWheat"}, "standard", 900},
    {"cFriendlySoup", {"cCauldron", "cNinthHoney", "cInkyMushroom"}, "standard", 900},
    {"cArchivistsPasta", {"cCauldron", "cInkyMushroom", "cWitchsWheat"}, "standard", 900},
    {"cDiamondPie", {"cCauldron", "cGemFruit", "cVeggiefish"}, "standard", 900},
    {"cHoneyedTreat", {"cCauldron", "cGemFruit", "cNinthHoney"}, "standard", 900},
    {"cSpeedyRoast", {"cCauldron", "cNinthHoney", "cVeggiefish"}, "standard", 900},
    {"cArmoredSmoothie", {"cCauldron", "cShieldNut", "cVeggiefish"}, "standard", 900},
    {"cExplosiveBerrySalad", {"cCauldron", "cPepberry", "cVoidSpice"}, "standard", 900},
    {"cHoneyedTreat heal", {"cHoneyedTreat"}, "standard", 600},
    {"haste", {"cSpeedyRoast"}, "standard", 900},
    {"cShield", {"cArmoredSmoothie"}, "standard", 900},
    {"cSword", {"cFlameCake"}, "standard", 900},
};

// The food processor makes a cooking token from any one of the eight ingredients.
const RecipeRow k_food_processor[] = {
    {"cCookingToken", {"cFoodProcessor", "cInkyMushroom"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cWitchsWheat"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cPepberry"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cGemFruit"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cNinthHoney"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cVeggiefish"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cShieldNut"}, "building", 1800},
    {"cCookingToken", {"cFoodProcessor", "cVoidSpice"}, "building", 1800},
};

// The faerie cities, always in the order city 0 to 5, then the capital: trade and sale, bribe
// and support, the three flames, and the warrior's row for city 0 only.
const RecipeRow k_faerie_city[] = {
    {"cRockGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity0"},
    {"cStardrop", {"cSilversage"}, "city", 3600, "cFaerieCity0"},
    {"cRockGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity1"},
    {"cStardrop", {"cBone"}, "city", 3600, "cFaerieCity1"},
    {"cFloraGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity2"},
    {"cStardrop", {"cRockGlem"}, "city", 3600, "cFaerieCity2"},
    {"cLightningGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity3"},
    {"cStardrop", {"cFloraGlem"}, "city", 3600, "cFaerieCity3"},
    {"cFloraGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity4"},
    {"cStardrop", {"cLightningGlem"}, "city", 3600, "cFaerieCity4"},
    {"cLightningGlem", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCity5"},
    {"cStardrop", {"cCapriHorn"}, "city", 3600, "cFaerieCity5"},
    {"cBone", {"cFamiliarMerchant"}, "city", 3600, "cFaerieCapital"},
    {"cStardrop", {"cMultiGlem"}, "city", 3600, "cFaerieCapital"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity0"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity0"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity1"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity1"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity2"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity2"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity3"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity3"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity4"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity4"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCity5"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCity5"},
    {"faerie bribe", {"cFaerieBribe"}, "city", 7200, "cFaerieCapital"},
    {"cSummonFamiliarFaerieChampion", {"cRequestFaerieSupport"}, "city", 900, "cFaerieCapital"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity0"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity0"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity0"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity1"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity1"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity1"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity2"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity2"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity2"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity3"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity3"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity3"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity4"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity4"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity4"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCity5"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCity5"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCity5"},
    {"flame war", {"cFlameOfWar"}, "city", 1800, "cFaerieCapital"},
    {"flame trade", {"cFlameOfTrade"}, "city", 3600, "cFaerieCapital"},
    {"flame friendship", {"cFlameOfFriendship"}, "city", 1800, "cFaerieCapital"},
    {"cMoondrop", {"cFamiliarWarrior"}, "city", 1800, "cFaerieCity0"},
};

// Each wonder's second tier from its first and five crystals, its third from its second and
// five mana, wonder by wonder.
const RecipeRow k_wonder[] = {
    {"cRecursiveArmor2", {"cRecursiveArmor1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cRecursiveArmor3", {"cRecursiveArmor2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cLunatorium2", {"cLunatorium1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cLunatorium3", {"cLunatorium2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cFatedHourglass2", {"cFatedHourglass1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cFatedHourglass3", {"cFatedHourglass2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cVault2", {"cVault1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cVault3", {"cVault2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cMysticWorkflow2", {"cMysticWorkflow1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cMysticWorkflow3", {"cMysticWorkflow2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cGrandmasterAlchemist2", {"cGrandmasterAlchemist1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cGrandmasterAlchemist3", {"cGrandmasterAlchemist2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cRadiantBeacon2", {"cRadiantBeacon1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cRadiantBeacon3", {"cRadiantBeacon2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cMausoleum2", {"cMausoleum1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cMausoleum3", {"cMausoleum2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cVoidLantern2", {"cVoidLantern1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cVoidLantern3", {"cVoidLantern2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cAcceleratedRites2", {"cAcceleratedRites1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cAcceleratedRites3", {"cAcceleratedRites2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
    {"cTradeConnections2", {"cTradeConnections1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 5400},
    {"cTradeConnections3", {"cTradeConnections2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint", 5400},
};

// What each wonder's first tier needs known before it is offered.
const PrerequisiteRow k_wonder_prerequisites[] = {
    {"cRecursiveArmor1", {"cManaExtractorBlueprint"}},
    {"cLunatorium1", {}},
    {"cFatedHourglass1", {}},
    {"cVault1", {}},
    {"cMysticWorkflow1", {}},
    {"cGrandmasterAlchemist1", {}},
    {"cRadiantBeacon1", {}},
    {"cMausoleum1", {}},
    {"cVoidLantern1", {}},
    {"cAcceleratedRites1", {"cTempleOfRitesBlueprint"}},
    {"cTradeConnections1", {}},
};

// The lighthouse: the lighthouse itself, its four villages, assemblers and components, the
// lighthouse card's own recipe (its time comes from the day clock when it starts) and moondrops.
const RecipeRow k_lighthouse[] = {
    {"cLighthouse", {"cLighthouseBlueprint", "cLighthouseFoundation", "cLighthouseSpire", "cLighthouseLamp", "cLighthouseCore"}, "blueprint", 1800},
    {"cLighthouseFoundationVillage", {"cLighthouseFoundationVillageBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"cLighthouseSpireVillage", {"cLighthouseSpireVillageBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"cLighthouseLampVillage", {"cLighthouseLampVillageBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"cLighthouseCoreVillage", {"cLighthouseCoreVillageBlueprint", "cMoondrop", "cGemHeart"}, "blueprint", 1800},
    {"cLighthouseFoundationAssembler", {"cLighthouseFoundationAssemblerBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cLighthouseSpireAssembler", {"cLighthouseSpireAssemblerBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cLighthouseLampAssembler", {"cLighthouseLampAssemblerBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cLighthouseCoreAssembler", {"cLighthouseCoreAssemblerBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
    {"cLighthouseFoundationComponent", {"cLighthouseFoundationAssembler", "cMana", "cMana", "cMana", "cMana", "cMana"}, "building", 1800},
    {"cLighthouseSpireComponent", {"cLighthouseSpireAssembler", "cGemHeart", "cGemHeart", "cGemHeart", "cGemHeart", "cGemHeart"}, "building", 1800},
    {"cLighthouseLampComponent", {"cLighthouseLampAssembler", "cPotion", "cPotion", "cPotion", "cPotion", "cPotion"}, "building", 1800},
    {"cLighthouseCoreComponent", {"cLighthouseCoreAssembler", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop"}, "building", 1800},
    {"cLighthouse", {"cLighthouse"}, "standard", 9999},
    {"cMoondrop", {"cLighthouseFilled", "cLighthouseFoundationComponent", "cLighthouseSpireComponent", "cLighthouseLampComponent", "cLighthouseCoreComponent"}, "building", 450},
};

} // namespace

KNL_SCRIPT(terrain_recycler_recipes)
{
    append_recipes(k_terrain_recycler);
    return f.ret();
}

KNL_SCRIPT(soul_trainer_recipes)
{
    append_recipes(k_soul_trainer);
    return f.ret();
}

KNL_SCRIPT(cooking_recipes)
{
    append_recipes(k_cooking);
    return f.ret();
}

KNL_SCRIPT(food_processor_recipes)
{
    append_recipes(k_food_processor);
    return f.ret();
}

KNL_SCRIPT(faerie_city_recipes)
{
    append_recipes(k_faerie_city);
    return f.ret();
}

// All 22 recipes first, then the 11 prerequisites; a prerequisite's `required` is a one-key
// array of its own, or noone when nothing is required.
KNL_SCRIPT(wonder_recipes_and_prereqs)
{
    append_recipes(k_wonder);
    append_prerequisites(k_wonder_prerequisites);
    return f.ret();
}

KNL_SCRIPT(lighthouse_recipes)
{
    append_recipes(k_lighthouse);
    return f.ret();
}

// Binds the seven scripts to their globals in the order the file declares them (which is not
// the order the game manager calls them in).
KNL_GLOBAL_SCRIPT(recipe_list_recipes)
{
    const Value self = f.self();
    global[v_terrain_recycler_recipes] = Bind(terrain_recycler_recipes.method(), self);
    global[v_soul_trainer_recipes] = Bind(soul_trainer_recipes.method(), self);
    global[v_cooking_recipes] = Bind(cooking_recipes.method(), self);
    global[v_food_processor_recipes] = Bind(food_processor_recipes.method(), self);
    global[v_faerie_city_recipes] = Bind(faerie_city_recipes.method(), self);
    global[v_wonder_recipes_and_prereqs] = Bind(wonder_recipes_and_prereqs.method(), self);
    global[v_lighthouse_recipes] = Bind(lighthouse_recipes.method(), self);
}
