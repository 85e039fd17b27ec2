// Gamepads in the running game: virtual pads of the harness reach the gamepad built-ins through
// the app's gamepad hook and the real frame loop, with their connection events on the async
// system event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/builtin_variables.h"
#include "knl_functions.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Answer;
using scenario::Options;
using scenario::Scenario;

// The clock, and a listener whose async system event logs what it was told.
const std::string k_listener = fixture::room(
    R"({"index": 0, "name": "oClock", "events": [{"event": "Step", "number": 0}]},
       {"index": 1, "name": "oKeys", "events": [{"event": "Other", "number": 75}]})",
    R"({"object": "oClock", "x": 0, "y": 0, "layer": "Instances"},
       {"object": "oKeys", "x": 0, "y": 0, "layer": "Instances"})");

std::vector<std::string> g_events;

void system_event(CInstance* self, CInstance*)
{
    Scenario* s = Scenario::Current();
    knl::Value map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.raw());
    const auto field = [&](const char* key) {
        return s->call("ds_map_find_value", {map, knl::Value(std::string(key))}).value.text();
    };
    const std::string type = field("event_type");
    if (type.rfind("gamepad", 0) == 0) g_events.push_back(type + " " + field("pad_index"));
}

Options pads_game()
{
    Options o;
    o.manifest_text = k_listener;
    o.game = &k_knl_game;
    o.rows = {{"knl_Object_oKeys_Other_75", reinterpret_cast<KnlFunction>(&system_event)}};
    g_events.clear();
    return o;
}

double real(Scenario& s, const std::string& name, std::vector<knl::Value> args)
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.ok ? a.value.real() : NAN;
}

std::string text(Scenario& s, const std::string& name, std::vector<knl::Value> args)
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.ok ? a.value.text() : "";
}

knl::Value n(double v) { return knl::Value(v); }

TEST(ScenarioGamepad, AControllerComesReportsItsValuesAndGoes)
{
    Scenario s(pads_game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    EXPECT_EQ(real(s, "gamepad_get_device_count", {}), 12);
    EXPECT_EQ(real(s, "gamepad_is_supported", {}), 1);
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(0)}), 0);

    const int pad = s.pad_attach("Test Pad");
    s.step();
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(0)}), 1);
    EXPECT_EQ(text(s, "gamepad_get_description", {n(0)}), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(real(s, "gamepad_button_count", {n(0)}), 16);
    EXPECT_EQ(real(s, "gamepad_axis_count", {n(0)}), 4);
    EXPECT_EQ(g_events, std::vector<std::string>{"gamepad discovered 0"});

    // Up on the stick reads -1 on the script's vertical axis.
    s.pad_axis(pad, "lefty", 1);
    s.step();
    EXPECT_EQ(real(s, "gamepad_axis_value", {n(0), n(0x8012)}), -1);

    // The dead zone rescales what lies outside it.
    s.call("gamepad_set_axis_deadzone", {n(0), n(0.2)});
    const double cases[][2] = {{0.1, 0}, {0.6, 0.5}, {-0.6, -0.5}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        s.pad_axis(pad, "leftx", c[0]);
        s.step();
        EXPECT_NEAR(real(s, "gamepad_axis_value", {n(0), n(0x8011)}), c[1], 1e-4);
    }
    // A dead zone outside 0..1 is refused and the old one stays.
    const Answer refused = s.call("gamepad_set_axis_deadzone", {n(0), n(1.5)});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("Axis dead zone is outside the accepted range"), std::string::npos) << refused.error;
    EXPECT_NEAR(real(s, "gamepad_get_axis_deadzone", {n(0)}), 0.2, 1e-6);
    const Answer threshold = s.call("gamepad_set_button_threshold", {n(0), n(-0.1)});
    EXPECT_NE(threshold.error.find("Button threshold is outside the accepted range"), std::string::npos);

    // A trigger half pressed (128 of 255) is held at the default threshold, not at 0.51.
    s.pad_axis(pad, "lefttrigger", 128);
    s.step();
    EXPECT_NEAR(real(s, "gamepad_button_value", {n(0), n(0x8007)}), 128.0 / 255.0, 1e-6);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x8007)}), 1);
    s.call("gamepad_set_button_threshold", {n(0), n(0.51)});
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x8007)}), 0);
    s.call("gamepad_set_button_threshold", {n(0), n(0.5)});

    // A face button's edges: pressed in its first frame only, released in the frame it goes up.
    s.pad_button(pad, "a", true);
    s.step();
    EXPECT_EQ(real(s, "gamepad_button_check_pressed", {n(0), n(0x8001)}), 1);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x8001)}), 1);
    s.step();
    EXPECT_EQ(real(s, "gamepad_button_check_pressed", {n(0), n(0x8001)}), 0);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x8001)}), 1);
    s.pad_button(pad, "a", false);
    s.step();
    EXPECT_EQ(real(s, "gamepad_button_check_released", {n(0), n(0x8001)}), 1);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x8001)}), 0);

    // Vibration goes to the motors every frame.
    s.call("gamepad_set_vibration", {n(0), n(0.5), n(1)});
    s.step();
    EXPECT_EQ(s.pad_rumble(pad), std::make_pair(32767, 65535));

    // Unplugged: one "gamepad lost", the values gone.
    g_events.clear();
    ASSERT_TRUE(s.pad_detach(pad));
    s.step(3);
    EXPECT_EQ(g_events, std::vector<std::string>{"gamepad lost 0"});
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(0)}), 0);
    EXPECT_EQ(real(s, "gamepad_axis_value", {n(0), n(0x8012)}), 0);
    EXPECT_EQ(real(s, "gamepad_button_count", {n(0)}), 0);
    EXPECT_EQ(text(s, "gamepad_get_description", {n(0)}), "");

    // The next controller takes the same slot.
    s.pad_attach("Second Pad");
    s.step(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"gamepad lost 0", "gamepad discovered 0"}));
}

