// The text library's small records and shared objects in the fixture game: the colour names,
// the null element and null model the start-up keeps, the font and line records, and the
// default template an element starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;

// A struct's member names, sorted (the runtime lists them in its own order).
std::vector<std::string> names_of(Scenario& s, const Value& target)
{
    std::vector<std::string> out;
    const Value names = Call(s, "variable_struct_get_names", {target});
    for (int i = 0; i < Call(s, "array_length", {names}).to_int(); ++i) out.push_back(names.at(i).text());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

const struct {
    const char* name;
    double value;
} k_colours[] = {
    {"c_aqua", 16776960},   {"c_black", 0},           {"c_blue", 16711680},     {"c_dkgray", 4210752},
    {"c_dkgrey", 4210752},  {"c_fuchsia", 16711935},  {"c_gray", 8421504},      {"c_green", 32768},
    {"c_grey", 8421504},    {"c_lime", 65280},        {"c_ltgray", 12632256},   {"c_ltgrey", 12632256},
    {"c_maroon", 128},      {"c_navy", 8388608},      {"c_olive", 32896},       {"c_orange", 4235519},
    {"c_purple", 8388736},  {"c_red", 255},           {"c_silver", 12632256},   {"c_teal", 8421376},
    {"c_white", 16777215},  {"c_yellow", 65535},      {"c_coquelicot", 14591},  {"c_smaragdine", 7718992},
    {"c_xanadu", 7898739},  {"c_amaranth", 5254117},
};

TEST(FolioColours, HoldTheTwentySixNamesWhicheverStartUpRunsFirst)
{
    for (bool colours_first : {false, true}) {
        SCOPED_TRACE(colours_first ? "colour table first" : "library start-up first");
        Scenario s{folio_fixture::Options({}, colours_first)};
        ASSERT_TRUE(s.started()) << s.error();
        const Value map = Global(s, "__folio_colours");
        EXPECT_EQ(Call(s, "ds_map_size", {map}).real(), 26);
        for (const auto& c : k_colours) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Call(s, "__folio_process_colour", {Value(c.name)}).real(), c.value);
        }
        // Names are exact: another case is no colour.
        const Answer upper = s.call("__folio_process_colour", {Value("C_RED")});
        EXPECT_FALSE(upper.ok);
        EXPECT_NE(upper.error.find("Colour \"C_RED\" not recognised"), std::string::npos) << upper.error;
    }
}

TEST(FolioColours, RgbToBgrSwapsTheLowAndThirdBytesAndDropsTheRest)
{
    Scenario s{folio_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    const struct {
        double in, out;
    } cases[] = {{16711680, 255}, {255, 16711680}, {65280, 65280}, {16777215, 16777215}, {305419896, 7886388},
                 {0xFF3800, 14591}, {12.75, 786432}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Call(s, "folio_rgb_to_bgr", {Value(c.in)}).real(), c.out);
    }
}

class FolioRecords : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Scenario s{folio_fixture::Options()};
};

TEST_F(FolioRecords, NullElementBoxIsAPointAtTheDrawingPosition)
{
    const Value element = Global(s, "__folio_null_element");
    const Value box = CallMethod(s, element, "get_bbox", {10, 20, 5, 5, 5, 5});
    EXPECT_EQ(names_of(s, box).size(), 14u);
    for (const char* x : {"left", "right", "x0", "x1", "x2", "x3"}) EXPECT_EQ(Member(s, box, x).real(), 10) << x;
    for (const char* y : {"top", "bottom", "y0", "y1", "y2", "y3"}) EXPECT_EQ(Member(s, box, y).real(), 20) << y;
    EXPECT_EQ(Member(s, box, "width").real(), 0);
    EXPECT_EQ(Member(s, box, "height").real(), 0);

    // Without a position the coordinates are undefined; each call makes a struct of its own.
    const Value empty = CallMethod(s, element, "get_bbox");
    EXPECT_TRUE(Member(s, empty, "left").is_undefined());
    EXPECT_TRUE(Member(s, empty, "y3").is_undefined());
    EXPECT_EQ(Member(s, empty, "width").real(), 0);
    Call(s, "variable_struct_set", {box, Value("left"), Value(99)});
    EXPECT_EQ(Member(s, CallMethod(s, element, "get_bbox", {10, 20}), "left").real(), 10);
}

