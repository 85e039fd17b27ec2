// The input library in its fixture game, through the real start-up and frame loop: start-up
// and its log, the clock, the ignored keys, labels, the bindings store and its errors, verb
// state from injected keys, the per-frame tick's mouse, tap and Alt+Space steps, the text
// mirror, the default bindings and the raw queries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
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

Value player(Scenario& s, int index) { return Call(s, "array_get", {Global(s, "__input_players"), Value(index)}); }

// The binding in a player's store: config[source name][verb][slot].
Value stored(Scenario& s, const Value& who, const std::string& source, const std::string& verb, int slot)
{
    const Value verbs = Member(s, Member(s, who, "config"), source);
    if (!verbs.is_struct()) return Value();
    const Value slots = Member(s, verbs, verb);
    if (!slots.is_array()) return Value();
    return Call(s, "array_get", {slots, Value(slot)});
}

// A method of a struct called on the test's thread; answers the message of the error it raised
// ("" when it raised none).
std::string raised(Scenario& s, const Value& self, const std::string& method, const std::vector<Value>& args)
{
    const Value m = Member(s, self, method);
    try {
        m.call_on(self, args.data(), int(args.size()));
    } catch (const knl::Thrown& e) {
        const Value thrown = knl::Caught(e);
        return thrown.is_struct() ? Member(s, thrown, "message").text() : thrown.text();
    }
    return "";
}

class InputLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    // Steps until the given frame has run.
    void run_to(int frame) { s.step(frame - s.frame()); }
    bool check(const char* function, const std::vector<Value>& args)
    {
        return Call(s, function, args).truthy();
    }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputLibrary, StartUpLogsItsVersionAndEachMissingControllerFile)
{
    const std::vector<std::string> log = s.log();
    const auto welcome = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Input: ", 0) == 0 && line.ends_with("This is version 1.0.0, 2026-12-01");
    });
    EXPECT_NE(welcome, log.end()) << "no welcome line";
    for (const char* file : {"sdl2.txt", "controllertypes.csv", "controllerblacklist.csv"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(Contains(log, std::string("Input: Warning! \"") + file + "\" not found in Included Files"));
    }
    EXPECT_EQ(Member(s, Global(s, "__input_raw_type_dictionary"), "none").text(), "XBox360Controller");
    EXPECT_EQ(Call(s, "variable_struct_names_count", {Global(s, "__input_sdl2_look_up_table")}).real(), 20);
    EXPECT_EQ(Member(s, Global(s, "__input_sdl2_look_up_table"), "back").real(), 32777);
    EXPECT_EQ(Call(s, "array_length", {Global(s, "__input_players")}).real(), 4);
    EXPECT_EQ(Call(s, "instanceof", {Global(s, "__input_default_player")}).text(), "__input_class_player");
}

TEST_F(InputLibrary, TheClockCountsTicksFromZero)
{
    EXPECT_EQ(Call(s, "__input_get_time").real(), 0);
    EXPECT_EQ(Call(s, "__input_get_previous_time").real(), -1);
    s.step(1);
    EXPECT_EQ(Call(s, "__input_get_time").real(), 1);
    EXPECT_EQ(Call(s, "__input_get_previous_time").real(), 0);
    s.step(4);
    EXPECT_EQ(Call(s, "__input_get_time").real(), 5);
}

TEST_F(InputLibrary, StartUpIgnoresItsThirtyThreeKeys)
{
    const int ignored[] = {18,  165, 164, 91,  92,  255, 144, 145, 21,  22,  23,  24,  25,  26,  229, 166, 167,
                           168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183};
    for (int key : ignored) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(check("__input_key_is_ignored", {Value(key)}));
    }
    EXPECT_EQ(Call(s, "variable_struct_names_count", {Global(s, "__input_ignore_key_dict")}).real(), 33);
    for (int key : {65, 13, 32, 1}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(check("__input_key_is_ignored", {Value(key)}));
    }
    // Adding twice traces and keeps one member; the string "q" is key 81; any-key is refused.
    Call(s, "input_ignore_key_add", {Value("q")});
    Call(s, "input_ignore_key_add", {Value(81)});
    EXPECT_TRUE(Contains(s.log(), "Input: Could not ignore keycode 81, it is already ignored"));
    EXPECT_TRUE(check("__input_key_is_ignored", {Value(81)}));
    EXPECT_EQ(ErrorOf(s, "input_ignore_key_add", {Value(1)}), "Input:\nCannot ignore vk_anykey (=1)\n ");
    Call(s, "input_ignore_key_remove", {Value(81)});
    EXPECT_FALSE(check("__input_key_is_ignored", {Value(81)}));
    Call(s, "input_ignore_key_remove", {Value(81)});
    EXPECT_TRUE(Contains(s.log(), "Input: Could not un-ignore keycode 81, it is already permitted"));
}

TEST_F(InputLibrary, MessagesJoinTheirPiecesBehindThePrefix)
{
    Call(s, "__input_trace", {Value("a"), Value(3), Value()});
    EXPECT_TRUE(Contains(s.log(), "Input: a3undefined"));
    EXPECT_EQ(ErrorOf(s, "__input_error", {Value("Verb not recognised ("), Value("x"), Value(")")}),
              "Input:\nVerb not recognised (x)\n ");
}

