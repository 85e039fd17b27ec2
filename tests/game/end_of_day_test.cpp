// The night in the game as it ships: a day ends through the day clock, the night plays its steps
// with their holds and cues and gives the board back; the fight takes armour before hit points, a
// sun altar saves the witch once, and without one the run ends in the defeat screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/scenario/shipped_game.h"

#include "engine/gfx/batcher.h"

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/end_of_day_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using namespace night_fixture;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

int Times(const std::vector<int>& sounds, int sound_index) { return int(std::count(sounds.begin(), sounds.end(), sound_index)); }

// ---- the whole night ----

// Day 3 without enemies: the witching hour, a silent "enemies", then the new day with its cue;
// play, the camera and the day speed come back, the moon counter advances.
TEST(Night, Day3PlaysHourEnemiesAndEndThenHandsTheBoardBack)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "daySpeed", Value(2));
    const double moon = G(s, "lunarPhase").real();
    const size_t mark = s.audio_log().size();
    const Value night = Nightfall(s, 3);
    EXPECT_TRUE(G(s, "playerPaused").truthy());
    EXPECT_FALSE(G(s, "cameraCanPan").truthy());
    EXPECT_FALSE(G(s, "cameraCanZoom").truthy());
    EXPECT_EQ(G(s, "daySpeed"), 0);
    EXPECT_EQ(V(s, night, "rememberedDaySpeed"), 2);
    const std::vector<std::string> trace = Trace(s, n.witch, 1200);
    MatchesGolden(trace, "night_day3.txt");
    EXPECT_EQ(Count(s, object::oEndOfDay), 0);
    EXPECT_FALSE(G(s, "playerPaused").truthy());
    EXPECT_TRUE(G(s, "cameraCanPan").truthy());
    EXPECT_TRUE(G(s, "cameraCanZoom").truthy());
    EXPECT_EQ(G(s, "daySpeed"), 2) << "the remembered speed";
    EXPECT_EQ(G(s, "lunarPhase"), moon + 1);
    const std::vector<int> sounds = SoundsSince(s, mark);
    EXPECT_EQ(Times(sounds, sound::sndNightFall), 1);
    EXPECT_EQ(Times(sounds, sound::sndMorning), 1) << "the cue of the new day";
    EXPECT_EQ(Times(sounds, sound::sndSell), 0) << "no council before day 5";
}

// From day 5 on a night without events holds its council, whose first quest is the familiar
// quest.
TEST(Night, Day6AddsTheCouncilWithItsFirstQuest)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const int cards = Count(s, object::oCard);
    Nightfall(s, 6);
    MatchesGolden(Trace(s, n.witch, 1600), "night_day6.txt");
    ASSERT_EQ(Count(s, object::oCard), cards + 1);
    const Value quest = Call(s, "instance_find", {Value(object::oCard), Value(cards)});
    EXPECT_EQ(V(s, quest, "key").text(), "cCouncilQuest3");
    EXPECT_EQ(G(s, "previousQuest").text(), "cCouncilQuest3");
}

// ---- the fight ----

// Armour 2, 3 hit points and six attackers: two blows take the armour, three the hit points; the
// sun altar in its slot is spent and the night goes to "sun", which heals 2, and the last attacker
// strikes again in a second "enemies". An altar count without an altar in a slot saves her all the
// same, spends nothing and says so once in the log.
TEST(NightFight, AnAltarSavesTheWitchAndTheRemainingAttackerStrikesAgain)
{
    for (const bool in_slot : {true, false}) {
        SCOPED_TRACE(in_slot ? "the altar in a slot" : "an altar lying loose");
        Night n = Board({}, 3, 2);
        ASSERT_TRUE(n);
        Scenario& s = *n;
        Enemies(s, 6);
        const Value altar = NewCard(s, "cSunAltar", 3400, 2800);
        if (in_slot) InSlot(s, altar, NewCard(s, "cForestVillage", 5200, 4200));
        SetG(s, "sunAltars", Value(1));
        Nightfall(s, 3);
        MatchesGolden(Trace(s, n.witch, 2000), "night_fight_altar.txt");
        EXPECT_EQ(Call(s, "instance_exists", {altar}).truthy(), !in_slot) << "only an altar in a slot is spent";
        EXPECT_TRUE(Call(s, "instance_exists", {n.witch}).truthy());
        EXPECT_EQ(V(s, n.witch, "currentHP"), 1) << "healed by 2, then one more blow";
        EXPECT_EQ(Count(s, object::oGameOver), 0);
        int lines = 0;
        for (const std::string& line : s.log())
            if (line.find("no altar stands in a slot") != std::string::npos) ++lines;
        EXPECT_EQ(lines, in_slot ? 0 : 1);
    }
}

