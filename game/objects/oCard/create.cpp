// oCard, Create: gives a new card its whole record with the start values, its collision mask,
// a place on the board when it was made off it, the liquid shader's uniforms, and last makes it
// the default card, the crystal resource card. The card table is not read here: create_card and
// the loader copy a key's record over these values once this event has run.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"}, mask_index{"mask_index"}, sprite_height{"sprite_height"};
Var room_speed{"room_speed"}, room_width{"room_width"}, room_height{"room_height"};

// Identity and statistics.
Var key{"key"}, name{"name"}, desc{"desc"}, flavor{"flavor"}, sprite{"sprite"}, color{"color"};
Var value{"value"}, hp{"hp"}, attack{"attack"}, type{"type"}, stackable{"stackable"};
Var localize{"localize"}, currentLanguagePrevious{"currentLanguagePrevious"};
Var customCardName{"customCardName"}, customCardNamePrevious{"customCardNamePrevious"};
Var renamingCard{"renamingCard"};

// Board state and position.
Var state{"state"}, previousX{"previousX"}, previousY{"previousY"}, z{"z"};
Var card_scale{"card_scale"}, card_scale_base{"card_scale_base"};
Var x_offset{"x_offset"}, y_offset{"y_offset"}, setGrabOffset{"setGrabOffset"}, highlight{"highlight"};
Var move{"move"}, flipping{"flipping"}, collidingWithWall{"collidingWithWall"};
Var locked{"locked"}, permaLocked{"permaLocked"}, permaLockedCards{"permaLockedCards"};
Var permaLockedChecked{"permaLockedChecked"}, justLoaded{"justLoaded"}, justLoadedTimer{"justLoadedTimer"};
Var magnetized{"magnetized"}, storedInChest{"storedInChest"}, lockedY{"lockedY"};

// Stack links and bookkeeping.
Var cardBelow{"cardBelow"}, cardTop{"cardTop"}, cardTopPrevious{"cardTopPrevious"};
Var cardTopPreviousUpdate{"cardTopPreviousUpdate"}, stackCardIDs{"stackCardIDs"};
Var cardsInStack{"cardsInStack"}, cardsInStackChecked{"cardsInStackChecked"};
Var cardsInStackAllSame{"cardsInStackAllSame"}, allWitchesInStack{"allWitchesInStack"};
Var stackGrabbed{"stackGrabbed"}, maxStackSize{"maxStackSize"}, savedCardBelowKey{"savedCardBelowKey"};
Var previousCardBottom{"previousCardBottom"};

// Stack geometry.
Var cardNameplateHeight{"cardNameplateHeight"}, cardStackY{"cardStackY"}, cardStackYTarget{"cardStackYTarget"};
Var cardStackYStart{"cardStackYStart"}, cardStackYTight{"cardStackYTight"}, cardStackYKing{"cardStackYKing"};
Var cardStackYCollapsed{"cardStackYCollapsed"}, collapsed{"collapsed"};

// Animation and effects.
Var liftAmount{"liftAmount"}, liftTimer{"liftTimer"}, liftLength{"liftLength"};
Var wiggleAmount{"wiggleAmount"}, wiggleAmountMax{"wiggleAmountMax"}, wiggleSpeed{"wiggleSpeed"};
Var jumpDirection{"jumpDirection"}, jumpDistance{"jumpDistance"}, jumpSpd{"jumpSpd"}, jumpCurve{"jumpCurve"};
Var jumpPercent{"jumpPercent"}, jumpDepthSet{"jumpDepthSet"}, jumpStacked{"jumpStacked"};
Var flashAlpha{"flashAlpha"}, flashSprite{"flashSprite"}, celestialSurface1{"celestialSurface1"};
Var scrollX{"scrollX"}, doubleclickTimer{"doubleclickTimer"}, doubleclickTimerSet{"doubleclickTimerSet"};