TEST_F(InputLibrary, LabelsFollowTypeAndValue)
{
    struct Case {
        const char* type;
        Value value;
        Value negative;
        const char* label;
    };
    const Case cases[] = {
        {"key", 65, Value(), "A"},
        {"key", 49, Value(), "1"},
        {"key", 116, Value(), "F5"},
        {"key", 123, Value(), "F12"},
        {"key", 143, Value(), "F32"},
        {"key", 144, Value(), "Num Lock"},
        {"key", 220, Value(), "\\"},
        {"key", 33, Value(), "PdUp"},
        {"key", 91, Value(), "left meta"},
        {"key", 192, Value(), "`"},
        {"key", 32, Value(), "Space"},
        {"key", 226, Value(), "\xC3\xA2"},
        {"mouse button", 1, Value(), "LMB"},
        {"mouse button", 3, Value(), "MMB"},
        {"mouse button", 6, Value(), "MB ??"},
        {"mouse wheel down", 65, Value(), "Wheel down"},
        {"mouse wheel up", Value(), Value(), "Wheel up"},
        {"gamepad button", 32785, Value(), "gamepad thumbstick l right"},
        {"gamepad button", 32785, true, "gamepad thumbstick l left"},
        {"gamepad axis", 32788, 1, "gamepad thumbstick r up"},
        {"gamepad axis", 32769, Value(), "gamepad face south"},
        {"gamepad button", 32790, Value(), "gamepad misc 1"},
        {"gamepad button", 32791, Value(), "gamepad input unknown"},
        {"Key", 65, Value(), "binding unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.text());
        EXPECT_EQ(Call(s, "__input_binding_get_label", {Value(c.type), c.value, c.negative}).text(), c.label);
    }
    EXPECT_EQ(Call(s, "__input_binding_get_label", {Value(), Value()}).text(), "binding unknown");
}

TEST_F(InputLibrary, BindingRecordsHoldFourMembersAndChainTheirSetters)
{
    Call(s, "input_default_key", {Value("a"), Value("jump")});
    const Value held = stored(s, player(s, 0), "keyboard and mouse", "jump", 0);
    ASSERT_TRUE(held.is_struct());
    EXPECT_EQ(Call(s, "variable_struct_names_count", {held}).real(), 4);
    EXPECT_TRUE(check("input_value_is_binding", {held}));
    EXPECT_EQ(Member(s, held, "value").real(), 65);
    EXPECT_EQ(Member(s, held, "label").text(), "A");
    EXPECT_EQ(Call(s, "__input_binding_get_source", {held}).real(), 1);

    const Value copy = Call(s, "__input_binding_duplicate", {held});
    EXPECT_TRUE(check("input_value_is_binding", {copy}));
    Call(s, "variable_struct_set", {copy, Value("value"), Value(66)});
    EXPECT_EQ(Member(s, held, "value").real(), 65) << "the copy is a record of its own";

    Call(s, "variable_struct_set", {copy, Value("extra"), Value(1)});
    EXPECT_FALSE(check("input_value_is_binding", {copy}));
    EXPECT_FALSE(check("input_value_is_binding", {Value(3)}));

    const Value fresh = stored(s, player(s, 1), "keyboard and mouse", "jump", 0);
    Call(s, "variable_struct_set", {fresh, Value("type"), Value()});
    EXPECT_EQ(ErrorOf(s, "__input_binding_get_source", {fresh}), "Input:\nBinding type \"undefined\" unrecognised\n ");
}

TEST_F(InputLibrary, SetBindingRefusesBadSourcesAndSlotsAndStoresNothing)
{
    const Value p0 = player(s, 0);
    struct Case {
        int source;
        int slot;
        const char* message;
    };
    const Case refused[] = {
        {3, 0, "Input:\nInvalid source (3)\n "},
        {-1, 0, "Input:\nInvalid source (-1)\n "},
        {1, -1, "Input:\nInvalid \"alternate\" argument (-1)\n "},
        {1, 20, "Input:\n\"alternate\" argument too large (20 vs. 20)\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for more "
                "alternate binding slots\n "},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(raised(s, p0, "set_binding", {Value(int64_t(c.source)), Value("jump"), Value(c.slot), Value()}), c.message);
    }
    EXPECT_EQ(Call(s, "variable_struct_names_count", {Member(s, p0, "config")}).real(), 1) << "only axis_thresholds";
    EXPECT_TRUE(Member(s, Member(s, p0, "verbs"), "jump").is_undefined());
    // Through the game's own path: a default on a bad slot fails at the default player.
    EXPECT_EQ(ErrorOf(s, "input_default_key", {Value(65), Value("jump"), Value(20)}), refused[3].message);
    EXPECT_EQ(ErrorOf(s, "input_default_key", {Value(65), Value("jump"), Value(-1)}), refused[2].message);
    EXPECT_TRUE(stored(s, p0, "keyboard and mouse", "jump", 0).is_undefined());
    EXPECT_EQ(Call(s, "variable_struct_names_count", {Member(s, p0, "config")}).real(), 1) << "only axis_thresholds";
    // Slot 19 is the last one.
    Call(s, "input_default_key", {Value(65), Value("jump"), Value(19)});
    EXPECT_TRUE(stored(s, p0, "keyboard and mouse", "jump", 19).is_struct());
}

} // namespace
