// A new card's setup by its key, on the board fixture: villages, trade slots, faerie city names,
// quest timers, packs and chests; then the witches' rules, wonders and void kings, armour gains,
// the identities familiars and corpses take over, and the achievements. Every card is made by
// create_card called by name through the real start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_test.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_fixture::Create;
using knl::Value;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

knl::Var t_key{"key"};
knl::Var t_amount{"amount"};
knl::Var t_valueMultiplier{"valueMultiplier"};

class Setup : public board_fixture::BoardTest {
protected:
    // A spot of its own for each card made, so that none joins another by accident.
    Create at_next(Create c = {})
    {
        c.x = 150 + (m_spot % 10) * 170;
        c.y = 150 + (m_spot / 10 % 4) * 250;
        ++m_spot;
        return c;
    }
    Value make(const std::string& key, Create c = {}) { return create(key, at_next(c)); }
    // The random stream's next value, drawn by the test.
    double next_random() { return call("random", {100}).real(); }

private:
    int m_spot = 0;
};

// ---- villages, trade, quests, chests and packs ----

TEST_F(Setup, RedCitiesAndTheTradingVillagesGrowFriendlyAtTwiceTheRateAndSendEnemies)
{
    struct Case {
        const char* key;
        bool peaceful;
        double friendship;
        bool sends;
    };
    const Case cases[] = {
        {"cFaerieCity0", false, 0.04, true},  // red 216, 57, 71
        {"cFaerieCity0", true, 0.3, false},   // not in peaceful mode
        {"cFaerieCity1", false, 0.3, false},  // another colour
        {"cTradeHub", true, 0.04, true},      // the villages by key, peaceful or not
        {"cPhoenixTamerWonder", false, 0.04, true},
        {"cForestVillage", false, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.peaceful ? " peaceful" : ""));
        set_global("peacefulMode", c.peaceful);
        const Value made = make(c.key);
        EXPECT_NEAR(number(made, "friendship"), c.friendship, 1e-12);
        EXPECT_EQ(var(made, "citySpawnEnemy").truthy(), c.sends);
    }
}

TEST_F(Setup, ABuildingMadeByATradeSlotSitsInItAndCarriesItsOffer)
{
    const auto value_of = [&](const char* k) { return call("card_value_get", {Value(k)}).real(); };
    const auto name_of = [&](const char* k) { return call("card_name_get", {Value(k)}).text(); };
    struct Case {
        const char* building;
        const char* traded;
        bool connections;  // the trade connections wonder stands
        double amount, multiplier, price;
    };
    const Case cases[] = {
        {"cTradeHubSlot", "cCrystal", false, 5, 2, value_of("cCrystal") * 10},
        // Not on the hub's list: the rare list's offer.
        {"cTradeHubSlot", "cMoondrop", false, 1, 50, value_of("cMoondrop") * 50},
        {"cTradeHubSlot", "cWitchsMarkBlueprint", false, 1, 4, 30},
        {"cTradeHubSlot", "cAncientWaypointBlueprint", false, 1, 4, 30},
        {"cTradeHubSlot", "cCouncilQuestGoldenWonder", false, 1, 4, 100},
        {"cIngredientStoreSlot", "cPepberry", false, 2, 2, value_of("cPepberry") * 4},
        {"cIngredientStoreSlot", "cVoidCore", false, 1, 5, value_of("cVoidCore") * 5},
        // The trader's price drops to three quarters, rounded down, while the wonder stands.
        {"cTraderSlot", "cSilversage", false, 3, 2, value_of("cSilversage") * 6},
        {"cTraderSlot", "cSilversage", true, 3, 2, std::floor(value_of("cSilversage") * 6 * 0.75)},
        {"cTradeHubSlot", "cSilversage", true, 3, 2, value_of("cSilversage") * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.building << " trading " << c.traded << (c.connections ? " (wonder)" : ""));
        set_global("wonderTradeConnections3", c.connections ? Value(card("cTradeConnections3")) : Value(-1));
        const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, -2000, -2000);
        set(slot, "tradeSlotKey", Value(c.traded));
        const Value made = make(c.building, {.creator = slot});
        EXPECT_EQ(number(made, "buildingSlotID"), slot.real());
        EXPECT_EQ(number(slot, "slottedBuildingID"), made.real());
        EXPECT_EQ(text(made, "tradeSlotKey"), c.traded);
        EXPECT_EQ(number(made, "tradeSlotAmount"), c.amount);
        EXPECT_EQ(number(made, "tradeSlotValueMultiplier"), c.multiplier);
        EXPECT_EQ(number(made, "tradeSlotValue"), c.price);
        EXPECT_EQ(text(made, "customCardName"), name_of(c.traded) + " x " + Value(c.amount).text());
    }
}

