// The input library's source handling in its fixture game, through the real frame loop (the
// input manager's begin step ticks the library, its step event runs the hot-swap for player
// 0): any-input detection, the binding scan with its codes, source availability and detection,
// the hot-swap's idle time, and directional input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/input_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;
using input_fixture::At;
using input_fixture::Call;
using input_fixture::Contains;
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;

const Value k_none(int64_t(0)), k_keyboard(int64_t(1)), k_gamepad(int64_t(2));

class InputSources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value player(int index = 0) { return At(s, Global(s, "__input_players"), index); }
    bool any_input(const Value& source)
    {
        const Value p = player();
        const Value args[] = {source};
        return Member(s, p, "any_input").call_on(p, args, 1).truthy();
    }
    Value scan(const Value& source) { return Call(s, "input_binding_scan_tick", {source}); }
    // One frame, then the scan's call of that frame, as the controls screen makes it.
    Value scan_frame(const Value& source)
    {
        s.step(1);
        return scan(source);
    }
    void set_player(const char* member, const Value& v) { Call(s, "variable_struct_set", {player(), Value(member), v}); }
    double now() { return Global(s, "current_time").real(); }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputSources, AnyInputLooksAtTheSourceThisFrame)
{
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});
    EXPECT_FALSE(any_input(Value())) << "a player on no source";
    s.mouse_move(100, 100);
    s.step(1);
    EXPECT_TRUE(any_input(k_keyboard)) << "mouse movement counts without a keyboard binding";
    s.step(1);
    s.key_down(65);
    s.step(1);
    EXPECT_FALSE(any_input(k_keyboard)) << "the keyboard counts only once the game binds it";
    Call(s, "input_default_key", {Value(65), Value("jump")});
    EXPECT_TRUE(any_input(k_keyboard));
    s.key_up(65);
    s.key_down(18);
    s.step(1);
    EXPECT_FALSE(any_input(k_keyboard)) << "an ignored key alone";
    s.key_up(18);
    s.pad_button(pad, "b", true);
    s.step(1);
    EXPECT_FALSE(any_input(k_keyboard));
    EXPECT_TRUE(any_input(Value(-3)));
    EXPECT_TRUE(any_input(k_gamepad));
    EXPECT_FALSE(any_input(Value(7)));
    EXPECT_FALSE(any_input(k_none));
    s.pad_button(pad, "b", false);
    for (const auto& [reading, active] : {std::pair{0.3, false}, {0.31, true}, {-0.31, true}}) {
        SCOPED_TRACE(reading);
        s.pad_axis(pad, "rightx", reading);
        s.step(1);
        EXPECT_EQ(any_input(k_gamepad), active);
    }
    s.pad_detach(pad);
    s.step(1);
    EXPECT_FALSE(any_input(k_gamepad));
}

TEST_F(InputSources, AScanWaitsForReleaseThenAnswersTheNextKey)
{
    Call(s, "input_default_key", {Value(65), Value("jump")});
    s.step(1);
    s.key_down(90);  // held from the menu that opened the scan
    s.step(1);
    EXPECT_TRUE(scan(k_keyboard).is_undefined());
    EXPECT_TRUE(Contains(s.log(), "Input: Binding scan started for player 0 (target source=keyboard and mouse, gamepad=-1)"));
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 1) << "the hot-swap took the keyboard at the key";
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(scan_frame(k_keyboard).is_undefined());
    EXPECT_EQ(Member(s, player(), "rebind_state").real(), 1) << "the key is still held";
    s.key_up(90);
    EXPECT_TRUE(scan_frame(k_keyboard).is_undefined());
    EXPECT_TRUE(Contains(s.log(), "Input: Now scanning for a new binding from player 0"));
    s.key_down(18);  // ignored
    EXPECT_TRUE(scan_frame(k_keyboard).is_undefined());
    s.key_down(74);
    const Value found = scan_frame(k_keyboard);
    ASSERT_TRUE(found.is_struct());
    EXPECT_EQ(Member(s, found, "type").text(), "key");
    EXPECT_EQ(Member(s, found, "value").real(), 74);
    EXPECT_TRUE(Contains(s.log(), "Input: Binding found for player 0: \"J\""));
    EXPECT_EQ(scan_frame(k_keyboard).real(), -1) << "called again next frame";
    // A frame without a call ends it; the next call starts anew.
    s.step(1);
    s.step(1);
    EXPECT_TRUE(scan(k_keyboard).is_undefined());
    EXPECT_EQ(Member(s, player(), "rebind_state").real(), 1);
}

