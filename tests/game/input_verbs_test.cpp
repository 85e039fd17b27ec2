// The input library's verbs driven by injected keys, mouse and pads through the fixture game's
// real frame loop: press, buffer, double press, repeat and consume; the player-index and verb
// checks; the per-frame tick's mouse, tap, Alt+Space and text steps; default bindings; and the
// raw gamepad queries with a virtual pad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "tests/game/input_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;
using input_fixture::At;
using input_fixture::Call;
using input_fixture::Contains;
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;

constexpr int k_z = 90;

class InputVerbs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        Call(s, "input_default_key", {Value(k_z), Value("jump")});
        Call(s, "input_player_source_set", {Value(int64_t(1))});
    }
    // Runs frames until `frame` has run.
    void run_to(int frame) { s.step(frame - s.frame()); }
    bool ask(const char* function, const std::vector<Value>& args) { return Call(s, function, args).truthy(); }
    // The frames from..to (inclusive) in which the check answered true, stepping through them.
    std::vector<int> frames_true(int from, int to, const char* function, const std::vector<Value>& args)
    {
        std::vector<int> out;
        for (int frame = from; frame <= to; ++frame) {
            run_to(frame);
            if (ask(function, args)) out.push_back(frame);
        }
        return out;
    }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputVerbs, APressIsSeenInItsFrameAndWithinTheBuffer)
{
    run_to(99);
    s.key_down(k_z);
    run_to(100);
    EXPECT_TRUE(ask("input_check_pressed", {Value("jump")}));
    EXPECT_TRUE(ask("input_check", {Value("jump")}));
    EXPECT_TRUE(ask("input_check_p", {Value("jump")}));
    run_to(101);
    EXPECT_FALSE(ask("input_check_pressed", {Value("jump")}));
    EXPECT_TRUE(ask("input_check", {Value("jump")}));
    std::vector<int> buffered;
    for (int frame = 101; frame <= 107; ++frame) {
        run_to(frame);
        if (ask("input_check_pressed", {Value("jump"), Value(), Value(5)})) buffered.push_back(frame);
    }
    EXPECT_EQ(buffered, (std::vector<int>{101, 102, 103, 104, 105}));
    s.key_up(k_z);
    run_to(108);
    EXPECT_TRUE(ask("input_check_released", {Value("jump")}));
    EXPECT_TRUE(ask("input_check_r", {Value("jump")}));
    EXPECT_FALSE(ask("input_check", {Value("jump")}));
    EXPECT_TRUE(ask("input_check", {Value("jump"), Value(0), Value(5)})) << "held within the last 5 frames";
}

TEST_F(InputVerbs, ASecondPressWithinTwelveFramesIsADoublePress)
{
    struct Case {
        int second;
        bool is_double;
    };
    // The first press in a frame ending in 00, the second c.second - 100 frames later; each case
    // starts at the next hundred, far from the last press.
    for (const Case c : {Case{111, true}, Case{112, false}}) {
        SCOPED_TRACE(c.second);
        Scenario& game = s;
        const int base = game.frame() + 100 - (game.frame() % 100);
        run_to(base - 1);
        game.key_down(k_z);
        run_to(base);
        EXPECT_FALSE(ask("input_check_double_pressed", {Value("jump")}));
        game.key_up(k_z);
        run_to(base + 1);
        run_to(base + c.second - 100 - 1);
        game.key_down(k_z);
        run_to(base + c.second - 100);
        EXPECT_TRUE(ask("input_check_pressed", {Value("jump")}));
        EXPECT_EQ(ask("input_check_double_pressed", {Value("jump")}), c.is_double);
        EXPECT_EQ(ask("input_check_double", {Value("jump")}), c.is_double);
        game.key_up(k_z);
        run_to(base + c.second - 100 + 1);
        EXPECT_EQ(ask("input_check_double_released", {Value("jump")}), c.is_double);
    }
}

TEST_F(InputVerbs, AHeldVerbRepeatsAfterThirtyFramesThenEveryTen)
{
    run_to(99);
    s.key_down(k_z);
    EXPECT_EQ(frames_true(100, 151, "input_check_repeat", {Value("jump")}), (std::vector<int>{130, 140, 150}));
}

