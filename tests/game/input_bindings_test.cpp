// The input library's binding management in its fixture game, through the real start-up and
// frame loop: reading, naming, finding collisions of and removing bindings; setting them, the
// safe set with its collision swap, swapping slots; axis thresholds; the bindings JSON written,
// read back and repaired; copying and resetting bindings.
#include <json-c/json.h>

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

const Value k_keyboard(int64_t(1)), k_gamepad(int64_t(2));
knl::Fn k_class_binding{"__input_class_binding"};
const char* const k_too_large_player = "Input:\nPlayer index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ";

class InputBindings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value player(int index) { return At(s, Global(s, "__input_players"), index); }
    // A new binding record as a script makes one: (new __input_class_binding()).setter(args).
    Value binding(const char* setter, const std::vector<Value>& args)
    {
        return call_on(knl::New(k_class_binding), setter, args);
    }
    Value key(int code) { return binding("set_key", {Value(code)}); }
    Value call_on(const Value& self, const char* method, const std::vector<Value>& args)
    {
        return Member(s, self, method).call_on(self, args.data(), int(args.size()));
    }
    Value get(const char* verb, const Value& source, int player_index = 0, int alternate = 0)
    {
        return Call(s, "input_binding_get", {Value(verb), source, Value(player_index), Value(alternate)});
    }
    double code_in(const char* verb, int alternate, int player_index = 0)
    {
        const Value b = get(verb, k_keyboard, player_index, alternate);
        return b.is_struct() ? Member(s, b, "value").real() : -1;
    }
    Scenario s{input_fixture::Options()};
};

TEST_F(InputBindings, SetSafeSwapsWithTheCollidingSlotAndConsumesTheVerb)
{
    Call(s, "input_default_key", {Value(68), Value("right")});
    Call(s, "input_default_key", {Value(65), Value("left")});
    s.step(1);
    Call(s, "input_binding_set", {Value("right"), key('A'), Value(0), Value(1)});
    Call(s, "input_binding_set", {Value("left"), key('J'), Value(0), Value(0)});
    const Value a_of_right = get("right", k_keyboard, 0, 1);
    EXPECT_TRUE(Contains(s.log(), "Input: Setting player 0 binding for source=keyboard and mouse, verb=right, alt=1 to \"A\""));

    EXPECT_TRUE(Call(s, "input_binding_set_safe", {Value("left"), key('A')}).truthy());
    const Value left0 = get("left", k_keyboard);
    EXPECT_EQ(left0.object(), a_of_right.object()) << "left 0 holds the very record right held";
    EXPECT_EQ(code_in("right", 1), 'J');
    EXPECT_TRUE(Contains(s.log(), "Input: Collision found with source=keyboard and mouse, verb=right, alternate=1"));
    const Value left_state = Member(s, Member(s, player(0), "verbs"), "left");
    EXPECT_TRUE(Member(s, left_state, "consumed").truthy());

    // Into an empty slot: the slot takes the colliding record, the colliding slot empties.
    EXPECT_TRUE(Call(s, "input_binding_set_safe", {Value("left"), key('J'), Value(0), Value(3)}).truthy());
    EXPECT_EQ(code_in("left", 3), 'J');
    EXPECT_EQ(code_in("right", 1), -1);
    // The record already in the slot: nothing moves.
    EXPECT_TRUE(Call(s, "input_binding_set_safe", {Value("left"), key('J'), Value(0), Value(3)}).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: New binding (J) is the same as existing binding for source=keyboard and "
                                  "mouse, verb=left, alternate=3"));
    EXPECT_EQ(code_in("left", 3), 'J');
    // No collision: stored as given.
    const Value k = key('K');
    EXPECT_TRUE(Call(s, "input_binding_set_safe", {Value("jump"), k, Value(0), Value(2)}).truthy());
    EXPECT_EQ(get("jump", k_keyboard, 0, 2).object(), k.object());
    // Two slots with K: a warning, and only the first takes part.
    Call(s, "input_binding_set", {Value("jump"), key('K'), Value(0), Value(4)});
    Call(s, "input_binding_set_safe", {Value("left"), key('K')});
    EXPECT_TRUE(Contains(s.log(), "Input: Warning! More than one binding collision found, resolution may not be desirable"));
    EXPECT_EQ(code_in("left", 0), 'K');
    EXPECT_EQ(code_in("jump", 2), 'A') << "the first collision took left 0's A";
    EXPECT_EQ(code_in("jump", 4), 'K');
    // No binding: false, nothing else.
    for (const Value& v : {Value(3), Value("A")}) {
        EXPECT_FALSE(Call(s, "input_binding_set_safe", {Value("left"), v}).truthy());
    }
    EXPECT_TRUE(Contains(s.log(), "Input: Value isn't a binding, ignoring"));
}

