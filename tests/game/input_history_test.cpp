// The input library's history of verb changes and its player assignment in the fixture game,
// through the real frame loop with injected keys and pads.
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
constexpr int k_j = 74, k_k = 75, k_escape = 27;

class InputHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        Call(s, "input_default_key", {Value(k_j), Value("jump")});
        Call(s, "input_default_key", {Value(k_k), Value("kick")});
        Call(s, "input_player_source_set", {k_keyboard});
        s.step(1);
    }
    // The history as {time, value} pairs of its records, -1 for an empty entry.
    std::vector<std::pair<double, double>> records(int index = 0)
    {
        const Value history = Call(s, "input_history_get", {Value(index)});
        std::vector<std::pair<double, double>> out;
        const int n = Call(s, "array_length", {history}).to_int();
        for (int i = 0; i < n; ++i) {
            const Value r = At(s, history, i);
            out.emplace_back(r.is_struct() ? Member(s, r, "time").real() : -1,
                             r.is_struct() ? Member(s, r, "value").real() : -1);
        }
        return out;
    }
    // A frame in which the key goes down or up: one change of its verb.
    void toggle(int key, bool& down)
    {
        down = !down;
        if (down) s.key_down(key);
        else s.key_up(key);
        s.step(1);
    }
    double now() { return Global(s, "__input_frame").real(); }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputHistory, AWindowOfTwentyOldestFirst)
{
    const std::vector<std::pair<double, double>> empty(20, {-1, -1});
    EXPECT_EQ(records(), empty) << "a player that never recorded";
    EXPECT_TRUE(Member(s, At(s, Global(s, "__input_players"), 0), "history_array").is_array());

    Call(s, "input_history_start");
    Call(s, "input_history_global_include", {Value("jump")});
    bool j = false, k = false;
    toggle(k_k, k);  // kick is not included
    EXPECT_EQ(records(), empty);
    toggle(k_j, j);
    auto got = records();
    EXPECT_EQ(got[19], std::make_pair(now(), 1.0));
    EXPECT_EQ(got[18].first, -1);
    const Value record = At(s, Call(s, "input_history_get"), 19);
    EXPECT_EQ(Member(s, record, "verb").text(), "jump");

    for (int i = 1; i < 25; ++i) toggle(k_j, j);
    got = records();
    ASSERT_EQ(got.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].first, now() - 19 + i) << "the 20 newest, oldest first";
        EXPECT_EQ(got[i].second, j == ((19 - i) % 2 == 0) ? 1 : 0);
    }

    Call(s, "input_history_end");
    toggle(k_j, j);
    EXPECT_EQ(records(), got) << "off: nothing recorded, nothing lost";
    Call(s, "input_history_start");
    toggle(k_j, j);
    EXPECT_EQ(records()[19].first, now()) << "start again goes on appending";
    EXPECT_EQ(records()[18], got[19]);

    Call(s, "input_history_clear");
    EXPECT_EQ(records(), empty);
    toggle(k_j, j);
    EXPECT_EQ(records()[19].first, now()) << "a clear while recording keeps recording";
    EXPECT_EQ(records()[18].first, -1);
}

TEST_F(InputHistory, PlayerIndexErrorsChangeNothing)
{
    for (const char* function : {"input_history_start", "input_history_end", "input_history_clear", "input_history_get"}) {
        SCOPED_TRACE(function);
        EXPECT_THAT(ErrorOf(s, function, {Value(4)}), HasSubstr("Player index too large (4 vs. 4)"));
        EXPECT_THAT(ErrorOf(s, function, {Value(-1)}), HasSubstr("Invalid player index provided (-1)"));
    }
    for (int p = 0; p < 4; ++p) {
        const Value player = At(s, Global(s, "__input_players"), p);
        EXPECT_FALSE(Member(s, player, "history_do").truthy());
        EXPECT_TRUE(Member(s, player, "history_array").is_undefined());
    }
    Call(s, "input_history_global_include");
    EXPECT_EQ(Call(s, "variable_struct_names_count", {Global(s, "__input_history_include")}).real(), 0);
}

class InputAssignment : public InputHistory {
protected:
    Value player(int index) { return At(s, Global(s, "__input_players"), index); }
    double source(int index) { return Call(s, "input_player_source_get", {Value(index)}).real(); }
    Value assign(int min, int max) { return Call(s, "input_assignment_tick", {Value(min), Value(max), Value("leave")}); }
    void SetUp() override
    {
        InputHistory::SetUp();
        Call(s, "input_default_key", {Value(k_escape), Value("leave")});
        Call(s, "input_default_gamepad_button", {Value(32769), Value("leave")});
    }
};