TEST(ScenarioGamepad, BadPadsAnswerTheirDefaults)
{
    Scenario s(pads_game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    struct Case {
        const char* name;
        std::vector<knl::Value> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"gamepad_get_guid", {n(99)}, "device index out of range"},
        {"gamepad_get_mapping", {n(-1)}, "device index out of range"},
        {"gamepad_get_guid", {n(0)}, "none"},
        {"gamepad_get_mapping", {n(0)}, "no mapping"},
        {"gamepad_is_connected", {n(99)}, "0"},
        {"gamepad_get_description", {n(12)}, ""},
        {"gamepad_get_button_threshold", {n(99)}, "0"},
        {"gamepad_get_button_threshold", {n(0)}, "0.50"},
        {"gamepad_axis_value", {n(99), n(0x8011)}, "0"},
        {"gamepad_button_check", {n(0), n(-3)}, "0"},
        {"gamepad_hat_value", {n(4), n(0)}, "0"},
        {"gamepad_set_option", {n(0), knl::Value(std::string("light")), n(1)}, "0"},
        {"gamepad_get_option", {n(0), knl::Value(std::string("light"))}, "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(s, c.name, c.args), c.expected);
    }
    const std::vector<std::string> debug = s.debug_log();
    const auto has = [&](const std::string& line) {
        return std::find(debug.begin(), debug.end(), line) != debug.end();
    };
    EXPECT_TRUE(has("Failed to set option 'light' for gamepad 0.")) << testing::PrintToString(debug);
    EXPECT_TRUE(has("Could not get option 'light' for gamepad 0."));
}

TEST(ScenarioGamepad, JoysticksTakeTheirSlotsWithTheirMappings)
{
    Scenario s(pads_game());
    ASSERT_TRUE(s.started()) << s.error();
    // Without a mapping a joystick shows its raw buttons, axes and hats.
    const int raw = s.joystick_attach("Raw Stick", 0x054C, 0x05C4, 3, 6, 1);
    s.step();
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(4)}), 1);
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(0)}), 0);
    EXPECT_EQ(text(s, "gamepad_get_guid", {n(4)}), "030000004c050000c405000000000000");
    EXPECT_EQ(text(s, "gamepad_get_description", {n(4)}), "Raw Stick");
    EXPECT_EQ(real(s, "gamepad_button_count", {n(4)}), 6);
    EXPECT_EQ(real(s, "gamepad_hat_count", {n(4)}), 1);
    s.joystick_hat(raw, 0, 3);
    s.joystick_button(raw, 2, true);
    s.step();
    EXPECT_EQ(real(s, "gamepad_hat_value", {n(4), n(0)}), 3);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(4), n(2)}), 1);
    const std::vector<std::string> debug = s.debug_log();
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "No gamepad mapping found for GUID 030000004c050000c405000000000000"),
              debug.end());

    // A mapping added by the script is found for the next joystick with that GUID: 28 standard
    // buttons, then the raw ones the mapping leaves out.
    EXPECT_EQ(real(s, "gamepad_add_hardware_mapping_from_string",
                   {knl::Value(std::string("03000000d20400001600000000000000,Mapped Stick,a:b1,b:b0,"
                                           "dpup:h0.1,lefttrigger:+a2,leftx:a0,platform:Windows,"))}),
              1);
    const int mapped = s.joystick_attach("Usb Stick", 0x04D2, 0x0016, 3, 4, 1);
    s.joystick_button(mapped, 1, true);
    s.joystick_axis(mapped, 0, -0.5);
    s.joystick_axis(mapped, 2, 0.75);
    s.joystick_hat(mapped, 0, 1);
    s.step();
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(5)}), 1);
    EXPECT_EQ(text(s, "gamepad_get_description", {n(5)}), "Mapped Stick");
    EXPECT_EQ(real(s, "gamepad_button_count", {n(5)}), 30);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(5), n(0x8001)}), 1);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(5), n(0x8002)}), 0);
    EXPECT_EQ(real(s, "gamepad_button_check", {n(5), n(0x800D)}), 1);
    EXPECT_NEAR(real(s, "gamepad_button_value", {n(5), n(0x8007)}), 0.75, 1e-6);
    EXPECT_NEAR(real(s, "gamepad_axis_value", {n(5), n(0x8011)}), -0.5, 1e-6);
    EXPECT_EQ(text(s, "gamepad_get_mapping", {n(5)}),
              "03000000d20400001600000000000000,Mapped Stick,platform:Windows,a:b1,b:b0,lefttrigger:a2,dpup:h0.1,"
              "leftx:a0,");
    // The database lists the script's mapping first.
    EXPECT_EQ(text(s, "gamepad_get_hardware_mappings", {}).rfind("03000000d2040000", 0), 0u);

    // A mapping tried on one pad replaces its own and can be removed again.
    s.call("gamepad_test_mapping", {n(4), knl::Value(std::string("x,Tried,b:b3,"))});
    EXPECT_EQ(text(s, "gamepad_get_mapping", {n(4)}), "x,Tried,platform:Windows,b:b3,");
    s.call("gamepad_remove_mapping", {n(4)});
    EXPECT_EQ(text(s, "gamepad_get_mapping", {n(4)}), "no mapping");
}