// Crafting.
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"}, recipeCardIDs{"recipeCardIDs"};
Var recipeFound{"recipeFound"}, recipeSourceCardID{"recipeSourceCardID"}, recipeWitchID{"recipeWitchID"};
Var recipeCorpseID{"recipeCorpseID"}, corpseKey{"corpseKey"}, manualRecipeCheck{"manualRecipeCheck"};
Var buildingSlotIDPrevious{"buildingSlotIDPrevious"}, timer{"timer"}, timerStart{"timerStart"};
Var timerLength{"timerLength"}, timerTimer{"timerTimer"}, timerPaused{"timerPaused"};
Var timerYDefault{"timerYDefault"}, timerYEnd{"timerYEnd"}, timerY{"timerY"};
Var productionToggled{"productionToggled"}, useCount{"useCount"}, purchaseMade{"purchaseMade"};
Var createSpell{"createSpell"}, blueprintCheck{"blueprintCheck"}, IDTrackingCheck{"IDTrackingCheck"};

// Combat.
Var currentHP{"currentHP"}, currentHPPrevious{"currentHPPrevious"}, attackBonus{"attackBonus"};
Var armor{"armor"}, armorCap{"armorCap"}, damageTaken{"damageTaken"}, enemyArmorDamage{"enemyArmorDamage"};
Var frozen{"frozen"}, weakened{"weakened"}, marked{"marked"};
Var hasteTimer{"hasteTimer"}, hasteTimerStart{"hasteTimerStart"};

// Village and building.
Var buildingSlotID{"buildingSlotID"}, villageOutlineID{"villageOutlineID"};
Var villageSlots{"villageSlots"}, villageSlotsMax{"villageSlotsMax"}, villageCollapsed{"villageCollapsed"};
Var villageCelestialLinkID{"villageCelestialLinkID"};
Var templeSlotID1{"templeSlotID1"}, templeSlotID2{"templeSlotID2"}, templeSlotID3{"templeSlotID3"};
Var templeActiveTimer{"templeActiveTimer"}, templeCooldownTimer{"templeCooldownTimer"};
Var templeCooldownTimerStart{"templeCooldownTimerStart"}, radiantBeaconSlotsGranted{"radiantBeaconSlotsGranted"};
Var advancementStorageGrantedCount{"advancementStorageGrantedCount"};
Var mysticWorkflowTimer{"mysticWorkflowTimer"}, mysticWorkflowTimerSet{"mysticWorkflowTimerSet"};
Var exploreCrystalDepositGiven{"exploreCrystalDepositGiven"}, hazeID{"hazeID"};

// Storage chest and trade slot.
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var storageChestContainsCountPrevious{"storageChestContainsCountPrevious"};
Var chestCountString{"chestCountString"}, chestCountShadowString{"chestCountShadowString"};
Var tradeSlotKey{"tradeSlotKey"}, tradeSlotAmount{"tradeSlotAmount"}, tradeSlotValue{"tradeSlotValue"};
Var tradeSlotValueMultiplier{"tradeSlotValueMultiplier"};

// City, quest and boss.
Var friendship{"friendship"}, friendshipMax{"friendshipMax"}, friendshipRate{"friendshipRate"};
Var friendshipThresholdHostile{"friendshipThresholdHostile"};
Var friendshipThresholdFriendly{"friendshipThresholdFriendly"};
Var friendshipState{"friendshipState"}, friendshipStatePrevious{"friendshipStatePrevious"};
Var friendshipBanded{"friendshipBanded"};
Var citySpawnEnemy{"citySpawnEnemy"}, faerieBribeDestroy{"faerieBribeDestroy"};
Var questTimer{"questTimer"}, questTimerStart{"questTimerStart"}, questFulfilled{"questFulfilled"};
Var cardPackCards{"cardPackCards"}, cardPackCardsStart{"cardPackCardsStart"}, happiness{"happiness"};
Var faerieWarlordChampionSpawned{"faerieWarlordChampionSpawned"};
Var faerieWarlordChampionSpawnTimer{"faerieWarlordChampionSpawnTimer"};
Var voidKingSpawnEnemies{"voidKingSpawnEnemies"}, voidKingLineartID{"voidKingLineartID"};
Var voidKingPingTimer{"voidKingPingTimer"}, voidKingPingTimerSet{"voidKingPingTimerSet"};
Var soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"};

