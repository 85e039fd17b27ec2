// The player bot's early fights: the first enemy of the void met by a witch of one blow and no
// armour before the game has given her the heal spell, which comes with the first enemy beaten,
// and an enemy met later with nothing on the board to heal her. Each case starts from a kept
// board of the celestial witch with the heal taken back out of the spellbook and the first kill
// not yet made, so that the board is the early game's.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

class BotFights : public bot::LoadedBoardTest {
protected:
    // Seed 1's board of day 32 (the celestial witch and her village, no enemy) as it lay before
    // her first kill, at the day's start: the heal spell not given, nor in the book, and the witch
    // whole. Her id in `w`.
    Player& BeforeTheFirstKill(double* w)
    {
        Player& p = Load("bot/boards/seed1_day32_upgrade", 105);
        if (HasFatalFailure()) return p;
        [&] {
            ASSERT_EQ(p.global("currentWitch").text(), "celestial");
            ASSERT_TRUE(p.s().set_global("healingSpellGiven", knl::Value(false)).ok);
            Forget(p, p.var("oGame", "known_blueprints"), "cHealBlueprint");
            Forget(p, p.var("oSpellbook", "sortedBlueprintKeys"), "cHealBlueprint");
            ASSERT_EQ(p.count_of("cHealBlueprint"), 0);
            *w = p.cards_of("cWitch").at(0).id;
            ASSERT_EQ(p.var(*w, "attack").real() + p.var(*w, "attackBonus").real(), 1);
            ASSERT_EQ(p.var(*w, "armor").real(), 0);
            ASSERT_TRUE(p.s().set_var(*w, "currentHP", p.var(*w, "hp")).ok);
            // The board was kept late in its day: the fight is given a whole one.
            ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        }();
        return p;
    }

    // The key taken out of one of the game's lists (the learned blueprints, the book's rows).
    static void Forget(Player& p, const knl::Value& list, const std::string& key)
    {
        const knl::Value at = p.call("ds_list_find_index", {list, knl::Value(key)});
        ASSERT_GE(at.real(), 0) << key << " was not in the list";
        p.call("ds_list_delete", {list, at});
        EXPECT_LT(p.call("ds_list_find_index", {list, knl::Value(key)}).real(), 0);
    }
};

// The bot's play on the board until the next morning begins: an enemy gone by then fell in the
// day's light (nothing strikes at night but the enemies).
void PlayTheDay(Player& p)
{
    bot::Options o;
    o.seed = 105;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 20000);
}