TEST_F(InputSources, AScanFailsWithItsCodes)
{
    Call(s, "input_default_key", {Value(65), Value("jump")});
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});

    // A pad button during a keyboard scan: -14, then -2 while called on.
    scan_frame(k_keyboard);
    scan_frame(k_keyboard);
    s.pad_button(pad, "a", true);
    EXPECT_EQ(scan_frame(k_keyboard).real(), -14);
    EXPECT_TRUE(Contains(s.log(), "Input: Binding scan failed: New binding source (gamepad) for 0 doesn't match desired "
                                  "rebinding source (keyboard and mouse)"));
    EXPECT_EQ(scan_frame(k_keyboard).real(), -2);
    s.pad_button(pad, "a", false);
    s.step(2);

    // A key held ten seconds: -20 once more than 10,000 ms have passed.
    s.key_down(65);
    s.step(1);
    scan(k_keyboard);
    const double started = now();
    Value result;
    for (int frame = 0; frame < 700 && result.is_undefined(); ++frame) result = scan_frame(k_keyboard);
    EXPECT_EQ(result.real(), -20);
    EXPECT_GT(now() - started, 10000);
    EXPECT_LE(now() - started, 10017);
    EXPECT_TRUE(Contains(s.log(), "Input: Binding scan failed: Timed out"));
    s.key_up(65);
    s.step(2);

    // The window loses the focus: -21.
    scan_frame(k_keyboard);
    s.set_focus(false);
    EXPECT_EQ(scan_frame(k_keyboard).real(), -21);
    EXPECT_TRUE(Contains(s.log(), "Input: Binding scan failed: Game lost focus"));
    s.set_focus(true);
    s.step(2);

    // No source: undefined first, -10 next. A gamepad scan without a pad: -13.
    EXPECT_TRUE(scan_frame(k_none).is_undefined());
    EXPECT_EQ(scan_frame(k_none).real(), -10);
    s.step(2);
    Call(s, "input_player_gamepad_set", {Value(-1)});
    scan_frame(k_gamepad);
    EXPECT_EQ(scan_frame(k_gamepad).real(), -13);
    EXPECT_EQ(ErrorOf(s, "input_binding_scan_tick", {Value()}), "Input:\nBinding source must be specified\n ");
}

// A source that is no INPUT_SOURCE value is refused at the call, as a bad player index is; the
// scan does not keep it, so the frames after it run on.
TEST_F(InputSources, ABadScanSourceIsRefusedAtTheCall)
{
    s.step(1);
    const struct {
        Value source;
        const char* text;
    } cases[] = {{Value("x"), "x"}, {Value(7.0), "7"}, {Value(-1.0), "-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf(s, "input_binding_scan_tick", {c.source}),
                  std::string("Input:\nInvalid source provided (") + c.text + ")\nPlease use the INPUT_SOURCE enum\n ");
        s.step(2);
        ASSERT_TRUE(s.running());
    }
    EXPECT_EQ(Member(s, player(), "rebind_state").real(), 0);
    // A good source still starts its scan afterwards.
    EXPECT_TRUE(scan_frame(k_keyboard).is_undefined());
    EXPECT_EQ(Member(s, player(), "rebind_state").real(), 1);
}

TEST_F(InputSources, AGamepadScanTakesTheLastInputOfItsList)
{
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});
    scan_frame(k_gamepad);
    EXPECT_TRUE(Contains(s.log(), "Input: Warning! Player not using target source \"gamepad\", force-setting their source"));
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 2);
    scan_frame(k_gamepad);
    s.pad_button(pad, "a", true);
    s.pad_button(pad, "leftshoulder", true);
    const Value found = scan_frame(k_gamepad);
    ASSERT_TRUE(found.is_struct());
    EXPECT_EQ(Member(s, found, "value").real(), 0x8005);
    s.pad_button(pad, "a", false);
    s.pad_button(pad, "leftshoulder", false);
    s.step(2);
    scan_frame(k_gamepad);
    scan_frame(k_gamepad);
    s.pad_axis(pad, "leftx", -0.9);
    const Value axis = scan_frame(k_gamepad);
    ASSERT_TRUE(axis.is_struct());
    EXPECT_EQ(Member(s, axis, "type").text(), "gamepad axis");
    EXPECT_EQ(Member(s, axis, "value").real(), 0x8011);
    EXPECT_TRUE(Member(s, axis, "axis_negative").truthy());
}