TEST_F(InputBindings, QueriesAndChangesCheckTheirArgumentsFirst)
{
    const std::string alt_large = "Input:\n\"alternate\" argument too large (20 vs. 20)\nIncrease "
                                  "INPUT_MAX_ALTERNATE_BINDINGS for more alternate binding slots\n ";
    const std::string bad_source = "Input:\nInvalid source provided (0)\nPlease use INPUT_SOURCE.KEYBOARD_AND_MOUSE "
                                   "or INPUT_SOURCE.GAMEPAD\n ";
    struct Case {
        const char* function;
        std::vector<Value> args;
        std::string error;
    };
    const Case cases[] = {
        {"input_binding_get", {Value("v"), k_keyboard, Value(4)}, k_too_large_player},
        {"input_binding_get", {Value("v"), k_keyboard, Value(-1)}, "Input:\nInvalid player index provided (-1)\n "},
        {"input_binding_get", {Value("v"), k_keyboard, Value(0), Value(20)}, alt_large},
        {"input_binding_get", {Value("v"), k_keyboard, Value(0), Value(-1)}, "Input:\nInvalid \"alternate\" argument (-1)\n "},
        {"input_binding_remove", {Value("v"), Value(int64_t(0)), Value(9)}, bad_source},
        {"input_binding_remove", {Value("v"), Value(), Value(0)},
         "Input:\nInvalid source provided (undefined)\nPlease use INPUT_SOURCE.KEYBOARD_AND_MOUSE or INPUT_SOURCE.GAMEPAD\n "},
        {"input_binding_remove", {Value("v"), k_keyboard, Value(0), Value(20)}, alt_large},
        {"input_binding_set", {Value("v"), Value(3), Value(0), Value(20)}, alt_large},
        {"input_binding_set", {Value("v"), Value(3)}, "Input:\nValue provided is not a binding\n "},
        {"input_binding_set", {Value("v"), Value(3), Value(4)}, k_too_large_player},
        {"input_binding_swap", {Value("a"), Value(0), Value("b"), Value(0), k_keyboard, Value(4)}, k_too_large_player},
        {"input_binding_get_collisions", {Value(3)}, "Input:\nValue provided is not a binding\n "},
        {"input_binding_get_collisions", {Value(3), Value(-1)}, "Input:\nInvalid player index provided (-1)\n "},
        {"input_axis_threshold_get", {Value(32785), Value(-3)}, "Input:\nInvalid player index provided (-3)\n "},
        {"input_axis_threshold_set", {Value(32785), Value(0.1), Value(0.9), Value(4)}, k_too_large_player},
    };
    Call(s, "input_binding_set", {Value("v"), key('V')});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function + (" -> " + c.error));
        EXPECT_EQ(ErrorOf(s, c.function, c.args), c.error);
    }
    EXPECT_EQ(code_in("v", 0), 'V') << "no failed call changed anything";
    EXPECT_TRUE(get("nothing", k_keyboard).is_undefined());
    EXPECT_TRUE(get("v", k_keyboard, 0, 19).is_undefined());
    EXPECT_EQ(Call(s, "input_binding_get_name", {get("v", k_keyboard)}).text(), "V");
    for (const Value& v : {Value(), Value(3), Call(s, "array_create", {Value(0)})})
        EXPECT_EQ(Call(s, "input_binding_get_name", {v}).text(), "binding unknown");
    // Only a verb: player 0, slot 0, the player's current source (none: nothing there).
    EXPECT_TRUE(Call(s, "input_binding_get", {Value("v")}).is_undefined());
    Call(s, "input_player_source_set", {k_keyboard});
    EXPECT_EQ(Member(s, Call(s, "input_binding_get", {Value("v")}), "value").real(), 'V');

    Call(s, "input_binding_set", {Value("v"), key('W'), Value(0), Value(1)});
    Call(s, "input_binding_remove", {Value("v"), k_keyboard, Value(0), Value(1)});
    EXPECT_TRUE(Contains(s.log(), "Input: Removing binding for player 0, source=keyboard and mouse, verb=v, alt=1"));
    EXPECT_TRUE(get("v", k_keyboard, 0, 1).is_undefined());
    EXPECT_EQ(code_in("v", 0), 'V') << "only the named slot empties";

    // Thresholds: 2.7 is player 2; an axis without a record gets the defaults.
    const Value set = Call(s, "input_axis_threshold_set", {Value(32786), Value(0.1), Value(0.8), Value(2.7)});
    EXPECT_EQ(Member(s, set, "mini").real(), 0.1);
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32786), Value(2)}), "maxi").real(), 0.8);
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32786)}), "mini").real(), 0.3);
}