TEST_F(Setup, TheLastMatchingOfferWinsAndASlotWithoutOneSaysSo)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, -2000, -2000);
    // A second offer of crystals at the end of the hub's list.
    call("array_push", {global("tradeHubList"), knl::Struct({{t_key, "cCrystal"}, {t_amount, 7}, {t_valueMultiplier, 3}})});
    set(slot, "tradeSlotKey", Value("cCrystal"));
    const Value hub = make("cTradeHubSlot", {.creator = slot});
    EXPECT_EQ(number(hub, "tradeSlotAmount"), 7);
    EXPECT_EQ(number(hub, "tradeSlotValueMultiplier"), 3);

    // Crystals are on no list an ingredient store reads: amount and multiplier stay -1, the price
    // and the name are made from them, and one debug line names the key.
    const size_t mark = s.debug_log().size();
    const Value store = make("cIngredientStoreSlot", {.creator = slot});
    EXPECT_EQ(number(store, "tradeSlotAmount"), -1);
    EXPECT_EQ(number(store, "tradeSlotValueMultiplier"), -1);
    EXPECT_EQ(number(store, "tradeSlotValue"), call("card_value_get", {Value("cCrystal")}).real());
    EXPECT_EQ(text(store, "customCardName"), "Crystal x -1");
    const std::vector<std::string> lines = debug_lines_since(mark, "create_card");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"cCrystal\""), std::string::npos) << lines[0];

    // A slot that trades nothing only links the building.
    const Value plain_slot = cards_fixture::MakeInstance(s, object::oVillageSlot, -2000, -2000);
    const Value plain = make("cForest", {.creator = plain_slot});
    EXPECT_EQ(number(plain, "buildingSlotID"), plain_slot.real());
    EXPECT_EQ(number(plain_slot, "slottedBuildingID"), plain.real());
    EXPECT_EQ(number(plain, "tradeSlotKey"), -1);
    EXPECT_EQ(number(plain, "tradeSlotValue"), -1);
    EXPECT_EQ(text(plain, "customCardName"), "");
}