// Without an altar the killing blow destroys the witch card: the defeat screen ends the night at
// once, and nothing of the night's rest gives the board back.
TEST(NightFight, WithoutAnAltarTheWitchFallsAndTheRunIsLost)
{
    Night n = Board({}, 3, 2);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    Enemies(s, 6);
    const size_t mark = s.audio_log().size();
    Nightfall(s, 3);
    const std::vector<std::string> trace = Trace(s, n.witch, 2000);
    MatchesGolden(trace, "night_fight_death.txt");
    EXPECT_FALSE(Call(s, "instance_exists", {n.witch}).truthy());
    EXPECT_EQ(Count(s, object::oEndOfDay), 0);
    EXPECT_EQ(Count(s, object::oGameOver), 1);
    EXPECT_EQ(Count(s, object::oGameOverOccured), 1);
    EXPECT_EQ(Count(s, object::oTextBox), 1) << "the defeat box";
    s.step(30);
    EXPECT_TRUE(G(s, "playerPaused").truthy());
    EXPECT_EQ(G(s, "daySpeed"), 0);
    EXPECT_EQ(G(s, "lunarPhase"), 1) << "no new day was settled";
    EXPECT_FALSE(board_room::Number(s, "oMusic", "loop") != 0);
    EXPECT_EQ(board_room::Number(s, "oMusic", "play_next_count"), -1) << "the music rotation is stopped";
    EXPECT_EQ(Times(SoundsSince(s, mark), sound::sndSell), 1);
    // The marker outlives the board and ends at the start of the title room.
    board_room::GoTo(s, knl_asset::room::Title);
    EXPECT_EQ(Count(s, object::oGameOverOccured), 0);
}

// With a shrinking curve that never falls to 0 the spin-out still ends, at the curve's end, and
// the night goes on to its end.
TEST(NightFight, ASpinOutOnACurveThatNeverFallsToZeroStillEnds)
{
    std::string m = scenario::ReadWholeFile(kilnary_test::SourceDir() + "/content/manifest.json");
    const std::string falling = "\"points\": [[0, 1], [0.25, 1.15], [1, 0]]";
    const size_t at = m.find(falling);
    ASSERT_NE(at, std::string::npos) << "the shrinking curve's points";
    m.replace(at, falling.size(), "\"points\": [[0, 0.5], [1, 0.5]]");
    board_room::Setup setup;
    setup.manifest_text = m;
    Night n = Board(setup, 10, 0);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    Enemies(s, 1);
    const Value night = Nightfall(s, 3);
    bool spun = false;
    for (int i = 0; i < 2000 && Call(s, "instance_exists", {night}).truthy(); ++i) {
        s.step(1);
        if (!Call(s, "instance_exists", {night}).truthy()) break;
        if (V(s, night, "spinning").truthy()) spun = true;
        if (spun && !V(s, night, "spinning").truthy()) {
            EXPECT_FALSE(V(s, night, "drawCard").truthy());
            EXPECT_NEAR(V(s, night, "cardAnimatePercent").real(), 1, 1e-6) << "it ends at the curve's end";
            EXPECT_EQ(V(s, night, "cardScale"), 0.5);
            break;
        }
    }
    EXPECT_TRUE(spun);
    for (int i = 0; i < 2000 && Count(s, object::oEndOfDay) > 0; ++i) s.step(1);
    EXPECT_EQ(Count(s, object::oEndOfDay), 0) << "the night ended";
}

// ---- the options ----