TEST_F(FolioRecords, NullElementChainsEverySetterAndAnswersFixedValues)
{
    const Value element = Global(s, "__folio_null_element");
    const char* const setters[] = {
        "overwrite", "starting_format", "align", "blend", "transform", "origin", "wrap", "fit_to_box",
        "line_height", "template", "page", "fog", "ignore_command_tags", "bezier", "typewriter_off",
        "typewriter_reset", "typewriter_in", "typewriter_out", "typewriter_skip", "typewriter_sound",
        "typewriter_sound_per_char", "typewriter_function", "typewriter_pause", "typewriter_unpause",
        "typewriter_ease", "animation_tick_speed", "animation_sync", "animation_wave", "animation_shake",
        "animation_rainbow", "animation_wobble", "animation_pulse", "animation_wheel", "animation_cycle",
        "animation_jitter", "animation_blink", "msdf_shadow", "msdf_border", "msdf_feather"};
    for (const char* name : setters) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CallMethod(s, element, name, {1, Value("x"), 3}) == element);
    }
    const struct {
        const char* name;
        Value answer;
    } queries[] = {
        {"get_width", 0.0},           {"get_height", 0.0},         {"get_page", 0.0},
        {"get_pages", 0.0},           {"get_page_height", 0.0},    {"get_page_width", 0.0},
        {"on_last_page", true},       {"get_typewriter_state", 1.0}, {"get_typewriter_paused", false},
        {"get_typewriter_pos", 0.0},  {"get_wrapped", false},      {"get_line_count", 0.0},
        {"get_ltrb_array", Value()},  {"draw", Value()},           {"flush", Value()},
        {"build", Value()},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        const Value a = CallMethod(s, element, q.name, {7, 8});
        EXPECT_EQ(a.kind(), q.answer.kind());
        EXPECT_TRUE(a == q.answer) << a.text();
    }
    // A chain ends in draw's undefined; the element holds nothing of its own.
    const Value chained = CallMethod(s, CallMethod(s, CallMethod(s, element, "align", {1, 1}), "wrap", {100}),
                                     "typewriter_in", {1, 0});
    EXPECT_TRUE(chained == element);
    EXPECT_TRUE(CallMethod(s, chained, "draw", {10, 10}).is_undefined());
    EXPECT_TRUE(names_of(s, element).empty());

    // A second null element is another empty struct that answers the same.
    const Value second = Call(s, "fx_new", {Value("__folio_class_null_element")});
    EXPECT_FALSE(second == element);
    EXPECT_EQ(CallMethod(s, second, "get_typewriter_state").real(), 1);
    EXPECT_TRUE(CallMethod(s, second, "page", {2}) == second);
}

TEST_F(FolioRecords, NullModelAnswersEmptyAndRefusesGlyphBoxes)
{
    const Value model = Global(s, "__folio_null_model");
    EXPECT_EQ(names_of(s, model),
              sorted({"last_drawn", "flushed", "valign", "uses_standard_font", "uses_msdf_font"}));
    EXPECT_FALSE(Member(s, model, "flushed").truthy());
    EXPECT_EQ(Member(s, model, "valign").real(), 0);
    for (const char* q : {"get_width", "get_height", "get_pages", "get_line_count"})
        EXPECT_EQ(CallMethod(s, model, q, {0}).real(), 0) << q;
    EXPECT_FALSE(CallMethod(s, model, "get_wrapped").truthy());
    for (const char* nothing : {"draw", "flush", "reset"})
        EXPECT_TRUE(CallMethod(s, model, nothing, {1, 2}).is_undefined()) << nothing;

    const Value a = CallMethod(s, model, "get_bbox"), b = CallMethod(s, model, "get_bbox");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(names_of(s, a), sorted({"left", "top", "right", "bottom", "width", "height"}));
    Call(s, "variable_struct_set", {a, Value("width"), Value(5)});
    EXPECT_EQ(Member(s, b, "width").real(), 0);
    const Value pages = CallMethod(s, model, "get_page_array");
    EXPECT_EQ(Call(s, "array_length", {pages}).real(), 0);
    EXPECT_FALSE(pages == CallMethod(s, model, "get_page_array"));

    const Answer ltrb = s.call("fx_call_method", {model, Value("get_ltrb_array")});
    EXPECT_FALSE(ltrb.ok);
    EXPECT_NE(ltrb.error.find("FOLIO_CREATE_GLYPH_LTRB_ARRAY is not enabled\nPlease set this macro to <true> to use "
                              "this function"),
              std::string::npos)
        << ltrb.error;
}

