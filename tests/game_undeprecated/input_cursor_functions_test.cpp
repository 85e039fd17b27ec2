// The public cursor functions of the input library with their deprecation switched off (this
// program compiles them with INPUT_WARNING_DEPRECATED false beside the rest of the shipped game
// code), in the library's fixture game through the real frame loop.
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
using input_fixture::ErrorOf;
using input_fixture::Global;
using input_fixture::Member;
using ::testing::HasSubstr;

class CursorFunctions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value cursor(int index) { return Member(s, At(s, Global(s, "__input_players"), index), "cursor"); }
    double cx(int index) { return Member(s, cursor(index), "x").real(); }
    double cy(int index) { return Member(s, cursor(index), "y").real(); }
    Scenario s{input_fixture::Options()};
};

TEST_F(CursorFunctions, MoveGoesStraightAtMostTheSpeed)
{
    struct Case {
        const char* name;
        Value speed;
        double tx, ty, want_x, want_y;
    };
    const Case cases[] = {
        {"default speed jumps", Value(), 30, 40, 30, 40},
        {"negative speed jumps", Value(-2), 30, 40, 30, 40},
        {"a word for a speed jumps", Value("fast"), 30, 40, 30, 40},
        {"speed 5 stops 5 along", Value(5), 30, 40, 3, 4},
        {"speed 5 lands on a near target", Value(5), 3, 4, 3, 4},
        {"speed 0 stays", Value(0), 30, 40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(s, "input_cursor_move", {Value(0), Value(0)});
        Call(s, "input_cursor_move", {Value(c.tx), Value(c.ty), c.speed});
        EXPECT_NEAR(cx(0), c.want_x, 1e-9);
        EXPECT_NEAR(cy(0), c.want_y, 1e-9);
    }
    EXPECT_EQ(Member(s, cursor(0), "moved_time").real(), -1) << "a move is not a tick's movement";
    EXPECT_EQ(Member(s, cursor(0), "prev_x").real(), 0);
}

TEST_F(CursorFunctions, MovedIsTrueForTheWindowFromTheMovingTick)
{
    EXPECT_FALSE(Call(s, "input_cursor_moved", {Value(0), Value(1000)}).truthy()) << "never moved";
    Call(s, "input_default_mouse_button", {Value(1), Value("click")});
    Call(s, "input_player_source_set", {Value(int64_t(1))});
    s.step(1);
    EXPECT_FALSE(Call(s, "input_cursor_moved", {Value(0), Value(1000)}).truthy());
    s.mouse_move(60, 50);
    s.step(1);  // this frame's tick sees the change
    int answered_true = 0;
    for (int frame = 0; frame < 14; ++frame) {
        if (Call(s, "input_cursor_moved", {Value(0), Value(10)}).truthy()) ++answered_true;
        else break;
        s.step(1);
    }
    EXPECT_EQ(answered_true, 11);
    EXPECT_FALSE(Call(s, "input_cursor_moved", {}).truthy());
}

TEST_F(CursorFunctions, LimitsPullTheCursorInAtOnceAndClearEachOther)
{
    Call(s, "input_cursor_move", {Value(100), Value(-50), Value(), Value(1)});
    Call(s, "input_cursor_limit_box", {Value(0), Value(0), Value(40), Value(30), Value(1)});
    EXPECT_EQ(cx(1), 40);
    EXPECT_EQ(cy(1), 0);
    Call(s, "input_cursor_move", {Value(-10), Value(100), Value(), Value(1)});
    EXPECT_EQ(cx(1), 0) << "a move ends on the box's edge";
    EXPECT_EQ(cy(1), 30);

    Call(s, "input_cursor_limit_circle", {Value(0), Value(0), Value(10), Value(1)});
    EXPECT_TRUE(Member(s, cursor(1), "limit_l").is_undefined());
    EXPECT_NEAR(cx(1), 0, 1e-9);
    EXPECT_NEAR(cy(1), 10, 1e-9);
    Call(s, "input_cursor_limit_box", {Value(0), Value(0), Value(5), Value(5), Value(1)});
    EXPECT_TRUE(Member(s, cursor(1), "limit_radius").is_undefined());
    EXPECT_EQ(cy(1), 5);
    Call(s, "input_cursor_limit_box", {Value(0), Value(0), Value(5), Value(), Value(1)});
    Call(s, "input_cursor_move", {Value(90), Value(90), Value(), Value(1)});
    EXPECT_EQ(cx(1), 90) << "an omitted edge switches the box off";
}

TEST_F(CursorFunctions, PlayerIndexesAndEveryPlayer)
{
    struct Case {
        const char* function;
        std::vector<Value> args;
        const char* error;
    };
    const Case cases[] = {
        {"input_cursor_limit_box", {Value(0), Value(0), Value(1), Value(1), Value(-3)}, "Invalid player index provided (-3)"},
        {"input_cursor_limit_circle", {Value(0), Value(0), Value(1), Value(-3)}, "Invalid player index provided (-3)"},
        {"input_cursor_moved", {Value(-3)}, "Invalid player index provided (-3)"},
        {"input_cursor_prev_x", {Value(-3)}, "Invalid player index provided (-3)"},
        {"input_cursor_prev_y", {Value(-1)}, "Invalid player index provided (-1)"},
        {"input_cursor_x", {Value(4)}, "Player index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS"},
        {"input_cursor_move", {Value(1), Value(1), Value(), Value(4)}, "Player index too large (4 vs. 4)"},
        {"input_cursor_follow_camera", {Value(0), Value(-2)}, "Invalid player index provided (-2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_THAT(ErrorOf(s, c.function, c.args), HasSubstr(c.error));
    }

    Call(s, "input_cursor_move", {Value(8), Value(6), Value(), Value(-3)});
    for (int p = 0; p < 4; ++p) EXPECT_EQ(cx(p), 8) << p;
    Call(s, "input_cursor_move", {Value(0), Value(0), Value(5), Value(-3)});
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(cx(p), 4, 1e-9) << "the speed goes to every player: " << p;
    Call(s, "input_cursor_move", {Value(20), Value(1), Value(), Value(1.5)});
    EXPECT_EQ(cx(1), 20) << "index 1.5 is player 1";
    Call(s, "input_cursor_follow_camera", {Value(3), Value(-3)});
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Member(s, cursor(p), "camera").real(), 3) << p;
}

TEST_F(CursorFunctions, PositionsAddTheViewOfTheCameraFollowed)
{
    Call(s, "input_cursor_move", {Value(20), Value(30)});
    EXPECT_EQ(Call(s, "input_cursor_x").real(), 20);
    EXPECT_EQ(Call(s, "input_cursor_y").real(), 30);
    s.step(1);
    EXPECT_EQ(Call(s, "input_cursor_prev_x").real(), 20);

    const Value camera = Call(s, "camera_create_view", {Value(100), Value(200), Value(320), Value(240)});
    Call(s, "input_cursor_follow_camera", {camera});
    EXPECT_EQ(Call(s, "input_cursor_x").real(), 120);
    EXPECT_EQ(Call(s, "input_cursor_y").real(), 230);
    EXPECT_EQ(Call(s, "input_cursor_prev_y").real(), 230);
    Call(s, "input_cursor_follow_camera", {Value(77)});
    EXPECT_EQ(Call(s, "input_cursor_prev_x").real(), 19) << "a camera that does not exist has its view at -1";
    Call(s, "input_cursor_follow_camera", {Value(-1)});
    EXPECT_EQ(Call(s, "input_cursor_x").real(), 20) << "a negative camera unties the cursor";
}

TEST_F(CursorFunctions, TheCursorVerbsSteerAtTheirSpeed)
{
    Call(s, "input_default_key", {Value(39), Value("right")});
    for (const char* verb : {"left", "up", "down"}) Call(s, "input_default_key", {Value(int(verb[0])), Value(verb)});
    Call(s, "input_cursor_verbs", {Value("up"), Value("down"), Value("left"), Value("right"), Value(6)});
    EXPECT_EQ(Global(s, "__input_cursor_verb_l").text(), "left");
    Call(s, "input_player_source_set", {Value(int64_t(1))});
    s.step(1);  // keys reach a window that has had its first frame
    s.key_down(39);
    s.step(2);
    EXPECT_EQ(cx(0), 12);
    Call(s, "input_cursor_verbs", {Value("up"), Value("down"), Value("left")});
    s.step(1);
    EXPECT_EQ(cx(0), 12) << "an undefined verb switches steering off";
}

} // namespace
