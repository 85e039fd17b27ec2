// Script file game_init: the start state of a run. Every call sets the run's globals afresh,
// replaces the run's lists (an earlier call's lists are destroyed first, so one generation is
// alive), teaches the chosen witch's starting blueprints and applies the advanced settings.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_game_init{"game_init"};

// Switches of the game manager read here.
Var devBuild{"devBuild"};
Var tutorialFirstBooster{"tutorialFirstBooster"};
Var currentWitch{"currentWitch"};

// Pause and camera permission.
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
// Pointer.
Var mouseState{"mouseState"}, grabbedCardID{"grabbedCardID"}, witchCard{"witchCard"};
// Day clock and moon.
Var currentDay{"currentDay"}, dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"}, daySpeed{"daySpeed"};
Var daySpeedFast{"daySpeedFast"}, lunarPhase{"lunarPhase"}, lunarVoidRiftsOpened{"lunarVoidRiftsOpened"};
// Spell cards already given.
Var alchemistSpellGiven{"alchemistSpellGiven"}, healingSpellGiven{"healingSpellGiven"};
Var ancientWaypointSpellGiven{"ancientWaypointSpellGiven"};
// Quest history.
Var previousQuest{"previousQuest"}, previousPreviousQuest{"previousPreviousQuest"};
Var previousPreviousPreviousQuest{"previousPreviousPreviousQuest"}, wonderQuestsGiven{"wonderQuestsGiven"};
// Faerie cities and ruins.
Var cityPrevious{"cityPrevious"}, cityPreviousPrevious{"cityPreviousPrevious"};
Var cityPreviousExploreCount{"cityPreviousExploreCount"}, cityPreviousEnemyCount{"cityPreviousEnemyCount"};
Var cityPreviousEnemyCountCap{"cityPreviousEnemyCountCap"}, cityPreviousReagentsCount{"cityPreviousReagentsCount"};
Var cityPreviousReagentsCountCap{"cityPreviousReagentsCountCap"};
Var ruinsPreviousExploreCount{"ruinsPreviousExploreCount"}, ruinsPreviousExploreCountCap{"ruinsPreviousExploreCountCap"};
// Exploring.
Var exploreLevel{"exploreLevel"}, exploreUniqueResourceChance{"exploreUniqueResourceChance"};
Var exploreFirstUse{"exploreFirstUse"}, exploreSecondUse{"exploreSecondUse"};
// Board expansions.
Var expansionsPerformed{"expansionsPerformed"}, expansionsCost{"expansionsCost"}, expansionAmount{"expansionAmount"};
Var expansionPreviousExploreCount{"expansionPreviousExploreCount"}, expansionCap{"expansionCap"};
Var fortuneTellerExists{"fortuneTellerExists"}, southExpansionsPerformed{"southExpansionsPerformed"};
Var northExpansionsPerformed{"northExpansionsPerformed"};
// Statistics of the run.
Var statsSpellPurchases{"statsSpellPurchases"}, statsCardsCreated{"statsCardsCreated"};
Var statsStardropsEarned{"statsStardropsEarned"}, statsFamiliarsSummoned{"statsFamiliarsSummoned"};
Var statsEnemiesDefeated{"statsEnemiesDefeated"}, statsStandardVillagesCreated{"statsStandardVillagesCreated"};
Var cardCountPrevious{"cardCountPrevious"};
// Links, altars and shieldlings.
Var celestialLinks{"celestialLinks"}, sunAltars{"sunAltars"}, moonAltars{"moonAltars"};
Var voidShieldlingCount{"voidShieldlingCount"};
// Void kings.
Var voidKing1ID{"voidKing1ID"}, voidKing2ID{"voidKing2ID"}, voidKing3ID{"voidKing3ID"};
Var voidKingDayCount{"voidKingDayCount"};
// Familiars.
Var familiarCapBase{"familiarCapBase"}, familiarCap{"familiarCap"};
// Warnings and the ancient empire.
Var warningPing{"warningPing"}, ancientEmpireID{"ancientEmpireID"}, spawnAncientQuest{"spawnAncientQuest"};
Var previousAncientQuest{"previousAncientQuest"};
// Text entry and play time.
Var text_input_output{"text_input_output"}, timePlayedSeconds{"timePlayedSeconds"};
Var timePlayedMilliseconds{"timePlayedMilliseconds"}, timePlayedMinutes{"timePlayedMinutes"};
Var timePlayedHours{"timePlayedHours"}, timePlayedString{"timePlayedString"};
// Wonders.
Var wonderRecursiveArmor3{"wonderRecursiveArmor3"}, wonderLunatorium3{"wonderLunatorium3"};
Var wonderFatedHourglass3{"wonderFatedHourglass3"}, wonderVault3{"wonderVault3"};
Var wonderMysticWorkflow3{"wonderMysticWorkflow3"}, wonderGrandmasterAlchemist3{"wonderGrandmasterAlchemist3"};
Var wonderRadiantBeacon3{"wonderRadiantBeacon3"}, wonderMausoleum3{"wonderMausoleum3"};
Var wonderVoidLantern3{"wonderVoidLantern3"}, wonderAcceleratedRites3{"wonderAcceleratedRites3"};
Var wonderTradeConnections3{"wonderTradeConnections3"}, wonderBanishment{"wonderBanishment"};
// Rites and advancements.
Var riteOfCourageActive{"riteOfCourageActive"}, riteOfFateActive{"riteOfFateActive"};
Var riteOfAbundanceActive{"riteOfAbundanceActive"}, advancementSpellCount{"advancementSpellCount"};
Var advancementBuildingCount{"advancementBuildingCount"}, advancementStorageCount{"advancementStorageCount"};
Var advancementReviveCount{"advancementReviveCount"};
// Spellbook, records and trader.
Var spellbookToggleCurrent{"spellbookToggleCurrent"}, playingRecordID{"playingRecordID"};
Var hudEnemyCyclePrevious{"hudEnemyCyclePrevious"}, traderDayCount{"traderDayCount"};
Var traderDayCountGoal{"traderDayCountGoal"};
// Witch and bosses.
Var firstEnemy{"firstEnemy"}, witchDamageTaken{"witchDamageTaken"}, witchHealingReceived{"witchHealingReceived"};
Var witchHPPrevious{"witchHPPrevious"}, witchArmorDamaged{"witchArmorDamaged"}, witchArmorGained{"witchArmorGained"};
Var ancientWaypointActivated{"ancientWaypointActivated"}, voidHeraldDefeated{"voidHeraldDefeated"};
Var voidBG{"voidBG"}, voidHeraldMusic{"voidHeraldMusic"}, voidKingMusic{"voidKingMusic"};
Var voidKingDefeated{"voidKingDefeated"}, faerieGrovesFound{"faerieGrovesFound"};
// Crises.
Var crisisWarlordWarningGiven{"crisisWarlordWarningGiven"}, crisisWarlordWarningID{"crisisWarlordWarningID"};
Var crisisWarlordWarningDays{"crisisWarlordWarningDays"}, crisisWarlordSpawnDay{"crisisWarlordSpawnDay"};
Var crisisWarlordCounter{"crisisWarlordCounter"}, crisisWarlordID{"crisisWarlordID"};
Var crisisInfectionWarningGiven{"crisisInfectionWarningGiven"}, crisisInfectionWarningID{"crisisInfectionWarningID"};
Var crisisInfectionSpawnDay{"crisisInfectionSpawnDay"};
Var crisisInfectionFriendlyCityCountRequired{"crisisInfectionFriendlyCityCountRequired"};
// Unique cards and story.
Var lighthouseID{"lighthouseID"}, storyMessageStep{"storyMessageStep"}, storyMessageCardID{"storyMessageCardID"};
Var fatedJudgeID{"fatedJudgeID"}, fatedJudgeQuestID{"fatedJudgeQuestID"};
Var fatedJudgeQuestPrevious{"fatedJudgeQuestPrevious"}, returnOrdersID{"returnOrdersID"};
// Tutorial.
Var tutorialPauseTimer{"tutorialPauseTimer"}, tutorialTextStep{"tutorialTextStep"};
Var tutorialExploreStep{"tutorialExploreStep"};
// Chef recipe cards already given.
Var FlameCakeRecipeGiven{"FlameCakeRecipeGiven"}, FriendlySoupRecipeGiven{"FriendlySoupRecipeGiven"};
Var ArchivistsPastaRecipeGiven{"ArchivistsPastaRecipeGiven"}, DiamondPieRecipeGiven{"DiamondPieRecipeGiven"};
Var HoneyedTreatRecipeGiven{"HoneyedTreatRecipeGiven"}, SpeedyRoastRecipeGiven{"SpeedyRoastRecipeGiven"};
Var ArmoredSmoothieRecipeGiven{"ArmoredSmoothieRecipeGiven"};
Var ExplosiveBerrySaladRecipeGiven{"ExplosiveBerrySaladRecipeGiven"};
// Chaos witch.
Var chaosGatewayCost{"chaosGatewayCost"}, chaosIronCount{"chaosIronCount"};
Var chaosLuckySkullCount{"chaosLuckySkullCount"}, chaosDailyMinimumArmor{"chaosDailyMinimumArmor"};
// Phoenix witch.
Var phoenixHappinessTimer{"phoenixHappinessTimer"}, phoenixHappinessTimerSet{"phoenixHappinessTimerSet"};
Var phoenixEverburningBondID{"phoenixEverburningBondID"}, phoenixSoulLinkID{"phoenixSoulLinkID"};
Var phoenixEngulfingFlameID{"phoenixEngulfingFlameID"}, phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};
Var phoenixRiseAgainID{"phoenixRiseAgainID"}, voidPhoenixExists{"voidPhoenixExists"};
Var voidPhoenixDefeated{"voidPhoenixDefeated"}, phoenixTamerExists{"phoenixTamerExists"};
Var phoenixTamerWonderCount{"phoenixTamerWonderCount"}, phoenixTamerWonderDaysCount{"phoenixTamerWonderDaysCount"};
// Names of faerie cities.
Var faerieCityNames{"faerieCityNames"}, faerieCityNamesUsed{"faerieCityNamesUsed"};

