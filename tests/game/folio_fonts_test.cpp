// The text library's fonts in the fixture game: font assets added with their description
// files, the glyph tables they get, the lookups layout makes, the small font functions, and
// reading, writing and scaling glyph rows in place.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"

namespace {

using folio_fixture::Call;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;

// Row columns.
enum Column { k_character, k_code, k_width, k_height, k_x_offset, k_y_offset, k_separation, k_texture,
              k_uv_left, k_uv_top, k_uv_right, k_uv_bottom };

// A glyph object of a description: a 5 x 20 image at (code, 2), offset 1, advance 6.
std::string glyph(int code)
{
    return "{\"character\": " + std::to_string(code) + ", \"x\": " + std::to_string(code) +
           ", \"y\": 2, \"w\": 5, \"h\": 20, \"offset\": 1, \"shift\": 6}";
}

// A description with these codes, in the newer layout (an object keyed by code) or the older
// one (a list of {"Key", "Value"} entries after an "mvc" key).
std::string description(const std::vector<int>& codes, bool older = false)
{
    std::string out = older ? "{\"mvc\": \"1.0\", \"glyphs\": [" : "{\"glyphs\": {";
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) out += ", ";
        if (older) out += "{\"Key\": " + std::to_string(codes[i]) + ", \"Value\": " + glyph(codes[i]) + "}";
        else out += "\"" + std::to_string(codes[i]) + "\": " + glyph(codes[i]);
    }
    return out + (older ? "]}" : "}}");
}

// The codes from one to another, without the holes.
std::vector<int> range(int from, int to, std::vector<int> holes = {})
{
    std::vector<int> out;
    for (int c = from; c <= to; ++c)
        if (std::find(holes.begin(), holes.end(), c) == holes.end()) out.push_back(c);
    return out;
}

Value font_of(Scenario& s, const char* name) { return Call(s, "__folio_get_font_data", {Value(name)}); }

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FolioFonts, AFontAssetGetsTheRowsItsDescriptionGives)
{
    Scenario s{folio_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_TRUE(Global(s, "__folio_default_font").is_undefined());
    ASSERT_TRUE(Call(s, "folio_font_add", {Value("fTest")}).is_undefined());
    EXPECT_EQ(Global(s, "__folio_default_font").text(), "fTest");

    const Value font = font_of(s, "fTest");
    EXPECT_EQ(Member(s, font, "type").text(), "standard");
    EXPECT_EQ(Member(s, font, "glyph_min").real(), 32);
    EXPECT_EQ(Member(s, font, "glyph_max").real(), 126);
    EXPECT_TRUE(Member(s, font, "glyphs_map").is_undefined());
    const Value rows = Member(s, font, "glyphs_array");
    ASSERT_EQ(Call(s, "array_length", {rows}).real(), 95);
    EXPECT_EQ(rows.at(0).at(k_character).text(), " ");

    // Each row is the description's glyph placed on the font's texture page.
    json_object* root = json_tokener_parse(read_file(s.game_directory() + "/fTest.qj").c_str());
    ASSERT_NE(root, nullptr);
    json_object* glyphs = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(root, "glyphs", &glyphs));
    const Value index = Call(s, "asset_get_index", {Value("fTest")});
    const Value texture = Call(s, "font_get_texture", {index});
    const Value rect = Call(s, "font_get_uvs", {index});
    const double tw = Call(s, "texture_get_texel_width", {texture}).real();
    const double th = Call(s, "texture_get_texel_height", {texture}).real();
    for (int code : {32, 63, 65, 103, 126}) {
        SCOPED_TRACE(code);
        json_object* g = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(glyphs, std::to_string(code).c_str(), &g));
        auto field = [&](const char* key) {
            json_object* v = nullptr;
            json_object_object_get_ex(g, key, &v);
            return json_object_get_double(v);
        };
        const Value row = rows.at(code - 32);
        EXPECT_EQ(row.at(k_code).real(), code);
        EXPECT_EQ(row.at(k_width).real(), field("w"));
        EXPECT_EQ(row.at(k_height).real(), field("h"));
        EXPECT_EQ(row.at(k_x_offset).real(), field("offset"));
        EXPECT_EQ(row.at(k_y_offset).real(), 0);
        EXPECT_EQ(row.at(k_separation).real(), field("shift"));
        EXPECT_EQ(Call(s, "string", {row.at(k_texture)}).text(), Call(s, "string", {texture}).text());
        const double left = field("x") * tw + rect.at(0).real(), top = field("y") * th + rect.at(1).real();
        EXPECT_DOUBLE_EQ(row.at(k_uv_left).real(), left);
        EXPECT_DOUBLE_EQ(row.at(k_uv_top).real(), top);
        EXPECT_DOUBLE_EQ(row.at(k_uv_right).real(), left + field("w") * tw);
        EXPECT_DOUBLE_EQ(row.at(k_uv_bottom).real(), top + field("h") * th);
    }
    json_object_put(root);

    // A second add is refused and leaves the font as it was.
    const Answer again = s.call("folio_font_add", {Value("fTest")});
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.error.find("Font \"fTest\" has already been defined\n\n(Set FOLIO_WARNING_REDEFINITION to <false> "
                               "to turn off this error)"),
              std::string::npos)
        << again.error;
    EXPECT_TRUE(font_of(s, "fTest") == font);
}

