// The void king's fall and the victory screen in the game as it ships: the pings and the hidden
// voice, the death animation, the victory screen's wait, rewards and achievement, and a later
// defeat that rewards at once (with its voice heard again).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/end_of_day_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using namespace night_fixture;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

Value Make(Scenario& s, int obj, double x = 3000, double y = 2600) { return cards_fixture::MakeInstance(s, obj, x, y); }

int Played(const Scenario& s, size_t mark, int sound_index)
{
    const std::vector<int> sounds = SoundsSince(s, mark);
    return int(std::count(sounds.begin(), sounds.end(), sound_index));
}

int LogLines(const Scenario& s, const std::string& text)
{
    int n = 0;
    for (const std::string& line : s.log())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// The keys of the cards made since `cards` cards stood, with their counts.
std::map<std::string, int> NewCards(Scenario& s, int cards)
{
    std::map<std::string, int> out;
    for (int i = cards; i < Count(s, object::oCard); ++i)
        ++out[V(s, Call(s, "instance_find", {Value(object::oCard), Value(i)}), "key").text()];
    return out;
}

struct Fall {
    std::vector<int> pings;  // the steps on which a ping was made
    int end = -1;            // the step on which the death sequence was gone
};

// Runs the death sequence made now until it is gone.
Fall RunFall(Scenario& s, int frames = 600)
{
    Fall out;
    std::set<double> seen;
    for (int i = 0; i < Count(s, object::oPing); ++i)
        seen.insert(Call(s, "instance_find", {Value(object::oPing), Value(i)}).real());
    for (int step = 1; step <= frames; ++step) {
        s.step(1);
        for (int i = 0; i < Count(s, object::oPing); ++i) {
            const double id = Call(s, "instance_find", {Value(object::oPing), Value(i)}).real();
            if (seen.insert(id).second) out.pings.push_back(step);
        }
        if (Count(s, object::oVoidKingDeath) == 0) {
            out.end = step;
            break;
        }
    }
    return out;
}

// The first defeat: everything open closes, five pings go out 31 steps apart while the voice
// types, the death animation plays once with its sound, and the victory screen opens, keeping
// play frozen; the achievement is set while it shows.
TEST(VoidKingDeath, FivePingsTheAnimationAndThenTheVictoryScreen)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "currentWitch", Value("celestial"));
    SetG(s, "voidKingMusic", Value(true));
    const Value night = Make(s, object::oEndOfDay);
    const Value lineart = Make(s, object::oVoidKingLineart);
    SetV(s, n.witch, "card_scale", Value(1.3));
    const size_t mark = s.audio_log().size();
    Make(s, object::oVoidKingDeath);
    EXPECT_FALSE(Call(s, "instance_exists", {night}).truthy()) << "the night ends at once";
    EXPECT_FALSE(Call(s, "instance_exists", {lineart}).truthy());
    EXPECT_EQ(V(s, n.witch, "card_scale"), V(s, n.witch, "card_scale_base"));
    EXPECT_FALSE(G(s, "voidKingMusic").truthy());
    EXPECT_FALSE(G(s, "voidBG").truthy());
    const Fall fall = RunFall(s);
    EXPECT_EQ(fall.pings, (std::vector<int>{31, 62, 93, 124, 155}));
    ASSERT_GT(fall.end, 181) << "the animation plays after the ping phase";
    EXPECT_GT(Played(s, mark, sound::sndHeraldTyping), 0) << "the voice is heard";
    EXPECT_EQ(Played(s, mark, sound::sndCoin), 1) << "the death sound, once";
    std::string death_voice;
    double pitch = 0;
    for (size_t i = mark; i < s.audio_log().size(); ++i) {
        const scenario::AudioCall& call = s.audio_log()[i];
        if (call.call == "audio_play_sound" && call.arguments[0] == std::to_string(sound::sndCoin)) death_voice = call.result;
        if (call.call == "audio_sound_pitch" && call.arguments[0] == death_voice) pitch = std::stod(call.arguments[1]);
    }
    EXPECT_DOUBLE_EQ(pitch, 0.8) << "the death sound plays at pitch 0.8";
    EXPECT_EQ(Played(s, mark, sound::musCelestial), 1) << "the witch's music comes back";
    EXPECT_EQ(Count(s, object::oVictoryScreen), 1);
    EXPECT_EQ(Count(s, object::oTextBox), 1);
    EXPECT_TRUE(G(s, "playerPaused").truthy()) << "the victory screen keeps the freeze";
    EXPECT_TRUE(G(s, "achKing").truthy());
    EXPECT_FALSE(G(s, "voidKingDefeated").truthy());
    s.step(2);
    EXPECT_EQ(LogLines(s, "store: steam_set_achievement(ACH_KING)"), 1);
}

