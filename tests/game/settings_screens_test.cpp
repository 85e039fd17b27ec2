// The options and controls screens in the game as it ships: kilnary's own data file in the board
// room, the screens opened as the pause menu opens them and driven by keys through the real input
// library; settings, audio gains, options.ini and controls.json read back through the game.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "game/game_verbs.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

void Press(Scenario& s, const char* key)
{
    s.key_down(scenario::KeyCode(key));
    s.step(1);
    s.key_up(scenario::KeyCode(key));
}

std::vector<scenario::AudioCall> Calls(const Scenario& s, const std::string& call, int from_frame)
{
    std::vector<scenario::AudioCall> out;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == call && c.frame >= from_frame) out.push_back(c);
    return out;
}

int Played(const Scenario& s, int snd, int from_frame)
{
    int n = 0;
    for (const scenario::AudioCall& c : Calls(s, "audio_play_sound", from_frame))
        if (!c.arguments.empty() && c.arguments[0] == std::to_string(snd)) ++n;
    return n;
}

bool Exists(Scenario& s, int obj) { return Call(s, "instance_exists", {Value(obj)}).truthy(); }

// The whole text of a file of the save area, or "" when it cannot be read.
std::string ReadFile(Scenario& s, const std::string& name)
{
    if (!Call(s, "file_exists", {Value(name)}).truthy()) return "";
    const Value file = Call(s, "file_text_open_read", {Value(name)});
    std::string out;
    while (!Call(s, "file_text_eof", {file}).truthy()) out += Call(s, "file_text_readln", {file}).text();
    Call(s, "file_text_close", {file});
    return out;
}

// Opens the screen in the board room and steps until it accepts input (at most 60 frames); the
// number of its draws that took.
int AwaitInput(Scenario& s, const std::string& name)
{
    for (int draws = 1; draws <= 60; ++draws) {
        s.step(1);
        if (s.var(name, "waitToInteract").value.real() == 0) return draws;
    }
    return -1;
}

int OpenScreen(Scenario& s, int obj, const std::string& name)
{
    cards_fixture::MakeInstance(s, obj);
    return AwaitInput(s, name);
}

// ---- options ----

TEST(OptionsScreenGame, FadesInAndTakesInputFromItsTwentySecondDraw)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    cards_fixture::MakeInstance(*s, object::oOptions);
    s->step(20);
    // Down in the 21st draw does nothing; the 22nd is the first to take input, where the unset
    // selection wraps to the last row (Back).
    Press(*s, "down");
    EXPECT_EQ(s->var("oOptions", "menuItemSelected").value.real(), -1);
    EXPECT_EQ(s->var("oOptions", "waitToInteract").value.real(), 1);
    EXPECT_NEAR(s->var("oOptions", "alpha").value.real(), 0.63, 1e-9);
    s->step(1);
    EXPECT_EQ(s->var("oOptions", "waitToInteract").value.real(), 0);
    EXPECT_EQ(s->var("oOptions", "menuItemSelected").value.real(), 14);
    // From there a press moves it.
    Press(*s, "down");
    EXPECT_EQ(s->var("oOptions", "menuItemSelected").value.real(), 0);
}

// Left on the music row lowers it a step, at once in the music group's gain, with the cursor
// sound; the volume row takes one change every five steps.
TEST(OptionsScreenGame, MusicRowStepsTheMusicGroupGainAtMostOnceEveryFiveFrames)
{
    struct Case {
        int gap;         // frames between the two presses of Left
        double expected; // optionsMusic afterwards, from 9
    };
    for (const Case c : {Case{3, 8}, Case{5, 7}}) {
        SCOPED_TRACE("presses " + std::to_string(c.gap) + " frames apart");
        auto s = board_room::Board({.globals = {{"optionsMusic", Value(9)}}});
        ASSERT_TRUE(s);
        ASSERT_GT(OpenScreen(*s, object::oOptions, "oOptions"), 0);
        ASSERT_TRUE(s->set_var("oOptions", "menuItemSelected", Value(3)).ok);
        s->step(6);  // the slider's timer and the cursor sound of the new selection
        const int first = s->frame() + 1;
        Press(*s, "left");
        EXPECT_EQ(s->global("optionsMusic").value.real(), 8);
        const auto gains = Calls(*s, "audio_group_set_gain", first);
        ASSERT_EQ(gains.size(), 1u);
        EXPECT_EQ(gains[0].arguments[0], "1");
        EXPECT_NEAR(std::stod(gains[0].arguments[1]), 0.72, 1e-9);
        EXPECT_EQ(Played(*s, sound::sndCursor, first), 1);
        s->step(c.gap - 1);
        Press(*s, "left");
        s->step(1);
        EXPECT_EQ(s->global("optionsMusic").value.real(), c.expected);
        EXPECT_EQ(s->var("oOptions", "menuItemSelected").value.real(), 3);
    }
}

