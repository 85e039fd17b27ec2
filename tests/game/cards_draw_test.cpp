// The key a list yields, on the board fixture: packs, sites, groves, ingredients, messages and
// loot by their rules; the exploration draw with its scripted opening, its chances in their
// order and what follows a regular pick; the bounded redraws; and the music record chance of
// exploring. Every card is made by create_card called by name through the real start-up.
#include <gtest/gtest.h>

#include <algorithm>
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

scenario::Options seeded(uint32_t seed)
{
    scenario::Options o = board_fixture::Options();
    o.seed = seed;
    return o;
}

const std::vector<std::string> k_lists = {"explore_starter", "explore_1", "explore_2", "explore_3"};

class Draw : public board_fixture::BoardTest {
protected:
    Draw() : BoardTest(seeded(3)) {}
    void SetUp() override
    {
        BoardTest::SetUp();
        new_explorer();
    }

    // The card that explores, using up the source card (a fresh one, with its two uses).
    void new_explorer()
    {
        source = card("cExplore");
        explorer = card("cWitch", 500, 300);
        set(explorer, "recipeSourceCardID", source);
    }
    // A new run: an empty board, the run's globals from game_init, and a new explorer.
    void new_run()
    {
        call("instance_destroy", {Value(object::oCard)});
        call("game_init");
        new_explorer();
    }
    // Past the opening (every exploration from then on at count 15, clear of the fixed counts),
    // with no unique resource and the first finds of the lists used up.
    void past_the_opening()
    {
        m_past_opening = true;
        set_global("exploreUniqueResourceChance", 0);
        set_global("exploreFirstUse", true);
        set_global("exploreSecondUse", true);
    }
    // create_card from the list by name, made by the explorer: the first card made.
    Value explore(const std::string& list, Create c = {})
    {
        c.creator = explorer;
        if (m_past_opening) set_global("tutorialExploreStep", 15);
        c.x = 100 + (m_spot++ % 10) * 170;
        c.y = 800;
        return create_from(Value(list), c);
    }
    std::string explored(const std::string& list) { return text(explore(list), "key"); }
    // The same with a pack or site card as the maker.
    std::string drawn_by(const Value& maker, const std::string& list)
    {
        return text(create_from(Value(list), {.x = 900, .y = 800, .creator = maker}), "key");
    }
    double draw(double n = 100) { return call("random", {n}).real(); }
    int irandom(int n) { return call("irandom", {n}).to_int(); }
    // The first seed from which `drawn` (drawing what it needs) holds.
    int seed_where(const std::function<bool()>& drawn)
    {
        for (int seed = 1; seed < 100000; ++seed) {
            call("random_set_seed", {seed});
            if (drawn()) return seed;
        }
        ADD_FAILURE() << "no seed found";
        return 0;
    }
    void seed(int n) { call("random_set_seed", {n}); }
    // The five numbers of a random exploration before its branches: the creation's two rolls,
    // then the expansion, city and ruins rolls.
    std::vector<double> chances()
    {
        std::vector<double> out;
        for (int i = 0; i < 5; ++i) out.push_back(draw());
        return out;
    }

    Value source, explorer;

private:
    int m_spot = 0;
    bool m_past_opening = false;
};

// ---- the exploration draw ----

TEST_F(Draw, TheRunOpensWithTheScriptedExplorationsFromAnyList)
{
    std::vector<std::string> opening = {"cCrystal",        "cReagents", "cCrystalDeposit", "cCrystalDeposit",
                                        "cSilversage",     "cCrystal",  "cReagents",       "cSilversage",
                                        "cForest",         "cReagents", "cCrystalDeposit", "cCrystal",
                                        "cReagents",       "cCrystalDeposit", "cVoidling"};
    for (const bool peaceful : {false, true}) {
        for (const std::string& list : k_lists) {
            SCOPED_TRACE(testing::Message() << list << (peaceful ? " peaceful" : ""));
            new_run();
            set_global("peacefulMode", peaceful);
            seed(3);
            std::vector<std::string> got;
            for (int i = 0; i < 15; ++i) got.push_back(explored(list));
            opening.back() = peaceful ? "cVoidSalts" : "cVoidling";
            EXPECT_EQ(got, opening);
            EXPECT_EQ(global("tutorialExploreStep").real(), 15);
        }
    }
}