// A kill after the first rewards at once and resumes play at speed 1. The voice is heard on the
// second kill too, though the first kill's text element is still alive in the cache (here held
// by a global, as it is until the collector frees it).
TEST(VoidKingDeath, LaterKillsRewardAtOnceAndTheVoiceSpeaksEachTime)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "voidKingDefeated", Value(true));
    SetG(s, "currentWitch", Value("phoenix"));
    for (int kill = 1; kill <= 2; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        SetG(s, "daySpeed", Value(3));
        const int cards = Count(s, object::oCard);
        const size_t mark = s.audio_log().size();
        Make(s, object::oVoidKingDeath);
        const Fall fall = RunFall(s);
        ASSERT_NE(fall.end, -1);
        EXPECT_GT(Played(s, mark, sound::sndHeraldTyping), 0) << "the voice";
        EXPECT_EQ(Played(s, mark, sound::musHeartfeltIncantation), 1) << "the phoenix witch's music";
        EXPECT_EQ(Count(s, object::oVictoryScreen), 0);
        EXPECT_EQ(NewCards(s, cards), (std::map<std::string, int>{{"cBanishment", 1}, {"cLighthouseFilled", 1}}));
        EXPECT_FALSE(G(s, "playerPaused").truthy());
        EXPECT_EQ(G(s, "daySpeed"), 1);
        const Value voice = Value("[") + Call(s, "set_font_string", {Value(knl_asset::font::fLarge)}) +
                            "][fa_center][fa_middle][c_black]This is text for the Void King to speak.";
        SetG(s, "keptVoice", Call(s, "folio", {voice}));
    }
}

// The screen waits 300 frames for an answer, and for every message box; closed, it hands out the
// rewards by key (doubled by the third void lantern in production; no blueprint for the chaos
// witch) and marks the king defeated.
TEST(VictoryScreen, ConfirmedAfterItsWaitItRewardsByKeyAndLiftsTheFreeze)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const struct Case {
        const char* witch;
        bool lantern;
        std::map<std::string, int> rewards;
    } cases[] = {
        {"celestial", false,
         {{"cVoidCore", 1}, {"cSilverLight", 2}, {"cVoidSalts", 5}, {"cSuperFamiliarHealBlueprint", 1},
          {"cCardPackLighthouse", 1}}},
        {"chaos", true, {{"cVoidCore", 2}, {"cSilverLight", 4}, {"cVoidSalts", 10}, {"cCardPackLighthouse", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.witch);
        SetG(s, "currentWitch", Value(c.witch));
        SetG(s, "voidKingDefeated", Value(false));
        SetG(s, "wonderVoidLantern3", Value(-1));
        Value lantern;
        if (c.lantern) {
            lantern = NewCard(s, "cVoidLantern3", 2400, 3600);
            SetV(s, lantern, "productionToggled", Value(true));
        }
        SetG(s, "daySpeed", Value(3));
        const int cards = Count(s, object::oCard);
        Make(s, object::oVictoryScreen);
        if (c.lantern) SetG(s, "wonderVoidLantern3", lantern);
        EXPECT_TRUE(G(s, "playerPaused").truthy());
        EXPECT_TRUE(G(s, "achKing").truthy()) << "set as the screen opens";
        const Value box = First(s, object::oTextBox);
        ASSERT_NE(box, -4);
        EXPECT_EQ(V(s, box, "waitToInteract"), 300);
        EXPECT_TRUE(V(s, box, "credits").truthy());
        const auto confirm = [&] {
            if (Call(s, "instance_exists", {box}).truthy()) SetV(s, box, "menuOptionSelected", Value(0));
            s.key_down(knl::vk_enter);
            s.step(1);
            s.key_up(knl::vk_enter);
            s.step(1);
        };
        s.step(280);
        confirm();
        EXPECT_EQ(Count(s, object::oVictoryScreen), 1) << "no answer before the wait is over";
        EXPECT_FALSE(G(s, "voidKingDefeated").truthy());
        s.step(30);
        if (c.lantern) SetG(s, "wonderVoidLantern3", lantern);
        confirm();
        s.step(1);
        EXPECT_EQ(Count(s, object::oTextBox), 0);
        EXPECT_EQ(Count(s, object::oVictoryScreen), 0);
        EXPECT_EQ(NewCards(s, cards), c.rewards);
        EXPECT_TRUE(G(s, "voidKingDefeated").truthy());
        EXPECT_FALSE(G(s, "playerPaused").truthy());
        EXPECT_EQ(G(s, "daySpeed"), 1);
    }
}

// Another message box opened meanwhile keeps the screen (and the freeze) until it is gone too.
TEST(VictoryScreen, ItWaitsForEveryMessageBox)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const Value screen = Make(s, object::oVictoryScreen);
    const Value own = First(s, object::oTextBox);
    const Value other = Make(s, object::oTextBox, 100, 100);
    Call(s, "instance_destroy", {own});
    s.step(2);
    EXPECT_TRUE(Call(s, "instance_exists", {screen}).truthy());
    EXPECT_TRUE(G(s, "playerPaused").truthy());
    Call(s, "instance_destroy", {other});
    s.step(2);
    EXPECT_FALSE(Call(s, "instance_exists", {screen}).truthy());
    EXPECT_FALSE(G(s, "playerPaused").truthy());
}

// The line-art overlay pulses in step between depth -5 at alpha 0.8 and depth -10 at alpha 1.
TEST(VoidKingLineart, DepthAndAlphaPulseTogether)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const Value art = Make(s, object::oVoidKingLineart);
    for (int i = 0; i < 6; ++i) {
        s.step(7);
        const double depth = V(s, art, "depth").real(), alpha = V(s, art, "image_alpha").real();
        EXPECT_GE(depth, -10);
        EXPECT_LE(depth, -5);
        EXPECT_NEAR(alpha, 0.8 + (depth + 5) / -5 * 0.2, 1e-6);
    }
}

} // namespace
