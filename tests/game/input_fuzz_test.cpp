// The input library's readers of outside text, fed mutated inputs from a fixed seed: the CSV
// reader, the controller database loader together with the mapping set-up that reads a
// definition's entries and the mappings that then read the pad, and the bindings JSON reader.
// Whatever the text, the game goes on: each call either answers in shape or raises an error,
// and the players keep stores they can read every frame. Run it under the sanitizer builds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/input_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;
using input_fixture::At;
using input_fixture::Call;
using input_fixture::Global;
using input_fixture::Member;

// A few edits of a seed text: bytes inserted (the characters the readers treat specially among
// them), removed, or a stretch repeated.
std::string mutate(std::mt19937& random, const std::string& seed)
{
    static const char k_special[] = ",\"\r\n:+-~.#abh019{}[]";
    std::string text = seed;
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; ++e) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 4) {
        case 0: text.insert(at, 1, k_special[random() % (sizeof k_special - 1)]); break;
        case 1: text.insert(at, 1, char(1 + random() % 255)); break;
        case 2:
            if (at < text.size()) text.erase(at, 1 + random() % 4);
            break;
        default:
            if (at < text.size()) text.insert(at, text.substr(at, 1 + random() % 12));
        }
    }
    return text;
}

TEST(InputFuzz, TheCsvReaderAlwaysAnswersRowsOfCells)
{
    Scenario s{input_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    std::mt19937 random(42);
    const std::string seeds[] = {"PS4Controller,4c05c405,4c05cc09\r\nXBoxOneController,5e04d102\n",
                                 "all,description contains,\"a, b\",c\"\"d\nwindows,vid,7e05", ""};
    for (int i = 0; i < 300; ++i) {
        const std::string text = mutate(random, seeds[i % 3]);
        SCOPED_TRACE(text);
        const Value rows = Call(s, "__input_csv_to_array", {Value(text)});
        ASSERT_TRUE(rows.is_array());
        const int count = int(Call(s, "array_length", {rows}).real());
        ASSERT_GE(count, 1);
        for (int r = 0; r < count; ++r) {
            const Value row = At(s, rows, r);
            ASSERT_TRUE(row.is_array());
            ASSERT_GE(Call(s, "array_length", {row}).real(), 1) << "a row is never empty";
            ASSERT_TRUE(At(s, row, 0).is_string());
        }
    }
}

TEST(InputFuzz, DatabaseTextAndTheMappingsMadeFromItNeverStopTheGame)
{
    Scenario s{input_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    const int pad = s.joystick_attach("Fuzz Pad", 0x054C, 0x05C4, 6, 12, 2);
    s.step(1);
    const Value slot = At(s, Global(s, "__input_gamepads"), 4);
    ASSERT_TRUE(slot.is_struct());
    std::mt19937 random(7);
    const std::string seed = "030000004c050000c405000000000000,Fuzz Pad,a:b0,b:b1,dpup:h0.1,-leftx:a0,+leftx:a3,"
                             "lefty:-a1~,+righttrigger:a5,lefttrigger:+a2,-rightx:h1.8,+rightx:h1.2,platform:Windows,\n";
    for (int i = 0; i < 200; ++i) {
        const std::string text = mutate(random, seed);
        SCOPED_TRACE(text);
        const scenario::Answer loaded = s.call("__input_load_sdl2_from_string", {Value(text)});
        ASSERT_TRUE(loaded.ok) << loaded.error;
        const Value discover = Member(s, slot, "discover");
        discover.call_on(slot, nullptr, 0);
        s.joystick_axis(pad, int32_t(random() % 6), double(int(random() % 201) - 100) / 100.0);
        s.joystick_hat(pad, int32_t(random() % 2), int32_t(random() % 16));
        s.joystick_button(pad, int32_t(random() % 12), random() % 2 == 0);
        s.step(1);
        ASSERT_TRUE(s.running());
        for (int input = 32769; input <= 32788; ++input) {
            const double v = Call(s, "input_gamepad_value", {Value(4), Value(input)}).real();
            ASSERT_TRUE(v == v) << "input " << input << " reads a number";
        }
    }
}

TEST(InputFuzz, BindingsTextEitherLoadsReadablyOrIsRefused)
{
    Scenario s{input_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    Call(s, "input_default_key", {Value(65), Value("left")});
    Call(s, "input_default_mouse_wheel_up", {Value("zoom")});
    Call(s, "input_default_gamepad_axis", {Value(32785), Value(true), Value("left")});
    Call(s, "input_default_gamepad_button", {Value(32769), Value("jump")});
    Call(s, "input_axis_threshold_set", {Value(32785), Value(0.2), Value(0.9)});
    const int pad = s.pad_attach();
    s.step(1);
    Call(s, "input_player_gamepad_set", {Value(0)});
    const std::string seed = Call(s, "input_bindings_write").text();
    std::mt19937 random(11);
    for (int i = 0; i < 150; ++i) {
        const std::string text = mutate(random, seed);
        SCOPED_TRACE(text);
        s.call("input_bindings_read", {Value(text)});
        for (int p = 0; p < 4; ++p) ASSERT_TRUE(Member(s, At(s, Global(s, "__input_players"), p), "config").is_struct());
        Call(s, "input_player_source_set", {Value(int64_t(1 + i % 2))});
        s.pad_axis(pad, "leftx", (i % 3) - 1.0);
        s.step(1);
        ASSERT_TRUE(s.running());
        ASSERT_TRUE(s.call("input_check", {Value("left")}).ok);
        const scenario::Answer written = s.call("input_bindings_write");
        ASSERT_TRUE(written.ok) << written.error;
    }
}

} // namespace