TEST(FolioFonts, StorageIsAnArrayUnlessTheRangeIsWideOrMostlyEmpty)
{
    const struct {
        const char* what;
        std::vector<int> codes;
        bool map;
        int slots;
    } cases[] = {
        {"32 to 332, nothing missing", range(32, 332), false, 301},
        {"32 to 333", range(32, 333), true, 0},
        {"32, 33 and 40: six of nine missing", {32, 33, 40}, true, 0},
        {"32 to 35 and 38: two of seven missing", {32, 33, 34, 35, 38}, false, 7},
        {"half missing still fits", {32, 35}, false, 4},
        {"one glyph", {63}, false, 1},
    };
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) files["fCase" + std::to_string(i) + ".qj"] = description(cases[i].codes);
    Scenario s{folio_fixture::Options(files)};
    ASSERT_TRUE(s.started()) << s.error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "fCase" + std::to_string(i);
        ASSERT_TRUE(s.call("folio_font_add", {Value(name)}).ok);
        const Value font = font_of(s, name.c_str());
        const Value map = Member(s, font, "glyphs_map"), array = Member(s, font, "glyphs_array");
        EXPECT_EQ(Member(s, font, "glyph_min").real(), c.codes.front());
        EXPECT_EQ(Member(s, font, "glyph_max").real(), c.codes.back());
        if (c.map) {
            EXPECT_TRUE(array.is_undefined());
            EXPECT_EQ(Call(s, "ds_map_size", {map}).real(), double(c.codes.size()));
            for (int code : c.codes)
                EXPECT_EQ(Call(s, "ds_map_find_value", {map, Value(code)}).at(k_code).real(), code);
        } else {
            EXPECT_TRUE(map.is_undefined());
            ASSERT_EQ(Call(s, "array_length", {array}).real(), c.slots);
            int filled = 0;
            for (int k = 0; k < c.slots; ++k) filled += array.at(k).is_undefined() ? 0 : 1;
            EXPECT_EQ(filled, int(c.codes.size()));
        }
    }
    // Codes 32 to 35 and 38: slots 4 and 5 are holes.
    const Value holes = Member(s, font_of(s, "fCase3"), "glyphs_array");
    EXPECT_TRUE(holes.at(4).is_undefined());
    EXPECT_TRUE(holes.at(5).is_undefined());
    EXPECT_EQ(holes.at(6).at(k_code).real(), 38);
}

TEST(FolioFonts, BothDescriptionLayoutsGiveTheSameTable)
{
    std::vector<int> codes = range(32, 60);
    codes.push_back(63);
    Scenario s{folio_fixture::Options({{"fCase0.qj", description(codes)}, {"fCase1.qj", description(codes, true)}})};
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.call("folio_font_add", {Value("fCase0")}).ok);
    ASSERT_TRUE(s.call("folio_font_add", {Value("fCase1")}).ok);
    const Value newer = Member(s, font_of(s, "fCase0"), "glyphs_array");
    const Value older = Member(s, font_of(s, "fCase1"), "glyphs_array");
    ASSERT_EQ(Call(s, "array_length", {newer}).real(), 32);
    ASSERT_EQ(Call(s, "array_length", {older}).real(), 32);
    // Every column but the texture, which is each font asset's own.
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(newer.at(k).is_undefined(), older.at(k).is_undefined());
        if (newer.at(k).is_undefined()) continue;
        for (int column = 0; column < 12; ++column)
            if (column != k_texture) {
                EXPECT_TRUE(newer.at(k).at(column) == older.at(k).at(column)) << column;
            }
    }
}

