// A run of the game as it ships played on from a new run the way a player plays it, with the
// pointer and keys only: the witch explores, the finds are sold at the button bar's Sell button,
// the stardrops buy more explore cards at its Explore button until a forest turns up, the
// beacon founds a village on it, and the nights are lived through with the day clock at its
// fast speed. Scenario reads decide the moves (which card lies where); nothing is created,
// counted or skipped by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"

namespace {

using knl::Value;
using namespace scenario_player;
namespace object = knl_asset::object;

int Count(Player& p, const std::string& key) { return int(p.cards_of(key).size()); }

// The witch put to work on the first explore card until it is used up; the keys it found.
std::vector<std::string> Explore(Player& p)
{
    std::vector<std::string> before;
    for (const Card& c : p.cards()) before.push_back(c.key);
    const double witch = p.cards_of("cWitch").at(0).id;
    const std::vector<Card> explore = p.cards_of("cExplore");
    EXPECT_FALSE(explore.empty()) << Describe(p.cards());
    if (explore.empty()) return {};
    EXPECT_TRUE(p.stack_onto(witch, explore[0].id)) << "the witch did not go onto the explore card\n" << Describe(p.cards());
    EXPECT_TRUE(p.until([&] { return !p.exists(explore[0].id); }, 4000)) << "the explore card was not used up";
    p.s().step(60);
    std::vector<std::string> found;
    std::vector<std::string> left = before;
    for (const Card& c : p.cards()) {
        auto it = std::find(left.begin(), left.end(), c.key);
        if (it != left.end()) left.erase(it);
        else found.push_back(c.key);
    }
    return found;
}

// The card dragged onto the Sell button; whether it was sold for its value in stardrops.
bool Sell(Player& p, double id)
{
    const int value = p.var(id, "value").to_int();
    const int stardrops = Count(p, "cStardrop");
    double x = 0, y = 0;
    if (!p.bar_button("Sell", &x, &y)) return false;
    p.drag_to_gui(id, x, y);
    p.s().step(30);
    return !p.exists(id) && Count(p, "cStardrop") == stardrops + value;
}

// Stardrops carried one by one to the Explore button until it hands over an explore card.
bool BuyExplore(Player& p)
{
    double x = 0, y = 0;
    if (!p.bar_button("Explore", &x, &y)) return false;
    const int explores = Count(p, "cExplore");
    for (int i = 0; i < 10 && Count(p, "cExplore") == explores; ++i) {
        const std::vector<Card> coins = p.cards_of("cStardrop");
        if (coins.empty()) return false;
        p.drag_to_gui(coins[0].id, x, y);
        p.s().step(30);
    }
    p.s().step(60);
    return Count(p, "cExplore") == explores + 1;
}

TEST(VictoryRun, FromANewRunThroughAForestVillageAndTheNights)
{
    auto game = Boot(105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    NewRunFromTheTitle(p, false);
    if (HasFatalFailure()) return;
    p.s().set_drawing(false);
    p.zoom_out();
    std::printf("zoomed: %g\n", p.num("oCamera", "camDistTarget"));

    std::vector<std::string> found = Explore(p);
    std::printf("explore 1: ");
    for (auto& k : found) std::printf("%s ", k.c_str());
    std::printf("\n%s", Describe(p.cards()).c_str());
    for (const char* key : {"cCrystal", "cReagents"}) {
        const std::vector<Card> c = p.cards_of(key);
        ASSERT_FALSE(c.empty()) << key;
        EXPECT_TRUE(Sell(p, c[0].id)) << key << "\n" << Describe(p.cards());
    }
    std::printf("after sales\n%s", Describe(p.cards()).c_str());
    EXPECT_TRUE(BuyExplore(p)) << Describe(p.cards());
    std::printf("after buy\n%s", Describe(p.cards()).c_str());
    found = Explore(p);
    std::printf("explore 2: ");
    for (auto& k : found) std::printf("%s ", k.c_str());
    std::printf("\nday %g\n", p.global("currentDay").real());
    for (const char* key : {"cSilversage", "cCrystal"}) {
        const std::vector<Card> c = p.cards_of(key);
        ASSERT_FALSE(c.empty()) << key;
        EXPECT_TRUE(Sell(p, c[0].id)) << key << "\n" << Describe(p.cards());
    }
    EXPECT_TRUE(BuyExplore(p)) << Describe(p.cards());
    found = Explore(p);
    std::printf("explore 3: ");
    for (auto& k : found) std::printf("%s ", k.c_str());
    std::printf("\nday %g\n%s", p.global("currentDay").real(), Describe(p.cards()).c_str());
    const std::vector<Card> forest = p.cards_of("cForest");
    ASSERT_EQ(forest.size(), 1u);
    EXPECT_TRUE(p.stack_onto(p.cards_of("cBeacon").at(0).id, forest[0].id)) << Describe(p.cards());
    EXPECT_TRUE(p.stack_onto(p.cards_of("cWitch").at(0).id, forest[0].id)) << Describe(p.cards());
    EXPECT_TRUE(p.until([&] { return Count(p, "cForestVillage") == 1; }, 3000)) << Describe(p.cards());
    std::printf("village: day %g timer %g\n%s", p.global("currentDay").real(), p.global("dayTimer").real(), Describe(p.cards()).c_str());
    for (int night = 0; night < 4; ++night) {
        const double day = p.global("currentDay").real();
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
        EXPECT_EQ(p.global("currentDay").real(), day + 1);
        std::printf("night %d over: day %g gameover %d\n%s", night, p.global("currentDay").real(), p.count(object::oGameOver), Describe(p.cards()).c_str());
    }
}

} // namespace