TEST_F(InputBindings, CollisionsCompareTypeValueAndDirectionWithinOneSource)
{
    Call(s, "input_binding_set", {Value("fire"), binding("set_gamepad_button", {Value(32769)}), Value(0), Value(2)});
    Call(s, "input_binding_set", {Value("jump"), binding("set_gamepad_axis", {Value(32769), Value(false)})});
    Call(s, "input_binding_set", {Value("left"), binding("set_gamepad_axis", {Value(32785), Value(true)})});

    const Value found = Call(s, "input_binding_get_collisions", {binding("set_gamepad_button", {Value(32769)})});
    ASSERT_EQ(Call(s, "array_length", {found}).real(), 1) << "the axis record of the same code does not collide";
    EXPECT_EQ(Member(s, At(s, found, 0), "verb").text(), "fire");
    EXPECT_EQ(Member(s, At(s, found, 0), "alternate").real(), 2);

    // A held record finds itself; the direction counts, and undefined is not false.
    const Value left = get("left", k_gamepad);
    EXPECT_EQ(Call(s, "array_length", {Call(s, "input_binding_get_collisions", {left})}).real(), 1);
    const Value right = binding("set_gamepad_axis", {Value(32785), Value(false)});
    EXPECT_EQ(Call(s, "array_length", {Call(s, "input_binding_get_collisions", {right})}).real(), 0);
    const Value button = binding("set_gamepad_button", {Value(32770)});
    Call(s, "input_binding_set", {Value("b"), button});
    const Value with_false = binding("set_gamepad_button", {Value(32770)});
    Call(s, "variable_struct_set", {with_false, Value("axis_negative"), Value(false)});
    EXPECT_EQ(Call(s, "array_length", {Call(s, "input_binding_get_collisions", {with_false})}).real(), 0);
    // Another player has none.
    EXPECT_EQ(Call(s, "array_length", {Call(s, "input_binding_get_collisions", {left, Value(1)})}).real(), 0);
}

TEST_F(InputBindings, SwapExchangesTwoSlotsOfTheCurrentSource)
{
    Call(s, "input_binding_set", {Value("a"), key('A')});
    Call(s, "input_binding_set", {Value("b"), key('B')});
    Call(s, "input_player_source_set", {k_keyboard});
    Call(s, "input_binding_swap", {Value("a"), Value(0), Value("b"), Value(0)});
    EXPECT_EQ(code_in("a", 0), 'B');
    EXPECT_EQ(code_in("b", 0), 'A');
    Call(s, "input_binding_swap", {Value("a"), Value(0), Value("a"), Value(0)});
    EXPECT_EQ(code_in("a", 0), 'B') << "a slot swapped with itself keeps its record";
    Call(s, "input_binding_swap", {Value("a"), Value(0), Value("c"), Value(5)});
    EXPECT_TRUE(get("a", k_keyboard).is_undefined());
    EXPECT_EQ(code_in("c", 5), 'B');
    Call(s, "input_binding_swap", {Value("x"), Value(0), Value("y"), Value(0), k_keyboard});
    EXPECT_TRUE(get("x", k_keyboard).is_undefined());
    EXPECT_TRUE(get("y", k_keyboard).is_undefined());
}

// JSON text compared as parsed values, whatever the order of members.
bool parse_equal(const std::string& a, const std::string& b)
{
    json_object* x = json_tokener_parse(a.c_str());
    json_object* y = json_tokener_parse(b.c_str());
    const bool equal = x != nullptr && y != nullptr && json_object_equal(x, y);
    json_object_put(x);
    json_object_put(y);
    return equal;
}