// The descriptions the game ships are read straight from their text; a description the quick
// reading passes over (here: the same glyphs with one more key at the top) is decoded as a
// whole. Both must give the same font: the same range and storage, the same rows with the same
// kinds of value, and a map font's map walking its rows in the same order.
TEST(FolioFonts, QuickReadingGivesWhatDecodingGives)
{
    auto glyphs_of = [](const std::vector<std::pair<std::string, std::string>>& entries, bool extra) {
        std::string out = "{\"glyphs\": {";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? ",\n" : "\n") + ("\"" + entries[i].first + "\": ") + entries[i].second;
        return out + (extra ? "\n}, \"info\": \"plain\"}" : "\n}}\n");
    };
    auto keyed = [](const std::vector<int>& codes) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int c : codes) out.push_back({std::to_string(c), glyph(c)});
        return out;
    };
    std::vector<int> backwards = range(32, 126);
    std::reverse(backwards.begin(), backwards.end());
    const std::vector<std::pair<std::string, std::string>> odd = {
        {"first", "{\"shift\": 4, \"offset\": -3, \"h\": 9, \"w\": 0, \"y\": 0, \"x\": 7, \"character\": 65}"},
        {"second", "{\"character\": 65, \"x\": 11, \"y\": 1, \"w\": 2, \"h\": 3, \"offset\": 0, \"shift\": -1}"},
        {"66", "{ \"character\" : 66 , \"x\" : 1, \"y\": 2, \"w\": 3, \"h\": 4, \"offset\": 5, \"shift\": 6 }"},
    };
    // Two glyphs for one code (the one the decoded map hands out last counts), fields in any
    // order, spaces around the tokens: among an array font's glyphs, then a map font's.
    std::vector<std::pair<std::string, std::string>> narrow = keyed(backwards), wide = keyed(range(32, 400, {40, 90}));
    narrow.insert(narrow.end(), odd.begin(), odd.end());
    // The map font keeps every key once ("66" is among its codes already), so its text takes the
    // quick reading: a key written twice sends a description to the decoder.
    wide.insert(wide.end(), odd.begin(), odd.end() - 1);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"an array font written backwards", narrow},
        {"a map font with holes", wide},
        {"only the odd glyphs", odd},
    };
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files["fCase" + std::to_string(2 * i) + ".qj"] = glyphs_of(cases[i].entries, false);
        files["fCase" + std::to_string(2 * i + 1) + ".qj"] = glyphs_of(cases[i].entries, true);
    }
    Scenario s{folio_fixture::Options(files)};
    ASSERT_TRUE(s.started()) << s.error();
    auto same_row = [&](const Value& a, const Value& b) {
        ASSERT_EQ(a.is_undefined(), b.is_undefined());
        if (a.is_undefined()) return;
        for (int column = 0; column < 12; ++column) {
            if (column == k_texture) continue;
            SCOPED_TRACE(column);
            EXPECT_TRUE(a.at(column) == b.at(column)) << a.at(column).text() << " " << b.at(column).text();
            EXPECT_EQ(Call(s, "typeof", {a.at(column)}).text(), Call(s, "typeof", {b.at(column)}).text());
        }
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string quick = "fCase" + std::to_string(2 * i), decoded = "fCase" + std::to_string(2 * i + 1);
        // The quick reading makes no map of the text: a map font's own map takes the first free
        // slot, where a decoded description would have taken it first.
        const Value probe = Call(s, "ds_map_create", {});
        Call(s, "ds_map_destroy", {probe});
        ASSERT_TRUE(s.call("folio_font_add", {Value(quick)}).ok);
        ASSERT_TRUE(s.call("folio_font_add", {Value(decoded)}).ok);
        if (i == 1) { EXPECT_TRUE(Member(s, font_of(s, quick.c_str()), "glyphs_map") == probe); }
        const Value a = font_of(s, quick.c_str()), b = font_of(s, decoded.c_str());
        EXPECT_TRUE(Member(s, a, "glyph_min") == Member(s, b, "glyph_min"));
        EXPECT_TRUE(Member(s, a, "glyph_max") == Member(s, b, "glyph_max"));
        const Value array_a = Member(s, a, "glyphs_array"), array_b = Member(s, b, "glyphs_array");
        ASSERT_EQ(array_a.is_undefined(), array_b.is_undefined());
        if (!array_a.is_undefined()) {
            const int n = Call(s, "array_length", {array_a}).to_int();
            ASSERT_EQ(Call(s, "array_length", {array_b}).to_int(), n);
            for (int k = 0; k < n; ++k) same_row(array_a.at(k), array_b.at(k));
            continue;
        }
        const Value map_a = Member(s, a, "glyphs_map"), map_b = Member(s, b, "glyphs_map");
        const int n = Call(s, "ds_map_size", {map_a}).to_int();
        ASSERT_EQ(Call(s, "ds_map_size", {map_b}).to_int(), n);
        Value key_a = Call(s, "ds_map_find_first", {map_a}), key_b = Call(s, "ds_map_find_first", {map_b});
        for (int k = 0; k < n; ++k) {
            ASSERT_TRUE(key_a == key_b) << k;
            same_row(Call(s, "ds_map_find_value", {map_a, key_a}), Call(s, "ds_map_find_value", {map_b, key_b}));
            key_a = Call(s, "ds_map_find_next", {map_a, key_a});
            key_b = Call(s, "ds_map_find_next", {map_b, key_b});
        }
    }
}