TEST_F(Draw, FixedCountsGiveRuinsAndTheFirstTwoFaerieCities)
{
    struct Case {
        int count;
        double frequency;
        const char* key;
        Value previous, previous_previous;
    };
    const Case cases[] = {
        {26, 2, "cRuins", -4, -4},
        {62, 2, "cRuins", -4, -4},
        {38, 2, "cFaerieCity0", -4, "cFaerieCity0"},
        {74, 2, "cFaerieCity1", "cFaerieCity1", -4},
        {38, 0, "cReagents", -4, -4},
        {74, 0, "cReagents", -4, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " at frequency " << c.frequency);
        set_global("tutorialExploreStep", c.count);
        set_global("settingsFaerieCityFrequency", c.frequency);
        set_global("cityPrevious", -4);
        set_global("cityPreviousPrevious", -4);
        EXPECT_EQ(explored("explore_2"), c.key);
        EXPECT_EQ(global("tutorialExploreStep").real(), c.count + 1);
        EXPECT_EQ(global("cityPrevious").text(), c.previous.text());
        EXPECT_EQ(global("cityPreviousPrevious").text(), c.previous_previous.text());
    }
}

TEST_F(Draw, TheFirstRegularFindsOfTheFirstTwoListsAreFixed)
{
    set_global("tutorialExploreStep", 15);
    set_global("exploreUniqueResourceChance", 0);
    EXPECT_EQ(explored("explore_1"), "cCapri");
    EXPECT_TRUE(global("exploreFirstUse").truthy());
    EXPECT_EQ(explored("explore_2"), "cGemDeposit");
    EXPECT_TRUE(global("exploreSecondUse").truthy());
    // Once only: from then on the lists give their own picks.
    refill(game_list("explore_1"), {"cSilversage"});
    refill(game_list("explore_2"), {"cMana"});
    EXPECT_EQ(explored("explore_1"), "cSilversage");
    EXPECT_EQ(explored("explore_2"), "cMana");
}

// From a seed, the pick's index and what the creation draws after it (the card's create event,
// the sound's pitch, the sparkle) are known: the draw takes exactly the five chances, then the pick.
TEST_F(Draw, ARandomExplorationDrawsItsNumbersInThePartsOrder)
{
    past_the_opening();
    const std::vector<std::string> keys = {"cSilversage", "cCrystal", "cGemShard", "cMana"};
    refill(game_list("explore_3"), keys);
    for (int n : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(n);
        seed(n);
        chances();
        const std::string expected = keys[size_t(irandom(3))];
        call("random", {360});
        call("random_range", {0.9, 1.1});
        // The sparkle of a card made without a jump: per puff its angle's jitter, then its
        // scale, speed and shrink rate (the fixture's puffs have no create event of their own).
        for (int puff = 0; puff < 8; ++puff) {
            call("random_range", {-20, 20});
            call("random_range", {1.2, 1.5});
            call("random_range", {2.25, 3});
            call("random_range", {0.05, 0.08});
        }
        const double after = draw();
        seed(n);
        EXPECT_EQ(explored("explore_3"), expected);
        EXPECT_EQ(draw(), after);
    }
}

TEST_F(Draw, ADueExpansionBringsTheFortuneTellerFirst)
{
    past_the_opening();
    set_global("expansionCap", 1);
    set_global("expansionPreviousExploreCount", 40);  // threshold 95
    const int s1 = seed_where([&] { return chances()[2] < 95; });
    seed(s1);
    EXPECT_EQ(explored("explore_2"), "cFortuneTeller");
    EXPECT_TRUE(global("fortuneTellerExists").truthy());
    EXPECT_EQ(global("expansionPreviousExploreCount").real(), 0);
    // With the fortune teller on the board no other comes.
    set_global("expansionPreviousExploreCount", 40);
    seed(s1);
    EXPECT_NE(explored("explore_2"), "cFortuneTeller");
    // And none while the board may not expand.
    set_global("fortuneTellerExists", false);
    set_global("expansionCap", 0);
    seed(s1);
    EXPECT_NE(explored("explore_2"), "cFortuneTeller");
}