TEST_F(InputSources, AvailabilityAndDetectionFollowPlayersAndFreshInput)
{
    EXPECT_TRUE(Call(s, "input_source_is_available", {k_none}).truthy());
    EXPECT_FALSE(Call(s, "input_source_is_available", {k_keyboard}).truthy()) << "nothing bound yet";
    EXPECT_FALSE(Call(s, "input_source_is_available", {k_gamepad}).truthy());
    Call(s, "input_default_key", {Value(65), Value("jump")});
    Call(s, "input_default_mouse_button", {Value(1), Value("jump"), Value(1)});
    Call(s, "input_default_gamepad_button", {Value(32769), Value("jump")});
    EXPECT_TRUE(Call(s, "input_source_is_available", {k_keyboard}).truthy());
    Call(s, "input_player_source_set", {k_keyboard, Value(2)});
    EXPECT_FALSE(Call(s, "input_source_is_available", {k_keyboard}).truthy());
    Call(s, "input_player_gamepad_set", {Value(3), Value(1)});
    Call(s, "input_player_source_set", {k_gamepad, Value(1)});
    EXPECT_FALSE(Call(s, "input_source_is_available", {k_gamepad, Value(3)}).truthy());
    EXPECT_TRUE(Call(s, "input_source_is_available", {k_gamepad, Value(0)}).truthy());
    EXPECT_TRUE(Call(s, "input_source_is_available", {k_gamepad}).truthy());
    EXPECT_TRUE(Call(s, "input_source_is_available", {Value(7)}).truthy());
    EXPECT_FALSE(Call(s, "input_source_detect", {Value(7)}).truthy());
    EXPECT_EQ(Call(s, "input_source_get_name", {Value(7)}).text(), "unknown");
    Call(s, "input_player_source_set", {k_none, Value(1)});
    Call(s, "input_player_source_set", {k_none, Value(2)});
    // Player 0 must not swap away while these devices are pressed.
    set_player("last_input_time", Value(1e12));

    const int pad0 = s.pad_attach(), pad1 = s.pad_attach();
    s.step(1);
    s.pad_button(pad1, "start", true);
    s.key_down(66);
    s.step(1);
    const Value any = Call(s, "input_source_detect_any");
    EXPECT_EQ(Member(s, any, "source").real(), 2);
    EXPECT_EQ(Member(s, any, "gamepad").real(), 1);
    EXPECT_TRUE(Call(s, "input_source_detect", {k_keyboard}).truthy());
    s.step(1);
    EXPECT_FALSE(Call(s, "input_source_detect", {k_gamepad, Value(1)}).truthy()) << "held, not pressed anew";
    EXPECT_FALSE(Call(s, "input_source_detect", {k_keyboard}).truthy()) << "a key counts only as it goes down";
    const Value none = Call(s, "input_source_detect_any");
    EXPECT_EQ(Member(s, none, "source").real(), 0);
    EXPECT_EQ(Member(s, none, "gamepad").real(), -1);
    s.mouse_button(1, true);
    s.step(1);
    s.step(1);
    EXPECT_TRUE(Call(s, "input_source_detect", {k_keyboard}).truthy()) << "a held mouse button counts";
    EXPECT_EQ(Member(s, Call(s, "input_source_detect_any"), "source").real(), 1);
    EXPECT_TRUE(Member(s, Call(s, "input_source_detect_any"), "gamepad").is_undefined());
    (void)pad0;
}

TEST_F(InputSources, HotSwapWaitsThirtyThreeMillisecondsOfIdleness)
{
    Call(s, "input_default_key", {Value(65), Value("jump")});
    Call(s, "input_default_gamepad_button", {Value(32769), Value("jump")});
    const int pad = s.pad_attach();
    s.step(1);
    // An ignored key alone does not take the keyboard; another key does, at once for a new player.
    s.key_down(18);
    s.step(1);
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 0);
    s.key_down(66);
    s.step(1);
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 1) << "the input manager's step swapped";
    EXPECT_EQ(Call(s, "input_player_gamepad_get").real(), -1);
    s.key_up(66);
    s.key_up(18);

    // A pad button: the step event sees the player as busy until the test lets it go idle.
    set_player("last_input_time", Value(1e12));
    s.pad_button(pad, "a", true);
    s.step(1);
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 1);
    set_player("last_input_time", Value(now() - 33));
    EXPECT_FALSE(Call(s, "input_hotswap_tick").truthy());
    set_player("last_input_time", Value(now() - 34));
    EXPECT_TRUE(Call(s, "input_hotswap_tick").truthy());
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 2);
    EXPECT_EQ(Call(s, "input_player_gamepad_get").real(), 0);
    // On the gamepad, its own pad does not swap it; the mouse moving does, keeping the slot.
    s.step(3);
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 2);
    Call(s, "input_default_mouse_button", {Value(1), Value("jump"), Value(1)});
    s.pad_button(pad, "a", false);
    s.step(3);
    s.mouse_move(200, 150);
    s.step(1);
    EXPECT_EQ(Call(s, "input_player_source_get").real(), 1);
    EXPECT_EQ(Call(s, "input_player_gamepad_get").real(), 0);
    EXPECT_EQ(ErrorOf(s, "input_hotswap_tick", {Value(4)}),
              "Input:\nPlayer index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ");
}