TEST(ScenarioGamepad, AnUnfocusedGameKeepsTheLastPoll)
{
    Scenario s(pads_game());
    ASSERT_TRUE(s.started()) << s.error();
    const int pad = s.pad_attach();
    s.pad_button(pad, "start", true);
    s.step();
    EXPECT_EQ(real(s, "gamepad_button_check_pressed", {n(0), n(0x800A)}), 1);
    s.set_focus(false);
    s.pad_button(pad, "start", false);
    s.step(2);
    // Held as at the last poll, and still "pressed": the previous values were not moved on.
    EXPECT_EQ(real(s, "gamepad_button_check", {n(0), n(0x800A)}), 1);
    EXPECT_EQ(real(s, "gamepad_button_check_pressed", {n(0), n(0x800A)}), 1);
    s.set_focus(true);
    s.step();
    EXPECT_EQ(real(s, "gamepad_button_check_released", {n(0), n(0x800A)}), 1);
}

TEST(ScenarioGamepad, WithoutDirectInputThereAreFourSlots)
{
    Options o = pads_game();
    o.arguments = {"-nodirectinput"};
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.joystick_attach("Raw Stick", 0x054C, 0x05C4, 2, 4, 0);
    s.pad_attach();
    s.step();
    EXPECT_EQ(real(s, "gamepad_get_device_count", {}), 4);
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(0)}), 1);
    EXPECT_EQ(real(s, "gamepad_is_connected", {n(4)}), 0);
}

}  // namespace
