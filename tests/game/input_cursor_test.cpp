// The players' virtual cursors in the input library's fixture game, through the real frame loop:
// following the mouse once a mouse default exists, steering by the cursor verbs at the cursor
// speed (stopped for every cursor in a frame the mouse moves), the box and circle limits, the
// moved frame, and the public cursor functions, which all end in the deprecation error.
#include <gmock/gmock.h>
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
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;
using ::testing::HasSubstr;

const Value k_keyboard(int64_t(1)), k_gamepad(int64_t(2));
const char k_deprecated[] = "This function has been deprecated\n(Set INPUT_WARNING_DEPRECATED to <false> to ignore this warning)";

constexpr int k_left = 37, k_up = 38, k_right = 39, k_down = 40;

class InputCursor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value player(int index) { return At(s, Global(s, "__input_players"), index); }
    Value cursor(int index) { return Member(s, player(index), "cursor"); }
    double cx(int index) { return Member(s, cursor(index), "x").real(); }
    double cy(int index) { return Member(s, cursor(index), "y").real(); }
    void set(const Value& target, const char* member, const Value& v)
    {
        Call(s, "variable_struct_set", {target, Value(member), v});
    }
    // The arrow keys as the four cursor verbs, and the shared cursor settings as the cursor
    // functions would store them.
    void steer_with_arrows(double speed)
    {
        const std::pair<int, const char*> keys[] = {{k_left, "left"}, {k_right, "right"}, {k_up, "up"}, {k_down, "down"}};
        for (const auto& [key, verb] : keys) Call(s, "input_default_key", {Value(key), Value(verb)});
        s.set_global("__input_cursor_verb_l", Value("left"));
        s.set_global("__input_cursor_verb_r", Value("right"));
        s.set_global("__input_cursor_verb_u", Value("up"));
        s.set_global("__input_cursor_verb_d", Value("down"));
        s.set_global("__input_cursor_speed", Value(speed));
    }
    void limit_now(int index) { Member(s, cursor(index), "limit").call_on(cursor(index), nullptr, 0); }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputCursor, ANewCursorStaysAtTheOriginUntilTheMouseIsASource)
{
    const Value c = cursor(0);
    EXPECT_EQ(Member(s, c, "moved_time").real(), -1);
    EXPECT_TRUE(Member(s, c, "camera").is_undefined());
    EXPECT_TRUE(Member(s, c, "limit_radius").is_undefined());
    Call(s, "input_player_source_set", {k_keyboard});
    s.mouse_move(120, 80);
    s.step(2);
    EXPECT_EQ(cx(0), 0) << "no mouse default: the mouse is not a source";
    EXPECT_EQ(Member(s, cursor(0), "moved_time").real(), -1);

    Call(s, "input_default_mouse_button", {Value(1), Value("click")});
    Call(s, "input_player_source_set", {k_keyboard});
    s.step(1);
    EXPECT_EQ(cx(0), 120) << "the cursors follow the mouse, moved or not";
    EXPECT_EQ(cy(0), 80);
    const double moved = Member(s, cursor(0), "moved_time").real();
    EXPECT_EQ(moved, Global(s, "__input_frame").real());
    EXPECT_EQ(cx(1), 0) << "a player without the keyboard and mouse keeps its cursor";

    s.mouse_move(150, 90);
    s.step(1);
    EXPECT_EQ(cx(0), 150);
    EXPECT_EQ(Member(s, cursor(0), "prev_x").real(), 120);
    s.step(1);
    EXPECT_EQ(Member(s, cursor(0), "prev_x").real(), 150);
    EXPECT_EQ(Member(s, cursor(0), "moved_time").real(), Global(s, "__input_frame").real() - 1) << "still: no new move";
}

