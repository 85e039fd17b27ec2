// Stand-in for the card object's create event until the card object is written: gives a new
// card the starting variables the card helpers read and write.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var id{"id"};
Var mask_index{"mask_index"};
Var key{"key"};
Var name{"name"};
Var desc{"desc"};
Var flavor{"flavor"};
Var type{"type"};
Var value{"value"};
Var stackable{"stackable"};
Var state{"state"};
Var z{"z"};
Var collapsed{"collapsed"};
Var cardTop{"cardTop"};
Var cardTopPrevious{"cardTopPrevious"};
Var cardBelow{"cardBelow"};
Var cardsInStack{"cardsInStack"};
Var cardsInStackChecked{"cardsInStackChecked"};
Var stackCardIDs{"stackCardIDs"};
Var maxStackSize{"maxStackSize"};
Var cardNameplateHeight{"cardNameplateHeight"};
Var cardStackY{"cardStackY"};
Var cardStackYCollapsed{"cardStackYCollapsed"};
Var buildingSlotID{"buildingSlotID"};
Var buildingSlotIDPrevious{"buildingSlotIDPrevious"};
Var jumpStacked{"jumpStacked"};
Var purchaseMade{"purchaseMade"};
Var flipping{"flipping"};
Var jumpDirection{"jumpDirection"};
Var jumpDistance{"jumpDistance"};
Var jumpSpd{"jumpSpd"};
Var cardPackCards{"cardPackCards"};
Var cardPackCardsStart{"cardPackCardsStart"};
Var tutorialFirstBooster{"tutorialFirstBooster"};
Var useCount{"useCount"};
Var customCardName{"customCardName"};
Var lockedY{"lockedY"};
Var corpseKey{"corpseKey"};
Var manualRecipeCheck{"manualRecipeCheck"};
Var timer{"timer"};
Var timerStart{"timerStart"};
Var timerY{"timerY"};
Var timerYDefault{"timerYDefault"};
Var timerPaused{"timerPaused"};
Var productionToggled{"productionToggled"};
Var recipeOutputKey{"recipeOutputKey"};
Var recipeOutputType{"recipeOutputType"};
Var recipeWitchID{"recipeWitchID"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var recipeCorpseID{"recipeCorpseID"};
Var recipeCardIDs{"recipeCardIDs"};
Var recipeFound{"recipeFound"};
Var storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var storedInChest{"storedInChest"};
Var locked{"locked"};
Var villageSlots{"villageSlots"};
Var villageSlotsMax{"villageSlotsMax"};
Var tradeSlotKey{"tradeSlotKey"};
Var tradeSlotAmount{"tradeSlotAmount"};
Var tradeSlotValueMultiplier{"tradeSlotValueMultiplier"};
Var tradeSlotValue{"tradeSlotValue"};
Var soldPotionX{"soldPotionX"};
Var soldPotionY{"soldPotionY"};
Var wiggleAmount{"wiggleAmount"};
Var hp{"hp"};
Var currentHP{"currentHP"};
Var attack{"attack"};
Var attackBonus{"attackBonus"};
Var weakened{"weakened"};
Var armor{"armor"};
Var armorCap{"armorCap"};
Var marked{"marked"};
Var frozen{"frozen"};
Var hasteTimer{"hasteTimer"};
Var damageTaken{"damageTaken"};
Var happiness{"happiness"};
Var friendship{"friendship"};
Var friendshipRate{"friendshipRate"};
Var friendshipMax{"friendshipMax"};
Var friendshipThresholdHostile{"friendshipThresholdHostile"};
Var friendshipThresholdFriendly{"friendshipThresholdFriendly"};
Var friendshipState{"friendshipState"};
Var citySpawnEnemy{"citySpawnEnemy"};
Var questTimer{"questTimer"};
Var questTimerStart{"questTimerStart"};
Var exploreCrystalDepositGiven{"exploreCrystalDepositGiven"};
Var faerieBribeDestroy{"faerieBribeDestroy"};
Var celestialSurface1{"celestialSurface1"};
Var scrollX{"scrollX"};

// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
}
Fn ds_list_create{"ds_list_create"};
Fn variable_global_exists{"variable_global_exists"};

} // namespace

