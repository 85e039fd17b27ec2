// The pause menu and the paused vignette in the game as it ships: kilnary's own data file in the
// board room, Escape and the focus through the real input path, the buttons and the Save and Quit
// prompt answered with keys, and the vignette following the day clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/surface_pixels.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

bool Exists(Scenario& s, int obj) { return Call(s, "instance_exists", {Value(obj)}).truthy(); }
int Count(Scenario& s, int obj) { return Call(s, "instance_number", {Value(obj)}).to_int(); }
Value Pause(Scenario& s, const std::string& name) { return s.var("oPause", name).value; }

void Press(Scenario& s, const char* key)
{
    s.key_down(scenario::KeyCode(key));
    s.step(1);
    s.key_up(scenario::KeyCode(key));
}

int Played(const Scenario& s, int snd, int from_frame = 0)
{
    int n = 0;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == "audio_play_sound" && c.frame >= from_frame && !c.arguments.empty() &&
            c.arguments[0] == std::to_string(snd))
            ++n;
    return n;
}

// Steps until the menu accepts input (its delay has run down); false when it never does.
bool AwaitMenuInput(Scenario& s)
{
    for (int i = 0; i < 60; ++i) {
        if (Pause(s, "waitToInteract").real() == 0) return true;
        s.step(1);
    }
    return false;
}

TEST(PauseMenuGame, EscapeFreezesTheBoardPutsTheDraggedCardDownAndEscapeResumes)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value card = cards_fixture::MakeCard(*s, "cForest", 4000, 3000);
    s->step(1);
    ASSERT_TRUE(s->set_var(card.real(), "state", Value("grabbed")).ok);
    ASSERT_TRUE(s->set_global("grabbedCardID", card).ok);
    const double lift = s->var(card.real(), "liftAmount").value.real();

    const int pressed_at = s->frame() + 1;
    Press(*s, "escape");
    // The same frame paused, froze and took the snapshot; the press did not close it again.
    EXPECT_TRUE(Pause(*s, "paused").truthy());
    EXPECT_TRUE(s->global("playerPaused").value.truthy());
    EXPECT_FALSE(Exists(*s, object::oCard));
    EXPECT_FALSE(Exists(*s, object::oHUD));
    EXPECT_TRUE(Exists(*s, object::oMusic));
    EXPECT_TRUE(Exists(*s, object::oCamera));
    EXPECT_TRUE(Call(*s, "surface_exists", {Pause(*s, "paused_surface")}).truthy());
    EXPECT_EQ(Played(*s, sound::sndSelect, pressed_at), 1);
    // The dragged card lies where it was, put down (a dragged card follows the pointer in the
    // step, so its place is not pinned here).
    EXPECT_EQ(s->var(card.real(), "state").value.text(), "placed");
    EXPECT_EQ(s->var(card.real(), "cardBelow").value.real(), -4);
    EXPECT_EQ(s->var(card.real(), "depth").value.real(), 0);
    EXPECT_DOUBLE_EQ(s->var(card.real(), "z").value.real(), lift);

    // Escape while the menu is still burning in does nothing.
    s->step(2);
    Press(*s, "escape");
    s->step(1);
    EXPECT_TRUE(Pause(*s, "paused").truthy());
    EXPECT_FALSE(Exists(*s, object::oCard));

    // The delay runs out in the 18th drawn pass; then Escape resumes in the next step, with the
    // resume sound, the board active again and the menu reset.
    ASSERT_TRUE(AwaitMenuInput(*s));
    const int resume_at = s->frame() + 1;
    Press(*s, "escape");
    s->step(1);
    EXPECT_FALSE(Pause(*s, "paused").truthy());
    EXPECT_FALSE(s->global("playerPaused").value.truthy());
    EXPECT_TRUE(Exists(*s, object::oCard));
    EXPECT_TRUE(Exists(*s, object::oHUD));
    EXPECT_EQ(Played(*s, sound::sndClose, resume_at), 1);
    EXPECT_EQ(Pause(*s, "paused_surface").real(), -1);
    EXPECT_EQ(Pause(*s, "burnAlpha").real(), 0);
    EXPECT_EQ(Pause(*s, "overlayAlpha").real(), 0);
    EXPECT_TRUE(s->global("cameraCanPan").value.truthy());
}

// Losing the window's focus pauses only with "pause minimized" on.
TEST(PauseMenuGame, FocusLossPausesOnlyWithTheOption)
{
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "pause minimized on" : "pause minimized off");
        auto s = board_room::Board({.globals = {{"optionsPauseMinimized", Value(option)}}});
        ASSERT_TRUE(s);
        s->set_focus(false);
        s->step(2);
        EXPECT_EQ(Pause(*s, "paused").truthy(), option);
        EXPECT_EQ(s->global("playerPaused").value.truthy(), option);
        // Coming back does not resume.
        s->set_focus(true);
        s->step(2);
        EXPECT_EQ(Pause(*s, "paused").truthy(), option);
    }
}

