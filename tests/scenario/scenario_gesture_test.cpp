// Gestures in the running game: clicks and touches pushed through the harness's window reach
// the gesture recogniser in the step's mouse events, and its events run with event_data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/builtin_variables.h"
#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Options;
using scenario::Scenario;

// A 320 x 240 room whose listener has every global gesture event.
std::string gesture_game()
{
    std::string events;
    for (int k = 0; k <= 12; ++k)
        events += std::string(k ? ", " : "") + R"({"event": "Gesture", "number": )" + std::to_string(64 + k) + "}";
    return R"({"game": {"name": "scenario_fixture", "window_width": 320, "window_height": 240, "speed": 60},
  "scripts": [{"index": 0, "name": "add_numbers"}, {"index": 1, "name": "fail_loudly"}],
  "objects": [{"index": 0, "name": "oKeys", "events": [)" + events + R"(]}],
  "rooms": [{"index": 0, "name": "rmTest", "width": 320, "height": 240,
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}],
             "instances": [{"object": "oKeys", "x": 0, "y": 0, "layer": "Instances"}]}]})";
}

struct Seen {
    int kind;
    double value;  // the kind's telling value (see value_key)
};
std::vector<Seen> g_seen;

const char* value_key(int kind)
{
    switch (kind) {
    case 0: return "tapcount";
    case 4: return "isflick";
    case 6: case 7: case 8: case 9: return "relativescale";
    case 10: case 11: case 12: return "relativeangle";
    default: return "touch";
    }
}

template <int Kind>
void gesture_event(CInstance* self, CInstance*)
{
    Scenario* s = Scenario::Current();
    knl::Value map;
    BuiltinVar_Get(self, BuiltinVar_Find("event_data"), -1, &map.raw());
    const scenario::Answer a = s->call("ds_map_find_value", {map, knl::Value(std::string(value_key(Kind)))});
    g_seen.push_back({Kind, a.ok ? a.value.real() : NAN});
}

// Row names must outlive the scenario's start-up.
std::vector<std::string> g_names;

Options game()
{
    Options o;
    o.manifest_text = gesture_game();
    o.game = &k_knl_game;
    g_names.clear();
    for (int k = 0; k <= 12; ++k) g_names.push_back("knl_Object_oKeys_Gesture_" + std::to_string(64 + k));
    const KnlFunction fns[13] = {
        reinterpret_cast<KnlFunction>(&gesture_event<0>),  reinterpret_cast<KnlFunction>(&gesture_event<1>),
        reinterpret_cast<KnlFunction>(&gesture_event<2>),  reinterpret_cast<KnlFunction>(&gesture_event<3>),
        reinterpret_cast<KnlFunction>(&gesture_event<4>),  reinterpret_cast<KnlFunction>(&gesture_event<5>),
        reinterpret_cast<KnlFunction>(&gesture_event<6>),  reinterpret_cast<KnlFunction>(&gesture_event<7>),
        reinterpret_cast<KnlFunction>(&gesture_event<8>),  reinterpret_cast<KnlFunction>(&gesture_event<9>),
        reinterpret_cast<KnlFunction>(&gesture_event<10>), reinterpret_cast<KnlFunction>(&gesture_event<11>),
        reinterpret_cast<KnlFunction>(&gesture_event<12>),
    };
    for (int k = 0; k <= 12; ++k) o.rows.push_back({g_names[size_t(k)].c_str(), fns[k]});
    g_seen.clear();
    return o;
}

std::vector<int> kinds()
{
    std::vector<int> out;
    for (const Seen& s : g_seen) out.push_back(s.kind);
    return out;
}

std::vector<double> values_of(int kind)
{
    std::vector<double> out;
    for (const Seen& s : g_seen)
        if (s.kind == kind) out.push_back(s.value);
    return out;
}

TEST(ScenarioGestures, SettingsAreSetAndReadByName)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    struct Case {
        const char* name;
        double set, read;
    };
    const Case cases[] = {
        {"drag_time", 0.25, 0.25},        {"drag_distance", 0.5, 0.5},        {"flick_speed", 3, 3},
        {"double_tap_time", 0.0000015, 0.000001}, {"double_tap_distance", 0.2, 0.2f}, {"pinch_distance", 1, 1},
        {"pinch_angle_towards", 30, 30},  {"pinch_angle_away", 60, 60},       {"rotate_angle", 10, 10},
        {"rotate_time", 1, 1},            {"tap_count", 0, 0},
    };
    // The defaults first.
    EXPECT_DOUBLE_EQ(s.call("gesture_get_drag_time").value.real(), 0.16);
    EXPECT_DOUBLE_EQ(s.call("gesture_get_rotate_angle").value.real(), 5);
    EXPECT_EQ(s.call("gesture_get_tap_count").value.real(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s.call(std::string("gesture_") + c.name, {knl::Value(c.set)}).ok);
        EXPECT_NEAR(s.call(std::string("gesture_get_") + c.name).value.real(), c.read, 1e-6);
    }
}

