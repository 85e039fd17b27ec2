// The input library's legacy rebinding in its fixture game, driven one call per frame through the
// real frame loop with injected keys and pads: the start, waiting for a held key's release,
// listening, the collision swap and its undo, the guards, the duplicate and empty-slot cases,
// and the two retired names.
#include <gmock/gmock.h>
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
using input_fixture::Contains;
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;
using ::testing::HasSubstr;

const Value k_none(int64_t(0)), k_keyboard(int64_t(1)), k_gamepad(int64_t(2));
constexpr int k_a = 65, k_j = 74, k_z = 90, k_k = 75;

class InputRebind : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        Call(s, "input_default_key", {Value(k_a), Value("fire")});
        Call(s, "input_default_key", {Value(k_j), Value("jump")});
        Call(s, "input_player_source_set", {k_keyboard});
        s.step(1);
    }
    Value player() { return At(s, Global(s, "__input_players"), 0); }
    double state() { return Member(s, player(), "rebind_state").real(); }
    // One frame, then that frame's call.
    double tick(const char* verb, int alternate = 0)
    {
        s.step(1);
        return Call(s, "input_rebind_tick_legacy", {Value(verb), Value(0), Value(alternate)}).real();
    }
    // The binding in a keyboard-and-mouse slot of player 0, or undefined.
    Value slot(const char* verb, int alternate = 0)
    {
        return Call(s, "input_binding_get", {Value(verb), k_keyboard, Value(0), Value(alternate)});
    }
    double key_in(const char* verb, int alternate = 0)
    {
        const Value b = slot(verb, alternate);
        return b.is_struct() ? Member(s, b, "value").real() : -1;
    }
    bool undo() { return Call(s, "input_rebind_undo_legacy").truthy(); }
    bool logged(const std::string& line) { return Contains(s.log(), line); }
    bool logged_start(const std::string& prefix)
    {
        for (const std::string& line : s.log())
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputRebind, AKeyOfAnotherVerbSwapsAndUndoPutsBothBack)
{
    s.key_down(k_z);  // held from the menu that opened the rebinding
    EXPECT_EQ(tick("fire"), 0) << "the first call only starts";
    EXPECT_TRUE(logged_start("Input: Rebinding started for player 0 (source=1, verb=fire, alternate=0), backup="));
    EXPECT_EQ(key_in("fire"), k_a);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tick("fire"), 0);
    EXPECT_EQ(state(), 1) << "a key held at the start keeps the rebinding waiting";
    s.key_up(k_z);
    EXPECT_EQ(tick("fire"), 0);
    EXPECT_EQ(state(), 2);
    EXPECT_TRUE(logged("Input: Rebinding for player 0 now listening for input"));
    EXPECT_EQ(tick("fire"), 0) << "nothing pressed";

    s.key_down(k_j);
    EXPECT_EQ(tick("fire"), 1);
    EXPECT_EQ(key_in("fire"), k_j);
    EXPECT_EQ(key_in("jump"), k_a) << "the colliding verb takes the target's old input";
    EXPECT_TRUE(logged_start("Input: Rebinding collision: Player 0 verb=jump (alternate=0) set to "));
    EXPECT_TRUE(logged_start("Input: Rebinding success: Player 0 verb=fire (alternate=0) set to "));
    EXPECT_FALSE(Call(s, "input_check", {Value("fire")}).truthy()) << "the verb is consumed";
    EXPECT_EQ(Member(s, slot("jump"), "label").text(), "A");
    EXPECT_EQ(tick("fire"), 1) << "done: answered again without listening";

    EXPECT_TRUE(undo());
    EXPECT_EQ(key_in("fire"), k_a);
    EXPECT_EQ(key_in("jump"), k_j);
    EXPECT_TRUE(logged("Input: Rebinding undoing collision"));
    EXPECT_TRUE(undo()) << "a second undo repeats the same copies";
    EXPECT_EQ(key_in("fire"), k_a);
    EXPECT_EQ(key_in("jump"), k_j);
    EXPECT_EQ(Member(s, slot("fire"), "label").text(), "A");
    EXPECT_FALSE(Call(s, "input_check", {Value("fire")}).truthy()) << "J no longer drives fire";
    EXPECT_TRUE(Call(s, "keyboard_check", {Value(k_j)}).truthy());
    s.step(1);
    EXPECT_TRUE(Call(s, "input_check", {Value("jump")}).truthy());
}