TEST(OptionsScreenGame, LanguageCyclesFromPolishBackToEnglish)
{
    auto s = board_room::Board({.globals = {{"optionsLanguage", Value(3)}, {"currentLanguage", Value("polish")}}});
    ASSERT_TRUE(s);
    ASSERT_GT(OpenScreen(*s, object::oOptions, "oOptions"), 0);
    ASSERT_TRUE(s->set_var("oOptions", "menuItemSelected", Value(0)).ok);
    s->step(1);
    Press(*s, "enter");
    EXPECT_EQ(s->global("optionsLanguage").value.real(), 0);
    EXPECT_EQ(s->global("currentLanguage").value.text(), "english");
    EXPECT_EQ(s->var("oOptions", "language").value.real(), 0);
}

// Closing writes the twelve keys as reals with six decimals and leaves "interact pan" alone.
TEST(OptionsScreenGame, ClosingWritesTheTwelveKeysAndKeepsInteractPan)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    Call(*s, "ini_open", {Value("options.ini")});
    Call(*s, "ini_write_real", {Value("options"), Value("interact pan"), Value(1)});
    Call(*s, "ini_close");
    ASSERT_TRUE(s->set_global("optionsRatio", Value(2)).ok);
    ASSERT_GT(OpenScreen(*s, object::oOptions, "oOptions"), 0);
    const int closed_at = s->frame() + 1;
    Press(*s, "escape");
    s->step(1);
    EXPECT_FALSE(Exists(*s, object::oOptions));
    EXPECT_EQ(Played(*s, sound::sndBack, closed_at), 1);

    const std::string text = ReadFile(*s, "options.ini");
    for (const char* key : {"language", "fullscreen", "ratio", "music", "sound", "screenshake", "mute",
                            "pause minimized", "autopause", "day timer", "tutorials", "fast end"}) {
        SCOPED_TRACE(key);
        Call(*s, "ini_open", {Value("options.ini")});
        EXPECT_TRUE(Call(*s, "ini_key_exists", {Value("options"), Value(key)}).truthy());
        Call(*s, "ini_close");
    }
    EXPECT_NE(text.find("2.000000"), std::string::npos) << text;
    Call(*s, "ini_open", {Value("options.ini")});
    EXPECT_EQ(Call(*s, "ini_read_real", {Value("options"), Value("ratio"), Value(-1)}).real(), 2);
    EXPECT_EQ(Call(*s, "ini_read_real", {Value("options"), Value("interact pan"), Value(-1)}).real(), 1);
    Call(*s, "ini_close");
}