TEST_F(InputCursor, VerbsSteerEveryCursorUntilTheMouseMoves)
{
    Call(s, "input_default_mouse_button", {Value(1), Value("click")});
    steer_with_arrows(5);
    Call(s, "input_player_source_set", {k_keyboard});
    s.mouse_move(100, 100);
    s.step(1);
    ASSERT_EQ(Call(s, "input_player_source_get").real(), 1);
    ASSERT_EQ(cx(0), 100);

    s.key_down(k_right);
    s.key_down(k_down);
    s.step(1);
    const double d = 5 / std::sqrt(2.0);
    EXPECT_NEAR(cx(0), 100 + d, 1e-9) << "a diagonal is no faster than a straight line";
    EXPECT_NEAR(cy(0), 100 + d, 1e-9);
    EXPECT_FALSE(Global(s, "__input_cursor_using_mouse").truthy());
    s.key_up(k_down);
    s.step(2);
    EXPECT_NEAR(cx(0), 110 + d, 1e-9) << "the resting mouse no longer holds the cursor";

    // A gamepad player steers its own cursor with the same verbs.
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_default_gamepad_button", {Value(32784), Value("right")});  // d-pad right
    Call(s, "input_player_gamepad_set", {Value(0), Value(1)});
    Call(s, "input_player_source_set", {k_gamepad, Value(1)});
    s.pad_button(pad, "dpright", true);
    s.step(1);
    const double pad_x = cx(1);
    EXPECT_EQ(pad_x, 5);

    // A mouse move stops verb movement of every cursor in its frame; the keyboard player's
    // cursor jumps to the mouse.
    const double keyboard_x = cx(0);
    s.mouse_move(40, 30);
    s.step(1);
    EXPECT_EQ(cx(1), pad_x) << "the gamepad player's cursor too";
    EXPECT_EQ(cx(0), 40);
    EXPECT_NE(cx(0), keyboard_x + 5);
    EXPECT_TRUE(Global(s, "__input_cursor_using_mouse").truthy());
    s.step(1);
    EXPECT_EQ(cx(1), pad_x + 5);
    EXPECT_EQ(cx(0), 45) << "held key: steering again in the next frame";
}

TEST_F(InputCursor, ABindingScanHoldsTheVerbsBack)
{
    steer_with_arrows(4);
    Call(s, "input_player_source_set", {k_keyboard});
    s.step(1);  // keys reach a window that has had its first frame
    s.key_down(k_right);
    s.step(1);
    ASSERT_EQ(cx(0), 4);
    Call(s, "input_binding_scan_tick", {k_keyboard});
    s.step(1);
    EXPECT_EQ(cx(0), 4) << "a player in a scan does not steer";
}

TEST_F(InputCursor, LimitsHoldTheCursorInsideABoxOrACircle)
{
    struct Case {
        const char* name;
        double x, y;
        std::vector<std::pair<const char*, double>> limits;
        double want_x, want_y;
    };
    const Case cases[] = {
        {"inside-out box: the right edge wins", 30, 7, {{"limit_l", 10}, {"limit_t", 0}, {"limit_r", 5}, {"limit_b", 100}}, 5, 7},
        {"box clamps each axis", -4, 300, {{"limit_l", 0}, {"limit_t", 0}, {"limit_r", 50}, {"limit_b", 60}}, 0, 60},
        {"circle: onto the ray", 12 + 12, 8 + 16, {{"limit_x", 12}, {"limit_y", 8}, {"limit_radius", 5}}, 12 + 3, 8 + 4},
        {"inside the circle", 13, 9, {{"limit_x", 12}, {"limit_y", 8}, {"limit_radius", 5}}, 13, 9},
        {"box first when both are whole", 80, 80,
         {{"limit_l", 0}, {"limit_t", 0}, {"limit_r", 10}, {"limit_b", 10}, {"limit_x", 0}, {"limit_y", 0}, {"limit_radius", 100}}, 10, 10},
        {"an incomplete box is off", 80, 80, {{"limit_l", 0}, {"limit_t", 0}, {"limit_r", 10}}, 80, 80},
    };
    const char* const members[] = {"limit_l", "limit_t", "limit_r", "limit_b", "limit_x", "limit_y", "limit_radius"};
    const Value c2 = cursor(2);  // a player on no source: nothing but the limit moves it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c2, "x", Value(c.x));
        set(c2, "y", Value(c.y));
        for (const char* m : members) set(c2, m, Value());
        for (const auto& [member, v] : c.limits) set(c2, member, Value(v));
        s.step(1);  // the player's tick runs the limit
        EXPECT_NEAR(cx(2), c.want_x, 1e-9);
        EXPECT_NEAR(cy(2), c.want_y, 1e-9);
    }
}

