// The player bot's phoenix road on a board of its own: the phoenix witch's day-22 board from a run
// of seed 7, where her phoenix had lain on a pile of stardrops and a land since day 18 (no move
// took a familiar off a pile it lay on) while the first faerie city's fighter struck her every
// night. Loaded from the title and played on for a day, the phoenix must come off the pile and
// fight the fighter.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// Whether the card lies alone: the top and bottom of a stack of its own.
bool alone(Player& p, double id)
{
    for (const Card& c : p.cards())
        if (c.id != id && c.top == p.card(id).top) return false;
    return true;
}

TEST(BotPhoenix, ThePhoenixLeftOnAPileComesOffAndFightsTheCitysFighter)
{
    auto game = Boot(7, CommittedFiles("phoenix_on_a_pile"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentWitch").text(), "phoenix");
    const int first = p.global("currentDay").to_int();
    const std::vector<Card> phoenixes = p.cards_of("cFamiliarPhoenix");
    ASSERT_EQ(phoenixes.size(), 1u) << Describe(p.cards());
    const double phoenix = phoenixes[0].id;
    ASSERT_EQ(p.card(phoenix).state, "stacked") << "the board holds the fault: the phoenix lies on a pile";
    ASSERT_FALSE(alone(p, phoenix));
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id, fighter_hp = p.var(fighter, "currentHP").real();

    bot::Options o;
    o.seed = 7;
    o.last_day = first + 1;
    o.round_trip_every = 0;
    const bot::Result r = bot::PlayOn(p, o, 20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    // The phoenix came off the pile: it lies alone, or it fell fighting and left its egg.
    const bool egg = p.count_of("cPhoenixEgg") > 0;
    EXPECT_TRUE(egg || (p.exists(phoenix) && alone(p, phoenix))) << Describe(p.cards());
    // And it fought the city's fighter: struck it or beat it.
    const bool struck = !p.exists(fighter) || p.var(fighter, "currentHP").real() < fighter_hp;
    EXPECT_TRUE(struck) << "the fighter stands whole; " << Describe(p.cards());
}

} // namespace
