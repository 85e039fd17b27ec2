// The input library's verb values in its fixture game: analogue readings from a virtual pad's
// stick through the thresholds, values set from code, sums and analogue flags over arrays, the
// history a verb records, and the raw mouse, keyboard and pad queries' edge answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/input_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;
using input_fixture::At;
using input_fixture::Call;
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;

constexpr int k_left_stick_x = 32785;

class InputValues : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value verb_state(const std::string& verb, int player = 0)
    {
        return Member(s, Member(s, At(s, Global(s, "__input_players"), player), "verbs"), verb);
    }
    double number(const Value& target, const char* name) { return Member(s, target, name).real(); }
    bool flag(const Value& target, const char* name) { return Member(s, target, name).truthy(); }
    Scenario s{input_fixture::Options()};
};

// The stick bound both ways: pushing right reads through the default thresholds 0.3 and 1.0;
// the left binding reads the axis mirrored; under the threshold the raw reading stays but the
// value is 0 and the analogue flag keeps what it was.
TEST_F(InputValues, AStickReadsThroughTheThresholds)
{
    Call(s, "input_default_gamepad_axis", {Value(k_left_stick_x), Value(false), Value("right")});
    Call(s, "input_default_gamepad_axis", {Value(k_left_stick_x), Value(true), Value("left")});
    Call(s, "input_default_key", {Value(68), Value("right"), Value(1)});
    const int pad = s.pad_attach("Stick Pad");
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});
    Call(s, "input_player_source_set", {Value(int64_t(2))});

    s.pad_axis(pad, "leftx", 0.65);
    s.step(1);
    const Value right = verb_state("right");
    const double raw = Call(s, "input_gamepad_value", {Value(0), Value(k_left_stick_x)}).real();
    EXPECT_NEAR(raw, 0.65, 0.01);
    EXPECT_NEAR(number(right, "value"), (raw - 0.3) / 0.7, 1e-9);
    EXPECT_NEAR(number(right, "raw"), raw, 1e-9);
    EXPECT_TRUE(flag(right, "analogue"));
    EXPECT_TRUE(flag(right, "raw_analogue"));
    EXPECT_EQ(number(right, "min_threshold"), 0.3);
    EXPECT_EQ(number(right, "max_threshold"), 1.0);
    EXPECT_TRUE(Call(s, "input_is_analogue", {Value("right")}).truthy());
    EXPECT_NEAR(Call(s, "input_value", {Value("right")}).real(), (raw - 0.3) / 0.7, 1e-9);
    EXPECT_EQ(number(verb_state("left"), "value"), 0);
    EXPECT_EQ(number(verb_state("left"), "raw"), 0);
    // Reading the axis left its threshold record in the player's store.
    const Value thresholds = Member(s, Member(s, At(s, Global(s, "__input_players"), 0), "config"), "axis_thresholds");
    EXPECT_EQ(number(Member(s, thresholds, std::to_string(k_left_stick_x)), "mini"), 0.3);

    s.pad_axis(pad, "leftx", -1.0);
    s.step(1);
    EXPECT_NEAR(number(verb_state("left"), "value"), 1.0, 1e-4);
    EXPECT_NEAR(number(verb_state("left"), "raw"), 1.0, 1e-4);
    EXPECT_TRUE(Call(s, "input_check_pressed", {Value("left")}).truthy());

    s.pad_axis(pad, "leftx", 0.2);
    s.step(1);
    EXPECT_EQ(number(right, "value"), 0);
    EXPECT_NEAR(number(right, "raw"), 0.2, 0.01);
    EXPECT_TRUE(flag(right, "raw_analogue"));
    EXPECT_TRUE(flag(right, "analogue")) << "no binding decided it, so it keeps its last value";
    EXPECT_FALSE(Call(s, "input_check", {Value("right")}).truthy());
}

TEST_F(InputValues, ValuesSetFromCodeSumAndTick)
{
    Call(s, "input_default_key", {Value(65), Value("a")});
    Call(s, "input_default_key", {Value(66), Value("b")});
    s.step(1);
    Call(s, "input_verb_set", {Value("a"), Value(0.5)});
    EXPECT_TRUE(Call(s, "input_check_pressed", {Value("a")}).truthy()) << "pressed and held at once";
    EXPECT_TRUE(Call(s, "input_check", {Value("a")}).truthy());
    Call(s, "input_verb_set", {Value("b"), Value(1)});
    const Value a_b_a = Call(s, "array_create", {Value(0)});
    for (const char* v : {"a", "b", "a"}) Call(s, "array_push", {a_b_a, Value(v)});
    EXPECT_EQ(Call(s, "input_value", {a_b_a}).real(), 2.0);
    EXPECT_EQ(Call(s, "input_value", {Call(s, "array_create", {Value(0)})}).real(), 0.0);
    EXPECT_FALSE(Call(s, "input_is_analogue", {a_b_a}).truthy());
    EXPECT_TRUE(Call(s, "input_verb_set", {Value("nothing"), Value(1)}).is_undefined());
    Call(s, "input_consume", {Value("b")});
    EXPECT_EQ(Call(s, "input_value", {a_b_a}).real(), 1.0) << "a consumed verb adds nothing";
    EXPECT_EQ(Call(s, "input_check_press_most_recent", {}).text(), "a");
    // The next tick reads the devices again: nothing is held.
    s.step(1);
    EXPECT_EQ(Call(s, "input_value", {Value("a")}).real(), 0.0);
    EXPECT_EQ(ErrorOf(s, "input_value", {Value("c")}), "Input:\nVerb not recognised (c)\n ");
}