TEST_F(InputRebind, TheTargetsOwnKeyCollidesWithItself)
{
    tick("fire");
    tick("fire");
    s.key_down(k_a);
    EXPECT_EQ(tick("fire"), 1);
    EXPECT_TRUE(logged_start("Input: Rebinding collision: Player 0 verb=fire (alternate=0) set to "));
    EXPECT_EQ(key_in("fire"), k_a);
    EXPECT_EQ(key_in("jump"), k_j);
}

TEST_F(InputRebind, GuardsFailUntilAFramePassesWithoutACall)
{
    struct Case {
        const char* name;
        const char* verb;
        int alternate;
        const char* trace;
    };
    const Case cases[] = {
        {"another verb", "jump", 0, "Input: Rebinding failed: Target verb for player 0 changed (from fire to jump)"},
        {"another alternate", "fire", 2, "Input: Rebinding failed: Target alternate for player 0 changed (from 0 to 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tick("fire"), 0);
        EXPECT_EQ(tick(c.verb, c.alternate), -1);
        EXPECT_TRUE(logged(c.trace));
        EXPECT_EQ(tick("fire"), -1) << "failed stays failed while called";
        s.step(1);  // a frame without a call
        EXPECT_EQ(tick("fire"), 0) << "then a fresh start";
        s.step(2);
    }

    EXPECT_EQ(tick("fire"), 0);
    Call(s, "input_player_source_set", {k_none});
    EXPECT_EQ(tick("fire"), -1);
    EXPECT_TRUE(logged("Input: Rebinding failed: Source for player 0 is INPUT_SOURCE.NONE"));
    s.step(2);
    Call(s, "input_player_source_set", {k_keyboard});
    EXPECT_EQ(tick("fire"), 0);
    Call(s, "input_player_source_set", {k_gamepad});
    EXPECT_EQ(tick("fire"), -1);
    EXPECT_TRUE(logged("Input: Rebinding failed: Source for player 0 changed (from 1 to 2)"));
}

TEST_F(InputRebind, ArgumentErrorsChangeNothing)
{
    struct Case {
        std::vector<Value> args;
        const char* error;
    };
    const Case cases[] = {
        {{Value("fire"), Value(-1)}, "Invalid player index provided (-1)"},
        {{Value("fire"), Value(4)}, "Player index too large (4 vs. 4)"},
        {{Value("fire"), Value(0), Value(-1)}, "Invalid \"alternate\" argument (-1)"},
        {{Value("fire"), Value(0), Value(20)}, "\"alternate\" argument too large (20 vs. 20)\nIncrease INPUT_MAX_ALTERNATE_BINDINGS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_THAT(ErrorOf(s, "input_rebind_tick_legacy", c.args), HasSubstr(c.error));
    }
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(Global(s, "__input_rebind_last_player").is_undefined());
    EXPECT_FALSE(undo()) << "no rebinding ever started";
    EXPECT_TRUE(logged("Input: Rebinding undo failed"));

    EXPECT_THAT(ErrorOf(s, "input_rebind_tick", {Value("fire")}),
                HasSubstr("input_rebind_tick() has been deprecated, please use input_rebind_tick_legacy() instead\nThis "
                          "feature will be replaced in a future update"));
    EXPECT_THAT(ErrorOf(s, "input_rebind_undo"),
                HasSubstr("input_rebind_undo() has been deprecated, please use input_rebind_undo_legacy() instead\nThis "
                          "feature will be replaced in a future update"));
    EXPECT_EQ(state(), 0);
}

TEST_F(InputRebind, ADuplicateInTheConfigurationIsReportedBeforeAnythingChanges)
{
    // jump holds J twice: a configuration the safe paths never make.
    const Value copy = Call(s, "__input_binding_duplicate", {slot("jump")});
    Call(s, "input_binding_set", {Value("jump"), copy, Value(0), Value(1)});
    ASSERT_EQ(key_in("jump", 1), k_j);
    tick("fire");
    tick("fire");
    s.key_down(k_j);
    s.step(1);
    const std::string error = ErrorOf(s, "input_rebind_tick_legacy", {Value("fire")});
    EXPECT_THAT(error, HasSubstr("Duplicate bindings found, please check your bindings"));
    EXPECT_EQ(key_in("fire"), k_a) << "the target keeps its binding";
    EXPECT_EQ(key_in("jump"), k_j) << "the first collision was not swapped";
    EXPECT_EQ(key_in("jump", 1), k_j);
    EXPECT_EQ(state(), 2) << "the next call listens again";
}

TEST_F(InputRebind, AnEmptyTargetTakesTheInputAndTheCollidingSlotIsEmptied)
{
    ASSERT_TRUE(slot("fire", 1).is_undefined());
    EXPECT_EQ(tick("fire", 1), 0);
    EXPECT_TRUE(logged("Input: Rebinding started for player 0 (source=1, verb=fire, alternate=1), backup=undefined"));
    tick("fire", 1);
    s.key_down(k_j);
    EXPECT_EQ(tick("fire", 1), 1);
    EXPECT_EQ(key_in("fire", 1), k_j);
    EXPECT_TRUE(slot("jump").is_undefined()) << "no old binding to move there";
    EXPECT_EQ(key_in("fire"), k_a);

    EXPECT_TRUE(undo());
    EXPECT_TRUE(slot("fire", 1).is_undefined()) << "the target is empty again";
    EXPECT_EQ(key_in("jump"), k_j) << "the colliding slot has its binding back";
    EXPECT_FALSE(undo()) << "the remembered slot holds no binding now";
}

TEST_F(InputRebind, TheKeyboardAndMouseAreHeardInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int button;  // 0: none
        int wheel;   // notches, 0: none
        const char* type;
        double value;
    };
    const Case cases[] = {
        {"an ignored key gives way to the mouse button", {18}, 1, 0, "mouse button", 1},
        {"a key before a mouse button", {k_k}, 1, 0, "key", k_k},
        {"the right button", {}, 2, 0, "mouse button", 2},
        {"a wheel step up", {}, 0, 1, "mouse wheel up", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.step(1);  // a frame without a call: a fresh rebinding
        ASSERT_EQ(tick("fire", 1), 0);
        ASSERT_EQ(tick("fire", 1), 0);
        ASSERT_EQ(state(), 2);
        for (int key : c.keys) s.key_down(key);
        if (c.button != 0) s.mouse_button(c.button, true);
        if (c.wheel != 0) s.wheel(c.wheel);
        EXPECT_EQ(tick("fire", 1), 1);
        const Value b = slot("fire", 1);
        ASSERT_TRUE(b.is_struct());
        EXPECT_EQ(Member(s, b, "type").text(), c.type);
        if (c.value != 0) {
            EXPECT_EQ(Member(s, b, "value").real(), c.value);
        }
        for (int key : c.keys) s.key_up(key);
        if (c.button != 0) s.mouse_button(c.button, false);
        s.step(2);
    }
}

TEST_F(InputRebind, AGamepadListensToTheLastActiveInputOfItsTable)
{
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_default_gamepad_button", {Value(32769), Value("fire")});
    Call(s, "input_player_gamepad_set", {Value(0)});
    Call(s, "input_player_source_set", {k_gamepad});
    EXPECT_EQ(tick("fire"), 0);
    EXPECT_EQ(tick("fire"), 0);
    ASSERT_EQ(state(), 2);
    s.pad_button(pad, "a", true);
    s.pad_axis(pad, "righty", 0.9);
    const double r = tick("fire");
    EXPECT_EQ(r, 1);
    const Value b = Call(s, "input_binding_get", {Value("fire"), k_gamepad});
    ASSERT_TRUE(b.is_struct());
    EXPECT_EQ(Member(s, b, "type").text(), "gamepad axis");
    EXPECT_EQ(Member(s, b, "value").real(), 32788);
    const double reading = Call(s, "input_gamepad_value", {Value(0), Value(32788)}).real();
    EXPECT_EQ(Member(s, b, "axis_negative").truthy(), reading < 0);
}

} // namespace
