// The player bot's middle road, from a board of its own loaded with the pointer and keys from the
// title and played on by the bot itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/cards_fixture.h"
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

// Both tests start from the bot's own day-63 board of seed 16, loaded with the pointer and keys
// from the title, and have the bot play on for the morning.
class BotMidroad : public ::testing::Test {
protected:
    Player& Load()
    {
        m_game = Boot(16, CommittedFiles("bot/boards/seed16_day63"));
        m_p = std::make_unique<Player>(*m_game);
        if (!m_game->started()) {
            [&] { FAIL() << m_game->error(); }();
            return *m_p;
        }
        m_p->s().set_drawing(false);
        LoadTheFirstSlot(*m_p);
        if (!HasFatalFailure()) [&] { ASSERT_EQ(m_p->global("currentDay").real(), 63); }();
        return *m_p;
    }

    // A fifth of the day's frames at its fast speed is more than the moves take.
    void PlayTheMorning()
    {
        bot::Options o;
        o.seed = 16;
        o.last_day = 64;
        o.round_trip_every = 0;
        const bot::Result r = bot::PlayOn(*m_p, o, 2500);
        RecordProperty("frames", std::to_string(m_p->s().frame()));
        ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    }

    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<Player> m_p;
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

    PlayTheMorning();
    if (HasFatalFailure()) return;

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

// The same board with the fated judge come (the story sends it the night after the Third
// Waypoint's letter) and the return orders beside it (their letter comes two nights later). The
// board has no enemy to send the judge onto: on the bot's road before, the orders lay unused and
// the judge's trials froze the villages one after another to day ninety. Played on for the
// morning, the judge goes onto the orders and leaves the board, and no village stays frozen.
TEST_F(BotMidroad, TheFatedJudgeIsSentAwayWithTheReturnOrders)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cFatedJudge"), 0);
    // The story as it stands once the judge has come: its step past the judge's, which the
    // judge's leaving moves on again.
    ASSERT_TRUE(p.s().set_global("storyMessageStep", knl::Value(6.0)).ok);
    const Card forest = p.cards_of("cForestVillage").at(0);
    double x = 0, y = 0;
    for (const char* key : {"cFatedJudge", "cReturnOrders"}) {
        ASSERT_TRUE(p.free_spot(forest.x - 600, forest.y + 300, &x, &y)) << key;
        const scenario::Answer made =
                cards_fixture::CallAs(p.s(), cards_fixture::GameObject(p.s()), "create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        ASSERT_TRUE(made.ok) << key << ": " << made.error;
        p.s().step(5);
    }
    const double judge = p.cards_of("cFatedJudge").at(0).id;
    ASSERT_EQ(p.global("fatedJudgeID").real(), judge);
    // The judge sets its first trial at once.
    ASSERT_NE(p.global("fatedJudgeQuestID").real(), -1);

    PlayTheMorning();
    if (HasFatalFailure()) return;

    EXPECT_FALSE(p.exists(judge)) << Describe(p.cards());
    EXPECT_EQ(p.count_of("cFatedJudge"), 0);
    EXPECT_EQ(p.global("fatedJudgeID").real(), -1);
    EXPECT_EQ(p.global("storyMessageStep").real(), 7);
    EXPECT_EQ(p.count_of("cReturnOrders"), 0) << "the orders stay once the judge is gone";
    for (const Card& v : p.cards()) {
        if (v.type != "Village") continue;
        EXPECT_FALSE(p.var(v.id, "frozen").truthy()) << v.key << " #" << v.id << " is frozen";
    }
}

} // namespace
