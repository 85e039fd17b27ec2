// The front end in the game as it ships: from the title through the save slots, the witch
// selection and its advanced settings, the room transition into the board and the witch's
// opening, on kilnary's own data file through the real start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/front_end_test.h"
#include "tests/support/source_tree.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace front_end;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace sprite = knl_asset::sprite;

double Number(Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    return s.call(name, args).value.real();
}

// The right page arrow's centre.
std::pair<double, double> RightArrow(Scenario& s)
{
    const double frame = Number(s, "sprite_get_width", {Value(sprite::sSaveSlotFrame)});
    return {Var(s, "oSaveSelect", "menuOriginX").real() + frame * 1.74, Var(s, "oSaveSelect", "menuOriginY").real()};
}

// The title's Play opens the save slots.
void OpenSlots(Scenario& s)
{
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oSaveSelect), 1);
}

// Steps until the room transition has gone; the frames it took.
int AwaitTransitionEnd(Scenario& s, int limit = 400)
{
    int n = 0;
    while (n < limit && Count(s, object::oRoomTransition) > 0) {
        s.step(1);
        ++n;
    }
    return n;
}

// From the title to a new run: the slot screen, an empty slot on the third page, the chaos witch,
// peaceful mode, the enemy frequency raised twice on the advanced settings screen, Start, the
// transition into the board and the witch's opening with its Begin button.
TEST(FrontEnd, TheTitleLeadsToANewRunWithTheChosenWitchAndSettings)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    OpenSlots(s);
    const Value slots_x = Var(s, "oSaveSelect", "x"), slots_y = Var(s, "oSaveSelect", "y");

    // The slot screen takes no input in its first four frames.
    Press(s, knl::vk_right);
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oSaveSelect", "menuItemSelected").real(), 0);
    s.step(2);

    // Page 2 by the right arrow, twice; its first slot is empty.
    const auto [ax, ay] = RightArrow(s);
    Click(s, ax, ay);
    Click(s, ax, ay);
    ASSERT_EQ(Var(s, "oSaveSelect", "currentPage").real(), 2);
    PointAt(s, 5, 5);
    s.step(1);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Global(s, "currentSave").text(), "savedgame7.save");
    EXPECT_EQ(Count(s, object::oSaveSelect), 0);
    ASSERT_EQ(Count(s, object::oCharacterSelect), 1);
    EXPECT_EQ(Var(s, "oCharacterSelect", "x").real(), slots_x.real());
    EXPECT_EQ(Var(s, "oCharacterSelect", "y").real(), slots_y.real());

    // The witch selection: its first four frames are lost; then witch 1 (item 0) is chosen.
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 0);
    s.step(3);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Var(s, "oCharacterSelect", "selectedWitch").real(), 1);
    // Peaceful mode on (item 4), then the advanced settings (item 7).
    for (int i = 0; i < 4; ++i) Press(s, knl::vk_right);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 4);
    Press(s, knl::vk_enter);
    EXPECT_TRUE(Global(s, "peacefulMode").truthy());
    for (int i = 0; i < 3; ++i) Press(s, knl::vk_right);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 7);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oAdvancedSettings), 1);

    // Enemy frequency (item 3) from x1: Right gives x2, a second Right within four frames is
    // ignored, one later gives x3.
    s.step(4);
    for (int i = 0; i < 4; ++i) Press(s, knl::vk_down);
    ASSERT_EQ(Var(s, "oAdvancedSettings", "menuItemSelected").real(), 3);
    ASSERT_EQ(Global(s, "settingsEnemyFrequency").real(), 1);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 2);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 2);
    s.step(3);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 3);
    const size_t backs = Played(s, sound::sndBack);
    Press(s, knl::vk_escape);
    EXPECT_EQ(Count(s, object::oAdvancedSettings), 0);
    EXPECT_EQ(Played(s, sound::sndBack), backs + 1);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 1) << "the back verb reached the witch selection";

    // Start (item 5) once the witch selection takes input again; a second Start in the wait
    // makes no second transition.
    s.step(4);
    Press(s, knl::vk_left);
    Press(s, knl::vk_left);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 5);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oRoomTransition), 1);
    EXPECT_EQ(Var(s, "oRoomTransition", "target").real(), knl_asset::room::Main);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Count(s, object::oRoomTransition), 1);
    EXPECT_EQ(Count(s, object::oGame), 1);

    // Into the board: the run's choices survive the new game manager and the run's start.
    ASSERT_TRUE(StepUntil(s, [&] { return Global(s, "room").real() == knl_asset::room::Main; }, 120));
    ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 1; }, 10));
    AwaitTransitionEnd(s);
    EXPECT_EQ(Global(s, "currentWitch").text(), "chaos");
    EXPECT_TRUE(Global(s, "peacefulMode").truthy());
    EXPECT_EQ(Global(s, "cityPreviousEnemyCountCap").real(), 4);
    EXPECT_EQ(Global(s, "currentSave").text(), "savedgame7.save");
    EXPECT_EQ(Count(s, object::oCharacterSelect), 0);
    EXPECT_TRUE(Global(s, "playerPaused").truthy()) << "the opening holds play";
    for (const std::string& line : s.log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

} // namespace

