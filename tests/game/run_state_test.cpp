// The start of a run in the game as it ships: game_init called by name through the registry in
// kilnary's own data file, after the game manager's create event has run it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;

constexpr double k_noone = -4;

class RunState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_EQ(s.step(1), 1);
    }
    Value call(const std::string& name, const std::vector<Value>& args = {})
    {
        const Answer a = s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    void set(const std::string& name, const Value& v) { ASSERT_TRUE(s.set_global(name, v).ok) << name; }
    Value global(const std::string& name)
    {
        const Answer a = s.global(name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    void game_init() { call("game_init"); }
    Value game_var(const std::string& name) { return s.var("oGame", name).value; }
    std::vector<std::string> game_list(const std::string& name) { return cards_fixture::ListTexts(s, game_var(name)); }
    // The handles of every list alive, probing the table's first slots.
    std::set<int> live_lists()
    {
        std::set<int> out;
        for (int i = 0; i < 400; ++i)
            if (s.call("ds_exists", {Value(i), Value(knl::ds_type_list)}).value.truthy()) out.insert(i);
        return out;
    }
    Scenario s{cards_fixture::Game()};
};

// A start value: a number, a bool or a text.
struct Start {
    const char* name;
    enum Kind { Real, Bool, Text } kind;
    double number;
    const char* text;
};
Start real(const char* n, double v) { return {n, Start::Real, v, nullptr}; }
Start flag(const char* n) { return {n, Start::Bool, 0, nullptr}; }
Start truth(const char* n) { return {n, Start::Bool, 1, nullptr}; }
Start text(const char* n, const char* v) { return {n, Start::Text, 0, v}; }

// Every run global that is neither a list nor an array, with its start value under the default
// settings.
const std::vector<Start>& scalar_starts()
{
    static const std::vector<Start> k = {
        flag("playerPaused"), flag("cameraCanPan"), flag("cameraCanZoom"), text("mouseState", "neutral"),
        real("grabbedCardID", k_noone), real("witchCard", k_noone), real("currentDay", 1), real("dayTimer", 0),
        real("dayTimerMax", 9000), real("daySpeed", 1), real("daySpeedFast", 4), real("lunarPhase", 1),
        real("lunarVoidRiftsOpened", 0), flag("alchemistSpellGiven"), flag("healingSpellGiven"),
        flag("ancientWaypointSpellGiven"), real("previousQuest", k_noone), real("previousPreviousQuest", k_noone),
        real("previousPreviousPreviousQuest", k_noone), real("wonderQuestsGiven", 0), real("cityPrevious", k_noone),
        real("cityPreviousPrevious", k_noone), real("cityPreviousExploreCount", 0), real("cityPreviousEnemyCount", 0),
        real("cityPreviousEnemyCountCap", 12), real("cityPreviousReagentsCount", 0),
        real("cityPreviousReagentsCountCap", 15), real("ruinsPreviousExploreCount", 0),
        real("ruinsPreviousExploreCountCap", 12), real("exploreLevel", 0), real("exploreUniqueResourceChance", 8),
        flag("exploreFirstUse"), flag("exploreSecondUse"), real("expansionsPerformed", 0), real("expansionsCost", 15),
        real("expansionAmount", 460), real("expansionPreviousExploreCount", 0), real("expansionCap", 0),
        flag("fortuneTellerExists"), real("southExpansionsPerformed", 0), real("northExpansionsPerformed", 0),
        real("statsSpellPurchases", 0), real("statsCardsCreated", 0), real("statsStardropsEarned", 0),
        real("statsFamiliarsSummoned", 0), real("statsEnemiesDefeated", 0), real("statsStandardVillagesCreated", 0),
        real("cardCountPrevious", 0), real("celestialLinks", 0), real("sunAltars", 0), real("moonAltars", 0),
        real("voidShieldlingCount", 0), real("voidKing1ID", -1), real("voidKing2ID", -1), real("voidKing3ID", -1),
        real("voidKingDayCount", 0), real("familiarCapBase", 2), real("familiarCap", 2), flag("warningPing"),
        real("ancientEmpireID", -1), flag("spawnAncientQuest"), real("previousAncientQuest", 0),
        text("text_input_output", ""), real("timePlayedSeconds", 0), real("timePlayedMilliseconds", 0),
        real("timePlayedMinutes", 0), real("timePlayedHours", 0), text("timePlayedString", ""),
        real("wonderRecursiveArmor3", -1), real("wonderLunatorium3", -1), real("wonderFatedHourglass3", -1),
        real("wonderVault3", -1), real("wonderMysticWorkflow3", -1), real("wonderGrandmasterAlchemist3", -1),
        real("wonderRadiantBeacon3", -1), real("wonderMausoleum3", -1), real("wonderVoidLantern3", -1),
        real("wonderAcceleratedRites3", -1), real("wonderTradeConnections3", -1), flag("wonderBanishment"),
        flag("riteOfCourageActive"), flag("riteOfFateActive"), flag("riteOfAbundanceActive"),
        real("advancementSpellCount", 0), real("advancementBuildingCount", 0), real("advancementStorageCount", 0),
        real("advancementReviveCount", 0), text("spellbookToggleCurrent", "list"), real("playingRecordID", -1),
        real("hudEnemyCyclePrevious", 0), real("traderDayCount", 0), real("traderDayCountGoal", 8),
        flag("firstEnemy"), real("witchDamageTaken", 0), real("witchHealingReceived", 0), real("witchHPPrevious", 0),
        flag("witchArmorDamaged"), flag("witchArmorGained"), flag("ancientWaypointActivated"),
        flag("voidHeraldDefeated"), flag("voidBG"), flag("voidHeraldMusic"), flag("voidKingMusic"),
        flag("voidKingDefeated"), flag("faerieGrovesFound"), flag("crisisWarlordWarningGiven"),
        real("crisisWarlordWarningID", -1), real("crisisWarlordWarningDays", 0), real("crisisWarlordSpawnDay", 38),
        real("crisisWarlordCounter", 0), real("crisisWarlordID", -1), flag("crisisInfectionWarningGiven"),
        real("crisisInfectionWarningID", -1), real("crisisInfectionSpawnDay", 35),
        real("crisisInfectionFriendlyCityCountRequired", 3), real("lighthouseID", -1), real("storyMessageStep", 1),
        real("storyMessageCardID", -1), real("fatedJudgeID", -1), real("fatedJudgeQuestID", -1),
        real("fatedJudgeQuestPrevious", -1), real("returnOrdersID", -1), truth("tutorialPauseTimer"),
        real("tutorialTextStep", k_noone), real("tutorialExploreStep", 0), flag("FlameCakeRecipeGiven"),
        flag("FriendlySoupRecipeGiven"), flag("ArchivistsPastaRecipeGiven"), flag("DiamondPieRecipeGiven"),
        flag("HoneyedTreatRecipeGiven"), flag("SpeedyRoastRecipeGiven"), flag("ArmoredSmoothieRecipeGiven"),
        flag("ExplosiveBerrySaladRecipeGiven"), real("chaosGatewayCost", 2), real("chaosIronCount", 0),
        real("chaosLuckySkullCount", 0), real("chaosDailyMinimumArmor", 1), real("phoenixHappinessTimer", 1800),
        real("phoenixHappinessTimerSet", 1800), real("phoenixEverburningBondID", -1), real("phoenixSoulLinkID", -1),
        real("phoenixEngulfingFlameID", -1), real("phoenixFiresOfIndustryID", -1), real("phoenixRiseAgainID", -1),
        flag("voidPhoenixExists"), flag("voidPhoenixDefeated"), flag("phoenixTamerExists"),
        flag("phoenixTamerWonderCount"), flag("phoenixTamerWonderDaysCount"),
    };
    return k;
}

const char* const k_global_lists[] = {
    "familiarTrackerList", "buildingIDList", "blueprintIDList", "questIDList", "enemyIDList", "sourceIDList",
    "stardropIDList", "crystalIDList", "manaIDList", "potionIDList", "cookingTokenIDList", "chaosSkullIDList",
    "chaosAltarIDList", "chestIDList", "recordIDList", "reagentsIDList", "phoenixMonumentIDList",
    "phoenixMonolithIDList"};
const char* const k_game_lists[] = {"known_blueprints", "known_blueprints_names", "celestial_link_id_list",
                                    "void_boss_id_list", "infection_friendly_city_list"};

// Every run global, scrambled first, comes back to its start value with its kind: a misspelt
// name would leave the scrambled value behind.
TEST_F(RunState, EveryRunGlobalTakesItsStartValue)
{
    const auto& starts = scalar_starts();
    for (const Start& st : starts) set(st.name, Value(12345.5));
    game_init();
    for (const Start& st : starts) {
        SCOPED_TRACE(st.name);
        const Value v = global(st.name);
        switch (st.kind) {
        case Start::Real:
            EXPECT_TRUE(v.is_number()) << v.text();
            EXPECT_EQ(v.real(), st.number);
            break;
        case Start::Bool:
            EXPECT_EQ(v.kind(), RValueKind::Bool) << v.text();
            EXPECT_EQ(v.real(), st.number);
            break;
        case Start::Text:
            EXPECT_TRUE(v.is_string());
            EXPECT_EQ(v.text(), st.text);
            break;
        }
    }
    // With the 18 global lists and the two arrays, 169 globals.
    EXPECT_EQ(starts.size() + std::size(k_global_lists) + 2, 169u);

    const Value names = global("faerieCityNames");
    ASSERT_TRUE(names.is_array());
    const auto texts = cards_fixture::ArrayTexts(s, names);
    ASSERT_EQ(texts.size(), 61u);
    EXPECT_EQ(texts.front(), "Glim");
    EXPECT_EQ(texts[30], "Nasha");
    EXPECT_EQ(texts.back(), "Valeyndyn");
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 61u);
    EXPECT_EQ(call("array_length", {global("faerieCityNamesUsed")}).real(), 0);
}

// The script file's initialiser binds the global game_init to a method of the script.
TEST_F(RunState, TheInitialiserBindsTheScript)
{
    EXPECT_TRUE(call("is_method", {global("game_init")}).truthy());
    EXPECT_EQ(call("script_get_name", {call("method_get_index", {global("game_init")})}).text(), "game_init");
}

TEST_F(RunState, TheWitchChoosesTheStartingBlueprints)
{
    const struct {
        const char* witch;
        std::vector<std::string> blueprints;
    } cases[] = {
        {"celestial", {"cFamiliarBlueprint", "cBeaconBlueprint"}},
        {"chef", {"cFamiliarBlueprint", "cBeaconBlueprint", "cCauldronBlueprint"}},
        {"chaos", {"cFamiliarBlueprint", "cBeaconBlueprint", "cChaosGatewayBlueprint"}},
        {"phoenix", {"cBeaconBlueprint"}},
        {"someone else", {"cFamiliarBlueprint", "cBeaconBlueprint"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.witch);
        set("currentWitch", Value(c.witch));
        game_init();
        EXPECT_EQ(game_list("known_blueprints"), c.blueprints);
        // The names run parallel, in the language of the call.
        std::vector<std::string> names;
        for (const std::string& key : c.blueprints) names.push_back(call("card_name_get", {Value(key)}).text());
        EXPECT_EQ(game_list("known_blueprints_names"), names);
    }
    set("currentWitch", Value("chef"));
    set("currentLanguage", Value("german"));
    game_init();
    const auto names = game_list("known_blueprints_names");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "Bauplan: Kessel");
}

TEST_F(RunState, TheAdvancedSettingsChangeWhatWasJustSet)
{
    const double day_lengths[][2] = {{0, 7200}, {1, 9000}, {2, 12600}, {5, 9000}};
    for (const auto& d : day_lengths) {
        SCOPED_TRACE(d[0]);
        set("settingsDayLength", Value(d[0]));
        game_init();
        EXPECT_EQ(global("dayTimerMax").real(), d[1]);
    }
    const double frequencies[][2] = {{0, 24}, {1, 12}, {2, 6}, {3, 4}};
    for (const auto& e : frequencies) {
        SCOPED_TRACE(e[0]);
        set("settingsEnemyFrequency", Value(e[0]));
        game_init();
        EXPECT_EQ(global("cityPreviousEnemyCountCap").real(), e[1]);
    }
    // Moondrops join the fate boosters, one and two per step of the rate above x1. Every run
    // start applies the rate again to the same pools: the pools then hold what the rate asks for,
    // not one more helping per start.
    const auto moondrops = [&](const char* list) {
        const auto keys = game_list(list);
        return double(std::count(keys.begin(), keys.end(), "cMoondrop"));
    };
    set("settingsMoondropRate", Value(0));
    game_init();
    const double fate = moondrops("booster_fate"), silver = moondrops("booster_fate_silver");
    const double rates[][3] = {{1, 1, 2}, {2, 2, 4}, {3, 2, 4}, {2, 2, 4}, {1, 1, 2}, {0, 0, 0}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r[0]);
        set("settingsMoondropRate", Value(r[0]));
        for (int start = 0; start < 2; ++start) {
            game_init();
            EXPECT_EQ(moondrops("booster_fate") - fate, r[1]);
            EXPECT_EQ(moondrops("booster_fate_silver") - silver, r[2]);
        }
    }
}