TEST_F(Setup, FaerieCitiesTakeNamesFromThePoolFreshOnesFirst)
{
    const std::vector<std::string> pool = cards_fixture::ArrayTexts(s, global("faerieCityNames"));
    ASSERT_FALSE(pool.empty());
    const std::string first = text(make("cFaerieCity0"), "customCardName");
    const std::string second = text(make("cFaerieCity3"), "customCardName");
    EXPECT_NE(first, second);
    EXPECT_EQ(std::set<std::string>(pool.begin(), pool.end()).count(first), 1u);
    EXPECT_EQ(cards_fixture::ArrayTexts(s, global("faerieCityNamesUsed")), (std::vector<std::string>{first, second}));
    EXPECT_EQ(text(make("cForest"), "customCardName"), "");

    struct Case {
        std::vector<std::string> pool, used;
        const char* name;
    };
    const Case cases[] = {
        // The one name not given yet, whatever the draws.
        {{"Aven", "Glim", "Mish"}, {"Aven", "Mish"}, "Glim"},
        // Every name given: from the 502nd attempt a given name is taken again.
        {{"Aven"}, {"Aven"}, "Aven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value names = knl::Array({}), used = knl::Array({});
        for (const std::string& n : c.pool) call("array_push", {names, Value(n)});
        for (const std::string& n : c.used) call("array_push", {used, Value(n)});
        set_global("faerieCityNames", names);
        set_global("faerieCityNamesUsed", used);
        EXPECT_EQ(text(make("cFaerieCity2"), "customCardName"), c.name);
        std::vector<std::string> grown = c.used;
        grown.push_back(c.name);
        EXPECT_EQ(cards_fixture::ArrayTexts(s, global("faerieCityNamesUsed")), grown);
    }
}

TEST_F(Setup, QuestsGetTheirTimersByKey)
{
    const double day = global("dayTimerMax").real();
    struct Case {
        const char* key;
        double timer;
    };
    const Case cases[] = {
        {"cCouncilQuest0", day * 2},       {"cCouncilQuestGolden", day * 8},
        {"cAncientQuest1", day * 998001},  {"cCouncilQuestGoldenWonder", day * 998001},
        {"cFatedJudgeQuest1", 1800},       {"cFriendlySoup", day * 2},
        {"cArchivistsPasta", day * 2},     {"cForest", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Value made = make(c.key);
        EXPECT_EQ(number(made, "questTimer"), c.timer);
        EXPECT_EQ(number(made, "questTimerStart"), c.timer);
    }
}

TEST_F(Setup, AQuestEndingWithAnotherGetsOneFrameMoreComparedInListOrder)
{
    const Value quests = global("questIDList");
    const double t = global("dayTimerMax").real() * 2;
    const Value first = make("cCouncilQuest0");
    call("ds_list_add", {quests, first});
    const Value second = make("cCouncilQuest1");
    EXPECT_EQ(number(second, "questTimer"), t + 1);
    EXPECT_EQ(number(second, "questTimerStart"), t + 1);
    call("ds_list_add", {quests, second});
    // Listed as T, T + 1: the third is moved past both.
    EXPECT_EQ(number(make("cCouncilQuest2"), "questTimer"), t + 2);
    // Listed as T + 1, T: it is compared with the later entries only, so it stops at T + 1.
    call("ds_list_clear", {quests});
    call("ds_list_add", {quests, second});
    call("ds_list_add", {quests, first});
    EXPECT_EQ(number(make("cCouncilQuest3"), "questTimer"), t + 1);
}

TEST_F(Setup, PacksHoldTheirCounts)
{
    // The create event gives a pack 3 cards once the first booster's tutorial has been passed.
    set_global("tutorialFirstBooster", true);
    EXPECT_EQ(number(make("cCardPack"), "cardPackCards"), 4);  // no witch card yet
    set_global("witchCard", card("cWitch"));
    EXPECT_EQ(number(make("cCardPack"), "cardPackCards"), 3);

    struct Case {
        const char* key;
        double moondrops;
        double cards, start;
    };
    const Case cases[] = {
        {"cCardPackFate", 0, 3, 3},       {"cCardPackFate", 1, 4, 3},       {"cCardPackFate", 2, 5, 3},
        {"cCardPackFateSilver", 0, 4, 3}, {"cCardPackFateSilver", 1, 6, 3}, {"cCardPackFateSilver", 2, 8, 3},
        {"cCardPackAncient", 0, 7, 3},    {"cCardPackLighthouse", 0, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at moondrop rate " << c.moondrops);
        set_global("settingsMoondropRate", c.moondrops);
        const Value pack = make(c.key);
        EXPECT_EQ(number(pack, "cardPackCards"), c.cards);
        EXPECT_EQ(number(pack, "cardPackCardsStart"), c.start);
    }

    // A story message holds 1, 1 and 4 cards at steps 1, 6 and 7, else 2, and is kept by id.
    const std::pair<double, double> messages[] = {{1, 1}, {6, 1}, {7, 4}, {2, 2}, {5, 2}};
    for (const auto& [step, held] : messages) {
        SCOPED_TRACE(testing::Message() << "message at step " << step);
        set_global("storyMessageStep", step);
        const Value message = make("cMessage");
        EXPECT_EQ(number(message, "cardPackCards"), held);
        EXPECT_EQ(number(message, "cardPackCardsStart"), held);
        EXPECT_EQ(global("storyMessageCardID").real(), message.real());
    }
}

TEST_F(Setup, ThePhoenixWitchsStartingBeaconComesWithAnEgg)
{
    const Value pack = card("cCardPack");
    struct Case {
        const char* witch;
        Value creator;
        int eggs;
    };
    const Case cases[] = {{"phoenix", pack, 1}, {"celestial", pack, 0}, {"phoenix", Value(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.witch << " by " << c.creator.text());
        set_global("currentWitch", Value(c.witch));
        const int before = count_key("cPhoenixEgg");
        const Value beacon = make("cBeacon", {.creator = c.creator});
        ASSERT_EQ(count_key("cPhoenixEgg") - before, c.eggs);
        EXPECT_EQ(text(beacon, "key"), "cBeacon");
        if (c.eggs == 0) continue;
        // Made from the beacon's spawn point, jumping.
        const Value egg = call("card_find", {Value("cPhoenixEgg")});
        EXPECT_EQ(text(egg, "state"), "jump");
        EXPECT_EQ(number(egg, "x"), number(beacon, "x"));
    }
}

TEST_F(Setup, VillagesOpenTheirSlots)
{
    const std::pair<const char*, double> cases[] = {
        {"cRuinsVillage", 4}, {"cFortuneTeller", 1}, {"cNexusVillage", 4}, {"cPhoenixSanctum", 2},
        {"cTrader", 4},       {"cTempleOfRites", 3}, {"cLighthouseLampVillage", 1},
        {"cJukebox", 1},      {"cPhoenixTamerWonder", 1}, {"cForestVillage", 2},
    };
    for (const auto& [key, slots] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(number(make(key), "villageSlots"), slots);
    }
}

TEST_F(Setup, ChestsAreSizedFilledAndSeenToAndNeverJoinAStackByThemselves)
{
    set_global("phoenixTamerWonderCount", 2);
    const double cost = global("expansionsCost").real();
    struct Case {
        const char* key;
        double max;
        const char* contains;
        const char* follow_up;
    };
    const Case cases[] = {
        {"cMagnetChest", 100, "", nullptr},
        {"cNexusChest", 200, "", nullptr},
        {"cFortuneChest", cost, "cStardrop", nullptr},
        {"cLighthouseFoundationChest", 100, "cLighthouseFoundationComponent", "cLighthouseFoundationAssemblerBlueprint"},
        {"cLighthouseCoreChest", 100, "cLighthouseCoreComponent", "cLighthouseCoreAssemblerBlueprint"},
        {"cPhoenixTamerChest", 15, "cEmber", nullptr},
        {"cPhoenixTamerWonderChest", 40, "cEmber", nullptr},
        {"cStorageChest", 60, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int cards = board_fixture::Cards(s);
        const Value chest = make(c.key);
        EXPECT_EQ(number(chest, "storageChestContainsCountMax"), c.max);
        EXPECT_EQ(text(chest, "storageChestContains"), c.contains);
        ASSERT_EQ(board_fixture::Cards(s) - cards, c.follow_up ? 2 : 1);
        if (!c.follow_up) continue;
        // The blueprint is made at the chest, jumping, once the chest is filled in.
        const Value blueprint = call("card_find", {Value(c.follow_up)});
        ASSERT_NE(blueprint.real(), -1);
        EXPECT_EQ(text(blueprint, "state"), "jump");
        EXPECT_EQ(number(blueprint, "x"), number(chest, "x"));
        EXPECT_EQ(number(blueprint, "y"), number(chest, "y"));
    }

    // A storage chest beside another stays where it is made; a forest beside a forest joins it.
    for (const char* key : {"cStorageChest", "cForest"}) {
        SCOPED_TRACE(key);
        const Value lone = card(key, 1000, 900);
        const Value fresh = create(key, {.x = 1100, .y = 900});
        EXPECT_EQ(text(fresh, "state"), std::string(key) == "cForest" ? "stacked" : "placed");
        call("instance_destroy", {lone});
        call("instance_destroy", {fresh});
    }
}

TEST_F(Setup, SingleFieldsAndTheCardsTheRunKeepsById)
{
    struct Case {
        const char* key;
        const char* field;  // of the card; null for the global below
        double value;
        const char* global;  // holds the card's id
    };
    const Case cases[] = {
        {"cMagnet", "magnetized", 1, nullptr},    {"cVoidRuins", "useCount", 3, nullptr},
        {"cVoidChasm", "useCount", 3, nullptr},   {"cVoidBramble", "armor", 2, nullptr},
        {"cAncientSentinel", "armor", 5, nullptr}, {"cFaerieGroves", "useCount", 998001, nullptr},
        {"cFatedJudge", nullptr, 0, "fatedJudgeID"}, {"cFatedJudgeQuest2", nullptr, 0, "fatedJudgeQuestID"},
        {"cReturnOrders", nullptr, 0, "returnOrdersID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Value made = make(c.key);
        if (c.field) {
            EXPECT_EQ(number(made, c.field), c.value);
        }
        if (c.global) {
            EXPECT_EQ(global(c.global).real(), made.real());
        }
    }
    const double shieldlings = global("voidShieldlingCount").real();
    make("cVoidShieldling");
    EXPECT_EQ(global("voidShieldlingCount").real(), shieldlings + 1);
    const Value boss = make("cVoidBoss");
    EXPECT_EQ(cards_fixture::ListTexts(s, game_list("void_boss_id_list")), (std::vector<std::string>{boss.text()}));
}

// ---- witches, familiars, wonders and achievements ----

TEST_F(Setup, TheChefGetsEachRecipeOnceAndOnlyFromCardsMadeWithEffects)
{
    set_global("currentWitch", Value("chef"));
    for (int i = 0; i < 30; ++i) make("cPepberry", {.applyEffects = false});
    EXPECT_EQ(count_key("cFlameCakeRecipe"), 0);
    EXPECT_FALSE(global("FlameCakeRecipeGiven").truthy());
    for (int i = 0; i < 200; ++i) make("cPepberry");
    EXPECT_EQ(count_key("cFlameCakeRecipe"), 1);
    EXPECT_TRUE(global("FlameCakeRecipeGiven").truthy());
    EXPECT_FALSE(global("FriendlySoupRecipeGiven").truthy());
    // Another ingredient's recipe, once too.
    for (int i = 0; i < 60; ++i) make("cVoidSpice");
    EXPECT_EQ(count_key("cExplosiveBerrySaladRecipe"), 1);
    EXPECT_EQ(count_key("cFlameCakeRecipe"), 1);
}

TEST_F(Setup, TheChefsRollIsDrawnForEveryCardMadeWithEffects)
{
    // The same card from the same seed: what the test draws next shows how many numbers the
    // creation took. The chef's game takes one more, ingredient or not, and none more without
    // effects. (The recipe is given already, so no recipe card adds draws of its own.)
    set_global("FlameCakeRecipeGiven", true);
    const auto next_two = [&](const char* witch, const char* key, const Value& effects) {
        set_global("currentWitch", Value(witch));
        call("random_set_seed", {21});
        create(key, {.x = 500, .y = 500, .applyEffects = effects});
        const std::pair<double, double> drawn{next_random(), next_random()};
        call("instance_destroy", {Value(object::oCard)});
        return drawn;
    };
    for (const char* key : {"cForest", "cPepberry"}) {
        SCOPED_TRACE(key);
        const auto others = next_two("celestial", key, Value());
        EXPECT_EQ(next_two("chef", key, Value()).first, others.second);
        EXPECT_EQ(next_two("chef", key, false).first, others.first);
    }
}

TEST_F(Setup, TheChaosWitchCountsHerBuildingsAndExplainsHerFirstFamiliar)
{
    set_global("currentWitch", Value("chaos"));
    make("cChaosIron");
    make("cLuckySkull");
    make("cLuckySkull");
    EXPECT_EQ(global("chaosIronCount").real(), 1);
    EXPECT_EQ(global("chaosLuckySkullCount").real(), 2);

    // The fixture has no tutorial box, so tutorials are off: a request then leaves its step pending,
    // which shows whether the rule asked.
    set_global("optionsTutorials", Value(false));
    const auto asked = [&] { return global("tutorialTextStep") == Value("chaos familiar"); };
    set_global("tutorialTextStep", Value(-4));
    make("cWitch");
    EXPECT_FALSE(asked());
    EXPECT_FALSE(global("tutorialChaosFamiliar").truthy());
    make("cFamiliar");
    EXPECT_TRUE(asked());
    EXPECT_TRUE(global("tutorialChaosFamiliar").truthy());
    set_global("tutorialTextStep", Value(-4));
    make("cFamiliar");
    EXPECT_FALSE(asked());
}

// The ancient summon destroyed itself and the call then landed it anyway: it joined the stack
// beside it, whose cards then named the dead card as their top. Once a rule destroys the card,
// the later rules and the landing skip it; the sound and the counts still come.
TEST_F(Setup, ThePhoenixWitchsAncientSummonLeavesASwordAndNoStackNamesTheDeadCard)
{
    set_global("currentWitch", Value("phoenix"));
    const Value beside = card("cSummonFamiliarAncient", 700, 500);
    const double created = global("statsCardsCreated").real();
    const double summoned = global("statsFamiliarsSummoned").real();
    const size_t sounds = s.audio_log().size();
    create("cSummonFamiliarAncient", {.x = 600, .y = 500});

    EXPECT_EQ(count_key("cSword"), 1);
    EXPECT_EQ(count_key("cSummonFamiliarAncient"), 1);
    ASSERT_EQ(board_fixture::Cards(s), 2);
    // Nothing on the board lies on anything, and each card is its own top.
    for (int i = 0; i < 2; ++i) {
        const Value c = call("instance_find", {Value(object::oCard), Value(i)});
        SCOPED_TRACE(text(c, "key"));
        EXPECT_EQ(number(c, "cardTop"), c.real());
        EXPECT_EQ(number(c, "cardBelow"), -4);
        EXPECT_EQ(text(c, "state"), "placed");
    }
    EXPECT_EQ(number(beside, "cardTop"), beside.real());
    EXPECT_EQ(global("statsCardsCreated").real(), created + 2);
    EXPECT_EQ(global("statsFamiliarsSummoned").real(), summoned + 1);
    // The sword's sound, then the summon's.
    std::vector<std::string> played;
    for (size_t i = sounds; i < s.audio_log().size(); ++i)
        if (s.audio_log()[i].call == "audio_play_sound") played.push_back(s.audio_log()[i].arguments[0]);
    EXPECT_EQ(played, (std::vector<std::string>(2, std::to_string(sound::sndCreateBright))));

    // Any other witch gets the summon itself.
    set_global("currentWitch", Value("celestial"));
    create("cSummonFamiliarAncient", {.x = 1500, .y = 900});
    EXPECT_EQ(count_key("cSummonFamiliarAncient"), 2);
    EXPECT_EQ(count_key("cSword"), 1);
}

TEST_F(Setup, AHappyPhoenixFamiliarCopiesTheResourcesItMakes)
{
    struct Case {
        const char* what;
        const char* witch;
        const char* familiar;
        double happiness;
        const char* key;
        bool duplicate;
        int copies;
    };
    const Case cases[] = {
        {"a resource", "phoenix", "cFamiliarPhoenix", 150, "cCrystal", false, 1},
        {"at happiness 50", "phoenix", "cFamiliarPhoenix", 50, "cCrystal", false, 0},
        {"another witch", "celestial", "cFamiliarPhoenix", 150, "cCrystal", false, 0},
        {"another familiar", "phoenix", "cFamiliar", 150, "cCrystal", false, 0},
        {"no resource", "phoenix", "cFamiliarPhoenix", 150, "cForest", false, 0},
        {"an egg", "phoenix", "cFamiliarPhoenix", 150, "cPhoenixEgg", false, 0},
        {"a copy", "phoenix", "cFamiliarPhoenix", 150, "cCrystal", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        call("instance_destroy", {Value(object::oCard)});
        set_global("currentWitch", Value(c.witch));
        const Value familiar = card(c.familiar);
        set(familiar, "happiness", c.happiness);
        const Value maker = card("cWitch");
        set(maker, "recipeWitchID", familiar);
        make(c.key, {.isDuplicate = c.duplicate, .creator = maker});
        EXPECT_EQ(count_key(c.key), 1 + c.copies);
    }
}

TEST_F(Setup, TheCopyRollIsDrawnOnlyForAHappyPhoenixFamiliar)
{
    set_global("currentWitch", Value("phoenix"));
    const Value familiar = card("cFamiliarPhoenix");
    const Value maker = card("cWitch");
    set(maker, "recipeWitchID", familiar);
    const auto next_after = [&](double happiness) {
        set(familiar, "happiness", happiness);
        call("random_set_seed", {5});
        // A land: never copied, but the roll comes before the type is looked at.
        create("cForest", {.x = 500, .y = 500, .creator = maker});
        const double drawn = next_random();
        call("instance_destroy", {call("card_find", {Value("cForest")})});
        return drawn;
    };
    EXPECT_EQ(next_after(50), next_after(20));
    EXPECT_NE(next_after(51), next_after(50));
}

TEST_F(Setup, ACopyFliesToTheClosestMatchEvenThoughItDoesNotStack)
{
    set_global("currentWitch", Value("phoenix"));
    const Value familiar = card("cFamiliarPhoenix");
    set(familiar, "happiness", 150);
    const Value maker = card("cWitch");
    set(maker, "recipeWitchID", familiar);
    const Value magnet = card("cCrystal", 1300, 500);
    set(magnet, "magnetized", true);
    set(magnet, "cardsInStack", knl::Array({magnet}));
    create("cCrystal", {.x = 900, .y = 500, .animateJump = true, .creator = maker});
    ASSERT_EQ(count_key("cCrystal"), 3);
    const int n = board_fixture::Cards(s);
    for (int i = n - 2; i < n; ++i) {
        const Value c = call("instance_find", {Value(object::oCard), Value(i)});
        SCOPED_TRACE(i == n - 1 ? "the copy" : "the crystal");
        EXPECT_EQ(text(c, "state"), "jump");
        EXPECT_EQ(number(c, "cardBelow"), magnet.real());
    }
}

TEST_F(Setup, WondersAdvancementsAndTheAlchemistsReagents)
{
    const Value vault = make("cVault3");
    EXPECT_EQ(global("wonderVault3").real(), vault.real());
    EXPECT_TRUE(global("achWonder").truthy());
    make("cBanishment");
    EXPECT_TRUE(global("wonderBanishment").truthy());

    struct Advancement {
        const char* key;
        const char* count;
    };
    for (const Advancement a : {Advancement{"cAdvancementSpell", "advancementSpellCount"},
                                Advancement{"cAdvancementRevive", "advancementReviveCount"}}) {
        SCOPED_TRACE(a.key);
        const double before = global(a.count).real();
        make(a.key, {.applyEffects = false});
        EXPECT_EQ(global(a.count).real(), before);
        make(a.key);
        EXPECT_EQ(global(a.count).real(), before + 1);
    }

    // A potion made with effects while the grandmaster alchemist produces brings Reagents.
    const Value alchemist = make("cGrandmasterAlchemist3");
    EXPECT_EQ(global("wonderGrandmasterAlchemist3").real(), alchemist.real());
    struct Case {
        bool producing;
        Value effects;
        int reagents;
    };
    for (const Case& c : {Case{true, Value(), 1}, Case{true, false, 0}, Case{false, Value(), 0}}) {
        SCOPED_TRACE(testing::Message() << "producing " << c.producing << ", effects " << c.effects.text());
        set(alchemist, "productionToggled", c.producing);
        const int before = count_key("cReagents");
        make("cPotion", {.applyEffects = c.effects});
        EXPECT_EQ(count_key("cReagents") - before, c.reagents);
    }
}

TEST_F(Setup, TheVoidsKingsAreKeptPingedAndFixedInTheirRow)
{
    const int pings = call("instance_number", {Value(object::oPing)}).to_int();
    const Value herald = make("cVoidHerald");
    EXPECT_EQ(call("instance_number", {Value(object::oPing)}).to_int(), pings + 1);
    const Value ping = call("instance_find", {Value(object::oPing), Value(pings)});
    EXPECT_EQ(number(ping, "x"), number(herald, "x"));

    const Value king = make("cVoidKing1");
    EXPECT_EQ(global("voidKing1ID").real(), king.real());
    EXPECT_EQ(number(king, "lockedY"), number(king, "y"));
    const Value second = make("cSuperVoidKing2");
    EXPECT_EQ(global("voidKing2ID").real(), second.real());
    EXPECT_EQ(call("instance_number", {Value(object::oPing)}).to_int(), pings + 2);
    // Every new enemy raises the first king's bonus.
    EXPECT_TRUE(var(king, "voidKingAttackBonusCount").truthy());
    set(king, "voidKingAttackBonusCount", false);
    make("cForest");
    EXPECT_FALSE(var(king, "voidKingAttackBonusCount").truthy());
    make("cVoidling");
    EXPECT_TRUE(var(king, "voidKingAttackBonusCount").truthy());

    const Value warlord = make("cFaerieWarlord");
    EXPECT_EQ(global("crisisWarlordID").real(), warlord.real());
    EXPECT_EQ(number(warlord, "lockedY"), -4);
}

TEST_F(Setup, ChampionsArmTheirFellowFaeriesAndTheFamiliars)
{
    const Value fighter = card("cFaerieFighter");
    const Value voidling = card("cVoidling");
    call("ds_list_add", {global("enemyIDList"), fighter});
    call("ds_list_add", {global("enemyIDList"), voidling});
    const auto flashes_on = [&](const Value& card) {
        int n = 0;
        for (int i = 0; i < call("instance_number", {Value(object::oCardFlash)}).to_int(); ++i)
            n += var(call("instance_find", {Value(object::oCardFlash), Value(i)}), "origin").real() == card.real();
        return n;
    };
    const int fighter_flashes = flashes_on(fighter), voidling_flashes = flashes_on(voidling);
    make("cFaerieChampion");
    EXPECT_EQ(number(fighter, "armor"), 1);
    EXPECT_EQ(number(voidling, "armor"), 0);
    // The armed fighter sparkles: one flash laid on it; the voidling none.
    EXPECT_EQ(flashes_on(fighter), fighter_flashes + 1);
    EXPECT_EQ(flashes_on(voidling), voidling_flashes);

    // Familiars gain one armour up to their cap.
    const Value below = card("cFamiliar");
    set(below, "armorCap", 2);
    const Value capped = card("cFamiliar");
    set(capped, "armorCap", 0);
    call("ds_list_add", {global("familiarTrackerList"), below});
    call("ds_list_add", {global("familiarTrackerList"), capped});
    make("cFamiliarFaerieChampion");
    make("cFamiliarFaerieChampion");
    make("cFamiliarFaerieChampion");
    EXPECT_EQ(number(below, "armor"), 2);
    EXPECT_EQ(number(capped, "armor"), 0);
}

TEST_F(Setup, FamiliarsTakeOverTheIdentityOfTheFamiliarTheyCameFrom)
{
    struct Case {
        const char* what;
        const char* maker;
        const char* from;  // the recipe's familiar
        const char* key;
        bool takes;
        double hp;
    };
    const Case cases[] = {
        {"a familiar from a familiar", "cFamiliarHome", "cFamiliar", "cFamiliarScout", true, -1},
        {"the soul trainer's, with the lower hit points", "cSoulTrainer", "cFamiliarScout", "cFamiliar", true, 2},
        {"from another familiar", "cFamiliarHome", "cFamiliarScout", "cFamiliarScout", false, -1},
        {"a plain familiar", "cFamiliarHome", "cFamiliar", "cFamiliar", false, -1},
        {"from a card pack", "cCardPack", "cFamiliar", "cFamiliarScout", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value from = card(c.from);
        set(from, "customCardName", Value("Biscuit"));
        set(from, "attackBonus", 2);
        set(from, "armor", 3);
        set(from, "currentHP", 2);
        const Value maker = card(c.maker);
        set(maker, "recipeWitchID", from);
        const Value made = make(c.key, {.creator = maker});
        EXPECT_EQ(text(made, "customCardName"), c.takes ? "Biscuit" : "");
        EXPECT_EQ(number(made, "attackBonus"), c.takes ? 2 : 0);
        EXPECT_EQ(number(made, "armor"), c.takes ? 3 : 0);
        EXPECT_EQ(number(made, "currentHP"), c.hp > 0 ? c.hp : number(made, "hp"));
    }
}

TEST_F(Setup, AFamiliarMadeInTheBarrensGainsArmour)
{
    const Value village = card("cBarrensVillage");
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, -2000, -2000);
    set(slot, "originVillage", village);
    const Value maker = card("cFamiliarHome");
    set(maker, "buildingSlotID", slot);
    EXPECT_EQ(number(make("cFamiliar", {.creator = maker}), "armor"), 1);
    set(village, "key", Value("cForestVillage"));
    EXPECT_EQ(number(make("cFamiliar", {.creator = maker}), "armor"), 0);
    // A slot not given to a village yet.
    set(slot, "originVillage", -1);
    EXPECT_EQ(number(make("cFamiliar", {.creator = maker}), "armor"), 0);
}

TEST_F(Setup, CorpsesEggsAndRevivalsStandForTheCardTheyCameFrom)
{
    const auto identity = [&](const Value& c, const char* name, double bonus, double armor, double happiness) {
        set(c, "customCardName", Value(name));
        set(c, "attackBonus", bonus);
        set(c, "armor", armor);
        set(c, "happiness", happiness);
    };
    // A corpse takes its card's key and identity, its name when it has no custom one.
    const Value familiar = card("cFamiliar");
    identity(familiar, "", 1, 2, 40);
    set(familiar, "name", Value("Familiar"));
    const Value corpse = make("cCorpse", {.creator = familiar});
    EXPECT_EQ(text(corpse, "corpseKey"), "cFamiliar");
    EXPECT_EQ(text(corpse, "customCardName"), "Familiar");
    EXPECT_EQ(number(corpse, "attackBonus"), 1);
    EXPECT_EQ(number(corpse, "armor"), 2);
    EXPECT_EQ(number(corpse, "happiness"), 40);

    // The phoenix's egg, and the phoenix hatched from it, carry the phoenix on.
    const Value phoenix = card("cFamiliarPhoenix");
    identity(phoenix, "Ash", 3, 1, 70);
    const Value egg = make("cPhoenixEgg", {.creator = phoenix});
    EXPECT_EQ(text(egg, "corpseKey"), "cFamiliarPhoenix");
    EXPECT_EQ(number(egg, "happiness"), 70);
    const Value hatched = make("cFamiliarPhoenix", {.creator = egg});
    EXPECT_EQ(text(hatched, "customCardName"), "Ash");
    EXPECT_EQ(text(hatched, "corpseKey"), "cFamiliarPhoenix");
    EXPECT_EQ(number(hatched, "attackBonus"), 3);
    EXPECT_EQ(number(hatched, "happiness"), 70);
    // An egg from anything else is a plain egg.
    EXPECT_EQ(number(make("cPhoenixEgg", {.creator = card("cWitch")}), "corpseKey"), -1);

    // A revival summoned from a corpse takes it over only at the end of the day, with a revive
    // advancement or the mausoleum.
    struct Case {
        bool end_of_day;
        double revives;
        bool takes;
    };
    for (const Case c : {Case{true, 1, true}, Case{false, 1, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "end of day " << c.end_of_day << ", revives " << c.revives);
        const Value day_end = c.end_of_day ? cards_fixture::MakeInstance(s, object::oEndOfDay) : Value();
        set_global("advancementReviveCount", c.revives);
        const Value revival = make("cSummonFamiliarRevival", {.creator = corpse});
        EXPECT_EQ(text(revival, "customCardName"), c.takes ? "Familiar" : "");
        EXPECT_EQ(number(revival, "armor"), c.takes ? 2 : 0);
        if (c.end_of_day) call("instance_destroy", {day_end});
    }
}

TEST_F(Setup, ARevivalRecipeGivesItsFamiliarTheCorpsesIdentity)
{
    const Value corpse = card("cCorpse");
    set(corpse, "corpseKey", Value("cFamiliarScout"));
    set(corpse, "customCardName", Value("Pip"));
    set(corpse, "attackBonus", 4);
    set(corpse, "armor", 1);
    const Value altar = card("cFamiliarHome");
    set(altar, "recipeCorpseID", corpse);
    set(altar, "recipeOutputKey", Value("cSummonFamiliarRevival"));
    const Value revival = make("cSummonFamiliarRevival", {.creator = altar});
    EXPECT_EQ(text(revival, "corpseKey"), "cFamiliarScout");
    EXPECT_EQ(text(revival, "customCardName"), "Pip");
    EXPECT_EQ(number(revival, "attackBonus"), 4);
    EXPECT_EQ(number(revival, "armor"), 1);

    // "revival" revives the maker itself.
    const Value revived = card("cFamiliar");
    set(revived, "customCardName", Value("Bramble"));
    set(revived, "recipeOutputKey", Value("revival"));
    const Value witch = make("cFamiliar", {.creator = revived});
    EXPECT_EQ(text(witch, "customCardName"), "Bramble");
    // Neither for a card that is no familiar.
    EXPECT_EQ(text(make("cForest", {.creator = altar}), "customCardName"), "");
}

TEST_F(Setup, TheSpellbooksLastCardIsKept)
{
    const Value book = cards_fixture::MakeInstance(s, object::oSpellbook, -2000, -2000);
    const Value made = make("cFireball", {.creator = book});
    EXPECT_EQ(global("createdBySpellbookID").real(), made.real());
    make("cForest");
    EXPECT_EQ(global("createdBySpellbookID").real(), made.real());
}

TEST_F(Setup, AchievementsAndStandardVillages)
{
    const char* const flags[] = {"achQuest",     "achSilverQuest", "achWonder",          "achWaypoint1",
                                 "achWaypoint2", "achWaypoint3",   "achWaypointAncient", "achNexus"};
    for (const char* flag : flags) set_global(flag, false);
    struct Case {
        const char* key;
        const char* flag;
        double villages;
    };
    const Case cases[] = {
        {"cCardPackFate", "achQuest", 0},          {"cCardPackFateSilver", "achSilverQuest", 0},
        {"cLunatorium3", "achWonder", 0},          {"cFirstWaypoint", "achWaypoint1", 0},
        {"cSecondWaypoint", "achWaypoint2", 0},    {"cThirdWaypoint", "achWaypoint3", 0},
        {"cAncientWaypoint", "achWaypointAncient", 0}, {"cNexusVillage", "achNexus", 0},
        {"cForestVillage", nullptr, 1},            {"cTradeHub", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const double villages = global("statsStandardVillagesCreated").real();
        make(c.key);
        for (const char* flag : flags)
            EXPECT_EQ(global(flag).truthy(), c.flag != nullptr && std::string(flag) == c.flag) << flag;
        EXPECT_EQ(global("statsStandardVillagesCreated").real() - villages, c.villages);
        if (c.flag) set_global(c.flag, false);
    }
}

} // namespace