TEST_F(FolioRecords, FontRecordRegistersItselfWithItsEighteenMembers)
{
    const Value font = Call(s, "fx_new", {Value("__folio_class_font"), Value("fMine"), Value("runtime")});
    EXPECT_EQ(names_of(s, font),
              sorted({"name", "type", "path", "glyphs_map", "glyphs_array", "glyph_min", "glyph_max",
                                        "space_width", "mapstring", "separation", "msdf_range", "xscale", "yscale",
                                        "scale_dist", "style_regular", "style_bold", "style_italic",
                                        "style_bold_italic"}));
    EXPECT_TRUE(Call(s, "__folio_get_font_data", {Value("fMine")}) == font);
    EXPECT_EQ(Member(s, font, "glyph_min").real(), 32);
    EXPECT_EQ(Member(s, font, "scale_dist").real(), 1);

    // A second record of the name replaces the first in the table.
    const Value again = Call(s, "fx_new", {Value("__folio_class_font"), Value("fMine"), Value("sprite")});
    EXPECT_TRUE(Call(s, "__folio_get_font_data", {Value("fMine")}) == again);

    // copy_to shares every member but the name and kind.
    const Value map = Call(s, "ds_map_create");
    Call(s, "variable_struct_set", {font, Value("glyphs_map"), map});
    Call(s, "variable_struct_set", {font, Value("xscale"), Value(3)});
    const Value target = Call(s, "fx_new", {Value("__folio_class_font"), Value("fOther"), Value("msdf")});
    EXPECT_TRUE(CallMethod(s, font, "copy_to", {target}).is_undefined());
    EXPECT_EQ(Member(s, target, "name").text(), "fOther");
    EXPECT_EQ(Member(s, target, "type").text(), "msdf");
    EXPECT_EQ(Member(s, target, "glyphs_map").real(), map.real());
    EXPECT_EQ(Member(s, target, "xscale").real(), 3);
}

TEST_F(FolioRecords, LineRecordStartsAtZero)
{
    const Value line = Call(s, "fx_new", {Value("__folio_class_line")});
    const std::vector<std::string> names{"start_char", "last_char", "y", "width", "height", "halign"};
    EXPECT_EQ(names_of(s, line), sorted(names));
    for (const std::string& n : names) EXPECT_EQ(Member(s, line, n).real(), 0) << n;
}

TEST_F(FolioRecords, DefaultTemplateCallsTheNineteenSettersInOrder)
{
    const struct {
        const char* setter;
        std::vector<Value> args;
    } expected[] = {
        {"starting_format", {Value(), 16777215}}, {"align", {0, 0}}, {"blend", {16777215, 1}},
        {"transform", {1, 1, 0}}, {"origin", {0, 0}}, {"wrap", {-1, -1, false}}, {"line_height", {-1, -1}},
        {"typewriter_off", {}}, {"page", {0}}, {"fog", {16777215, 0}}, {"ignore_command_tags", {false}},
        {"animation_wave", {4, 50, 0.2}}, {"animation_shake", {2, 0.4}}, {"animation_rainbow", {0.5, 0.01}},
        {"animation_wobble", {40, 0.15}}, {"animation_pulse", {0.4, 0.1}}, {"animation_wheel", {1, 0.5, 0.2}},
        {"animation_cycle", {0.3, 180, 255}}, {"animation_jitter", {0.8, 1.2, 0.4}},
    };
    for (const char* default_font : {"", "fBody"}) {
        SCOPED_TRACE(default_font);
        if (*default_font) Call(s, "folio_font_set_default", {Value(default_font)});
        const Value element = Call(s, "fx_new", {Value("fx_recorder")});
        Call(s, "fx_with_template", {element});
        const Value calls = Member(s, element, "calls");
        ASSERT_EQ(Call(s, "array_length", {calls}).real(), double(std::size(expected)));
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(expected[i].setter);
            const Value call = calls.at(int(i));
            EXPECT_EQ(call.at(0).text(), expected[i].setter);
            ASSERT_EQ(Call(s, "array_length", {call}).real(), double(expected[i].args.size() + 1));
            for (size_t a = 0; a < expected[i].args.size(); ++a) {
                Value want = expected[i].args[a];
                if (i == 0 && a == 0 && *default_font) want = Value(default_font);
                EXPECT_TRUE(call.at(int(a + 1)) == want) << a << ": " << call.at(int(a + 1)).text();
            }
        }
    }
}

} // namespace