// Only included verbs record, once per change, and the history keeps its newest 20 entries.
TEST_F(InputValues, TheHistoryRecordsIncludedVerbsOnChange)
{
    Call(s, "input_default_key", {Value(65), Value("a")});
    Call(s, "input_default_key", {Value(66), Value("b")});
    Call(s, "input_player_source_set", {Value(int64_t(1))});
    const Value p0 = At(s, Global(s, "__input_players"), 0);
    Call(s, "variable_struct_set", {p0, Value("history_array"), Call(s, "array_create", {Value(20), Value()})});
    Call(s, "variable_struct_set", {p0, Value("history_do"), Value(true)});
    Call(s, "variable_struct_set", {Global(s, "__input_history_include"), Value("a"), Value(true)});
    s.step(1);
    s.key_down(65);
    s.key_down(66);
    s.step(3);
    s.key_up(65);
    s.step(1);
    const Value history = Member(s, p0, "history_array");
    ASSERT_EQ(Call(s, "array_length", {history}).real(), 20);
    const Value pressed = At(s, history, 18), released = At(s, history, 19);
    EXPECT_EQ(Member(s, pressed, "verb").text(), "a");
    EXPECT_EQ(Member(s, pressed, "value").real(), 1);
    EXPECT_EQ(Member(s, pressed, "time").real(), 2);
    EXPECT_EQ(Member(s, released, "value").real(), 0);
    EXPECT_EQ(Member(s, released, "time").real(), 5);
    EXPECT_TRUE(At(s, history, 17).is_undefined()) << "b is not included, and a held verb adds nothing";
}

TEST_F(InputValues, RawQueriesAnswerTheirEdgeCases)
{
    s.step(1);
    EXPECT_TRUE(Call(s, "input_keyboard_check", {Value(0)}).truthy()) << "no key is held";
    for (double key : {300.0, -5.0}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Call(s, "input_keyboard_check", {Value(key)}).truthy());
    }
    s.key_down(65);
    s.step(1);
    EXPECT_TRUE(Call(s, "input_keyboard_check", {Value(65.9)}).truthy());
    EXPECT_EQ(Call(s, "__input_keyboard_key").real(), 65);
    EXPECT_EQ(Call(s, "input_keyboard_check_pressed", {Value(65)}).real(), 1);
    for (int button : {6, -2}) {
        SCOPED_TRACE(button);
        EXPECT_EQ(ErrorOf(s, "input_mouse_check_pressed", {Value(button)}),
                  "Input:\nMouse button out of range (" + std::to_string(button) + ")\n ");
        EXPECT_FALSE(Call(s, "input_mouse_check", {Value(button)}).truthy());
    }
    EXPECT_TRUE(Call(s, "input_mouse_check_pressed", {Value(0)}).truthy()) << "no button went down";
    EXPECT_EQ(Call(s, "__input_mouse_button").truthy(), false);

    // Without a pad every slot answers its fixed results; the d-pad styles follow the type word.
    EXPECT_EQ(Call(s, "input_gamepad_get_type", {Value(0)}).text(), "unknown");
    EXPECT_EQ(Call(s, "input_player_gamepad_get_description", {}).text(), "Unknown");
    EXPECT_EQ(Call(s, "input_player_gamepad_get_dpad_style", {}).text(), "unknown");
    EXPECT_FALSE(Call(s, "input_gamepad_is_connected", {Value(-1)}).truthy());
    EXPECT_EQ(Call(s, "input_gamepad_check_released", {Value(-1), Value(32769)}).real(), 0);
    EXPECT_FALSE(Call(s, "input_player_connected", {}).truthy());
    Call(s, "input_player_source_set", {Value(7), Value(1)});
    EXPECT_EQ(Call(s, "input_player_source_get", {Value(1)}).real(), 7);
    EXPECT_TRUE(Call(s, "input_player_connected", {Value(1)}).truthy());
    s.step(1);
    EXPECT_TRUE(s.running()) << "a player on an unknown source reads nothing and the game goes on";
    EXPECT_EQ(Call(s, "input_players_connected").real(), 1);
}

} // namespace