TEST_F(InputBindings, WrittenBindingsReadBackIntoEveryPlayer)
{
    const std::string empty = "{\"axis_thresholds\":{}}";
    EXPECT_EQ(Call(s, "input_bindings_write", {Value(0)}).text(), empty);
    EXPECT_EQ(Call(s, "input_bindings_write").text(), "[" + empty + "," + empty + "," + empty + "," + empty + "]");

    Call(s, "input_default_key", {Value(65), Value("left")});
    Call(s, "input_default_mouse_wheel_up", {Value("zoom")});
    Call(s, "input_default_gamepad_axis", {Value(32785), Value(true), Value("left"), Value(2)});
    Call(s, "input_binding_set", {Value("jump"), key('/'), Value(3), Value(19)});
    Call(s, "input_axis_threshold_set", {Value(32785), Value(0.25), Value(0.75), Value(1)});
    const std::string first = Call(s, "input_bindings_write").text();
    EXPECT_NE(first.find("\"value\":65.0"), std::string::npos) << first;
    EXPECT_NE(first.find("\"32785\":{"), std::string::npos) << first;
    EXPECT_EQ(first.find(": "), std::string::npos) << "compact";
    EXPECT_EQ(first.find(", "), std::string::npos) << "compact";
    EXPECT_EQ(first.find('\n'), std::string::npos) << "compact";

    json_object* all = json_tokener_parse(first.c_str());
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(json_object_array_length(all), 4u);
    json_object *kbm = nullptr, *left = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json_object_array_get_idx(all, 0), "keyboard and mouse", &kbm));
    ASSERT_TRUE(json_object_object_get_ex(kbm, "left", &left));
    ASSERT_EQ(json_object_array_length(left), 20u);
    EXPECT_EQ(json_object_array_get_idx(left, 19), nullptr) << "empty slots are null";
    json_object *zoom = nullptr, *value = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(kbm, "zoom", &zoom));
    ASSERT_TRUE(json_object_object_get_ex(json_object_array_get_idx(zoom, 0), "value", &value));
    EXPECT_EQ(value, nullptr) << "a wheel binding's value is null";
    json_object_put(all);

    // Clear everyone, read back, write again.
    for (int p = 0; p < 4; ++p) Call(s, "input_bindings_read", {Value(empty), Value(p)});
    EXPECT_EQ(Call(s, "input_binding_get", {Value("left"), k_keyboard}).is_undefined(), true);
    Call(s, "input_bindings_read", {Value(first)});
    EXPECT_EQ(code_in("left", 0), 65);
    EXPECT_EQ(code_in("jump", 19, 3), '/');
    EXPECT_EQ(Member(s, get("left", k_keyboard), "label").text(), "A");
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32785), Value(1)}), "maxi").real(), 0.75);
    const std::string second = Call(s, "input_bindings_write").text();
    EXPECT_TRUE(parse_equal(first, second)) << first << "\n" << second;
    s.step(2);
    EXPECT_TRUE(s.running());
}

TEST_F(InputBindings, ReadingRefusesBadTextBeforeChangingPlayers)
{
    Call(s, "input_binding_set", {Value("keep"), key('K'), Value(0)});
    Call(s, "input_binding_set", {Value("keep"), key('L'), Value(2)});
    const std::string one = Call(s, "input_bindings_write", {Value(1)}).text();

    // Text that is no JSON: the reader's error (which ends the call in the game; the harness
    // reports the first error the call threw), and nothing changes.
    EXPECT_EQ(ErrorOf(s, "json_parse", {Value("oops")}), "JSON parse error : unexpected character");
    EXPECT_NE(ErrorOf(s, "input_bindings_read", {Value("oops")}), "");
    EXPECT_NE(ErrorOf(s, "input_bindings_read", {Value("oops"), Value(0)}), "");
    EXPECT_EQ(ErrorOf(s, "input_bindings_read", {Value(""), Value(0)}), "Input:\nBindings to read are not a struct (undefined)\n ");
    EXPECT_EQ(ErrorOf(s, "input_bindings_read", {Value(one)}), "trying to index variable that is not an array");
    EXPECT_EQ(ErrorOf(s, "input_bindings_write", {Value(-2)}), "Input:\nInvalid player index provided (-2)\n ");
    EXPECT_EQ(ErrorOf(s, "input_bindings_read", {Value(one), Value(4)}), k_too_large_player);
    EXPECT_EQ(ErrorOf(s, "input_bindings_read", {Value("[1,2,3,4]")}), "Input:\nBindings to read are not a struct (1)\n ");
    EXPECT_EQ(code_in("keep", 0, 0), 'K');
    EXPECT_EQ(code_in("keep", 0, 2), 'L');

    // One player's text into player 2 only.
    Call(s, "input_bindings_read", {Value(one), Value(2)});
    EXPECT_EQ(code_in("keep", 0, 2), -1);
    EXPECT_EQ(code_in("keep", 0, 0), 'K');
    // Two configs for four players: 0 and 1 take theirs, then the array error; 2 and 3 keep.
    Call(s, "input_binding_set", {Value("keep"), key('M'), Value(3)});
    EXPECT_EQ(ErrorOf(s, "input_bindings_read", {Value("[" + one + "," + one + "]")}),
              "index out of bounds request 2 maximum size is 2");
    EXPECT_EQ(code_in("keep", 0, 0), -1);
    EXPECT_EQ(code_in("keep", 0, 3), 'M');
}