TEST_F(InputVerbs, AConsumedVerbAnswersFalseUntilANewPress)
{
    run_to(99);
    s.key_down(k_z);
    run_to(100);
    Call(s, "input_consume", {Value("jump")});
    EXPECT_FALSE(ask("input_check_pressed", {Value("jump")}));
    EXPECT_FALSE(ask("input_check", {Value("jump")}));
    EXPECT_EQ(Call(s, "input_value", {Value("jump")}).truthy(), false);
    run_to(110);
    EXPECT_FALSE(ask("input_check", {Value("jump")})) << "still held, still consumed";
    EXPECT_FALSE(ask("input_check_pressed", {Value("jump"), Value(0), Value(30)}));
    s.key_up(k_z);
    run_to(111);
    EXPECT_FALSE(ask("input_check_released", {Value("jump")}));
    s.key_down(k_z);
    run_to(112);
    EXPECT_TRUE(ask("input_check_pressed", {Value("jump")}));
    EXPECT_EQ(Call(s, "input_value", {Value("jump")}).real(), 1);
}

TEST_F(InputVerbs, PlayerIndicesAreCheckedThenTruncated)
{
    const std::string too_large =
        "Input:\nPlayer index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ";
    for (const char* function : {"input_check", "input_check_pressed", "input_check_repeat", "input_value",
                                 "input_player_source_get"}) {
        SCOPED_TRACE(function);
        const bool verb_first = std::string(function) != "input_player_source_get";
        const std::vector<Value> four = verb_first ? std::vector<Value>{Value("jump"), Value(4)} : std::vector<Value>{Value(4)};
        EXPECT_EQ(ErrorOf(s, function, four), too_large);
    }
    EXPECT_EQ(ErrorOf(s, "input_check", {Value("jump"), Value(-1)}), "Input:\nInvalid player index provided (-1)\n ");
    EXPECT_EQ(ErrorOf(s, "input_check", {Value("jump"), Value(-0.5)}),
              "Input:\nInvalid player index provided (-0.50)\n ");
    EXPECT_EQ(ErrorOf(s, "input_check", {Value("jmup")}), "Input:\nVerb not recognised (jmup)\n ");
    EXPECT_EQ(ErrorOf(s, "input_check_pressed", {Call(s, "array_create", {Value(1), Value("jmup")})}),
              "Input:\nVerb not recognised (jmup)\n ");

    // 3.5 reads player 3: only player 3 is on the keyboard.
    Call(s, "input_player_source_set", {Value(int64_t(0))});
    Call(s, "input_player_source_set", {Value(int64_t(1)), Value(3)});
    s.step(1);
    s.key_down(k_z);
    s.step(1);
    EXPECT_EQ(Call(s, "input_player_source_get", {Value(3)}).real(), 1);
    EXPECT_TRUE(ask("input_keyboard_check", {Value(k_z)}));
    EXPECT_TRUE(ask("input_check", {Value("jump"), Value(3)}));
    EXPECT_TRUE(ask("input_check", {Value("jump"), Value(3.5)}));
    EXPECT_FALSE(ask("input_check", {Value("jump")}));
    EXPECT_EQ(Call(s, "input_check_press_most_recent", {Value(), Value(3)}).text(), "jump");
}