class InputDirections : public InputSources {
protected:
    Value xy(int player_index = 0) { return Call(s, "input_xy", {Value("left"), Value("right"), Value("up"), Value("down"), Value(player_index)}); }
    double x() { return Member(s, xy(), "x").real(); }
    double y() { return Member(s, xy(), "y").real(); }
};

TEST_F(InputDirections, DigitalInputWinsAndTheVectorIsAtMostOneLong)
{
    const struct {
        const char* verb;
        int key;
        int button;
    } directions[] = {{"left", 37, 32783}, {"right", 39, 32784}, {"up", 38, 32781}, {"down", 40, 32782}};
    for (const auto& d : directions) {
        Call(s, "input_default_key", {Value(d.key), Value(d.verb)});
        Call(s, "input_default_gamepad_button", {Value(d.button), Value(d.verb)});
    }
    Call(s, "input_default_gamepad_axis", {Value(32785), Value(false), Value("right"), Value(1)});
    Call(s, "input_default_gamepad_axis", {Value(32785), Value(true), Value("left"), Value(1)});
    Call(s, "input_player_source_set", {k_keyboard});
    s.step(1);
    EXPECT_EQ(x(), 0);
    EXPECT_TRUE(Call(s, "input_direction", {Value("left"), Value("right"), Value("up"), Value("down")}).is_undefined());
    EXPECT_EQ(Call(s, "input_distance", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), 0);

    s.key_down(39);
    s.key_down(40);
    s.step(1);
    EXPECT_NEAR(x(), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(y(), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(Call(s, "input_direction", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), 315, 1e-3);
    EXPECT_NEAR(Call(s, "input_distance", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), 1, 1e-6);
    Call(s, "input_consume", {Value("down")});
    EXPECT_EQ(y(), 0) << "a consumed verb counts as 0";
    EXPECT_EQ(Call(s, "input_x", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), 1);
    s.key_up(39);
    s.key_up(40);
    s.key_down(38);
    s.step(1);
    EXPECT_EQ(Call(s, "input_y", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), -1);
    EXPECT_NEAR(Call(s, "input_direction", {Value("left"), Value("right"), Value("up"), Value("down")}).real(), 90, 1e-3);
    s.key_up(38);

    // On the pad: the stick right at 0.25 is inside the dead zone; the d-pad's left beats it.
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});
    Call(s, "input_player_source_set", {k_gamepad});
    s.pad_axis(pad, "leftx", 0.25);
    s.step(1);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(y(), 0);
    s.pad_axis(pad, "leftx", 0.65);
    s.step(1);
    const double stick = Member(s, Member(s, Member(s, player(), "verbs"), "right"), "raw").real();
    EXPECT_NEAR(x(), stick * (stick - 0.3) / 0.7, 1e-9) << "the dead zone scales the length";
    s.pad_axis(pad, "leftx", 1.0);
    s.pad_button(pad, "dpleft", true);
    s.step(1);
    EXPECT_EQ(x(), -1);
    EXPECT_EQ(y(), 0);
    // A player struct in place of an index; unknown verbs by direction.
    const Value by_struct = Call(s, "input_xy", {Value("left"), Value("right"), Value("up"), Value("down"), player()});
    EXPECT_EQ(Member(s, by_struct, "x").real(), -1);
    EXPECT_EQ(ErrorOf(s, "input_xy", {Value("left"), Value("right"), Value("up"), Value("fall")}),
              "Input:\nDown verb not recognised (fall)\n ");
    EXPECT_EQ(ErrorOf(s, "input_xy", {Value("west"), Value("east"), Value("up"), Value("down")}),
              "Input:\nLeft verb not recognised (west)\n ");
    EXPECT_EQ(ErrorOf(s, "input_xy", {Value("left"), Value("right"), Value("up"), Value("down"), Value(4)}),
              "Input:\nPlayer index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ");
}

} // namespace
