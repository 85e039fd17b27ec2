// A whole run of the game as it ships, played as a player plays it: kilnary's own data file
// started through the real start-up, the title's menu, the save slots and the witch selection
// used with the pointer at their buttons' pixels, the starting pack opened by clicks, the witch
// dragged onto the explore card, the day clock sped up with its own button, the night lived
// through, the run saved from the pause menu, the title reached, the run loaded from its slot
// and the board found as it was saved. Each step asserts the state the game reached, and a few
// frames are compared with references (regenerated with KILNARY_UPDATE_GOLDENS set). Drawing is
// shut off between the frames compared, so the run takes seconds rather than many minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace scenario_player;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

TEST(EndToEnd, FromTheTitleThroughTheFirstDayANightASaveAndALoad)
{
    auto game = Boot(105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);

    // ---- the title, Play, an empty slot, the first witch, Start, the opening's Begin, the
    // starting pack opened and the day clock sped up ----
    NewRunFromTheTitle(p, true);
    if (HasFatalFailure()) return;
    std::multiset<std::string> dealt;
    for (const Card& c : p.cards()) dealt.insert(c.key);
    p.s().set_drawing(false);

    // ---- the witch explores: the starter explore card's three uses give the run's scripted
    // opening finds ----
    const double witch = p.cards_of("cWitch").at(0).id;
    p.drag_card(witch, p.cards_of("cExplore").at(0).id);
    EXPECT_EQ(p.card(witch).state, "stacked") << "the witch did not go onto the explore card";
    ASSERT_TRUE(p.until([&] { return p.cards_of("cExplore").empty(); }, 3000)) << "the explore card was not used up";
    p.s().step(60);
    std::multiset<std::string> found;
    for (const Card& c : p.cards())
        if (!dealt.count(c.key)) found.insert(c.key);
    for (const char* key : {"cCrystal", "cReagents", "cCrystalDeposit"})
        EXPECT_EQ(found.count(key), 1u) << key << " not found; board:\n" << Describe(p.cards());
    EXPECT_EQ(p.card(witch).state, "placed") << "the witch is free again";
    EXPECT_TRUE(p.var("oButtons", "visible").truthy()) << "the button bar shows once the first explore card is used up";
    p.looks_like("end_to_end_explored");

    // ---- the day runs out and the night is lived through ----
    const double day = p.global("currentDay").real();
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    p.s().step(90);
    p.looks_like("end_to_end_night");
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 6000)) << "the night never ended";
    EXPECT_EQ(p.global("currentDay").real(), day + 1);
    EXPECT_EQ(p.count(object::oGameOver), 0) << "the witch fell";
    ASSERT_EQ(p.cards_of("cWitch").size(), 1u);

    // ---- Save and Quit from the pause menu, with keys ----
    p.until([&] { return !p.global("playerPaused").truthy(); }, 300);
    // The board as it stands (the pause menu takes the cards out of the room while it is open).
    std::vector<Card> saved = p.cards();
    std::sort(saved.begin(), saved.end());
    const double saved_day = p.global("currentDay").real();
    SaveAndQuit(p);
    if (HasFatalFailure()) return;
    const std::string area = p.global("game_save_id").text();
    const std::string slot_file = scenario::ReadWholeFile(area + "/savedgame1.save");
    EXPECT_NE(slot_file.find("\"currentWitch\":\"chaos\""), std::string::npos) << slot_file.substr(0, 400);
    EXPECT_NE(slot_file.find("\"roomID\":\"Main\""), std::string::npos);

    // ---- back from the title: Play, the used slot, and the board as it was saved ----
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), saved_day);
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    std::vector<Card> loaded = p.cards();
    std::sort(loaded.begin(), loaded.end());
    ASSERT_EQ(loaded.size(), saved.size()) << "saved:\n" << Describe(saved) << "loaded:\n" << Describe(loaded);
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].key);
        EXPECT_EQ(loaded[i].key, saved[i].key);
        EXPECT_NEAR(loaded[i].x, saved[i].x, 1);
        EXPECT_NEAR(loaded[i].y, saved[i].y, 1);
    }
    p.looks_like("end_to_end_loaded");
}

} // namespace