TEST_F(Draw, DueRuinsDependOnTheList)
{
    past_the_opening();
    struct Case {
        const char* list;
        bool peaceful, groves_found;
        double threshold;
        const char* key;  // null: choose between void ruins and groves
    };
    const Case cases[] = {
        {"explore_starter", false, false, 4, "cRuins"}, {"explore_1", false, false, 4, "cRuins"},
        {"explore_2", false, false, 6, "cVoidRuins"},   {"explore_2", true, false, 6, "cRuins"},
        {"explore_3", false, false, 6, "cFaerieGroves"}, {"explore_3", false, true, 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << (c.peaceful ? " peaceful" : "") << (c.groves_found ? " found" : ""));
        set_global("peacefulMode", c.peaceful);
        set_global("faerieGrovesFound", c.groves_found);
        set_global("ruinsPreviousExploreCount", 13);
        std::string chosen;
        const int s1 = seed_where([&] {
            const bool due = chances()[4] < c.threshold;
            chosen = call("choose", {Value("cVoidRuins"), Value("cFaerieGroves")}).text();
            return due;
        });
        seed(s1);
        EXPECT_EQ(explored(c.list), c.key ? c.key : chosen);
        EXPECT_EQ(global("ruinsPreviousExploreCount").real(), 0);
    }
    // Not due at the cap: the list's own pick.
    set_global("peacefulMode", false);
    set_global("ruinsPreviousExploreCount", 12);
    refill(game_list("explore_1"), {"cSilversage"});
    seed(seed_where([&] { return chances()[4] < 4; }));
    EXPECT_EQ(explored("explore_1"), "cSilversage");
}

TEST_F(Draw, FaerieCitiesComeFreshAndOnlyOnARepeatRollWhenOnTheBoard)
{
    past_the_opening();
    const std::vector<std::string> cities = cards_fixture::ListTexts(s, game_list("all_faerie_cities"));
    ASSERT_EQ(cities.size(), 6u);
    set_global("settingsFaerieCityFrequency", 3);  // threshold 100 from 21 explorations on
    const auto city = [&](const std::string& key) { set(card(key), "type", Value("City")); };
    const std::set<std::string> on_board = {"cFaerieCity2", "cFaerieCity3", "cFaerieCity4"};
    for (const std::string& c : on_board) city(c);
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        set_global("cityPrevious", Value("cFaerieCity1"));
        set_global("cityPreviousPrevious", Value("cFaerieCity0"));
        set_global("cityPreviousExploreCount", 30);
        seed(n);
        chances();
        std::string expected;
        while (expected.empty()) {
            const std::string pick = cities[size_t(irandom(5))];
            const double repeat = draw();
            if (pick != "cFaerieCity0" && pick != "cFaerieCity1" && (!on_board.count(pick) || repeat < 5))
                expected = pick;
        }
        seed(n);
        const Value made = explore("explore_2");
        EXPECT_EQ(text(made, "key"), expected);
        EXPECT_EQ(global("cityPrevious").text(), expected);
        EXPECT_EQ(global("cityPreviousPrevious").text(), "cFaerieCity1");
        EXPECT_EQ(global("cityPreviousExploreCount").real(), 0);
        call("instance_destroy", {made});
    }

    // No city without both previous cities, at frequency 0, while the second void king lives, or
    // with the board's cities at their cap (5 at frequency 3).
    refill(game_list("explore_2"), {"cMana"});
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"one previous city", [&] { set_global("cityPrevious", -4); }},
        {"frequency 0", [&] { set_global("settingsFaerieCityFrequency", 0); }},
        {"the second void king", [&] { set_global("voidKing2ID", card("cVoidKing2")); }},
        {"five cities",
         [&] {
             city("cFaerieCity5");
             city("cFaerieCity5");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_global("settingsFaerieCityFrequency", 3);
        set_global("cityPrevious", Value("cFaerieCity1"));
        set_global("cityPreviousPrevious", Value("cFaerieCity0"));
        set_global("cityPreviousExploreCount", 30);
        set_global("voidKing2ID", -1);
        c.setup();
        EXPECT_EQ(explored("explore_2"), "cMana");
    }
}