namespace {

// The frames a room transition takes: darkening until the room has changed, the frames at full
// black in the new room, and the brightening until it has gone.
struct Phases {
    int darkening = 0, black = 0, brightening = 0;
    int opening_frame = -1;  // brightening frame in which the opening appeared
};

Phases RunTransition(Scenario& s, int target)
{
    Phases p;
    const int start_room = Global(s, "room").to_int();
    while (p.darkening < 300 && Global(s, "room").to_int() == start_room) {
        s.step(1);
        ++p.darkening;
    }
    while (p.black < 50 && Count(s, object::oRoomTransition) == 1 && Var(s, "oRoomTransition", "percent").real() == 1) {
        s.step(1);
        ++p.black;
    }
    // The last step above brightened for the first time when nothing held the screen at black.
    if (p.black > 0 && Count(s, object::oRoomTransition) == 1 && Var(s, "oRoomTransition", "percent").real() < 1) {
        --p.black;
        p.brightening = 1;
    }
    while (p.brightening < 300 && Count(s, object::oRoomTransition) == 1) {
        if (p.opening_frame < 0 && Count(s, object::oOpening) == 1) p.opening_frame = p.brightening;
        s.step(1);
        ++p.brightening;
    }
    if (p.opening_frame < 0 && Count(s, object::oOpening) == 1) p.opening_frame = p.brightening;
    EXPECT_EQ(Global(s, "room").to_int(), target);
    return p;
}

Value NewTransition(Scenario& s, int target, bool load)
{
    const Value t = s.call("instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oRoomTransition)})
                        .value;
    EXPECT_TRUE(s.set_var(t.real(), "target", Value(target)).ok);
    if (load) {
        EXPECT_TRUE(s.set_var(t.real(), "loadSave", true).ok);
    }
    return t;
}

} // namespace

// Leaving the title for a new run: 100 frames to black (the room changes at the end of the
// 100th), the opening in the first brightening frame, 100 frames back; the title theme fades out
// over half a second under sounds 28 and 20.
TEST(RoomTransition, ANewRunFromTheTitle)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const std::string title_voice = Var(s, "oMusic", "title_sound_id").text();
    ASSERT_TRUE(s.set_global("newSaveOpening", true).ok);
    NewTransition(s, knl_asset::room::Main, false);
    EXPECT_TRUE(Global(s, "playerPaused").truthy());
    EXPECT_EQ(Played(s, sound::sndBurn), 1u);
    EXPECT_EQ(Played(s, sound::sndQuestChime), 1u);
    const auto plays = Calls(s, "audio_play_sound");
    ASSERT_GE(plays.size(), 2u);
    EXPECT_EQ(plays[plays.size() - 2].arguments[0], std::to_string(sound::sndBurn)) << "28 before 20";
    bool faded = false;
    for (const scenario::AudioCall& c : Calls(s, "audio_sound_gain"))
        if (c.arguments.size() == 3 && std::stod(c.arguments[0]) == std::stod(title_voice) &&
            std::stod(c.arguments[1]) == 0 && std::stod(c.arguments[2]) == 500)
            faded = true;
    EXPECT_TRUE(faded) << "the title theme was not faded over 500 ms";