// A controls file edited by hand or damaged: bindings the players could not read every frame
// are dropped with a trace, the rest is repaired, and the game goes on.
TEST_F(InputBindings, ReadingDropsBindingsThePlayerCouldNotRead)
{
    Call(s, "input_default_key", {Value(65), Value("left")});
    Call(s, "input_default_gamepad_axis", {Value(32785), Value(true), Value("left")});
    const std::string nulls = ",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null";
    const std::string config =
        "{\"axis_thresholds\":{\"32785\":{\"mini\":\"x\"},\"32786\":{\"mini\":0.1,\"maxi\":0.9}},"
        "\"keyboard and mouse\":{\"left\":[{\"type\":\"key\",\"value\":\"x\",\"axis_negative\":null,\"label\":\"X\"},"
        "{\"type\":\"key\",\"value\":66}" + nulls + "],"
        "\"right\":[{\"type\":\"telepathy\",\"value\":1,\"axis_negative\":null,\"label\":\"?\"},"
        "{\"type\":\"mouse wheel up\",\"label\":\"\"}" + nulls + "],"
        "\"up\":7},"
        "\"gamepad\":{\"left\":[{\"type\":\"gamepad axis\",\"value\":32785,\"axis_negative\":\"yes\",\"label\":\"\"},"
        "{\"type\":\"gamepad axis\",\"value\":32785,\"axis_negative\":true}" + nulls + "]},"
        "\"none\":5}";
    Call(s, "input_bindings_read", {Value(config), Value(0)});
    for (const char* line :
         {"Input: Warning! Binding for verb \"left\" (source \"keyboard and mouse\", alternate 0) has type \"key\" and "
          "value \"x\" that cannot be read, dropping it",
          "Input: Warning! Binding for verb \"right\" (source \"keyboard and mouse\", alternate 0) has type "
          "\"telepathy\" and value \"1\" that cannot be read, dropping it",
          "Input: Warning! Bindings for verb \"up\" (source \"keyboard and mouse\") are not an array, dropping them",
          "Input: Warning! Bindings for source \"none\" are not a struct, dropping them",
          "Input: Warning! Axis threshold for 32785 is not a pair of numbers, dropping it"}) {
        EXPECT_TRUE(Contains(s.log(), line)) << line;
    }
    EXPECT_TRUE(get("left", k_keyboard).is_undefined());
    const Value b = get("left", k_keyboard, 0, 1);
    EXPECT_EQ(Member(s, b, "label").text(), "B") << "a missing label is computed";
    EXPECT_TRUE(Member(s, b, "axis_negative").is_undefined());
    EXPECT_TRUE(Call(s, "variable_struct_exists", {b, Value("axis_negative")}).truthy());
    const Value keeps = get("right", k_keyboard, 0, 1);
    EXPECT_EQ(Member(s, keeps, "label").text(), "") << "a label present stays, also when empty";
    EXPECT_TRUE(get("left", k_gamepad).is_undefined());
    EXPECT_EQ(Member(s, get("left", k_gamepad, 0, 1), "label").text(), "gamepad thumbstick l left");
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32786)}), "mini").real(), 0.1);

    // The player reads its source every frame without an error, on both sources.
    const int pad = s.pad_attach();
    Call(s, "input_player_source_set", {k_keyboard});
    s.step(30);
    Call(s, "input_player_gamepad_set", {Value(0)});
    Call(s, "input_player_source_set", {k_gamepad});
    s.pad_axis(pad, "leftx", -1.0);
    s.step(30);
    EXPECT_TRUE(s.running());
    EXPECT_TRUE(Call(s, "input_check", {Value("left")}).truthy());
    // Without any thresholds member the player still reads its axes.
    Call(s, "input_bindings_read", {Value("{\"gamepad\":{}}"), Value(0)});
    Call(s, "input_binding_set", {Value("left"), binding("set_gamepad_axis", {Value(32785), Value(true)})});
    s.step(2);
    EXPECT_TRUE(Call(s, "input_check", {Value("left")}).truthy());
}