TEST(ScenarioGestures, AQuickClickIsATap)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    s.mouse_move(50, 50);
    s.mouse_button(1, true);
    s.step(2);
    EXPECT_TRUE(g_seen.empty());
    s.mouse_button(1, false);
    s.step();
    // The tap comes in the step of the release, with its count.
    EXPECT_EQ(kinds(), std::vector<int>{0});
    EXPECT_EQ(values_of(0), std::vector<double>{1});
    s.step(10);
    EXPECT_EQ(kinds(), std::vector<int>{0});
}

TEST(ScenarioGestures, ThreeQuickTapsCountAndMakeOneDoubleTap)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    s.mouse_move(60, 60);
    for (int i = 0; i < 3; ++i) {
        s.mouse_button(1, true);
        s.step();
        s.mouse_button(1, false);
        s.step();
    }
    s.step(10);
    EXPECT_EQ(kinds(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(values_of(0), (std::vector<double>{1, 2, 3}));
}

TEST(ScenarioGestures, HoldingStillDragsAndAFastReleaseFlicks)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    s.mouse_move(100, 100);
    s.mouse_button(1, true);
    s.step(12);  // held still past the drag time
    EXPECT_EQ(kinds(), std::vector<int>{2});
    s.step(2);  // no movement, no dragging events
    EXPECT_EQ(kinds(), std::vector<int>{2});
    s.mouse_move(104, 100);
    s.step();
    EXPECT_EQ(kinds(), (std::vector<int>{2, 3}));
    s.step(3);
    s.mouse_button(1, false);
    s.step();
    EXPECT_EQ(kinds(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(values_of(4), std::vector<double>{0});

    // A second drag released while moving fast flicks.
    g_seen.clear();
    s.step(5);
    s.mouse_button(1, true);
    s.step(12);
    s.mouse_move(160, 100);
    s.step();
    s.mouse_button(1, false);
    s.step();
    EXPECT_EQ(kinds(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(values_of(4), std::vector<double>{1});
}

TEST(ScenarioGestures, TwoFingersApartPinchOut)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    s.touch(0, 120, 120, true);
    s.touch(1, 160, 120, true);
    s.step();
    for (int i = 1; i <= 5; ++i) {
        s.touch(0, 120 - 8 * i, 120, true);
        s.touch(1, 160 + 8 * i, 120, true);
        s.step();
    }
    s.touch(0, 0, 0, false);
    s.touch(1, 0, 0, false);
    s.step(2);
    std::vector<int> pinch;
    for (int k : kinds())
        if (k >= 6 && k <= 9) pinch.push_back(k);
    ASSERT_GE(pinch.size(), 3u) << testing::PrintToString(kinds());
    EXPECT_EQ(pinch.front(), 6);
    EXPECT_EQ(pinch.back(), 9);
    const std::vector<double> out = values_of(8);
    ASSERT_FALSE(out.empty());
    for (double v : out) EXPECT_GT(v, 1);
    EXPECT_EQ(values_of(7), std::vector<double>{});
    EXPECT_EQ(values_of(9), std::vector<double>{1});
}

TEST(ScenarioGestures, ARotationAcrossAFullTurnStaysSmall)
{
    Scenario s(game());
    ASSERT_TRUE(s.started()) << s.error();
    // The second finger circles the first, below it, from left of straight down to right.
    const auto place = [&](double degrees, bool down) {
        const double a = degrees / 57.295779513;
        s.touch(1, int32_t(std::lround(160 + 80 * std::sin(a))), int32_t(std::lround(100 + 80 * std::cos(a))), down);
    };
    s.touch(0, 160, 100, true);
    for (int d = -45; d <= 30; d += 3) {
        place(d, true);
        s.step();
    }
    s.touch(1, 0, 0, false);
    s.touch(0, 0, 0, false);
    s.step(2);
    ASSERT_FALSE(values_of(10).empty()) << testing::PrintToString(kinds());
    EXPECT_EQ(values_of(12).size(), 1u);
    const std::vector<double> turning = values_of(11);
    ASSERT_GE(turning.size(), 5u);
    for (double v : turning) EXPECT_LT(std::fabs(v), 10) << v;
}

}  // namespace