TEST_F(InputVerbs, TheTickCountsTapsMovesAndReleasesAltSpace)
{
    // A release whose press was never counted is a tap for one frame.
    s.mouse_button(1, true);
    s.step(1);
    EXPECT_EQ(Global(s, "__input_tap_presses").real(), 1);
    EXPECT_FALSE(Global(s, "__input_tap_click").truthy());
    s.set_global("__input_tap_presses", Value(0));
    s.mouse_button(1, false);
    s.step(1);
    EXPECT_TRUE(Global(s, "__input_tap_click").truthy());
    EXPECT_TRUE(ask("input_mouse_check", {Value(1)}));
    EXPECT_TRUE(ask("input_mouse_check", {Value(-1)}));
    EXPECT_FALSE(ask("input_mouse_check", {Value(0)}));
    EXPECT_EQ(Call(s, "__input_mouse_button").truthy(), true);
    s.step(1);
    EXPECT_FALSE(Global(s, "__input_tap_click").truthy());
    EXPECT_EQ(Global(s, "__input_tap_presses").real(), 0);

    // A move of exactly 2 is not a move; 2.5 is.
    const double x = Global(s, "__input_mouse_x").real();
    for (const auto& [step, moved] : {std::pair{2.0, false}, std::pair{2.5, true}}) {
        SCOPED_TRACE(step);
        s.set_global("__input_mouse_x", Value(x - step));
        s.step(1);
        EXPECT_EQ(Global(s, "__input_mouse_moved").truthy(), moved);
    }

    // Alt held and Space going down: the four keys are released and read up from the next frame.
    s.key_down(18);
    s.step(1);
    ASSERT_TRUE(ask("input_keyboard_check", {Value(18)}));
    s.key_down(32);
    s.step(1);
    s.step(1);
    for (int key : {18, 32}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ask("input_keyboard_check", {Value(key)}));
    }

    // The engine's typed text is mirrored, cut to 1,000 characters.
    s.set_global("keyboard_string", Value(std::string(1500, 'k')));
    s.step(1);
    EXPECT_EQ(Call(s, "string_length", {Call(s, "input_string_get")}).real(), 1000);
    EXPECT_EQ(Call(s, "string_length", {Global(s, "keyboard_string")}).real(), 1000);
    EXPECT_EQ(Call(s, "input_platform_text_source").text(), "keyboard");
    EXPECT_FALSE(ask("input_string_async_is_active", {}));
}

TEST_F(InputVerbs, DefaultsGiveEachPlayerItsOwnBinding)
{
    Call(s, "input_default_key", {Call(s, "ord", {Value("Z")}), Value("jump"), Value(3)});
    std::vector<Value> holders{Global(s, "__input_default_player")};
    for (int p = 0; p < 4; ++p) holders.push_back(At(s, Global(s, "__input_players"), p));
    std::vector<Value> bindings;
    for (const Value& holder : holders) {
        const Value slots = Member(s, Member(s, Member(s, holder, "config"), "keyboard and mouse"), "jump");
        EXPECT_EQ(Call(s, "array_length", {slots}).real(), 20);
        const Value b = At(s, slots, 3);
        ASSERT_TRUE(b.is_struct());
        EXPECT_EQ(Member(s, b, "value").real(), 90);
        EXPECT_EQ(Member(s, b, "type").text(), "key");
        for (const Value& other : bindings) EXPECT_NE(b.object(), other.object()) << "each holder has its own record";
        bindings.push_back(b);
    }
    EXPECT_TRUE(Global(s, "__input_keyboard_valid").truthy());

    // The guide button is refused and marks nothing.
    EXPECT_EQ(ErrorOf(s, "input_default_gamepad_button", {Value(32789), Value("fire")}),
              "Input:\ngp_guide not permitted\nSet INPUT_SDL2_ALLOW_GUIDE to <true> to allow gp_guide\n ");
    EXPECT_FALSE(Global(s, "__input_gamepad_valid").truthy());

    // With the swap on, A is stored as B, traced; the swap cannot change after a face default.
    Call(s, "input_default_gamepad_swap_ab", {Value(true)});
    Call(s, "input_default_gamepad_button", {Value(32769), Value("fire")});
    const Value fire = At(s, Member(s, Member(s, Member(s, Global(s, "__input_default_player"), "config"), "gamepad"), "fire"), 0);
    EXPECT_EQ(Member(s, fire, "value").real(), 32770);
    EXPECT_TRUE(Contains(s.log(), "Input: Default binding for \"fire\" swapped from A/O to B/X"));
    EXPECT_EQ(ErrorOf(s, "input_default_gamepad_swap_ab", {Value(false)}),
              "Input:\ninput_default_gamepad_swap_ab() should be called before input_default_gamepad_button()\n ");
    EXPECT_TRUE(Global(s, "__input_swap_ab").truthy());
}