TEST_F(InputBindings, CopyAndResetStoreDuplicates)
{
    Call(s, "input_default_key", {Value(65), Value("left")});
    Call(s, "input_default_gamepad_button", {Value(32769), Value("jump")});
    Call(s, "input_binding_set", {Value("left"), key('Q'), Value(1), Value(1)});
    Call(s, "input_binding_set", {Value("left"), key('Z'), Value(0), Value(0)});
    Call(s, "input_bindings_copy", {Value(0), Value(1)});
    EXPECT_EQ(code_in("left", 0, 1), 'Z');
    EXPECT_EQ(code_in("left", 1, 1), 'Q') << "a slot the source leaves empty keeps its binding";
    EXPECT_NE(get("left", k_keyboard, 1).object(), get("left", k_keyboard, 0).object());
    Call(s, "input_bindings_copy", {At(s, Global(s, "__input_players"), 2), Value(3)});
    EXPECT_EQ(ErrorOf(s, "input_bindings_copy", {Value(-1), Value(0)}), "Input:\nInvalid source player index provided (-1)\n ");
    EXPECT_EQ(ErrorOf(s, "input_bindings_copy", {Value(0), Value(4)}),
              "Input:\nDestination player index too large (4 vs. 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ");

    Call(s, "input_axis_threshold_set", {Value(32785), Value(0.5), Value(0.6)});
    Call(s, "input_binding_set", {Value("jump"), binding("set_gamepad_button", {Value(32772)})});
    Call(s, "input_bindings_reset", {k_keyboard, Value(0)});
    EXPECT_TRUE(Contains(s.log(), "Input: Resetting keyboard and mouse bindings for player 0"));
    EXPECT_EQ(code_in("left", 0), 65);
    const Value fresh = get("left", k_keyboard);
    EXPECT_EQ(Member(s, get("jump", k_gamepad), "value").real(), 32772) << "gamepad bindings stay";
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32785)}), "mini").real(), 0.3);
    const Value defaults = Member(s, Member(s, Global(s, "__input_default_player"), "config"), "keyboard and mouse");
    EXPECT_NE(At(s, Member(s, defaults, "left"), 0).object(), fresh.object()) << "a duplicate, not the template";

    Call(s, "input_axis_threshold_set", {Value(32785), Value(0.5), Value(0.6), Value(2)});
    Call(s, "input_bindings_reset", {Value(-3), Value(-3), Value(false)});
    for (int p = 0; p < 4; ++p)
        for (const char* source : {"keyboard and mouse", "gamepad"})
            EXPECT_TRUE(Contains(s.log(), std::string("Input: Resetting ") + source + " bindings for player " + std::to_string(p)));
    EXPECT_EQ(Member(s, get("jump", k_gamepad), "value").real(), 32769);
    EXPECT_EQ(code_in("left", 1, 1), -1);
    EXPECT_EQ(Member(s, Call(s, "input_axis_threshold_get", {Value(32785), Value(2)}), "mini").real(), 0.5);

    Call(s, "input_bindings_reset", {Value(int64_t(0))});
    EXPECT_TRUE(Contains(s.log(), "Input: Warning! Cannot reset bindings for INPUT_SOURCE.NONE"));
    EXPECT_EQ(ErrorOf(s, "input_bindings_reset", {Value(3)}),
              "Input:\nSource (3) not recognised\nPlease use the INPUT_SOURCE enum\n ");
}

} // namespace