// Up from Continue wraps to Save and Quit; Enter asks; Left and Enter say yes. The quit then
// starts one transition to the title, saves once and hides the HUD, however many passes follow
// before the room changes.
TEST(PauseMenuGame, SaveAndQuitStartsOneTransitionAndSavesOnce)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    Press(*s, "escape");
    ASSERT_TRUE(AwaitMenuInput(*s));
    Press(*s, "up");
    EXPECT_EQ(Pause(*s, "menuItemSelected").real(), 3);
    Press(*s, "enter");
    s->step(1);
    ASSERT_TRUE(Pause(*s, "prompting").truthy());
    EXPECT_EQ(Pause(*s, "promptedChoice").text(), "quit");
    ASSERT_TRUE(Exists(*s, object::oTextBox));
    // Enter on the box does not reach the menu: it is held while the prompt is open.
    EXPECT_EQ(Pause(*s, "waitToInteract").real(), Pause(*s, "waitToInteractSet").real());

    const bool has_save_game = Call(*s, "script_exists", {Call(*s, "asset_get_index", {Value("save_game")})}).truthy();
    s->step(10);  // the box's own input delay
    Press(*s, "left");
    Press(*s, "enter");
    s->step(6);
    EXPECT_FALSE(Pause(*s, "prompting").truthy());
    EXPECT_EQ(Count(*s, object::oRoomTransition), 1);
    EXPECT_EQ(s->var("oRoomTransition", "target").value.real(), knl_asset::room::Title);
    EXPECT_TRUE(s->global("devHideHUD").value.truthy());
    EXPECT_FALSE(s->var("oHUD", "visible").value.truthy());
    // The board is active again for the save: the HUD runs, hidden.
    EXPECT_TRUE(Exists(*s, object::oHUD));
    if (has_save_game) {
        EXPECT_TRUE(Call(*s, "file_exists", {Value("global.save")}).truthy());
    } else {
        int notes = 0;
        for (const std::string& line : s->debug_log())
            if (line.find("quitting without a save") != std::string::npos) ++notes;
        for (const std::string& line : s->log())
            if (line.find("quitting without a save") != std::string::npos) ++notes;
        EXPECT_EQ(notes, 1);
    }
    // Still paused (the menu stays up until the room changes) and no automatic pause after it.
    EXPECT_TRUE(Pause(*s, "paused").truthy());
}

TEST(PauseMenuGame, VignetteFollowsTheDayClockAndHidesWhilePaused)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const auto alpha = [&] { return s->var("oPausedVignette", "image_alpha").value.real(); };
    ASSERT_TRUE(s->set_global("daySpeed", Value(0)).ok);
    s->step(1);
    EXPECT_NEAR(alpha(), 0.25, 1e-6);
    ASSERT_TRUE(s->set_global("daySpeed", Value(1)).ok);
    const double expected[] = {0.16, 0.07, -0.02, -0.02};
    for (const double e : expected) {
        s->step(1);
        EXPECT_NEAR(alpha(), e, 1e-6);  // image_alpha is kept in single precision
    }
    // Another screen holding the player: no vignette even with the clock stopped.
    ASSERT_TRUE(s->set_global("daySpeed", Value(0)).ok);
    ASSERT_TRUE(s->set_global("playerPaused", Value(true)).ok);
    s->step(1);
    EXPECT_EQ(alpha(), 0);
    ASSERT_TRUE(s->set_global("playerPaused", Value(false)).ok);
    s->step(1);
    EXPECT_NEAR(alpha(), 0.25, 1e-6);
}

// ---- the look ----

using surface_pixels::Quarter;

void ExpectLooksLike(Scenario& s, const std::string& name)
{
    const scenario::Image frame = s.frame_screenshot();
    ASSERT_EQ(frame.width, 1920) << s.error();
    const scenario::Comparison c =
        s.compare_image(Quarter(frame), kilnary_test::SourceDir() + "/tests/golden/scenario/" + name + ".png", 2, 40);
    EXPECT_TRUE(c.ok) << name << ": " << c.message;
}

// The paused board with the menu burnt in, then the options screen and the compendium's first
// page opened from it (regenerated with KILNARY_UPDATE_GOLDENS set).
TEST(PauseMenuLook, PausedScreenOptionsAndCompendiumMatchTheirReferences)
{
    auto s = board_room::Board({.pixels = true});
    ASSERT_TRUE(s);
    s->mouse_move(5, 5);
    s->step(2);
    Press(*s, "escape");
    s->step(30);
    ExpectLooksLike(*s, "pause_menu");

    Press(*s, "down");
    s->step(1);
    Press(*s, "down");
    s->step(1);
    Press(*s, "enter");
    s->step(40);
    ASSERT_TRUE(Exists(*s, object::oOptions));
    ExpectLooksLike(*s, "options_screen");

    Press(*s, "escape");
    s->step(2);
    Press(*s, "escape");
    s->step(30);
    Press(*s, "down");
    s->step(1);
    Press(*s, "enter");
    s->step(40);
    ASSERT_TRUE(Exists(*s, object::oCompendium));
    ExpectLooksLike(*s, "compendium_screen");
}

} // namespace