TEST_F(InputCursor, AStringBoxEdgeIsReadAsANumberAndAWordIsAnError)
{
    const Value c = cursor(1);
    set(c, "x", Value(40));
    for (const char* m : {"limit_l", "limit_t"}) set(c, m, Value(0));
    set(c, "limit_r", Value("12"));
    set(c, "limit_b", Value(10));
    limit_now(1);
    EXPECT_EQ(cx(1), 12);
    set(c, "limit_r", Value("wide"));
    const Value limit = Member(s, c, "limit");
    EXPECT_THROW(limit.call_on(c, nullptr, 0), knl::Thrown);
}

TEST_F(InputCursor, EveryCursorFunctionRaisesTheDeprecationAndChangesNothing)
{
    steer_with_arrows(3);
    const Value c = cursor(0);
    set(c, "x", Value(7));
    set(c, "y", Value(9));
    struct Call_ {
        const char* function;
        std::vector<Value> args;
    };
    const Call_ calls[] = {
        {"input_cursor_follow_camera", {Value(0)}},
        {"input_cursor_follow_camera", {Value(0), Value(-3)}},
        {"input_cursor_limit_box", {Value(0), Value(0), Value(1), Value(1)}},
        {"input_cursor_limit_circle", {Value(0), Value(0), Value(1)}},
        {"input_cursor_move", {Value(30), Value(40), Value(5)}},
        {"input_cursor_move", {Value(30), Value(40), Value(), Value(-3)}},
        {"input_cursor_moved", {Value(0), Value(10)}},
        {"input_cursor_prev_x", {}},
        {"input_cursor_prev_y", {Value(99)}},
        {"input_cursor_verbs", {Value("a"), Value("b"), Value("c"), Value("d"), Value(9)}},
        {"input_cursor_x", {}},
        {"input_cursor_x", {Value(7)}},
        {"input_cursor_x", {Value(-1)}},
        {"input_cursor_y", {Value(0)}},
    };
    for (const Call_& call : calls) {
        SCOPED_TRACE(call.function);
        const std::string error = ErrorOf(s, call.function, call.args);
        EXPECT_THAT(error, HasSubstr(std::string("Input:\n") + k_deprecated));
        EXPECT_THAT(error, ::testing::Not(HasSubstr("player index")));
    }
    EXPECT_EQ(cx(0), 7);
    EXPECT_EQ(cy(0), 9);
    EXPECT_TRUE(Member(s, c, "camera").is_undefined());
    EXPECT_TRUE(Member(s, c, "limit_l").is_undefined());
    EXPECT_TRUE(Member(s, c, "limit_x").is_undefined());
    EXPECT_EQ(Global(s, "__input_cursor_verb_u").text(), "up");
    EXPECT_EQ(Global(s, "__input_cursor_speed").real(), 3);
}

TEST_F(InputCursor, ACursorFunctionInsideTryIsCaughtWithItsText)
{
    // A script's try block: the thrown value is the runtime error with the message.
    const Value fn = Global(s, "input_cursor_y");
    ASSERT_FALSE(fn.is_undefined()) << "published under its name";
    try {
        fn.call(nullptr, 0);
        ADD_FAILURE() << "nothing raised";
    } catch (const knl::Thrown& e) {
        const Value thrown = knl::Caught(e);
        const std::string message = thrown.is_struct() ? Member(s, thrown, "message").text() : thrown.text();
        EXPECT_THAT(message, HasSubstr(k_deprecated));
    }
}

} // namespace