TEST_F(Draw, TheLastUseOfASourceGivesItsDepositOrReagents)
{
    past_the_opening();
    set(source, "useCount", 0);
    refill(game_list("explore_1"), {"cSilversage"});
    refill(game_list("explore_3"), {"cSilversage"});
    // No Reagents on the board: Reagents, whatever the roll.
    EXPECT_EQ(explored("explore_1"), "cReagents");
    EXPECT_FALSE(var(source, "exploreCrystalDepositGiven").truthy());

    // Two Reagents: the roll must fall below 28; else the deposit of the list.
    for (int i = 0; i < 2; ++i) call("ds_list_add", {global("reagentsIDList"), card("cReagents")});
    for (const char* list : {"explore_1", "explore_3"}) {
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE(testing::Message() << list << " seed " << n);
            seed(n);
            chances();
            irandom(0);
            const double roll = draw();
            std::string expected = "cCrystalDeposit";
            if (std::string(list) == "explore_3") {
                if (draw() < 60) expected = "cGemDeposit";
                if (draw() < 5) expected = "cAbandonedLibrary";
            }
            if (roll < 28) expected = "cReagents";
            seed(n);
            EXPECT_EQ(explored(list), expected);
        }
    }

    // A deposit picked is the source's one deposit: it is not picked again.
    set(source, "useCount", 2);
    refill(game_list("explore_1"), {"cCrystalDeposit"});
    EXPECT_EQ(explored("explore_1"), "cCrystalDeposit");
    EXPECT_TRUE(var(source, "exploreCrystalDepositGiven").truthy());
    refill(game_list("explore_1"), {"cCrystalDeposit", "cSilversage"});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(explored("explore_1"), "cSilversage");
}

TEST_F(Draw, AForestIsOftenAnotherLandButNeverTheMoonglade)
{
    past_the_opening();
    refill(game_list("explore_2"), {"cForest"});
    const std::vector<std::string> lands = cards_fixture::ListTexts(s, game_list("all_lands"));
    std::set<std::string> seen;
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        seed(n);
        chances();
        irandom(0);
        std::string expected = "cForest";
        if (draw() >= 30) {
            for (int i = 0; i < 999; ++i) {
                const std::string land = lands[size_t(irandom(int(lands.size()) - 1))];
                if (land != "cMoonglade") {
                    expected = land;
                    break;
                }
            }
        }
        seed(n);
        const std::string got = explored("explore_2");
        EXPECT_EQ(got, expected);
        seen.insert(got);
    }
    EXPECT_EQ(seen.count("cMoonglade"), 0u);
    EXPECT_GT(seen.size(), 2u);
}

TEST_F(Draw, TheWitchsUniqueResourceComesFirstFromTheRequestedSpot)
{
    past_the_opening();
    set_global("exploreUniqueResourceChance", 100);
    refill(game_list("explore_2"), {"cMana"});
    struct Case {
        const char* witch;
        const char* list;
        std::vector<std::string> unique;
    };
    const Case cases[] = {
        {"celestial", "explore_2", {"cCelestialDew"}},
        {"chaos", "explore_2", {"cChaosSkull"}},
        {"phoenix", "explore_2", {"cEmber"}},
        {"chef", "explore_starter", cards_fixture::ListTexts(s, game_list("chef_ingredients_0"))},
        {"chef", "explore_3", cards_fixture::ListTexts(s, game_list("chef_ingredients_3"))},
    };
    refill(game_list("explore_starter"), {"cMana"});
    refill(game_list("explore_3"), {"cMana"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.witch << " " << c.list);
        set_global("currentWitch", Value(c.witch));
        set_global("tutorialExploreStep", 15);
        const int before = board_fixture::Cards(s);
        const Value unique = create_from(Value(c.list), {.x = 700, .y = 600, .creator = explorer});
        ASSERT_GE(board_fixture::Cards(s) - before, 2);
        const std::string key = text(unique, "key");
        EXPECT_NE(std::find(c.unique.begin(), c.unique.end(), key), c.unique.end()) << key;
        EXPECT_EQ(number(unique, "x"), 700);
        EXPECT_EQ(number(unique, "y"), 600);
        EXPECT_EQ(text(card_at(board_fixture::Cards(s) - 1), "key"), "cMana");
    }
    // None on a roll at the chance.
    set_global("exploreUniqueResourceChance", 0);
    const int before = board_fixture::Cards(s);
    explore("explore_2");
    EXPECT_EQ(board_fixture::Cards(s) - before, 1);
}