// Drawn texts.
Var folioCacheName{"folioCacheName"}, nameString{"nameString"}, folioCacheValue{"folioCacheValue"};
Var valueString{"valueString"}, folioCacheHP{"folioCacheHP"}, hpString{"hpString"};
Var folioCacheChestCount{"folioCacheChestCount"}, folioCacheFaerieSellValue{"folioCacheFaerieSellValue"};
Var faerieSellValueString{"faerieSellValueString"}, dsCleanup{"dsCleanup"};

// Globals read.
Var currentLanguage{"currentLanguage"}, tutorialFirstBooster{"tutorialFirstBooster"};

Fn use_tdmc{"use_tdmc"};
Fn hex_to_color{"hex_to_color"};
Fn liquid_shader_create{"liquid_shader_create"};
Fn animcurve_get_channel{"animcurve_get_channel"};
Fn ds_list_create{"ds_list_create"};
Fn place_meeting{"place_meeting"};
Fn distance_to_object{"distance_to_object"};
Fn point_direction{"point_direction"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
// Built-ins whose names the C library also uses.
namespace builtin {
Fn random{"random"};
Fn floor{"floor"};
} // namespace builtin

// Cards of these keys are locked in place for good (the card step locks them on its first run).
const char* const k_perma_locked_keys[] = {
    "cAncientEmpire",       "cVoidNest",           "cVoidHive",          "cVoidHerald",
    "cVoidKing1",           "cVoidKing2",          "cVoidKing3",         "cSuperVoidKing1",
    "cSuperVoidKing2",      "cSuperVoidKing3",     "cWitchsSanctumArmor", "cWitchsSanctumAttack",
    "cTradeHubSlot",        "cChefSanctumArmor",   "cChefSanctumAttack", "cIngredientStoreSlot",
    "cChaosSanctumArmor",   "cChaosSanctumAttack", "cChaosGatewaySlot",  "cTraderSlot",
    "cPhoenixSanctumArmor", "cPhoenixSanctumAttack"};

// recipeFound has ten entries; crafting_reset sets them back to -1 one by one.
constexpr int k_recipe_found_entries = 10;

Value perma_locked_keys()
{
    Value keys = Array({});
    int i = 0;
    for (const char* k : k_perma_locked_keys) keys[i++] = k;
    return keys;
}

Value unset_entries(int count)
{
    Value entries = Array({});
    for (int i = 0; i < count; ++i) entries[i] = -1;
    return entries;
}

} // namespace

