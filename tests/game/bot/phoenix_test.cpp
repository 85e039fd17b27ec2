// The player bot's phoenix road on boards of its own, each loaded from the title and played on for
// a day: the phoenix witch's day-22 board from a run of seed 7, where her phoenix had lain on a
// pile of stardrops and a land since day 18 (no move took a familiar off a pile it lay on) while
// the first faerie city's fighter struck her every night; and her day-60 board of seed 19, where
// she lay on the phoenix flame's blueprint that only her phoenix may cast, and her ember hearth
// lay loose beside a full village.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// A board of the phoenix witch's loaded from the title on the seed it was played with, and the
// bot playing on from it to the next morning (or for a number of frames).
class BotPhoenix : public ::testing::Test {
protected:
    void load(int seed, const std::string& folder)
    {
        m_seed = seed;
        m_game = Boot(seed, CommittedFiles(folder));
        ASSERT_TRUE(m_game->started()) << m_game->error();
        m_p = std::make_unique<Player>(*m_game);
        m_p->s().set_drawing(false);
        LoadTheFirstSlot(*m_p);
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_p->global("currentWitch").text(), "phoenix");
        m_first = m_p->global("currentDay").to_int();
    }
    bot::Result play_a_day(uint64_t frames)
    {
        bot::Options o;
        o.seed = m_seed;
        o.last_day = m_first + 1;
        o.round_trip_every = 0;
        const bot::Result r = bot::PlayOn(*m_p, o, frames);
        RecordProperty("frames", std::to_string(m_p->s().frame()));
        return r;
    }
    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<Player> m_p;
    int m_seed = 0;
    int m_first = 0;
};

// Whether the card lies alone: the top and bottom of a stack of its own.
bool alone(Player& p, double id)
{
    for (const Card& c : p.cards())
        if (c.id != id && c.top == p.card(id).top) return false;
    return true;
}

TEST_F(BotPhoenix, ThePhoenixLeftOnAPileComesOffAndFightsTheCitysFighter)
{
    load(7, "phoenix_on_a_pile");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> phoenixes = p.cards_of("cFamiliarPhoenix");
    ASSERT_EQ(phoenixes.size(), 1u) << Describe(p.cards());
    const double phoenix = phoenixes[0].id;
    ASSERT_EQ(p.card(phoenix).state, "stacked") << "the board holds the fault: the phoenix lies on a pile";
    ASSERT_FALSE(alone(p, phoenix));
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id, fighter_hp = p.var(fighter, "currentHP").real();

    const bot::Result r = play_a_day(20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    // The phoenix came off the pile: it lies alone, or it fell fighting and left its egg.
    const bool egg = p.count_of("cPhoenixEgg") > 0;
    EXPECT_TRUE(egg || (p.exists(phoenix) && alone(p, phoenix))) << Describe(p.cards());
    // And it fought the city's fighter: struck it or beat it.
    const bool struck = !p.exists(fighter) || p.var(fighter, "currentHP").real() < fighter_hp;
    EXPECT_TRUE(struck) << "the fighter stands whole; " << Describe(p.cards());
}

// The bot's own day-60 board of seed 19 (tests/game/bot/boards/seed19_day60): the witch lies on
// the phoenix flame's blueprint with its ember and mana on it, which the game casts only with
// the phoenix (she was put there, refused, every other day), and the ember hearth lies loose
// beside the one village, whose slots hold three alchemists among the rest. Played on for a day,
// the phoenix casts the fireball, the witch lies on the flame no more, and the hearth stands in a
// slot, where it kindles embers.
TEST_F(BotPhoenix, ThePhoenixCastsTheFlamesFireballAndTheHearthGoesIntoASlot)
{
    load(19, "bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> flames = p.cards_of("cPhoenixFlameBlueprint");
    const std::vector<Card> hearths = p.cards_of("cEmberHearth");
    ASSERT_EQ(flames.size(), 1u) << Describe(p.cards());
    ASSERT_EQ(hearths.size(), 1u) << Describe(p.cards());
    const double flame = flames[0].id, hearth = hearths[0].id, witch = p.global("witchCard").real();
    const auto on_flame = [&] {
        std::multiset<std::string> on;
        for (const Card& c : p.cards())
            if (c.id != flame && c.top == p.card(flame).top) on.insert(c.key);
        return on;
    };
    ASSERT_EQ(on_flame(), (std::multiset<std::string>{"cEmber", "cMana", "cWitch"})) << "the board holds the fault";
    ASSERT_EQ(p.var(hearth, "buildingSlotID").real(), -1) << "the board holds the fault: the hearth lies loose";
    const int fireballs = p.count_of("cFireball");

    const bot::Result r = play_a_day(4000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("defeat")) << r.note;

    // The flame's ember went into a fireball of the phoenix's; the witch is off the flame.
    EXPECT_EQ(on_flame().count("cEmber"), 0u) << Describe(p.cards());
    EXPECT_GT(p.count_of("cFireball"), fireballs) << Describe(p.cards());
    EXPECT_NE(p.card(witch).top, p.card(flame).top) << Describe(p.cards());
    // The hearth stands in a village slot.
    ASSERT_TRUE(p.exists(hearth));
    EXPECT_NE(p.var(hearth, "buildingSlotID").real(), -1) << Describe(p.cards());
}

} // namespace