TEST(FolioFonts, LayoutFindsTheRowOrFallsBackToTheQuestionMark)
{
    Scenario s{folio_fixture::Options({{"fCase0.qj", description(range(32, 63, {37}))},
                                       {"fCase1.qj", description({32, 63, 400})},
                                       {"fCase2.qj", description({65, 66, 67})}})};
    ASSERT_TRUE(s.started()) << s.error();
    for (const char* name : {"fCase0", "fCase1", "fCase2"}) ASSERT_TRUE(s.call("folio_font_add", {Value(name)}).ok);
    const struct {
        const char* font;
        int code;
        int found;  // the row's code, or -1 for none
    } cases[] = {
        {"fCase0", 33, 33}, {"fCase0", 200, 63}, {"fCase0", 10, 63}, {"fCase0", 37, -1}, {"fCase0", 63, 63},
        {"fCase1", 400, 400}, {"fCase1", 401, 63}, {"fCase2", 200, -1}, {"fCase2", 66, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.code));
        const Value row = Call(s, "fx_glyph_row", {Value(c.font), Value(c.code)});
        if (c.found < 0) EXPECT_TRUE(row.is_undefined()) << row.text();
        else EXPECT_EQ(row.at(k_code).real(), c.found);
    }
    // The presence test answers for an array font's whole range, holes included.
    const struct {
        const char* font;
        const char* character;
        bool has;
    } has[] = {{"fCase0", "%", true}, {"fCase0", "!", true}, {"fCase0", "@", false}, {"fCase1", "?", true},
               {"fCase1", "!", false}, {"fCase2", "D", false}};
    for (const auto& h : has) {
        SCOPED_TRACE(std::string(h.font) + " " + h.character);
        EXPECT_EQ(Call(s, "folio_font_has_character", {Value(h.font), Value(h.character)}).truthy(), h.has);
    }
}

