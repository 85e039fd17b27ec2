// The text library's start-up and utilities in the fixture game: the welcome line once, the
// globals it leaves, the hex and effect tables, the uniform handles, and the six utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;

Value call(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value global(Scenario& s, const std::string& name)
{
    const Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

size_t count_lines(const std::vector<std::string>& log, const std::string& line)
{
    return size_t(std::count(log.begin(), log.end(), line));
}

const char* const k_welcome = "Folio: Welcome to Folio! This is version 1.0.0";

const char* const k_handles[] = {
    "__folio_font_data", "__folio_effects", "__folio_effects_slash", "__folio_buffer",
    "__folio_character_delay_map", "__folio_mcache_dict", "__folio_mcache_name_list", "__folio_ecache_dict",
    "__folio_ecache_list", "__folio_ecache_name_list", "__folio_colours", "__folio_typewriter_events",
    "__folio_vertex_format", "__folio_passthrough_vertex_format", "__folio_u_fTime",
    "__folio_msdf_u_vOutputSize", "__folio_lcg"};

class FolioStartup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Scenario s{folio_fixture::Options()};
};

TEST_F(FolioStartup, WelcomesOnceAndASecondRunChangesNothing)
{
    EXPECT_EQ(count_lines(s.log(), k_welcome), 1u);
    std::vector<std::string> before;
    for (const char* name : k_handles) before.push_back(global(s, name).text());
    const size_t lines = s.log().size();

    call(s, "fx_folio_init_again");
    EXPECT_EQ(s.log().size(), lines) << "a second start-up logs nothing";
    for (size_t i = 0; i < std::size(k_handles); ++i) {
        SCOPED_TRACE(k_handles[i]);
        EXPECT_EQ(global(s, k_handles[i]).text(), before[i]);
    }
}

TEST_F(FolioStartup, LeavesTheLibraryGlobalsInTheirStartingState)
{
    EXPECT_TRUE(global(s, "__folio_default_font").is_undefined());
    EXPECT_FALSE(global(s, "__folio_character_delay").truthy());
    EXPECT_EQ(global(s, "__folio_font_directory").text(), "");
    EXPECT_EQ(call(s, "ds_map_size", {global(s, "__folio_mcache_dict")}).real(), 0);
    EXPECT_EQ(call(s, "ds_map_size", {global(s, "__folio_font_data")}).real(), 0);
    EXPECT_EQ(call(s, "buffer_get_size", {global(s, "__folio_buffer")}).real(), 1024);
    EXPECT_EQ(call(s, "buffer_get_type", {global(s, "__folio_buffer")}).real(), 1);
    EXPECT_EQ(call(s, "array_length", {global(s, "__folio_gc_vbuff_refs")}).real(), 0);
    EXPECT_EQ(call(s, "array_length", {global(s, "__folio_gc_vbuff_ids")}).real(), 0);
    // The seed is the date as a day count with its fraction, times 100; the shared default
    // element's anonymous id then took one step of the generator.
    const double seed = call(s, "date_current_datetime").real() * 100;
    EXPECT_NEAR(global(s, "__folio_lcg").real(), std::fmod(48271.0 * seed, 2147483647.0), 1e-2);

    // The four built-in typewriter events are keys with undefined values.
    const Value events = global(s, "__folio_typewriter_events");
    EXPECT_EQ(call(s, "ds_map_size", {events}).real(), 4);
    for (const char* key : {"pause", "delay", "speed", "/speed"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(call(s, "ds_map_exists", {events, Value(key)}).truthy());
        EXPECT_TRUE(call(s, "ds_map_find_value", {events, Value(key)}).is_undefined());
    }
}

TEST_F(FolioStartup, EffectTagsMapToTheirBitsBothWays)
{
    const char* const tags[] = {"wave", "shake", "rainbow", "wobble", "pulse", "wheel", "cycle", "jitter", "blink"};
    const Value open = global(s, "__folio_effects"), close = global(s, "__folio_effects_slash");
    EXPECT_EQ(call(s, "ds_map_size", {open}).real(), 9);
    EXPECT_EQ(call(s, "ds_map_size", {close}).real(), 9);
    for (int bit = 1; const char* tag : tags) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(call(s, "ds_map_find_value", {open, Value(tag)}).real(), bit);
        EXPECT_EQ(call(s, "ds_map_find_value", {close, Value(std::string("/") + tag)}).real(), bit);
        ++bit;
    }
}

TEST_F(FolioStartup, HexTableReadsDigitsOfBothCasesAndZeroBetween)
{
    EXPECT_EQ(global(s, "__folio_hex_min").real(), 48);
    EXPECT_EQ(global(s, "__folio_hex_max").real(), 102);
    const Value table = global(s, "__folio_hex_array");
    ASSERT_EQ(call(s, "array_length", {table}).real(), 55);
    const struct {
        char c;
        double value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'a', 10}, {'F', 15}, {'f', 15}, {'c', 12}, {':', 0}, {'@', 0}, {'G', 0}, {'`', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(table.at(c.c - 48).real(), c.value);
    }
}

TEST_F(FolioStartup, EveryUniformHandleResolvesInItsShader)
{
    const char* const standard[] = {"u_fTime", "u_vColourBlend", "u_vFog", "u_aDataFields", "u_aBezier",
                                    "u_fBlinkState", "u_iTypewriterMethod", "u_iTypewriterCharMax",
                                    "u_fTypewriterWindowArray", "u_fTypewriterSmoothness", "u_vTypewriterStartPos",
                                    "u_vTypewriterStartScale", "u_fTypewriterStartRotation",
                                    "u_fTypewriterAlphaDuration"};
    const char* const msdf_only[] = {"u_vTexel", "u_fMSDFRange", "u_vShadowColour", "u_vShadowOffset",
                                     "u_vBorderColour", "u_fBorderThickness", "u_vOutputSize"};
    for (const char* u : standard) {
        SCOPED_TRACE(u);
        const Value handle = global(s, std::string("__folio_") + u);
        EXPECT_GE(handle.real(), 0);
        EXPECT_EQ(handle.real(), call(s, "shader_get_uniform", {Value(2), Value(u)}).real());
        EXPECT_EQ(global(s, std::string("__folio_msdf_") + u).real(),
                  call(s, "shader_get_uniform", {Value(1), Value(u)}).real());
    }
    for (const char* u : msdf_only) {
        SCOPED_TRACE(u);
        const Value handle = global(s, std::string("__folio_msdf_") + u);
        EXPECT_GE(handle.real(), 0);
        EXPECT_EQ(handle.real(), call(s, "shader_get_uniform", {Value(1), Value(u)}).real());
    }
}

TEST_F(FolioStartup, UtilitiesAreBoundToGlobalsOfTheirNames)
{
    for (const char* name : {"__folio_trace", "__folio_error", "__folio_get_font_data", "__folio_process_colour",
                             "__folio_random", "__folio_array_find_index"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(call(s, "is_method", {global(s, name)}).truthy());
    }
    const Answer a = s.call("method_call", {global(s, "__folio_array_find_index"), knl::Array({knl::Array({1, 2}), 2})});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value.real(), 1);
}

TEST_F(FolioStartup, TraceJoinsItsArgumentsAfterThePrefix)
{
    call(s, "__folio_trace");
    call(s, "__folio_trace", {Value("Font "), Value("x"), Value(2.5)});
    const auto log = s.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Folio: ");
    EXPECT_EQ(log.back(), "Folio: Font x2.50");
}

TEST_F(FolioStartup, ErrorsLogIndentedAndRaiseThePrefixedMessage)
{
    const Answer a = s.call("__folio_error", {Value("a\nb"), Value(3)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("Folio:\na\nb3\n "), std::string::npos) << a.error;
    const auto log = s.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Folio: a"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "          b3"), log.end());
}

TEST_F(FolioStartup, LookupsRaiseForUnknownNamesAndPassColourValuesThrough)
{
    EXPECT_EQ(call(s, "__folio_process_colour", {Value(255)}).real(), 255);
    const Answer colour = s.call("__folio_process_colour", {Value("c_nope")});
    EXPECT_FALSE(colour.ok);
    EXPECT_NE(colour.error.find("Colour \"c_nope\" not recognised. Please add it to folio_colours()"), std::string::npos)
        << colour.error;
    call(s, "ds_map_set", {global(s, "__folio_colours"), Value("c_mine"), Value(77)});
    EXPECT_EQ(call(s, "__folio_process_colour", {Value("c_mine")}).real(), 77);

    const Answer font = s.call("__folio_get_font_data", {Value("fNone")});
    EXPECT_FALSE(font.ok);
    EXPECT_NE(font.error.find("Font \"fNone\" not recognised\nIf you're using tags, check this font has been tagged "
                              "with \"Folio\""),
              std::string::npos)
        << font.error;
    const Value record = knl::Array({1});
    call(s, "ds_map_set", {global(s, "__folio_font_data"), Value("fMine"), record});
    EXPECT_TRUE(call(s, "__folio_get_font_data", {Value("fMine")}) == call(s, "__folio_get_font_data", {Value("fMine")}));
}

TEST_F(FolioStartup, ArrayFindIndexAnswersTheFirstEqualElement)
{
    const struct {
        const char* what;
        Value array, wanted;
        double index;
    } cases[] = {
        {"twice", knl::Array({5, 7, 7}), 7, 1},
        {"missing", knl::Array({5, 7}), 9, -1},
        {"empty", knl::Array({}), 1, -1},
        {"not an array", Value(3), 3, -1},
        {"string", knl::Array({Value("a"), Value("b")}), Value("b"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(s, "__folio_array_find_index", {c.array, c.wanted}).real(), c.index);
    }
}

TEST(FolioRandom, RunsTheLehmerStepOnTheSeedAndRepeatsAcrossRuns)
{
    std::vector<double> runs[2];
    for (auto& values : runs) {
        Scenario s{folio_fixture::Options()};
        ASSERT_TRUE(s.started()) << s.error();
        double lcg = global(s, "__folio_lcg").real();
        for (int i = 0; i < 50; ++i) {
            const double r = call(s, "__folio_random").real();
            lcg = std::fmod(48271.0 * lcg, 2147483647.0);
            EXPECT_DOUBLE_EQ(r, lcg / 2147483648.0);
            EXPECT_GE(r, 0.0);
            EXPECT_LT(r, 1.0);
            values.push_back(r);
        }
        EXPECT_DOUBLE_EQ(global(s, "__folio_lcg").real(), lcg);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