// Fast end starts at "enemies" and, with no attacker, keeps the message invisible and holds no
// step; the rite of fate spares the witch with enemies on the board.
TEST(NightOptions, FastEndAndTheRiteOfFate)
{
    Night n = Board({}, 3, 0);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "optionsFastEnd", Value(true));
    Value night = Nightfall(s, 6);
    EXPECT_EQ(V(s, night, "step").text(), "enemies");
    EXPECT_EQ(V(s, night, "textAlphaTarget"), 0);
    EXPECT_EQ(V(s, night, "hitTimerSet"), 15);
    const std::vector<std::string> fast = Steps(s, 1200);
    EXPECT_EQ(fast, (std::vector<std::string>{"enemies", "council", "end"}));
    SetG(s, "optionsFastEnd", Value(false));

    Enemies(s, 4);
    SetG(s, "riteOfFateActive", Value(true));
    night = Nightfall(s, 3);
    EXPECT_EQ(V(s, night, "hits"), 0);
    EXPECT_EQ(V(s, night, "hitsStart"), 0);
    for (int i = 0; i < 2000 && Count(s, object::oEndOfDay) > 0; ++i) s.step(1);
    EXPECT_EQ(V(s, n.witch, "currentHP"), 3) << "no blow landed";
}

// The night hides the tutorial boxes and closes the hover boxes; its end shows the tutorial boxes
// again and not the hover box.
TEST(NightOptions, TutorialBoxesHideForTheNightAndHoverBoxesGo)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const Value tutorial = cards_fixture::MakeInstance(s, object::oTextBoxTutorial, 500, 500);
    const Value hover = cards_fixture::MakeInstance(s, object::oTextBox, 600, 500);
    const Value night = Nightfall(s, 3);
    EXPECT_FALSE(Call(s, "instance_exists", {hover}).truthy());
    ASSERT_TRUE(Call(s, "instance_exists", {tutorial}).truthy());
    EXPECT_FALSE(V(s, tutorial, "visible").truthy());
    Call(s, "instance_destroy", {night});
    EXPECT_TRUE(V(s, tutorial, "visible").truthy());
}

// ---- the look ----

// The "enemies" step at a fixed frame: the veil, the witch card with her badges, the banner and
// the message (regenerated with KILNARY_UPDATE_GOLDENS set).
TEST(NightLook, TheEnemiesStepMatchesTheReference)
{
    board_room::Setup setup;
    setup.pixels = true;
    Night n = Board(setup, 5, 2);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    Enemies(s, 3);
    // Fast end starts the night at "enemies"; the card has landed and taken its first blow.
    SetG(s, "optionsFastEnd", Value(true));
    const Value night = Nightfall(s, 3);
    // A fixed tilt for the falling card, whatever the draw.
    SetV(s, night, "cardAngle", Value(75));
    s.step(48);
    EXPECT_EQ(V(s, night, "step").text(), "enemies");
    const scenario::Comparison c =
        s.compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/night_enemies.png", 2, 400);
    EXPECT_TRUE(c.ok) << c.message;
}

// The herald's backdrop is raised only on the herald's steps. While it is wholly clear it leaves
// the picture as it was, and it must cost nothing either: a frame of a night whose backdrop is
// clear hands the device exactly the vertices of the same frame with the backdrop held back (the
// herald's waypoint active), where the hazed layer once went on drawing a clear quad over the
// whole window; raised, it draws.
TEST(NightLook, AClearHeraldBackdropDrawsNothing)
{
    board_room::Setup setup;
    setup.pixels = true;
    Night n = night_fixture::Board(setup);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const Value night = Nightfall(s, 3);
    s.step(30);
    ASSERT_EQ(V(s, night, "step").text(), "hour");
    const auto frame_vertices = [&](bool held_back, double alpha) {
        SetG(s, "ancientWaypointActivated", Value(held_back));
        SetG(s, "voidHeraldDefeated", Value(false));
        SetV(s, night, "heraldBGAlpha", Value(alpha));
        SetV(s, night, "heraldBGAlphaTarget", Value(alpha));
        s.step(1);
        return Batch_Stats().last_frame_vertices;
    };
    const int held_back = frame_vertices(true, 0);
    const int clear = frame_vertices(false, 0);
    const int raised = frame_vertices(false, 0.5);
    EXPECT_EQ(V(s, night, "step").text(), "hour");
    EXPECT_EQ(clear, held_back) << "the clear backdrop drew";
    EXPECT_GT(raised, clear) << "the raised backdrop drew nothing";
}

} // namespace
