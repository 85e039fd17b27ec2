// The fixture of the bot's tests that start from a kept board: a save area booted through the
// real start-up and its first slot loaded from the title with the pointer and keys.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/scenario_player.h"

namespace bot {

// A card of `key` made with the game's own create_card at a free spot beside the card `beside`,
// with the view brought over it first, and let land; its id in *made. A test's set-up, for a board
// that shows a fault only with one more card on it: the failures are fatal to the caller
// (HasFatalFailure()). The board must hold no other card of the key.
inline void MakeCardBeside(scenario_player::Player& p, const std::string& key, double beside, double* made)
{
    const scenario_player::Card b = p.card(beside);
    double x = 0, y = 0;
    p.into_view(b.x, b.y);
    ASSERT_TRUE(p.free_spot(b.x, b.y, &x, &y));
    p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
    p.s().step(30);
    ASSERT_EQ(p.cards_of(key).size(), 1u) << scenario_player::Describe(p.cards());
    *made = p.cards_of(key)[0].id;
}

// `n` cards of `key` made with the game's own create_card on one free spot beside the card
// `beside` (the view brought over it first), letting them join one pile. As MakeCardBeside, the
// failures are fatal to the caller; the board may hold cards of the key already. Each card is let
// land for `frames` frames before the next is made (the last for 30).
inline void MakePileBeside(scenario_player::Player& p, const std::string& key, int n, double beside, int frames = 30)
{
    const scenario_player::Card b = p.card(beside);
    double x = 0, y = 0;
    p.into_view(b.x, b.y);
    ASSERT_TRUE(p.free_spot(b.x, b.y, &x, &y));
    const size_t before = p.cards_of(key).size();
    for (int i = 0; i < n; ++i) {
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(i + 1 < n ? frames : 30);
    }
    ASSERT_EQ(p.cards_of(key).size(), before + n);
}

// The trade hub's slot that offers `offered` set to offer `amount` of `key` for `price` stardrops
// instead, a board's hub made to sell what a test needs; its id in *slot. As MakeCardBeside, the
// failures are fatal to the caller.
inline void OfferAtTheHub(scenario_player::Player& p, const std::string& offered, const std::string& key, double amount, double price,
                          double* slot)
{
    *slot = -1;
    for (const scenario_player::Card& c : p.cards_of("cTradeHubSlot"))
        if (p.var(c.id, "tradeSlotKey").text() == offered) *slot = c.id;
    ASSERT_GE(*slot, 0) << "no slot of the hub offers " << offered << "\n" << scenario_player::Describe(p.cards());
    ASSERT_TRUE(p.s().set_var(*slot, "tradeSlotKey", knl::Value(key)).ok);
    ASSERT_TRUE(p.s().set_var(*slot, "tradeSlotAmount", knl::Value(amount)).ok);
    ASSERT_TRUE(p.s().set_var(*slot, "tradeSlotValue", knl::Value(price)).ok);
}

class LoadedBoardTest : public ::testing::Test {
protected:
    // The save area under tests/game/<folder> (or an absolute folder) booted with the seed, drawing
    // nothing, and its first slot loaded. A boot that fails is a fatal failure the caller sees with
    // HasFatalFailure().
    scenario_player::Player& Load(const std::string& folder, int seed)
    {
        // One game runs in a process at a time: a board loaded before (a table's last case) is
        // ended before the next boots.
        m_p.reset();
        m_game.reset();
        m_game = scenario_player::Boot(seed, scenario_player::CommittedFiles(folder));
        m_p = std::make_unique<scenario_player::Player>(*m_game);
        if (!m_game->started()) {
            [&] { FAIL() << m_game->error(); }();
            return *m_p;
        }
        m_p->s().set_drawing(false);
        scenario_player::LoadTheFirstSlot(*m_p);
        return *m_p;
    }
    // The bot playing on from the loaded board to the morning of `day`, within `frames` frames,
    // with no round trips of the save; the frames the game has run are kept as the test's property.
    // With `until`, the run ends (as survived) once it holds: where the test's outcome shows
    // before that morning.
    Result PlayTo(scenario_player::Player& p, int seed, int day, uint64_t frames, std::function<bool()> until = {})
    {
        Options o;
        o.seed = seed;
        o.last_day = day;
        o.round_trip_every = 0;
        o.until = std::move(until);
        const Result r = PlayOn(p, o, frames);
        RecordProperty("frames", std::to_string(p.s().frame()));
        return r;
    }

    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<scenario_player::Player> m_p;
};

} // namespace bot