// The heal spell comes with the first enemy beaten, and the heal's silversage and reagents at hand
// are cast at once: the witch fights a voidling of eight hit points down with her one blow,
// coming out of it at two; late in the day she fights it at the clock's normal speed, where the
// carries of a blow take less of the day's light than at the fast one. With nothing to heal, two
// hit points are too few to meet the next morning's find with, and she leaves it standing. A
// whole familiar takes up a sword lying loose: its four blows strike for eight, and a voidling of
// twelve falls to its blows and four of hers. Seed 1's celestial witch did none of these (her
// sword lay on the board from day 9, and the voidling she left standing struck her a hit point a
// night from day 14 until she fell on day 24).
TEST_F(BotFights, TheFirstEnemyIsFoughtForTheHealItBrings)
{
    struct Case {
        const char* what;
        double voidling_hp;
        bool materials;  // two silversage and a reagent laid beside the witch
        bool familiar;   // a whole familiar and a sword laid beside her
        double day_gone; // the part of the day gone when the voidling comes
        bool felled;
    };
    for (const Case& c : {Case{"eight blows, the heal's materials at hand", 8, true, false, 0, true},
                          Case{"eight blows, nothing to heal with", 8, false, false, 0, false},
                          Case{"eight blows in the day's last half, fought at the normal clock", 8, true, false, 0.55, true},
                          Case{"twelve hit points, a familiar and a sword", 12, false, true, 0, true}}) {
        SCOPED_TRACE(c.what);
        double w = -1;
        Player& p = BeforeTheFirstKill(&w);
        if (HasFatalFailure()) return;
        if (c.materials) {
            bot::MakePileBeside(p, "cSilversage", 2, w);
            bot::MakePileBeside(p, "cReagents", 1, w);
        }
        double familiar = -1;
        if (c.familiar) {
            double sword = -1;
            bot::MakeCardBeside(p, "cFamiliar", w, &familiar);
            bot::MakeCardBeside(p, "cSword", w, &sword);
        }
        if (HasFatalFailure()) return;
        double voidling = -1;
        bot::MakeCardBeside(p, "cVoidling", w, &voidling);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(voidling, "currentHP", knl::Value(c.voidling_hp)).ok);
        ASSERT_EQ(p.var(voidling, "attack").real(), 1);
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(c.day_gone * p.global("dayTimerMax").real())).ok);
        const int day = p.global("currentDay").to_int();
        PlayTheDay(p);
        ASSERT_EQ(p.global("currentDay").to_int(), day + 1);
        if (c.felled) {
            EXPECT_FALSE(p.exists(voidling)) << "the voidling stands\n" << Describe(p.cards());
            EXPECT_TRUE(p.global("healingSpellGiven").truthy());
            EXPECT_GE(p.var(w, "currentHP").real(), 2);
            if (c.familiar) {
                ASSERT_TRUE(p.exists(familiar));
                EXPECT_EQ(p.var(familiar, "attackBonus").real(), 1) << "the familiar fought without the sword";
                EXPECT_EQ(p.count_of("cSword"), 0);
            }
            // Late in the day the heal waits for the morning.
            if (c.materials && c.day_gone == 0) {
                EXPECT_GT(p.var(w, "currentHP").real(), 2) << "the heal that came was not cast";
            }
        } else {
            ASSERT_TRUE(p.exists(voidling));
            EXPECT_EQ(p.var(voidling, "currentHP").real(), c.voidling_hp) << "the witch fought it with nothing to heal with";
            EXPECT_FALSE(p.global("healingSpellGiven").truthy());
        }
    }
}

// An enemy that one blow fells for a counter-strike of one costs the witch no more felled than
// left standing, where it strikes her for one that night: she fells it with nothing to heal and
// two or three hit points, where three are otherwise kept past a fight. One that asks two blows
// costs her more than its night's blow and is still left. Seed 9's celestial witch left the
// city's fighter at its last hit point from day 46, at three hit points and lower with no
// reagents, and fell to its nightly blows on day 50.
TEST_F(BotFights, AnEnemyOneBlowFellsForItsNightsBlowIsFelled)
{
    struct Case {
        const char* what;
        double witch_hp, voidling_hp;
        bool felled;
    };
    for (const Case& c : {Case{"one blow at three hit points", 3, 1, true}, Case{"one blow at two hit points", 2, 1, true},
                          Case{"two blows at four hit points", 4, 2, false}}) {
        SCOPED_TRACE(c.what);
        double w = -1;
        Player& p = BeforeTheFirstKill(&w);
        if (HasFatalFailure()) return;
        // The first kill made long ago (the heal it brought is not known here): nothing heals her.
        ASSERT_TRUE(p.s().set_global("healingSpellGiven", knl::Value(true)).ok);
        ASSERT_EQ(p.count_of("cReagents"), 0) << Describe(p.cards());
        ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(c.witch_hp)).ok);
        double voidling = -1;
        bot::MakeCardBeside(p, "cVoidling", w, &voidling);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(voidling, "currentHP", knl::Value(c.voidling_hp)).ok);
        ASSERT_EQ(p.var(voidling, "attack").real(), 1);
        const int day = p.global("currentDay").to_int();
        PlayTheDay(p);
        ASSERT_EQ(p.global("currentDay").to_int(), day + 1);
        ASSERT_TRUE(p.exists(w));
        if (c.felled) {
            EXPECT_FALSE(p.exists(voidling)) << "the voidling stands\n" << Describe(p.cards());
            // Its counter-strike taken, and no night's blow.
            EXPECT_EQ(p.var(w, "currentHP").real(), c.witch_hp - 1);
        } else {
            ASSERT_TRUE(p.exists(voidling));
            EXPECT_EQ(p.var(voidling, "currentHP").real(), c.voidling_hp) << "the witch fought it down";
            EXPECT_EQ(p.var(w, "currentHP").real(), c.witch_hp - 1) << "the night's blow";
        }
    }
}