TEST_F(InputAssignment, ArgumentErrorsComeFirst)
{
    struct Case {
        int min, max;
        const char* error;
    };
    const Case cases[] = {
        {1, 0, "Invalid maximum player count provided (0)"},
        {1, 5, "Maximum player count too large (5 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players"},
        {0, 2, "Invalid minimum player count provided (0)"},
        {3, 2, "Minimum player count larger than maximum (3 vs. 2)"},
    };
    Call(s, "input_player_source_set", {k_keyboard, Value(3)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const scenario::Answer a = s.call("input_assignment_tick", {Value(c.min), Value(c.max), Value("leave")});
        EXPECT_FALSE(a.ok);
        EXPECT_THAT(a.error, HasSubstr(std::string("Input:\n") + c.error));
    }
    EXPECT_EQ(source(3), 1) << "no player touched";
    EXPECT_THAT(ErrorOf(s, "input_async_system_event"),
                HasSubstr("Good news! input_async_system_event() is no longer needed\nPlease remove calls to this "
                          "function from your game"));
}

TEST_F(InputAssignment, ConnectedPlayersMoveDownAndSlotsAboveTheMaximumClose)
{
    Call(s, "input_player_source_set", {k_keyboard, Value(2)});
    Call(s, "variable_struct_set", {player(2), Value("tag"), Value("second")});
    Call(s, "variable_struct_set", {player(1), Value("tag"), Value("empty")});
    EXPECT_FALSE(assign(1, 4).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: Assignment: Moving player 2 (connected) to 1 (disconnected)"));
    EXPECT_EQ(Member(s, player(1), "tag").text(), "second");
    EXPECT_EQ(Member(s, player(2), "tag").text(), "empty");

    Call(s, "input_player_source_set", {k_none, Value(0)});
    Call(s, "input_player_source_set", {k_none, Value(1)});
    Call(s, "input_player_source_set", {k_keyboard, Value(2)});
    Call(s, "input_player_source_set", {k_keyboard, Value(3)});
    assign(1, 4);
    EXPECT_EQ(source(0), 1);
    EXPECT_EQ(source(1), 1);
    EXPECT_EQ(source(2), 0);
    EXPECT_EQ(source(3), 0);

    Call(s, "input_player_source_set", {k_keyboard, Value(2)});
    assign(1, 2);
    EXPECT_EQ(source(2), 0) << "a slot from the maximum up is released";
    EXPECT_EQ(source(1), 1);
}

TEST_F(InputAssignment, APadJoinsAndALeavePressAbortsAnIncompleteAssignment)
{
    const int pad = s.pad_attach();
    s.step(1);
    // Player 0 is on the keyboard; the pad presses the leave button and player 0 presses Escape.
    s.pad_button(pad, "a", true);
    s.key_down(k_escape);
    s.step(1);
    EXPECT_TRUE(assign(3, 4).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: Assignment: Player 1 aborted source assignment"));
    EXPECT_EQ(source(1), 2) << "the pad's player joined all the same";
    EXPECT_EQ(Call(s, "input_player_gamepad_get", {Value(1)}).real(), 0);
    EXPECT_TRUE(Contains(s.log(), "Input: Assignment: Player 0 left"));
    EXPECT_EQ(source(0), 0);
    EXPECT_FALSE(Contains(s.log(), "Input: Assignment: Player 1 left")) << "its joining press was consumed";
}

TEST_F(InputAssignment, WithAMinimumOfOneAJoinIsNeverAnAbort)
{
    const int pad = s.pad_attach();
    s.step(1);
    s.key_down(k_k);  // player 0 busy on the keyboard, so the hot-swap leaves the pad alone
    s.pad_button(pad, "a", true);
    s.step(1);
    EXPECT_FALSE(assign(1, 4).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: Assignment: Player 1 joined"));
    EXPECT_EQ(source(1), 2);
    s.pad_button(pad, "a", false);
    s.step(1);
    s.pad_button(pad, "a", true);
    s.step(1);
    assign(1, 4);
    EXPECT_TRUE(Contains(s.log(), "Input: Assignment: Player 1 left")) << "a later press of the leave verb";
    EXPECT_EQ(source(1), 0);
}

} // namespace