// The game manager's lists of the run.
Var known_blueprints{"known_blueprints"}, known_blueprints_names{"known_blueprints_names"};
Var celestial_link_id_list{"celestial_link_id_list"}, void_boss_id_list{"void_boss_id_list"};
Var infection_friendly_city_list{"infection_friendly_city_list"};
// The global lists of the run.
Var familiarTrackerList{"familiarTrackerList"};
Var buildingIDList{"buildingIDList"}, blueprintIDList{"blueprintIDList"}, questIDList{"questIDList"};
Var enemyIDList{"enemyIDList"}, sourceIDList{"sourceIDList"}, stardropIDList{"stardropIDList"};
Var crystalIDList{"crystalIDList"}, manaIDList{"manaIDList"}, potionIDList{"potionIDList"};
Var cookingTokenIDList{"cookingTokenIDList"}, chaosSkullIDList{"chaosSkullIDList"};
Var chaosAltarIDList{"chaosAltarIDList"}, chestIDList{"chestIDList"}, recordIDList{"recordIDList"};
Var reagentsIDList{"reagentsIDList"};
Var phoenixMonumentIDList{"phoenixMonumentIDList"}, phoenixMonolithIDList{"phoenixMonolithIDList"};

Fn game_init{"game_init"};
Fn add_blueprint_name{"add_blueprint_name"};
Fn advanced_settings_init{"advanced_settings_init"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn variable_global_exists{"variable_global_exists"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_list_add{"ds_list_add"};

const Value k_game = knl_asset::object::oGame;

// A list of the game manager's: the one an earlier call made is destroyed, a new empty one
// takes its place.
void renew_game_list(const Var& list)
{
    if (variable_instance_exists(k_game, list.name()).truthy()) ds_list_destroy(k_game[list]);
    k_game[list] = ds_list_create();
}

// The same for a global list.
void renew_global_list(const Var& list)
{
    if (variable_global_exists(list.name()).truthy()) ds_list_destroy(global[list]);
    global[list] = ds_list_create();
}

// A blueprint the run starts with: its key and its display name, in parallel lists.
void learn_blueprint(const char* key)
{
    ds_list_add(k_game[known_blueprints], key);
    add_blueprint_name(key);
}

} // namespace

// function game_init() { ... }: the twelve steps below, in order, with no early exit.
KNL_SCRIPT(game_init)
{
    // 1. Pause and camera permission: the camera stays still until the first booster's
    // tutorial has been passed, except in a developer build.
    global[playerPaused] = false;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    if (global[devBuild] == true || global[tutorialFirstBooster] == true) {
        global[cameraCanPan] = true;
        global[cameraCanZoom] = true;
    }

    // 2. Pointer through spellbook, records and trader.
    global[mouseState] = "neutral";
    global[grabbedCardID] = noone.number;
    global[witchCard] = noone.number;

    global[currentDay] = 1;
    global[dayTimer] = 0;
    global[dayTimerMax] = 9000;
    global[daySpeed] = 1;
    global[daySpeedFast] = 4;
    global[lunarPhase] = 1;
    global[lunarVoidRiftsOpened] = 0;

    global[alchemistSpellGiven] = false;
    global[healingSpellGiven] = false;
    global[ancientWaypointSpellGiven] = false;

    global[previousQuest] = noone.number;
    global[previousPreviousQuest] = noone.number;
    global[previousPreviousPreviousQuest] = noone.number;
    global[wonderQuestsGiven] = 0;

    global[cityPrevious] = noone.number;
    global[cityPreviousPrevious] = noone.number;
    global[cityPreviousExploreCount] = 0;
    global[cityPreviousEnemyCount] = 0;
    global[cityPreviousEnemyCountCap] = 12;
    global[cityPreviousReagentsCount] = 0;
    global[cityPreviousReagentsCountCap] = 15;
    global[ruinsPreviousExploreCount] = 0;
    global[ruinsPreviousExploreCountCap] = 12;

    global[exploreLevel] = 0;
    global[exploreUniqueResourceChance] = 8;
    global[exploreFirstUse] = false;
    global[exploreSecondUse] = false;

    global[expansionsPerformed] = 0;
    global[expansionsCost] = Value(15) + Value(10) * global[expansionsPerformed];
    global[expansionAmount] = 460;
    global[expansionPreviousExploreCount] = 0;
    global[expansionCap] = 0;
    global[fortuneTellerExists] = false;
    global[southExpansionsPerformed] = 0;
    global[northExpansionsPerformed] = 0;

    global[statsSpellPurchases] = 0;
    global[statsCardsCreated] = 0;
    global[statsStardropsEarned] = 0;
    global[statsFamiliarsSummoned] = 0;
    global[statsEnemiesDefeated] = 0;
    global[statsStandardVillagesCreated] = 0;
    global[cardCountPrevious] = 0;

    global[celestialLinks] = 0;
    global[sunAltars] = 0;
    global[moonAltars] = 0;
    global[voidShieldlingCount] = 0;

    global[voidKing1ID] = -1;
    global[voidKing2ID] = -1;
    global[voidKing3ID] = -1;
    global[voidKingDayCount] = 0;

    global[familiarCapBase] = 2;
    global[familiarCap] = global[familiarCapBase];

    global[warningPing] = false;
    global[ancientEmpireID] = -1;
    global[spawnAncientQuest] = false;
    global[previousAncientQuest] = 0;

    global[text_input_output] = "";
    global[timePlayedSeconds] = 0;
    global[timePlayedMilliseconds] = 0;
    global[timePlayedMinutes] = 0;
    global[timePlayedHours] = 0;
    global[timePlayedString] = "";

    for (const Var* wonder : {&wonderRecursiveArmor3, &wonderLunatorium3, &wonderFatedHourglass3, &wonderVault3,
                              &wonderMysticWorkflow3, &wonderGrandmasterAlchemist3, &wonderRadiantBeacon3,
                              &wonderMausoleum3, &wonderVoidLantern3, &wonderAcceleratedRites3,
                              &wonderTradeConnections3})
        global[*wonder] = -1;
    global[wonderBanishment] = false;

    global[riteOfCourageActive] = false;
    global[riteOfFateActive] = false;
    global[riteOfAbundanceActive] = false;
    global[advancementSpellCount] = 0;
    global[advancementBuildingCount] = 0;
    global[advancementStorageCount] = 0;
    global[advancementReviveCount] = 0;

    global[spellbookToggleCurrent] = "list";
    global[playingRecordID] = -1;
    global[hudEnemyCyclePrevious] = 0;
    global[traderDayCount] = 0;
    global[traderDayCountGoal] = 8;

    // 3. The learned blueprints and their names, both new.
    renew_game_list(known_blueprints);
    renew_game_list(known_blueprints_names);

    // 4. The witch's starting blueprints: the phoenix alone starts without the familiar.
    const Value witch = global[currentWitch];
    if (witch != "phoenix") learn_blueprint("cFamiliarBlueprint");
    learn_blueprint("cBeaconBlueprint");
    if (witch == "chef") learn_blueprint("cCauldronBlueprint");
    if (witch == "chaos") learn_blueprint("cChaosGatewayBlueprint");

    // 5. The game manager's id lists.
    renew_game_list(celestial_link_id_list);
    renew_game_list(void_boss_id_list);
    renew_game_list(infection_friendly_city_list);

    // 6. The familiar tracker's list.
    renew_global_list(familiarTrackerList);

    // 7. The pool of faerie city names, none of them given yet.
    global[faerieCityNames] =
        Array({"Glim",   "Nissa",  "Meron", "Loak",     "Renne",  "Aber",    "Lutin",  "Peri",   "Nett",   "Quint",
               "Nial",   "Lillow", "Oria",  "Sero",     "Fenqen", "Myren",   "Aven",   "Inas",   "Sena",   "Yaria",
               "Nosa",   "Mish",   "Dara",  "Kalim",    "Arnas",  "Dael",    "Malistra", "Rahas", "Ovin",  "Devin",
               "Nasha",  "Thaen",  "Valia", "Nalyn",    "Saerian", "Dorei",  "Vis",    "Aleran", "Cenn",   "Cobor",
               "Dair",   "Dech",   "Donn",  "Fal",      "Glynn",  "Genos",   "Hael",   "Kantos", "Mael",   "Muir",
               "Ruim",   "Riad",   "Siv",   "Ashan",    "Aliva",  "Milak",   "Raec",   "Faer",   "Asin",   "Nil",
               "Valeyndyn"});
    global[faerieCityNamesUsed] = Array({});

    // 8. The id lists of the live cards, one per kind.
    for (const Var* list : {&buildingIDList, &blueprintIDList, &questIDList, &enemyIDList, &sourceIDList,
                            &stardropIDList, &crystalIDList, &manaIDList, &potionIDList, &cookingTokenIDList,
                            &chaosSkullIDList, &chaosAltarIDList, &chestIDList, &recordIDList, &reagentsIDList})
        renew_global_list(*list);

    // 9. The advanced settings change the day length, the moondrop pools and the enemy cap
    // just set.
    advanced_settings_init();

    // 10. Witch and bosses through the chaos witch, then the phoenix's timers and card ids.
    global[firstEnemy] = false;
    global[witchDamageTaken] = 0;
    global[witchHealingReceived] = 0;
    global[witchHPPrevious] = 0;
    global[witchArmorDamaged] = false;
    global[witchArmorGained] = false;
    global[ancientWaypointActivated] = false;
    global[voidHeraldDefeated] = false;
    global[voidBG] = false;
    global[voidHeraldMusic] = false;
    global[voidKingMusic] = false;
    global[voidKingDefeated] = false;
    global[faerieGrovesFound] = false;

    global[crisisWarlordWarningGiven] = false;
    global[crisisWarlordWarningID] = -1;
    global[crisisWarlordWarningDays] = 0;
    global[crisisWarlordSpawnDay] = 38;
    global[crisisWarlordCounter] = 0;
    global[crisisWarlordID] = -1;
    global[crisisInfectionWarningGiven] = false;
    global[crisisInfectionWarningID] = -1;
    global[crisisInfectionSpawnDay] = 35;
    global[crisisInfectionFriendlyCityCountRequired] = 3;

    global[lighthouseID] = -1;
    global[storyMessageStep] = 1;
    global[storyMessageCardID] = -1;
    global[fatedJudgeID] = -1;
    global[fatedJudgeQuestID] = -1;
    global[fatedJudgeQuestPrevious] = -1;
    global[returnOrdersID] = -1;

    global[tutorialPauseTimer] = true;
    global[tutorialTextStep] = noone.number;
    global[tutorialExploreStep] = 0;

    for (const Var* given : {&FlameCakeRecipeGiven, &FriendlySoupRecipeGiven, &ArchivistsPastaRecipeGiven,
                             &DiamondPieRecipeGiven, &HoneyedTreatRecipeGiven, &SpeedyRoastRecipeGiven,
                             &ArmoredSmoothieRecipeGiven, &ExplosiveBerrySaladRecipeGiven})
        global[*given] = false;

    global[chaosGatewayCost] = 2;
    global[chaosIronCount] = 0;
    global[chaosLuckySkullCount] = 0;
    global[chaosDailyMinimumArmor] = 1;

    global[phoenixHappinessTimer] = 1800;
    global[phoenixHappinessTimerSet] = global[phoenixHappinessTimer];
    global[phoenixEverburningBondID] = -1;
    global[phoenixSoulLinkID] = -1;
    global[phoenixEngulfingFlameID] = -1;
    global[phoenixFiresOfIndustryID] = -1;
    global[phoenixRiseAgainID] = -1;

    // 11. The phoenix's monument and monolith lists.
    renew_global_list(phoenixMonumentIDList);
    renew_global_list(phoenixMonolithIDList);

    // 12. The phoenix's flags; the two tamer counters start as the bool false, which counts
    // as 0.
    global[voidPhoenixExists] = false;
    global[voidPhoenixDefeated] = false;
    global[phoenixTamerExists] = false;
    global[phoenixTamerWonderCount] = false;
    global[phoenixTamerWonderDaysCount] = false;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(game_init) { global[v_game_init] = Bind(game_init.method(), f.self()); }