TEST_F(Draw, EnemiesComeInTheirTimeAndPeacefulModeFindsTheirRemains)
{
    past_the_opening();
    refill(game_list("explore_2"), {"cVoidBeast"});
    set_global("cityPreviousEnemyCount", 10);
    EXPECT_EQ(explored("explore_2"), "cVoidBeast");
    EXPECT_EQ(global("cityPreviousEnemyCount").real(), 0);

    set_global("peacefulMode", true);
    std::set<std::string> remains;
    for (int i = 0; i < 20; ++i) {
        set_global("cityPreviousEnemyCount", 10);
        remains.insert(explored("explore_2"));
        EXPECT_EQ(global("cityPreviousEnemyCount").real(), 0);
    }
    EXPECT_EQ(remains, (std::set<std::string>{"cVoidSalts", "cBone"}));
    set_global("peacefulMode", false);

    // Enemies wait for the faerie cities' count to pass 4, and for daylight.
    refill(game_list("explore_2"), {"cVoidBeast", "cMana"});
    for (int i = 0; i < 8; ++i) {
        set_global("cityPreviousEnemyCount", 3);
        EXPECT_EQ(explored("explore_2"), "cMana");
    }
    set_global("dayTimer", global("dayTimerMax").real() * 0.75);
    for (int i = 0; i < 8; ++i) {
        set_global("cityPreviousEnemyCount", 10);
        EXPECT_EQ(explored("explore_2"), "cMana");
    }
    set_global("dayTimer", 0);

    // A due enemy turns the find into a Voidling after day 5, and calms the count.
    refill(game_list("explore_2"), {"cMana"});
    set_global("currentDay", 6);
    set_global("cityPreviousEnemyCount", 11);  // the cap is 12
    EXPECT_EQ(explored("explore_2"), "cVoidling");
    EXPECT_EQ(global("cityPreviousEnemyCount").real(), 0);
    set_global("cityPreviousEnemyCount", 10);
    EXPECT_EQ(explored("explore_2"), "cMana");
    EXPECT_EQ(global("cityPreviousEnemyCount").real(), 11);
}

// The redraws had no bound: a list that offers nothing acceptable (two cities that are both the
// previous ones, a site list of sites) hung the game. Each stops after 10,000 passes with one
// debug line and a fallback.
TEST_F(Draw, ARedrawThatFindsNothingStopsWithOneLineAndAFallback)
{
    past_the_opening();
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* list;  // drawn from
        std::set<std::string> keys;
        const char* named;  // in the debug line
    };
    const Case cases[] = {
        {"groves all void in peaceful mode",
         [&] {
             set_global("peacefulMode", true);
             refill(game_list("faerie_groves_list"), {"cVoidOgre", "cVoidChasm"});
         },
         "faerie_groves_list", {"cVoidOgre", "cVoidChasm"}, "faerie_groves_list"},
        {"ingredients all spice",
         [&] { refill(game_list("all_ingredients"), {"cVoidSpice"}); }, "all_ingredients", {"cVoidSpice"},
         "all_ingredients"},
        {"a site list of sites", [&] { refill(game_list("explore_2"), {"cRuins"}); }, "explore_2", {"cReagents"},
         "explore_2"},
        {"the previous cities only",
         [&] {
             refill(game_list("all_faerie_cities"), {"cFaerieCity0", "cFaerieCity1"});
             refill(game_list("explore_1"), {"cSilversage"});
             set_global("cityPrevious", Value("cFaerieCity1"));
             set_global("cityPreviousPrevious", Value("cFaerieCity0"));
             set_global("settingsFaerieCityFrequency", 3);
             set_global("cityPreviousExploreCount", 30);
         },
         "explore_1", {"cSilversage"}, "all_faerie_cities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        const size_t mark = s.debug_log().size();
        const std::string key = explored(c.list);
        EXPECT_EQ(c.keys.count(key), 1u) << key;
        const std::vector<std::string> lines = debug_lines_since(mark, "create_card");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("10000"), std::string::npos) << lines[0];
        set_global("peacefulMode", false);
    }
    EXPECT_EQ(global("cityPrevious").text(), "cFaerieCity1");
}

// ---- the other lists ----