// A stored ratio outside 0 to 3 would leave the ratio row without a text: the screen brings it
// into range when it reads it, and the row shows the ratio it now has.
TEST(OptionsScreenGame, RatioOutsideItsRangeIsClampedOnReading)
{
    struct Case {
        double stored, kept;
    };
    for (const Case c : {Case{7, 3}, Case{-2, 0}, Case{1.4, 1}}) {
        SCOPED_TRACE(c.stored);
        auto s = board_room::Board({.globals = {{"optionsRatio", Value(c.stored)}}});
        ASSERT_TRUE(s);
        cards_fixture::MakeInstance(*s, object::oOptions);
        s->step(3);
        EXPECT_EQ(s->global("optionsRatio").value.real(), c.kept);
        EXPECT_EQ(s->var("oOptions", "ratio").value.real(), c.kept);
        EXPECT_TRUE(s->var("oOptions", "ratioCurrent").value.is_string());
        for (const std::string& line : s->log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// Escape on the options screen opened from the pause menu resumes the game as well.
TEST(OptionsScreenGame, EscapeFromThePauseMenuResumesTheGame)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    Press(*s, "escape");
    for (int i = 0; i < 60 && s->var("oPause", "waitToInteract").value.real() != 0; ++i) s->step(1);
    Press(*s, "down");
    s->step(1);
    Press(*s, "down");
    s->step(1);
    ASSERT_EQ(s->var("oPause", "menuItemSelected").value.real(), 2);
    Press(*s, "enter");
    ASSERT_TRUE(Exists(*s, object::oOptions));
    ASSERT_GT(AwaitInput(*s, "oOptions"), 0);
    Press(*s, "escape");
    s->step(1);
    EXPECT_FALSE(Exists(*s, object::oOptions));
    EXPECT_FALSE(s->var("oPause", "paused").value.truthy());
    EXPECT_FALSE(s->global("playerPaused").value.truthy());
}

// ---- controls ----

std::string BindingName(Scenario& s, int64_t verb, int slot)
{
    const Value binding = slot == 0 ? Call(s, "input_binding_get", {Value(verb), Value(1)})
                                    : Call(s, "input_binding_get", {Value(verb), Value(1), Value(0), Value(1)});
    return Call(s, "string", {Call(s, "input_binding_get_name", {binding})}).text();
}

// Chooses row `row` and presses K when the scan runs.
void RebindToK(Scenario& s, int row)
{
    ASSERT_TRUE(s.set_var("oControls", "menuItemSelected", Value(row)).ok);
    s.step(1);
    Press(s, "enter");
    ASSERT_TRUE(s.var("oControls", "rebinding").value.truthy());
    s.step(8);
    Press(s, "K");
    s.step(2);
    EXPECT_FALSE(s.var("oControls", "rebinding").value.truthy());
}

TEST(ControlsScreenGame, RebindingByTheScanSwapsACollisionAndResetRestoresTheStartUpSet)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const std::string zoom_in = BindingName(*s, game::verb::ZOOM_IN, 0);
    const std::string sell = BindingName(*s, game::verb::SELL, 0);
    ASSERT_NE(zoom_in, "K");
    ASSERT_NE(sell, "K");
    // The board camera eases in at the start, so the room point under the still pointer moves
    // and the library counts the mouse as moving: a scan waits for all input to stop before it
    // listens. The player rebinds once the board has settled.
    int settled_in = 0;
    for (double last = Call(*s, "device_mouse_x", {Value(0)}).real(); settled_in < 600; ++settled_in) {
        s->step(1);
        const double now = Call(*s, "device_mouse_x", {Value(0)}).real();
        if (std::abs(now - last) <= 2 && !s->global("__input_mouse_moved").value.truthy()) break;
        last = now;
    }
    ASSERT_LT(settled_in, 600) << "the board camera never settles";
    ASSERT_GT(OpenScreen(*s, object::oControls, "oControls"), 0);

    RebindToK(*s, 2);
    EXPECT_EQ(BindingName(*s, game::verb::ZOOM_IN, 0), "K");
    // Sell to K: the two swap, Zoom In taking Sell's key.
    RebindToK(*s, 9);
    EXPECT_EQ(BindingName(*s, game::verb::SELL, 0), "K");
    EXPECT_EQ(BindingName(*s, game::verb::ZOOM_IN, 0), sell);

    // Reset brings back the start-up set and writes controls.json at once.
    Call(*s, "file_delete", {Value("controls.json")});
    ASSERT_TRUE(s->set_var("oControls", "menuItemSelected", Value(13)).ok);
    s->step(6);
    Press(*s, "enter");
    EXPECT_EQ(BindingName(*s, game::verb::ZOOM_IN, 0), zoom_in);
    EXPECT_EQ(BindingName(*s, game::verb::SELL, 0), sell);
    EXPECT_TRUE(Call(*s, "file_exists", {Value("controls.json")}).truthy());
    EXPECT_TRUE(Exists(*s, object::oControls));
}

// Closing always rewrites controls.json and the "interact pan" key, also with nothing changed;
// the interact-pan row switches the option at once.
TEST(ControlsScreenGame, InteractPanTogglesAndClosingWritesBothFiles)
{
    auto s = board_room::Board({.globals = {{"optionsInteractPan", Value(false)}}});
    ASSERT_TRUE(s);
    ASSERT_GT(OpenScreen(*s, object::oControls, "oControls"), 0);
    ASSERT_TRUE(s->set_var("oControls", "menuItemSelected", Value(12)).ok);
    s->step(1);
    Press(*s, "enter");
    EXPECT_TRUE(s->global("optionsInteractPan").value.truthy());
    Call(*s, "file_delete", {Value("controls.json")});
    const int closed_at = s->frame() + 1;
    Press(*s, "escape");
    s->step(1);
    EXPECT_FALSE(Exists(*s, object::oControls));
    EXPECT_EQ(Played(*s, sound::sndBack, closed_at), 1);
    EXPECT_TRUE(Call(*s, "file_exists", {Value("controls.json")}).truthy());
    Call(*s, "ini_open", {Value("options.ini")});
    EXPECT_EQ(Call(*s, "ini_read_real", {Value("options"), Value("interact pan"), Value(-1)}).real(), 1);
    Call(*s, "ini_close");
}

} // namespace
