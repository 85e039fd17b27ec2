// The player bot's middle road, from a board of its own loaded with the pointer and keys from the
// title and played on by the bot itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/bot/midroad.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// The slot a building stands in, and the key of that slot's village ("" when it lies loose).
std::string village_of(Player& p, double building)
{
    const double slot = p.var(building, "buildingSlotID").real();
    if (slot == -1 || !p.exists(slot) || p.var(slot, "slottedBuildingID").real() != building) return "";
    return p.var(p.var(slot, "originVillage").real(), "key").text();
}

// The tests start from the bot's own day-63 board of seed 16, loaded with the pointer and keys
// from the title.
class BotMidroad : public bot::LoadedBoardTest {
protected:
    Player& Load()
    {
        Player& p = LoadedBoardTest::Load("bot/boards/seed16_day63", 16);
        if (!HasFatalFailure()) [&] { ASSERT_EQ(p.global("currentDay").real(), 63); }();
        return p;
    }
};

// The bot's own day-63 board of seed 16 (chaos): its first capri found the day before, the capri
// pen lying loose in a corner, the forest village's five slots full (a first waypoint among its
// makers, a familiar's blueprint let go on it) and the bottle village's free. On the bot's road
// before, the pen lay there with three capri beside it to day ninety and no Second Waypoint was
// built. Played on for the morning, the first waypoint goes to the bottle village, where it works
// as well, and the pen takes its slot and its capri.
TEST_F(BotMidroad, TheCapriPenTakesTheSlotOfAWaypointThatMovesToTheBottleVillage)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const std::vector<Card> pens = p.cards_of("cCapriPen");
    ASSERT_EQ(pens.size(), 1u);
    const double pen = pens[0].id;
    ASSERT_EQ(village_of(p, pen), "") << "the pen lies loose at the start";
    ASSERT_EQ(p.count_of("cCapri"), 1);
    int in_the_forest = 0;
    for (const Card& w : p.cards_of("cFirstWaypoint")) in_the_forest += village_of(p, w.id) == "cForestVillage";
    ASSERT_EQ(in_the_forest, 1);

    bot::Options o;
    o.seed = 16;
    o.last_day = 64;
    o.round_trip_every = 0;
    // A fifth of the day's frames at its fast speed is more than the moves take.
    const bot::Result r = bot::PlayOn(p, o, 2500);
    RecordProperty("frames", std::to_string(p.s().frame()));
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    EXPECT_EQ(village_of(p, pen), "cForestVillage") << Describe(p.cards());
    int capri_on_the_pen = 0;
    for (const Card& c : p.cards_of("cCapri")) capri_on_the_pen += c.top == p.card(pen).top;
    EXPECT_EQ(capri_on_the_pen, 1) << "the pen works its capri";
    // Alone there, as the Second Waypoint's recipe takes them (the one in the forest had a
    // familiar's blueprint lying on it).
    int in_the_bottle = 0;
    for (const Card& w : p.cards_of("cFirstWaypoint")) in_the_bottle += village_of(p, w.id) == "cBottleVillage" && w.top == w.id;
    EXPECT_EQ(in_the_bottle, 2) << "both first waypoints stand alone in the bottle village";
}

// The spell choice's ranks of keys nothing else ranks, from the game's own prerequisite table
// as this board knows it (the gem forge learned, the spell archive not): a key that opens no
// other (the sun altar) above one that opens several (the spell archive, after which weaken,
// freeze and pathfinding come), the dark ritual below every key, the gem quarry above them all,
// and a rank given elsewhere left as it is.
TEST_F(BotMidroad, TheSpellChoiceRanksAKeyByWhatItOpens)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const int leaf = bot::midroad::SpellRank(p, "cSunAltarBlueprint", 0);
    const int opener = bot::midroad::SpellRank(p, "cSpellArchiveBlueprint", 0);
    EXPECT_LT(leaf, 0);
    EXPECT_GT(leaf, opener);
    EXPECT_LE(opener, -3) << "the archive opens weaken, freeze and pathfinding";
    EXPECT_LT(bot::midroad::SpellRank(p, "cDarkRitualBlueprint", 0), opener);
    EXPECT_GT(bot::midroad::SpellRank(p, "cGemQuarryBlueprint", 0), 0);
    EXPECT_EQ(bot::midroad::SpellRank(p, "cSpellArchiveBlueprint", 7), 7);
    // A key of no prerequisite record (a golden choice's card) keeps its rank.
    EXPECT_EQ(bot::midroad::SpellRank(p, "cMoondrop", 0), 0);
}

} // namespace