// A sword goes to a familiar that can strike with it: one at its last hit point strikes nothing,
// and the sword lies until a familiar with blows in it comes.
TEST_F(BotFights, ASwordWaitsForAFamiliarWithBlowsLeft)
{
    for (const double hp : {1.0, 5.0}) {
        SCOPED_TRACE(hp);
        double w = -1;
        Player& p = BeforeTheFirstKill(&w);
        if (HasFatalFailure()) return;
        double familiar = -1, sword = -1;
        bot::MakeCardBeside(p, "cFamiliar", w, &familiar);
        bot::MakeCardBeside(p, "cSword", w, &sword);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(familiar, "currentHP", knl::Value(hp)).ok);
        bot::Options o;
        o.seed = 105;
        o.last_day = p.global("currentDay").to_int() + 1;
        o.round_trip_every = 0;
        bot::PlayOn(p, o, 2500);
        ASSERT_TRUE(p.exists(familiar));
        const bool armed = hp >= 2;
        EXPECT_EQ(p.var(familiar, "attackBonus").real(), armed ? 1 : 0);
        EXPECT_EQ(p.exists(sword), !armed);
    }
}

// A familiar at its last hit point strikes nothing, but it fills its place under the familiar
// cap (two here, the familiar and the envoy): while a fated familiar's portal is held by the cap,
// the spent familiar strikes the voidling its last blow and falls, and the portal brings a whole
// fated familiar, which fights on. With no portal waiting it is kept out of the fight. The envoy
// at its last hit point is kept for the city's slot either way. Seed 1's celestial witch kept
// both at one hit point from day 60 with two fated portals held beside them, healed the nightly
// blows of a city's fighter and a voidling of twelve until her reagents ran out, and fell on day
// 73 (played on from her day-60 save, on day 78).
TEST_F(BotFights, ASpentFamiliarMakesWayForAHeldPortal)
{
    for (const bool portal : {true, false}) {
        SCOPED_TRACE(portal ? "a fated portal held by the cap" : "no portal");
        double w = -1;
        Player& p = BeforeTheFirstKill(&w);
        if (HasFatalFailure()) return;
        // The first kill made long ago (the heal it brought is not known here): nothing heals the
        // witch, who leaves a voidling of twelve to the familiars.
        ASSERT_TRUE(p.s().set_global("healingSpellGiven", knl::Value(true)).ok);
        double familiar = -1, envoy = -1, summons = -1, voidling = -1;
        bot::MakeCardBeside(p, "cFamiliar", w, &familiar);
        bot::MakeCardBeside(p, "cFamiliarEnvoy", w, &envoy);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(familiar, "currentHP", knl::Value(1.0)).ok);
        ASSERT_TRUE(p.s().set_var(envoy, "currentHP", knl::Value(1.0)).ok);
        ASSERT_EQ(p.global("familiarCap").real(), 2);
        if (portal) {
            bot::MakeCardBeside(p, "cSummonFamiliarFated", w, &summons);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.var(summons, "timerPaused").truthy()) << "the cap does not hold the portal";
        }
        bot::MakeCardBeside(p, "cVoidling", w, &voidling);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(voidling, "currentHP", knl::Value(12.0)).ok);
        ASSERT_EQ(p.var(voidling, "attack").real(), 1);
        const int day = p.global("currentDay").to_int();
        PlayTheDay(p);
        ASSERT_EQ(p.global("currentDay").to_int(), day + 1);
        ASSERT_TRUE(p.exists(w));
        ASSERT_TRUE(p.exists(envoy)) << "the envoy fell";
        if (portal) {
            EXPECT_FALSE(p.exists(familiar)) << "the spent familiar kept its place\n" << Describe(p.cards());
            EXPECT_EQ(p.count_of("cSummonFamiliarFated"), 0);
            EXPECT_EQ(p.count_of("cFamiliarFated"), 1);
            // Its last blow, and the fated familiar's after it (the witch's own may end it).
            EXPECT_TRUE(!p.exists(voidling) || p.var(voidling, "currentHP").real() < 11);
        } else {
            ASSERT_TRUE(p.exists(familiar));
            EXPECT_EQ(p.var(familiar, "currentHP").real(), 1);
            ASSERT_TRUE(p.exists(voidling));
            EXPECT_EQ(p.var(voidling, "currentHP").real(), 12);
        }
    }
}

} // namespace