    const Phases p = RunTransition(s, knl_asset::room::Main);
    EXPECT_EQ(p.darkening, 100);
    EXPECT_EQ(p.black, 0);
    EXPECT_EQ(p.brightening, 100);
    EXPECT_EQ(p.opening_frame, 1);
    EXPECT_FALSE(Global(s, "newSaveOpening").truthy());
    EXPECT_EQ(Var(s, "oMusic", "previousRoom").real(), knl_asset::room::Title);
}

// Loading a saved run: the load alarm runs in the new room's first frame, six frames stay black,
// then 100 frames brighten; no opening.
TEST(RoomTransition, LoadingASavedRunWaitsSixFramesAtBlack)
{
    auto game = AtTitle(false, true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("currentSave", Value("savedgame3.save")).ok);
    NewTransition(s, knl_asset::room::Main, true);
    const int created = s.frame();
    const Phases p = RunTransition(s, knl_asset::room::Main);
    EXPECT_EQ(p.darkening, 100);
    ASSERT_EQ(LoadRequests().size(), 1u);
    EXPECT_EQ(LoadRequests()[0].frame - created, 101) << "the load in the new room's first frame";
    EXPECT_EQ(LoadRequests()[0].save, "savedgame3.save");
    EXPECT_EQ(p.black, 6);
    EXPECT_EQ(p.brightening, 100);
    EXPECT_EQ(Count(s, object::oOpening), 0);
    EXPECT_FALSE(Global(s, "playerPaused").truthy());
}

// Quitting the board for the title: 20 frames each way and neither of the title's sounds; a lost
// run's marker goes when the transition ends.
TEST(RoomTransition, QuittingToTheTitle)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    board_room::GoTo(s, knl_asset::room::Main, 3);
    ASSERT_EQ(Global(s, "room").real(), knl_asset::room::Main);
    const size_t burns = Played(s, sound::sndBurn);
    const Value marker =
        s.call("instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oGameOverOccured)}).value;
    ASSERT_TRUE(s.set_var(marker.real(), "persistent", true).ok);
    NewTransition(s, knl_asset::room::Title, false);
    EXPECT_EQ(Played(s, sound::sndBurn), burns);
    const Phases p = RunTransition(s, knl_asset::room::Title);
    EXPECT_EQ(p.darkening, 20);
    EXPECT_EQ(p.black, 0);
    EXPECT_EQ(p.brightening, 20);
    EXPECT_EQ(Count(s, object::oGameOverOccured), 0);
}