TEST_F(Draw, PacksAndSitesGiveTheEntryTheirCountsName)
{
    const Value pack = card("cCardPack");
    struct Case {
        const char* list;
        double count;
        const char* key;
    };
    const Case packs[] = {
        {"booster_starter", 4, "cWitch"},   {"booster_starter", 1, "cBeacon"},
        {"booster_ancient", 7, "cShield"},  {"booster_fate", 3, "cMoondrop"},
        {"booster_lighthouse", 5, "cLighthouseBlueprint"},
    };
    for (const Case& c : packs) {
        SCOPED_TRACE(testing::Message() << c.list << " at " << c.count);
        set(pack, "cardPackCards", c.count);
        EXPECT_EQ(drawn_by(pack, c.list), c.key);
    }
    const Case sites[] = {
        {"ruins_list", 2, "cStardrop"}, {"ruins_list", 0, "cPotion"}, {"void_ruins_list", 0, "cVoidBoss"},
        {"void_chasm_list", 0, "cVoidColossus"},
    };
    for (const Case& c : sites) {
        SCOPED_TRACE(testing::Message() << c.list << " at " << c.count);
        set(source, "useCount", c.count);
        EXPECT_EQ(drawn_by(explorer, c.list), c.key);
    }
    // Before its last use a void site gives a random entry.
    set(source, "useCount", 1);
    const std::vector<std::string> chasm = cards_fixture::ListTexts(s, game_list("void_chasm_list"));
    seed(9);
    draw();
    draw();
    const std::string expected = chasm[size_t(irandom(int(chasm.size()) - 1))];
    seed(9);
    EXPECT_EQ(drawn_by(explorer, "void_chasm_list"), expected);
}

TEST_F(Draw, MessagePacksDealTheStorysLetters)
{
    const Value message = card("cMessage");
    set_global("currentWitch", Value("chef"));
    set_global("storyMessageStep", 1);
    set(message, "cardPackCards", 2);
    EXPECT_EQ(drawn_by(message, "booster_message_default"), "cChefLetter1");
    EXPECT_EQ(global("storyMessageStep").real(), 2);
    set(message, "cardPackCards", 1);
    EXPECT_EQ(drawn_by(message, "booster_message_default"), "cMoondrop");
    EXPECT_EQ(global("storyMessageStep").real(), 2);
    // While the fated judge stands the story waits.
    set_global("fatedJudgeID", card("cFatedJudge"));
    EXPECT_EQ(drawn_by(message, "booster_message_single"), "cChefLetter2");
    EXPECT_EQ(global("storyMessageStep").real(), 2);
    const double wonders = global("wonderQuestsGiven").real();
    EXPECT_EQ(drawn_by(message, "booster_message_final"), "cCouncilQuestGoldenWonder");
    EXPECT_EQ(global("wonderQuestsGiven").real(), wonders + 1);
}

TEST_F(Draw, LootGrovesAndIngredientsFollowTheirRules)
{
    struct Case {
        const char* witch;
        const char* key;
    };
    for (const Case c : {Case{"chaos", "cBone"}, Case{"phoenix", "cBone"}, Case{"celestial", "cThornsCrystal"}}) {
        SCOPED_TRACE(c.witch);
        set_global("currentWitch", Value(c.witch));
        EXPECT_EQ(drawn_by(explorer, "loot_void_bramble"), c.key);
    }
    EXPECT_EQ(drawn_by(explorer, "loot_voidling"), "cVoidSalts");

    // The void spice only once the third waypoint is known.
    std::set<std::string> ingredients;
    for (int i = 0; i < 60; ++i) ingredients.insert(drawn_by(explorer, "all_ingredients"));
    EXPECT_EQ(ingredients.count("cVoidSpice"), 0u);
    EXPECT_GT(ingredients.size(), 4u);
    call("ds_list_add", {game_list("known_blueprints"), Value("cThirdWaypointBlueprint")});
    refill(game_list("all_ingredients"), {"cVoidSpice"});
    EXPECT_EQ(drawn_by(explorer, "all_ingredients"), "cVoidSpice");

    // The groves: no void in peaceful mode, no beast or ogre late in the day, and a beast or an
    // ogre calms the faerie cities' enemies.
    const auto groves = [&](int n) {
        std::set<std::string> got;
        for (int i = 0; i < n; ++i) got.insert(drawn_by(explorer, "faerie_groves_list"));
        return got;
    };
    set_global("peacefulMode", true);
    for (const std::string& k : groves(60)) EXPECT_TRUE(k != "cVoidBeast" && k != "cVoidOgre" && k != "cVoidChasm") << k;
    set_global("peacefulMode", false);
    set_global("dayTimer", global("dayTimerMax").real() * 0.75);
    for (const std::string& k : groves(60)) EXPECT_TRUE(k != "cVoidBeast" && k != "cVoidOgre") << k;
    set_global("dayTimer", 0);
    refill(game_list("faerie_groves_list"), {"cVoidOgre"});
    set_global("cityPreviousEnemyCount", 7);
    EXPECT_EQ(drawn_by(explorer, "faerie_groves_list"), "cVoidOgre");
    EXPECT_EQ(global("cityPreviousEnemyCount").real(), 0);
}