TEST_F(InputVerbs, AVirtualPadReachesTheGamepadVerbsAndLeavesItsPlayerOnDeparture)
{
    EXPECT_FALSE(ask("input_gamepad_check", {Value(0), Value(32769)}));
    EXPECT_EQ(Call(s, "input_gamepad_get_description", {Value(0)}).text(), "Unknown");
    EXPECT_EQ(Call(s, "input_gamepad_get_dpad_style", {Value(-1)}).text(), "unknown");
    EXPECT_EQ(Call(s, "input_gamepad_value", {Value(-1), Value(32785)}).real(), 0);

    Call(s, "input_default_gamepad_button", {Value(32769), Value("fire")});
    const int pad = s.pad_attach("Test Pad");
    s.step(1);
    EXPECT_TRUE(Contains(s.log(), "Input: Gamepad 0 connected"));
    Call(s, "input_player_gamepad_set", {Value(0)});
    Call(s, "input_player_source_set", {Value(int64_t(2))});
    EXPECT_TRUE(ask("input_player_connected", {}));
    EXPECT_EQ(Call(s, "input_players_connected").real(), 1);
    s.pad_button(pad, "a", true);
    s.step(1);
    EXPECT_TRUE(ask("input_gamepad_check", {Value(0), Value(32769)}));
    EXPECT_TRUE(ask("input_check_pressed", {Value("fire")}));
    EXPECT_EQ(Call(s, "input_player_gamepad_get_type", {}).text(), "xbox 360") << "a controller slot is an XInput pad";

    s.pad_detach(pad);
    s.step(1);
    EXPECT_TRUE(Contains(s.log(), "Input: Gamepad 0 disconnected"));
    EXPECT_TRUE(Contains(s.log(), "Input: Player 0 gamepad disconnected"));
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 0);
    EXPECT_EQ(Call(s, "input_player_gamepad_get").real(), 0) << "the player keeps its slot";
    EXPECT_FALSE(ask("input_check", {Value("fire")}));
}

// Game code names verbs only through the GameVerb list; each must be declared by the defaults,
// or the first check of an undeclared verb ends the game.
TEST_F(InputVerbs, EveryGameVerbIsDeclaredByTheDefaults)
{
    for (const game::DefaultBinding& d : game::k_default_bindings) {
        int slot = 0;
        for (int key : d.keys) Call(s, "input_default_key", {Value(key), Value(int64_t(d.verb)), Value(slot++)});
        if (d.mouse_button != 0)
            Call(s, "input_default_mouse_button", {Value(d.mouse_button), Value(int64_t(d.verb)), Value(1)});
    }
    s.step(1);
    for (int64_t verb : game::k_game_verbs) {
        SCOPED_TRACE(verb);
        EXPECT_TRUE(s.call("input_check", {Value(verb)}).ok);
    }
    // A name outside the list fails the check by name.
    EXPECT_EQ(ErrorOf(s, "input_check", {Value("jmup")}), "Input:\nVerb not recognised (jmup)\n ");
}

// The player's tick runs each verb state's own clear() and tick(): a state whose member holds
// another method (here one with no effect on the state) gets that method, not the library's.
TEST_F(InputVerbs, AVerbStateWhoseClearOrTickIsReplacedRunsTheReplacement)
{
    const Value state = Member(s, Member(s, At(s, Global(s, "__input_players"), 0), "verbs"), "jump");
    ASSERT_TRUE(state.is_struct());
    const Value no_effect = Global(s, "__input_get_time");
    ASSERT_FALSE(no_effect.is_undefined());

    // Without its clear the press of frame 100 is still set a frame later.
    Call(s, "variable_struct_set", {state, Value("clear"), no_effect});
    run_to(99);
    s.key_down(k_z);
    run_to(101);
    EXPECT_TRUE(ask("input_check_pressed", {Value("jump")})) << "the replaced clear left the press set";

    // Without its tick a new press is never seen, although the binding still reads the key.
    s.key_up(k_z);
    run_to(103);
    Call(s, "variable_struct_set", {state, Value("tick"), no_effect});
    Call(s, "variable_struct_remove", {state, Value("clear")});
    s.key_down(k_z);
    run_to(105);
    EXPECT_FALSE(ask("input_check_pressed", {Value("jump")}));
    EXPECT_FALSE(ask("input_check", {Value("jump")}));
    EXPECT_EQ(Member(s, state, "value").real(), 1.0);
}

} // namespace