TEST(FolioFonts, RefusedFontsNameTheirFault)
{
    Scenario s{folio_fixture::Options({{"fCase1.qj", "{\"glyphs\": {\"32\": "},
                                       {"fCase2.qj", "{\"shapes\": {}}"},
                                       {"fCase3.qj", "{\"glyphs\": {}}"},
                                       {"fCase4.qj", "{\"mvc\": 1, \"glyphs\": []}"}})};
    ASSERT_TRUE(s.started()) << s.error();
    const struct {
        const char* what;
        Value font;
        const char* message;
        bool stays_registered;
    } cases[] = {
        {"a font's index", 1.0,
         "Fonts should be initialised using their name as a string.\n(Input was \"1\", which might be font \"fCase0\")",
         false},
        {"no name", knl::Array({1}), "Fonts should be initialised using their name as a string.\n(Input was an invalid "
                                     "datatype)", false},
        {"a sprite", Value("sDot"), "To add a spritefont, please use folio_font_add_from_sprite()", false},
        {"no such asset", Value("fNope"),
         "Font \"fNope\" not found in the project.\nFolio font \"fNope\" will not be available", false},
        {"no description", Value("fCase0"),
         "Could not find \"fCase0.qj\" in Included Files. Please add this file to your project.\nFolio font "
         "\"fCase0\" will not be available",
         false},
        // The runtime's json_decode keeps a text that does not parse as a map of it under
        // "default", so a broken file is a description without glyphs.
        {"not JSON", Value("fCase1"), "Failed to find \"glyphs\" key for \"fCase1.qj\"", true},
        {"no glyphs key", Value("fCase2"), "Failed to find \"glyphs\" key for \"fCase2.qj\"", true},
        {"an empty glyph object", Value("fCase3"), "Failed to find any glyph under the \"glyphs\" key for \"fCase3.qj\"",
         true},
        {"an empty glyph list", Value("fCase4"), "Failed to find any glyph under the \"glyphs\" key for \"fCase4.qj\"",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = s.call("folio_font_add", {c.font});
        EXPECT_FALSE(a.ok);
        EXPECT_NE(a.error.find(c.message), std::string::npos) << a.error;
        if (!c.font.is_string()) continue;
        const bool registered =
            Call(s, "ds_map_exists", {Global(s, "__folio_font_data"), c.font}).truthy();
        EXPECT_EQ(registered, c.stays_registered);
        if (registered) {
            // Taken by a font without glyphs: a second try is a redefinition.
            EXPECT_TRUE(Member(s, font_of(s, c.font.text().c_str()), "glyphs_array").is_undefined());
            EXPECT_NE(s.call("folio_font_add", {c.font}).error.find("has already been defined"), std::string::npos);
        }
    }
    // The first font that got as far as its file became the default.
    EXPECT_EQ(Global(s, "__folio_default_font").text(), "fCase1");
}

TEST(FolioFonts, AddAllAddsEveryAssetAndStopsAtTheFirstFault)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 6; ++i) files["fCase" + std::to_string(i) + ".qj"] = description({32, 63, 65 + i});
    {
        Scenario s{folio_fixture::Options(files)};
        ASSERT_TRUE(s.started()) << s.error();
        const Answer all = s.call("folio_font_add_all");
        ASSERT_TRUE(all.ok) << all.error;
        EXPECT_EQ(Call(s, "ds_map_size", {Global(s, "__folio_font_data")}).real(), 7);
        EXPECT_FALSE(Global(s, "__folio_autoscanning").truthy());
        EXPECT_EQ(Global(s, "__folio_default_font").text(), "fTest");
        // A second scan meets the first font again.
        EXPECT_NE(s.call("folio_font_add_all").error.find("Font \"fTest\" has already been defined"), std::string::npos);
        EXPECT_TRUE(Global(s, "__folio_autoscanning").truthy());
    }
    files.erase("fCase2.qj");
    Scenario s{folio_fixture::Options(files)};
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_NE(s.call("folio_font_add_all").error.find("Could not find \"fCase2.qj\""), std::string::npos);
    EXPECT_EQ(Call(s, "ds_map_size", {Global(s, "__folio_font_data")}).real(), 3);
}

TEST(FolioFonts, DefaultFontTakesOnlyANameButDoesNotCheckIt)
{
    Scenario s{folio_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    Call(s, "folio_font_set_default", {Value("fGhost")});
    EXPECT_EQ(Global(s, "__folio_default_font").text(), "fGhost");
    const Answer a = s.call("folio_font_set_default", {Value(3)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("The default font should be defined using its name as a string.\n(Input was an invalid "
                           "datatype)"),
              std::string::npos)
        << a.error;
    EXPECT_EQ(Global(s, "__folio_default_font").text(), "fGhost");
}

class FolioGlyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.call("folio_font_add", {Value("fCase0")}).ok);
        ASSERT_TRUE(s.call("folio_font_add", {Value("fCase1")}).ok);
    }
    // fCase0 is an array font with a hole at 34; fCase1 a map font.
    Scenario s{folio_fixture::Options({{"fCase0.qj", description(range(32, 63, {34}))},
                                       {"fCase1.qj", description({32, 63, 65, 400})}})};
};

