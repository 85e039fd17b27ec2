// The card's record as a saved game holds it: the names of the card variables that the saved
// game's card record stores and the loader puts back over a new card's start values. Every
// other card variable starts afresh from the card's create event when a game is loaded.
#pragma once

namespace card_record {

inline constexpr const char* k_saved_fields[] = {
    // Identity.
    "key", "customCardName",
    // Board state and position.
    "state", "previousX", "previousY", "card_scale", "collidingWithWall", "locked", "magnetized",
    // Stack links and geometry.
    "savedCardBelowKey", "collapsed",
    // Crafting.
    "recipeOutputKey", "recipeOutputType", "corpseKey", "timer", "timerStart", "productionToggled", "useCount",
    // Combat.
    "currentHP", "attackBonus", "armor", "frozen", "weakened", "marked", "hasteTimer", "hasteTimerStart",
    // Village and building.
    "villageSlots", "villageSlotsMax", "villageCollapsed", "templeActiveTimer", "templeCooldownTimer",
    "templeCooldownTimerStart", "radiantBeaconSlotsGranted", "advancementStorageGrantedCount",
    "exploreCrystalDepositGiven",
    // Storage chest.
    "storageChestContains", "storageChestContainsCount", "storageChestContainsCountMax",
    // Trade slot.
    "tradeSlotKey", "tradeSlotAmount", "tradeSlotValue", "tradeSlotValueMultiplier",
    // City, quest and boss.
    "friendship", "citySpawnEnemy", "questTimer", "questTimerStart", "cardPackCards", "cardPackCardsStart",
    "happiness", "faerieWarlordChampionSpawned", "voidKingSpawnEnemies"};

} // namespace card_record