KNL_EVENT(oCard, Create, 0)
{
    f[mask_index] = 137;
    // Identity: filled in from the card table when the card is made from a key.
    f[key] = "";
    f[name] = "";
    f[desc] = "";
    f[flavor] = "";
    f[type] = "";
    f[value] = -1;
    f[stackable] = true;
    // Board and stack.
    f[state] = "placed";
    f[z] = 0;
    f[collapsed] = false;
    f[cardTop] = f[id];
    f[cardTopPrevious] = f[id];
    f[cardBelow] = noone.number;
    f[cardsInStack] = Array({});
    f[cardsInStackChecked] = false;
    f[stackCardIDs] = ds_list_create();
    f[maxStackSize] = 30;
    f[cardNameplateHeight] = 50;
    f[cardStackY] = f[cardNameplateHeight];
    f[cardStackYCollapsed] = 25;
    f[buildingSlotID] = -1;
    f[buildingSlotIDPrevious] = f[buildingSlotID];
    f[jumpStacked] = false;
    f[purchaseMade] = false;
    f[flipping] = true;
    f[jumpDirection] = builtin::random(360);
    f[jumpDistance] = 220;
    f[jumpSpd] = f[jumpDistance] * 0.16;
    f[cardPackCards] = 3;
    if (variable_global_exists("tutorialFirstBooster").truthy() && global[tutorialFirstBooster] == false)
        f[cardPackCards] = 4;
    f[cardPackCardsStart] = f[cardPackCards];
    f[useCount] = 2;
    f[customCardName] = "";
    f[lockedY] = noone.number;
    f[corpseKey] = -1;
    // Crafting: nothing found, nothing running.
    f[manualRecipeCheck] = true;
    f[timer] = -1;
    f[timerStart] = -1;
    f[timerYDefault] = 0;
    f[timerY] = f[timerYDefault];
    f[timerPaused] = false;
    f[productionToggled] = true;
    f[recipeOutputKey] = -1;
    f[recipeOutputType] = -1;
    f[recipeWitchID] = -1;
    f[recipeSourceCardID] = -1;
    f[recipeCorpseID] = -1;
    f[recipeCardIDs] = ds_list_create();
    f[recipeFound] = Array({});
    // Storage chests.
    f[storageChestContains] = "";
    f[storageChestContainsCount] = 0;
    f[storageChestContainsCountMax] = 60;
    f[storedInChest] = false;
    f[locked] = false;
    // Villages and trade slots.
    f[villageSlots] = 2;
    f[villageSlotsMax] = 6;
    f[tradeSlotKey] = -1;
    f[tradeSlotAmount] = -1;
    f[tradeSlotValueMultiplier] = -1;
    f[tradeSlotValue] = -1;
    f[soldPotionX] = -1;
    f[soldPotionY] = -1;
    f[wiggleAmount] = 0;
    // Combat.
    f[hp] = -1;
    f[currentHP] = -1;
    f[attack] = -1;
    f[attackBonus] = 0;
    f[weakened] = 0;
    f[armor] = 0;
    f[armorCap] = f[hp];
    f[marked] = false;
    f[frozen] = false;
    f[hasteTimer] = 0;
    f[damageTaken] = false;
    f[happiness] = 85;
    // Faerie cities.
    f[friendship] = 0.3;
    f[friendshipRate] = 0.02;
    f[friendshipMax] = 1;
    f[friendshipThresholdHostile] = 0.15;
    f[friendshipThresholdFriendly] = 0.8;
    f[friendshipState] = "Neutral";
    f[citySpawnEnemy] = false;
    f[faerieBribeDestroy] = false;
    // Quests and the sources exploring uses up.
    f[questTimer] = 0;
    f[questTimerStart] = f[questTimer];
    f[exploreCrystalDepositGiven] = false;
    // Effects.
    f[celestialSurface1] = noone.number;
    f[scrollX] = 0;
}