// ---- the music record chance ----

TEST_F(Draw, TheJukeboxChanceMakesTheBlueprintThenTheMissingRecords)
{
    const auto chance = [&](const std::vector<Value>& args) {
        const int before = board_fixture::Cards(s);
        const scenario::Answer a = cards_fixture::CallAs(s, explorer, "explore_jukebox_chance", args);
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_TRUE(a.value.is_undefined());
        std::vector<std::string> made;
        for (int i = before; i < board_fixture::Cards(s); ++i) made.push_back(text(card_at(i), "key"));
        return made;
    };
    using Made = std::vector<std::string>;
    EXPECT_EQ(chance({0}), Made{});  // the void king stands
    set_global("voidKingDefeated", true);
    EXPECT_EQ(chance({3}), Made{});     // strictly below the chance
    EXPECT_EQ(chance({3, 3}), Made{});
    EXPECT_EQ(chance({5.9, 6}), Made{"cJukeboxBlueprint"});
    EXPECT_EQ(chance({2.9}), Made{"cJukeboxBlueprint"});
    // Made at the caller, jumping.
    const Value blueprint = call("card_find", {Value("cJukeboxBlueprint")});
    EXPECT_EQ(number(blueprint, "x"), number(explorer, "x"));
    EXPECT_EQ(text(blueprint, "state"), "jump");

    call("ds_list_add", {game_list("known_blueprints"), Value("cJukeboxBlueprint")});
    const std::vector<std::string> records = cards_fixture::ArrayTexts(s, global("recordCards"));
    ASSERT_EQ(records.size(), 8u);
    const Value listed = global("recordIDList");
    // Every record but the last on the board: the last one comes.
    for (size_t i = 0; i + 1 < records.size(); ++i) call("ds_list_add", {listed, card(records[i])});
    EXPECT_EQ(chance({1}), Made{records.back()});
    // As many listed record cards as records: nothing, even with a record missing.
    call("ds_list_add", {listed, card(records[0])});
    EXPECT_EQ(chance({1}), Made{});
    // A record made by the chance is one not on the board.
    call("ds_list_clear", {listed});
    call("ds_list_add", {listed, card(records[3])});
    for (int i = 0; i < 10; ++i) {
        const Made made = chance({1});
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NE(made[0], records[3]);
        EXPECT_NE(std::find(records.begin(), records.end(), made[0]), records.end());
    }
}

TEST_F(Draw, ExploringGivesTheRecordChanceWithTheRecordRoll)
{
    past_the_opening();
    set_global("voidKingDefeated", true);
    refill(game_list("explore_2"), {"cMana"});
    refill(game_list("faerie_groves_list"), {"cSilverLight"});
    struct Case {
        const char* list;
        double chance;
    };
    for (const Case c : {Case{"explore_2", 3}, Case{"faerie_groves_list", 6}}) {
        SCOPED_TRACE(c.list);
        for (const bool below : {true, false}) {
            // Just below the chance (so 3 and 6 differ for the groves), or just above it.
            const int s1 = seed_where([&] {
                draw();
                const double record = draw();
                return below ? record < c.chance && record >= c.chance - 3 : record >= c.chance && record < c.chance + 3;
            });
            const int before = board_fixture::Cards(s);
            seed(s1);
            explore(c.list);
            EXPECT_EQ(count_key("cJukeboxBlueprint"), below ? 1 : 0);
            EXPECT_EQ(board_fixture::Cards(s) - before, below ? 2 : 1);
            // The harness calls from the global object, which instance_destroy(-1) refuses as
            // no instance: destroy the blueprint only when there is one.
            const Value blueprint = call("card_find", {Value("cJukeboxBlueprint")});
            if (blueprint.real() >= 0) call("instance_destroy", {blueprint});
        }
    }
}

} // namespace