// The opening of a new run: paused with its texts for 300 frames, then the Begin button; a click
// beside it does nothing; using it resumes play, stops the opening's music, starts a gameplay
// track a second later and burns the opening away over 20 frames, recording a run with advanced
// settings of its own.
TEST(Opening, TheBeginButtonStartsPlayAndTheGameplayMusic)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("newSaveOpening", true).ok);
    ASSERT_TRUE(s.set_global("currentWitch", Value("chef")).ok);
    NewTransition(s, knl_asset::room::Main, false);
    ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 1; }, 120));
    EXPECT_EQ(Var(s, "oOpening", "headerText").text(), s.call("string_get", {Value("ui_opening_header_culinary")}).value.text());
    EXPECT_EQ(Var(s, "oOpening", "witchSprite").real(), sprite::sOpeningChef);
    EXPECT_EQ(Var(s, "oOpening", "waitToInteract").real(), 299) << "one Draw GUI so far";
    EXPECT_TRUE(Global(s, "devHideHUD").truthy());
    const Value opening_music = Var(s, "oMusic", "music_sound_id");
    ASSERT_EQ(Var(s, "oMusic", "last_played_gameplay_track").real(), sound::musOpening);

    // The transition ends under the opening: play stays paused.
    AwaitTransitionEnd(s);
    EXPECT_TRUE(Global(s, "playerPaused").truthy());
    const double band = Number(s, "sprite_get_height", {Value(sprite::sSaveBand)});
    const double bx = Var(s, "oOpening", "menuOriginX").real(), by = Var(s, "oOpening", "menuOriginY").real() + 0.45 * band;
    PointAt(s, bx, by);
    ASSERT_TRUE(StepUntil(s, [&] { return Var(s, "oOpening", "waitToInteract").real() == 2; }, 300));
    // The 299th Draw GUI: no button yet, a click on its place does nothing.
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    EXPECT_EQ(Var(s, "oOpening", "waitToInteract").real(), 1);
    EXPECT_EQ(Var(s, "oOpening", "textAlphaTarget").real(), 1);
    // The 300th shows it.
    s.step(1);
    EXPECT_EQ(Var(s, "oOpening", "waitToInteract").real(), 0);
    // A click beside the button does nothing either.
    Click(s, bx + 400, by);
    EXPECT_EQ(Var(s, "oOpening", "textAlphaTarget").real(), 1);
    EXPECT_TRUE(Global(s, "playerPaused").truthy());

    ASSERT_TRUE(s.set_global("settingsDayLength", Value(0)).ok);
    ASSERT_TRUE(s.set_global("achAdvancedSettings", false).ok);
    const size_t stops = Calls(s, "audio_stop_sound", opening_music.text()).size();
    PointAt(s, bx, by);
    s.step(1);
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    const int used = s.frame();
    EXPECT_FALSE(Global(s, "playerPaused").truthy());
    EXPECT_FALSE(Global(s, "devHideHUD").truthy());
    EXPECT_EQ(Calls(s, "audio_stop_sound", opening_music.text()).size(), stops + 1);
    EXPECT_EQ(Played(s, sound::sndBegin), 1u);
    const int track = Var(s, "oMusic", "last_played_gameplay_track").to_int();
    EXPECT_NE(track, sound::musOpening);
    ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 0; }, 40));
    EXPECT_EQ(s.frame() - used, 20);
    EXPECT_TRUE(Global(s, "achAdvancedSettings").truthy());
    ASSERT_TRUE(StepUntil(s, [&] { return Played(s, track) > 0; }, 80));
    EXPECT_NEAR(Calls(s, "audio_play_sound", std::to_string(track)).front().frame - used, 60, 1);
    EXPECT_FALSE(Global(s, "playerPaused").truthy());
}

// What the front end shows, against references (regenerated with KILNARY_UPDATE_GOLDENS set): a
// slot page with a won, peaceful run in its first slot, the witch selection as it opens, and the
// room transition half way to black over it.
TEST(FrontEndLook, SlotPageWitchSelectionAndHalfDarkTransitionMatchTheirReferences)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const std::string golden = kilnary_test::SourceDir() + "/tests/golden/scenario/";
    WriteSaveFile(s, "savedgame1.save", SlotText(12, "chaos", "Main", true, true, "3h 20m"));
    PointAt(s, 5, 5);
    OpenSlots(s);
    s.step(20);
    {
        SCOPED_TRACE("slot page");
        const scenario::Comparison c = s.compare_frame(golden + "front_slot_page.png", 2, 40);
        EXPECT_TRUE(c.ok) << c.message;
    }
    Press(s, knl::vk_right);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oCharacterSelect), 1);
    s.step(20);
    {
        SCOPED_TRACE("witch selection");
        const scenario::Comparison c = s.compare_frame(golden + "front_witch_selection.png", 2, 40);
        EXPECT_TRUE(c.ok) << c.message;
    }
    NewTransition(s, knl_asset::room::Main, false);
    s.step(50);
    ASSERT_NEAR(Var(s, "oRoomTransition", "percent").real(), 0.5, 1e-9);
    {
        SCOPED_TRACE("transition at 0.5");
        const scenario::Comparison c = s.compare_frame(golden + "front_transition_half.png", 2, 40);
        EXPECT_TRUE(c.ok) << c.message;
    }
}