TEST_F(FolioGlyphs, SetWritesTheRowInPlaceAbsoluteOrRelative)
{
    for (const char* font : {"fCase0", "fCase1"}) {
        SCOPED_TRACE(font);
        EXPECT_EQ(Call(s, "folio_glyph_set", {Value(font), Value(" "), Value(3), Value(-4), Value(true)}).real(), 16);
        EXPECT_EQ(Call(s, "folio_glyph_set", {Value(font), Value(" "), Value(3), Value(-4), Value(true)}).real(), 12);
        EXPECT_EQ(Call(s, "folio_glyph_get", {Value(font), Value(" "), Value(3)}).real(), 12);
        // Undefined as the fifth argument, or none, replaces the value.
        EXPECT_EQ(Call(s, "folio_glyph_set", {Value(font), Value("?"), Value(6), Value(9), Value()}).real(), 9);
        EXPECT_EQ(Call(s, "folio_glyph_set", {Value(font), Value("?"), Value(2), Value(7)}).real(), 7);
        EXPECT_EQ(Call(s, "fx_glyph_row", {Value(font), Value(63)}).at(k_separation).real(), 9);
        // The space_width member is another thing.
        EXPECT_TRUE(Member(s, font_of(s, font), "space_width").is_undefined());
    }
}

TEST_F(FolioGlyphs, SetOnEveryRowSkipsTheHoles)
{
    for (const Value& all : {Value("all"), Value(-3)}) {
        for (const char* font : {"fCase0", "fCase1"}) {
            SCOPED_TRACE(font);
            EXPECT_TRUE(Call(s, "folio_glyph_set", {Value(font), all, Value(6), Value(1), Value(true)}).is_undefined());
        }
    }
    for (int code : range(32, 63, {34}))
        EXPECT_EQ(Call(s, "fx_glyph_row", {Value("fCase0"), Value(code)}).at(k_separation).real(), 8) << code;
    for (int code : {32, 63, 65, 400})
        EXPECT_EQ(Call(s, "fx_glyph_row", {Value("fCase1"), Value(code)}).at(k_separation).real(), 8);
    EXPECT_TRUE(Member(s, font_of(s, "fCase0"), "glyphs_array").at(2).is_undefined());
}

TEST_F(FolioGlyphs, MissingFontsAndCharactersAreNamed)
{
    const struct {
        const char* what;
        const char* function;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"set on an unknown font", "folio_glyph_set", {Value("fNope"), Value("a"), 3, 1}, "Font \"fNope\" not found"},
        {"scale of an unknown font", "folio_font_scale", {Value("fNope"), 2, 2}, "Font \"fNope\" not found"},
        // The runtime refuses this read before the library's own check is reached, as it does
        // in the running game.
        {"get on an unknown font", "folio_glyph_get", {Value("fNope"), Value("a"), 3}, "I32 argument is undefined"},
        {"a hole", "folio_glyph_get", {Value("fCase0"), Value("\""), 3},
         "Character \"\"\" not found for font \"fCase0\""},
        // So does this one: the glyph table's read past its end.
        {"past the range", "folio_glyph_set", {Value("fCase0"), Value("z"), 3, 1},
         "index out of bounds request 90 maximum size is 32"},
        {"a map font's missing code", "folio_glyph_get", {Value("fCase1"), Value("B"), 3},
         "Character \"B\" not found for font \"fCase1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = s.call(c.function, c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_NE(a.error.find(c.message), std::string::npos) << a.error;
    }
}

TEST_F(FolioGlyphs, ScaleMultipliesTheGeometryAndAccumulates)
{
    for (const char* font : {"fCase0", "fCase1"}) {
        SCOPED_TRACE(font);
        Call(s, "folio_font_scale", {Value(font), 2, 1});
        Call(s, "folio_font_scale", {Value(font), 2, 1});
        const Value record = font_of(s, font);
        EXPECT_EQ(Member(s, record, "xscale").real(), 4);
        EXPECT_EQ(Member(s, record, "yscale").real(), 1);
        EXPECT_NEAR(Member(s, record, "scale_dist").real(), std::sqrt(17.0), 1e-6);
        const Value row = Call(s, "fx_glyph_row", {Value(font), Value(63)});
        EXPECT_EQ(row.at(k_x_offset).real(), 4);
        EXPECT_EQ(row.at(k_width).real(), 20);
        EXPECT_EQ(row.at(k_separation).real(), 24);
        EXPECT_EQ(row.at(k_height).real(), 20);
        EXPECT_EQ(row.at(k_y_offset).real(), 0);
        EXPECT_EQ(row.at(k_code).real(), 63);
    }
    Call(s, "folio_font_add", {Value("fTest")});
    Call(s, "folio_font_scale", {Value("fTest"), 1, 1});
    EXPECT_NEAR(Member(s, font_of(s, "fTest"), "scale_dist").real(), std::sqrt(2.0), 1e-6);
}

} // namespace