KNL_EVENT(oCard, Create, 0)
{
    // 1. Board state and the movement struct.
    f[state] = "placed";
    f[card_scale] = 0.5;
    f[card_scale_base] = f[card_scale];
    f[z] = 0;
    f[liftAmount] = 6;
    f[liftTimer] = 0;
    f[liftLength] = f[room_speed] / 2;
    f[wiggleAmount] = 0;
    f[wiggleAmountMax] = 8;
    f[wiggleSpeed] = 0.2;
    f[setGrabOffset] = true;
    f[x_offset] = 0;
    f[y_offset] = 0;
    f[move] = use_tdmc(Value(), Value(), Value(), Value());

    // 2. Stack links and geometry.
    f[cardBelow] = noone.number;
    f[cardTop] = f[id];
    f[cardNameplateHeight] = 50;
    f[cardStackY] = f[cardNameplateHeight] - 9;
    f[cardStackYTarget] = f[cardStackY];
    f[cardStackYStart] = f[cardStackY];
    f[cardStackYTight] = 18;
    f[cardStackYKing] = 228;
    f[cardStackYCollapsed] = 25;
    f[maxStackSize] = 30;
    f[stackGrabbed] = false;
    f[highlight] = false;

    // 3. Identity with its empty values (the crystal's come last), then combat.
    f[key] = "";
    f[name] = "";
    f[desc] = "";
    f[flavor] = "";
    f[sprite] = -1;
    f[color] = c_white;
    f[value] = -1;
    f[hp] = -1;
    f[attack] = -1;
    f[type] = "";
    f[stackable] = true;
    f[localize] = true;
    f[currentLanguagePrevious] = global[currentLanguage];
    f[currentHP] = -1;
    f[currentHPPrevious] = f[currentHP];
    f[attackBonus] = 0;
    f[armor] = 0;
    f[armorCap] = f[hp];
    f[happiness] = 85;

    // 4. The jump.
    f[jumpDirection] = builtin::random(360);
    f[jumpDistance] = 220;
    f[jumpSpd] = f[jumpDistance] * 0.16;
    f[jumpCurve] = animcurve_get_channel(knl_asset::curve::curveHop, "curve1");
    f[jumpPercent] = 0;
    f[flipping] = true;
    f[jumpDepthSet] = false;
    f[jumpStacked] = false;

    // 5. Every card collides by the same mask, whatever its art.
    f[mask_index] = knl_asset::sprite::sCardMask;
    f[previousX] = f[x];
    f[previousY] = f[y];
    f[flashAlpha] = 0;
    f[flashSprite] = knl_asset::sprite::sCardFlash;

    // 6. The first booster pack of the tutorial holds one card fewer.
    f[cardPackCards] = 3;
    if (global[tutorialFirstBooster] == false) f[cardPackCards] = 4;
    f[cardPackCardsStart] = f[cardPackCards];

    // 7. Every other field, table by table; a field "equal to" another follows it.
    f[customCardName] = "";
    f[customCardNamePrevious] = f[customCardName];
    f[renamingCard] = false;
    f[collidingWithWall] = false;
    f[locked] = false;
    f[permaLocked] = false;
    f[permaLockedCards] = perma_locked_keys();
    f[permaLockedChecked] = false;
    f[justLoaded] = false;
    f[justLoadedTimer] = 2;
    f[magnetized] = false;
    f[storedInChest] = false;
    // The setup rules pin a void king's y here; noone leaves a card free.
    f[lockedY] = noone.number;

    f[cardTopPrevious] = f[id];
    f[cardTopPreviousUpdate] = f[id];
    f[stackCardIDs] = ds_list_create();
    f[cardsInStack] = Array({});
    f[cardsInStackChecked] = false;
    f[cardsInStackAllSame] = true;
    f[allWitchesInStack] = true;
    f[savedCardBelowKey] = -1;
    f[previousCardBottom] = -1;
    f[collapsed] = false;

    f[celestialSurface1] = noone.number;
    f[scrollX] = 0;
    f[doubleclickTimer] = 0;
    f[doubleclickTimerSet] = 15;

    f[recipeOutputKey] = -1;
    f[recipeOutputType] = -1;
    f[recipeCardIDs] = ds_list_create();
    f[recipeFound] = unset_entries(k_recipe_found_entries);
    f[recipeSourceCardID] = -1;
    f[recipeWitchID] = -1;
    f[recipeCorpseID] = -1;
    f[corpseKey] = -1;
    f[manualRecipeCheck] = true;
    f[buildingSlotID] = -1;
    f[buildingSlotIDPrevious] = f[buildingSlotID];
    f[timer] = -1;
    f[timerStart] = f[timer];
    f[timerLength] = f[room_speed] / 4;
    f[timerTimer] = 0;
    f[timerPaused] = false;
    f[timerYDefault] = f[y] - 75;
    f[timerYEnd] = f[timerYDefault] - 50;
    f[timerY] = f[timerYDefault];
    f[productionToggled] = true;
    f[useCount] = 2;
    f[purchaseMade] = false;
    f[createSpell] = -1;
    f[blueprintCheck] = true;
    f[IDTrackingCheck] = true;

    f[damageTaken] = false;
    f[enemyArmorDamage] = 0;
    f[frozen] = false;
    f[weakened] = 0;
    f[marked] = false;
    f[hasteTimer] = 0;
    f[hasteTimerStart] = 0;

    f[villageOutlineID] = -1;
    f[villageSlots] = 2;
    f[villageSlotsMax] = 6;
    f[villageCollapsed] = false;
    f[villageCelestialLinkID] = -1;
    f[templeSlotID1] = -1;
    f[templeSlotID2] = -1;
    f[templeSlotID3] = -1;
    f[templeActiveTimer] = 0;
    f[templeCooldownTimer] = 0;
    f[templeCooldownTimerStart] = 0;
    f[radiantBeaconSlotsGranted] = false;
    // Saved as a number, though it starts as false.
    f[advancementStorageGrantedCount] = 0;
    f[mysticWorkflowTimer] = 2;
    f[mysticWorkflowTimerSet] = f[mysticWorkflowTimer];
    f[exploreCrystalDepositGiven] = false;
    f[hazeID] = -1;

    f[storageChestContains] = "";
    f[storageChestContainsCount] = 0;
    f[storageChestContainsCountMax] = 60;
    f[storageChestContainsCountPrevious] = f[storageChestContainsCount];
    f[chestCountString] = "";
    f[chestCountShadowString] = "";

    f[tradeSlotKey] = -1;
    f[tradeSlotAmount] = -1;
    f[tradeSlotValue] = -1;
    f[tradeSlotValueMultiplier] = -1;

    f[friendship] = 0.3;
    f[friendshipMax] = 1;
    f[friendshipRate] = 0.02;
    f[friendshipThresholdHostile] = 0.15;
    f[friendshipThresholdFriendly] = 0.8;
    f[friendshipState] = "Neutral";
    f[friendshipStatePrevious] = f[friendshipState];
    // No band is known yet: the city's first step finds it from its friendship (see the city
    // rules), whether the city is new or loaded.
    f[friendshipBanded] = false;
    f[citySpawnEnemy] = false;
    f[faerieBribeDestroy] = false;
    f[questTimer] = 0;
    f[questTimerStart] = f[questTimer];
    f[questFulfilled] = false;
    f[faerieWarlordChampionSpawned] = false;
    f[faerieWarlordChampionSpawnTimer] = 20;
    f[voidKingSpawnEnemies] = true;
    f[voidKingLineartID] = -1;
    f[voidKingPingTimer] = 160;
    f[voidKingPingTimerSet] = f[voidKingPingTimer];
    f[soldPotionX] = -1;
    f[soldPotionY] = -1;

    f[folioCacheName] = true;
    f[nameString] = "";
    f[folioCacheValue] = true;
    f[valueString] = "";
    f[folioCacheHP] = true;
    f[hpString] = "";
    f[folioCacheChestCount] = true;
    f[folioCacheFaerieSellValue] = true;
    f[faerieSellValueString] = "";
    f[dsCleanup] = false;

    // 8. A card made off the playable space, or on a wall inside it, is put back on the board
    // along the line to the room's centre. The resting position and the timer heights keep
    // the values taken before the move; the card step sets them again.
    const Value playable = knl_asset::object::oPlayableSpace;
    const Value wall = knl_asset::object::oWall;
    if (!place_meeting(f[x], f[y], playable).truthy() || place_meeting(f[x], f[y], wall).truthy()) {
        const Value dir = point_direction(f[x], f[y], f[room_width] * 0.5, f[room_height] * 0.5);
        const Value dist = distance_to_object(playable) + f[sprite_height] * 0.5;
        f[x] = builtin::floor(f[x] + lengthdir_x(dist, dir));
        f[y] = builtin::floor(f[y] + lengthdir_y(dist, dir));
    }

    // 9. The liquid shader's uniforms, looked up once per card.
    liquid_shader_create();

    // 10. The default card.
    f[key] = "cCrystal";
    f[name] = "Crystal";
    f[desc] = "Shiny.";
    f[sprite] = knl_asset::sprite::sCardCrystal;
    f[color] = hex_to_color("#9B5FFF");
    f[value] = 1;
    f[type] = "Resource";
}