TEST_F(RunState, TheCameraMayMoveOnceTheFirstBoosterIsPassedOrInADeveloperBuild)
{
    const bool cases[][3] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "devBuild " << c[0] << ", tutorialFirstBooster " << c[1]);
        set("devBuild", Value(c[0]));
        set("tutorialFirstBooster", Value(c[1]));
        set("playerPaused", Value(true));
        game_init();
        EXPECT_EQ(global("cameraCanPan").truthy(), c[2]);
        EXPECT_EQ(global("cameraCanZoom").truthy(), c[2]);
        EXPECT_FALSE(global("playerPaused").truthy());
    }
}

// A second call destroys the first call's lists before it makes its own: the number of lists
// alive stays, and the new ones are empty except the learned blueprints.
TEST_F(RunState, TwoCallsLeaveOneGenerationOfLists)
{
    set("tutorialPauseTimer", Value(false));
    game_init();
    const std::set<int> after_first = live_lists();
    for (const char* name : k_global_lists) call("ds_list_add", {global(name), Value(7)});
    for (const char* name : k_game_lists) call("ds_list_add", {game_var(name), Value(7)});
    set("tutorialPauseTimer", Value(false));
    game_init();
    EXPECT_EQ(live_lists(), after_first);
    std::set<double> handles;
    for (const char* name : k_global_lists) {
        SCOPED_TRACE(name);
        const Value list = global(name);
        handles.insert(list.real());
        EXPECT_TRUE(call("ds_exists", {list, Value(knl::ds_type_list)}).truthy());
        EXPECT_EQ(call("ds_list_size", {list}).real(), 0);
    }
    for (const char* name : k_game_lists) {
        SCOPED_TRACE(name);
        const Value list = game_var(name);
        handles.insert(list.real());
        const double expected = std::string(name).rfind("known_blueprints", 0) == 0 ? 2 : 0;
        EXPECT_EQ(call("ds_list_size", {list}).real(), expected);
    }
    EXPECT_EQ(handles.size(), std::size(k_global_lists) + std::size(k_game_lists)) << "every list is its own";
    EXPECT_TRUE(global("tutorialPauseTimer").truthy());
    EXPECT_EQ(global("expansionsCost").real(), 15);
    EXPECT_EQ(global("familiarCap").real(), 2);
    EXPECT_EQ(global("phoenixHappinessTimerSet").real(), 1800);
}

}  // namespace
