// The text library's font tools and typewriter registration in the fixture game, through the
// real start-up: sprite and distance-field fonts, combining, style families, character delays
// and event handlers fired by the typewriter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_layout_support.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Scenario;
using namespace folio_layout_support;

// A distance-field atlas description: size 32, the space without an image, "A" with one.
const char* const k_atlas =
    R"({"atlas": {"type": "msdf", "distanceRange": 4, "size": 32, "width": 256, "height": 256},
        "metrics": {"emSize": 1, "lineHeight": 1.2},
        "glyphs": [{"unicode": 32, "advance": 0.265625},
                   {"unicode": 65, "advance": 0.5703125,
                    "planeBounds": {"left": -0.05, "bottom": -0.1, "right": 0.6, "top": 0.75},
                    "atlasBounds": {"left": 10, "bottom": 100, "right": 30, "top": 132}},
                   {"unicode": 66, "advance": 0.5}, {"unicode": 66, "advance": 0.25}]})";

class FolioFontTools : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options({{"atlas.json", k_atlas}, {"nospace.json", R"({"atlas": {"size": 32,
        "distanceRange": 8}, "metrics": {"lineHeight": 1}, "glyphs": [{"unicode": 65, "advance": 0.5}]})"}},
                                      false, true)};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        MakeFonts(s);
    }
    Value font(const char* name) { return Call(s, "ds_map_find_value", {Global(s, "__folio_font_data"), Value(name)}); }
    Value row(const char* name, int code) { return Call(s, "fx_glyph_row", {Value(name), Value(code)}); }
    std::vector<double> numbers(const Value& r, std::initializer_list<int> columns)
    {
        std::vector<double> out;
        for (int c : columns) out.push_back(r.at(c).real());
        return out;
    }
    std::string error_of(const std::string& name, const std::vector<Value>& args)
    {
        const scenario::Answer a = s.call(name, args);
        return a.ok ? std::string("(no error)") : a.error;
    }
    std::vector<std::string> folio_lines_since(size_t from) const
    {
        std::vector<std::string> out;
        const auto log = s.log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind("Folio: ", 0) == 0) out.push_back(log[i]);
        return out;
    }
};

// Columns: 2 width, 3 height, 4 x offset, 5 y offset, 6 advance.
TEST_F(FolioFontTools, ASpriteFontSpacesGlyphsByInkOrByFrame)
{
    Call(s, "folio_font_add_from_sprite", {Value("sGlyph"), Value("A"), Value(2)});
    EXPECT_EQ(Member(s, font("sGlyph"), "type").text(), "sprite");
    EXPECT_EQ(numbers(row("sGlyph", 'A'), {2, 3, 4, 5, 6}), (std::vector<double>{5, 12, 2, 0, 7}));
    // No space in the map string: the bounding box's width plus twice the separation.
    EXPECT_EQ(numbers(row("sGlyph", ' '), {2, 3, 6}), (std::vector<double>{14 + 2, 12, 14 + 4}));

    Call(s, "ds_map_delete", {Global(s, "__folio_font_data"), Value("sGlyph")});
    Call(s, "folio_font_add_from_sprite", {Value("sGlyph"), Value("A"), Value(2), Value(6), Value(false)});
    EXPECT_EQ(numbers(row("sGlyph", 'A'), {2, 4, 6}), (std::vector<double>{5, 3, 18}));
    EXPECT_EQ(numbers(row("sGlyph", ' '), {2, 3, 6}), (std::vector<double>{6, 12, 6}));
}

TEST_F(FolioFontTools, SpriteFontMistakesAreReported)
{
    const struct {
        std::vector<Value> args;
        std::string error;
    } cases[] = {
        {{Value("fA"), Value("a"), Value(0)}, "Font \"fA\" has already been defined"},
        {{Value("fTest"), Value("a"), Value(0)}, "To add a normal font, please use folio_add_font()"},
        {{Value("sNone"), Value("a"), Value(0)}, "Sprite \"sNone\" not found in the project"},
        {{Value(3), Value("a"), Value(0)}, "(Input to script was \"3\", which might be sprite \"sGlyph\")"},
        {{Value("sGlyph"), Value("AB"), Value(0)},
         "mapString for \"sGlyph\" has more characters (2) than the sprite (1)"},
        {{Value("sFour"), Value("abcd"), Value(0)}, "Spritefont \"sFour\" appears to be set to Separate Texture Page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_NE(error_of("folio_font_add_from_sprite", c.args).find(c.error), std::string::npos)
            << error_of("folio_font_add_from_sprite", c.args);
    }
    EXPECT_TRUE(font("sFour").is_struct()) << "the texture-page check comes after the font is complete";
}

TEST_F(FolioFontTools, ADistanceFieldFontReadsItsAtlasDescription)
{
    const Value atlas = Call(s, "asset_get_index", {Value("sAtlas")});
    Call(s, "folio_font_add_msdf", {Value("fField"), atlas, Value("atlas.json")});
    const Value record = font("fField");
    EXPECT_EQ(Member(s, record, "type").text(), "msdf");
    EXPECT_EQ(Member(s, record, "msdf_range").real(), 4);
    // "A": atlas bounds 10/30/100/132 of 256 give L 11, R 29, T 125, B 155.
    const Value a = row("fField", 'A');
    EXPECT_EQ(numbers(a, {2, 3, 6}), (std::vector<double>{18, 30, 18}));
    EXPECT_NEAR(a.at(4).real(), -1.6, 1e-9);
    EXPECT_EQ(a.at(5).real(), 8);
    const Value uvs = Call(s, "sprite_get_uvs", {atlas, Value(0)});
    const auto lerp = [](double p, double q, double t) { return p + (q - p) * t; };
    EXPECT_NEAR(a.at(8).real(), lerp(uvs.at(0).real(), uvs.at(2).real(), 11.0 / 256), 1e-9);
    EXPECT_NEAR(a.at(9).real(), lerp(uvs.at(1).real(), uvs.at(3).real(), 125.0 / 256), 1e-9);
    EXPECT_NEAR(a.at(10).real(), lerp(uvs.at(0).real(), uvs.at(2).real(), 29.0 / 256), 1e-9);
    EXPECT_NEAR(a.at(11).real(), lerp(uvs.at(1).real(), uvs.at(3).real(), 155.0 / 256), 1e-9);
    // The space: 0.265625 em is 8.5, rounded to even; as wide as it advances, a line high.
    const Value space = row("fField", ' ');
    EXPECT_EQ(space.at(6).real(), 8);
    EXPECT_EQ(space.at(2).real(), 8);
    EXPECT_NEAR(space.at(3).real(), 38.4, 1e-9);
    EXPECT_EQ(row("fField", 'B').at(6).real(), 8) << "a later entry of a code replaces the earlier";

    EXPECT_NE(error_of("folio_font_add_msdf", {Value("fHole"), atlas, Value("nospace.json")})
                  .find("Space character not found in character string for MSDF font \"fHole\""),
              std::string::npos);
    EXPECT_NE(error_of("folio_font_add_msdf", {Value("fField"), atlas, Value("atlas.json")})
                  .find("Font \"fField\" has already been defined"),
              std::string::npos);
}

TEST_F(FolioFontTools, CombinedFontsTakeTheFirstFontsRowsCentredInTheCommonHeight)
{
    Call(s, "folio_font_combine", {Value("fC"), Value("fB"), Value("fM")});
    const Value combined = font("fC");
    EXPECT_EQ(Member(s, combined, "type").text(), "runtime");
    // fB is 20 high, fM 10: fM's rows move down by 5, fB's stay; "a" is fB's.
    EXPECT_EQ(numbers(row("fC", 'a'), {2, 5}), (std::vector<double>{10, 0}));
    EXPECT_EQ(numbers(row("fC", 0x1F600), {2, 5}), (std::vector<double>{6, 5}));
    // The rows are copies.
    Value copy = row("fC", 'a');
    copy[2] = 99;
    EXPECT_EQ(row("fB", 'a').at(2).real(), 10);

    const struct {
        std::vector<Value> args;
        std::string error;
    } cases[] = {
        {{Value(1), Value("fA")}, "Fonts should be specified using their name as a string."},
        {{Value("fA"), Value("fB")}, "New font name \"fA\" already exists as a font"},
        {{Value("fD"), Value("fA"), Value("fZ")}, "Font \"fZ\" doesn't exist. Ensure input fonts exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_NE(error_of("folio_font_combine", c.args).find(c.error), std::string::npos);
    }
    // No fonts at all: an empty runtime font.
    Call(s, "folio_font_combine", {Value("fEmpty")});
    EXPECT_EQ(Call(s, "ds_map_size", {Member(s, font("fEmpty"), "glyphs_map")}).real(), 0);
}

TEST_F(FolioFontTools, CombiningShiftsByTheSpareHeightHalvedTowardZero)
{
    // fA's rows reach from -4 to 10 once its "a" is raised; fB's from 0 to 20.
    Value a = row("fA", 'a');
    a[5] = -4;
    Call(s, "folio_font_combine", {Value("fC"), Value("fA"), Value("fB")});
    EXPECT_EQ(row("fC", 'a').at(5).real(), -4 + 5);
    EXPECT_EQ(row("fC", 'b').at(5).real(), 5) << "fA's other rows, from 0";
    // A code fA lacks comes from fB, moved up by (-4 - 0) + (24 - 20) div 2 = -2.
    Value rows = Member(s, font("fA"), "glyphs_array");
    rows['z' - 32] = Value();
    Call(s, "folio_font_combine", {Value("fC2"), Value("fA"), Value("fB")});
    EXPECT_EQ(row("fC2", 'z').at(2).real(), 10) << "fB's row";
    EXPECT_EQ(row("fC2", 'z').at(5).real(), -2);
    const Value atlas = Call(s, "asset_get_index", {Value("sAtlas")});
    Call(s, "folio_font_add_msdf", {Value("fField"), atlas, Value("atlas.json")});
    EXPECT_NE(error_of("folio_font_combine", {Value("fMixed"), Value("fField"), Value("fA")})
                  .find("Cannot combine MSDF fonts with other types of fonts"),
              std::string::npos);
    Call(s, "folio_font_combine", {Value("fFields"), Value("fField"), Value("fField")});
    EXPECT_EQ(Member(s, font("fFields"), "type").text(), "runtime msdf");
    EXPECT_EQ(Member(s, font("fFields"), "msdf_range").real(), 4);
}

TEST_F(FolioFontTools, AStyleFamilyLinksItsFonts)
{
    Call(s, "folio_font_set_style_family", {Value("fM"), Value("fNoSpace"), Value(3)});
    for (const char* name : {"fM", "fNoSpace"}) {
        SCOPED_TRACE(name);
        const Value record = font(name);
        EXPECT_EQ(Member(s, record, "style_regular").text(), "fM");
        EXPECT_EQ(Member(s, record, "style_bold").text(), "fNoSpace");
        EXPECT_TRUE(Member(s, record, "style_italic").is_undefined());
        EXPECT_TRUE(Member(s, record, "style_bold_italic").is_undefined());
    }
    // A name that is no font is stored all the same, and markup reports it when asked for.
    Call(s, "folio_font_set_style_family", {Value("fM"), Value("fGone")});
    EXPECT_EQ(Member(s, font("fM"), "style_bold").text(), "fGone");
    EXPECT_EQ(Member(s, font("fNoSpace"), "style_bold").text(), "fNoSpace") << "not named again, not changed";
}

TEST_F(FolioFontTools, ACharacterDelayBecomesADelayEventAfterTheCharacter)
{
    EXPECT_FALSE(Global(s, "__folio_character_delay").truthy());
    Call(s, "folio_typewriter_add_character_delay", {Value("."), Value(400)});
    Call(s, "folio_typewriter_add_character_delay", {Value(46), Value(500)});
    EXPECT_TRUE(Global(s, "__folio_character_delay").truthy());
    const Laid l = Lay(s, Element(s, "a.b", "fA"));
    const Value names = Member(s, l.model, "events_name_array");
    ASSERT_EQ(Call(s, "array_length", {names}).real(), 1);
    EXPECT_EQ(names.at(0).text(), "delay");
    EXPECT_EQ(Member(s, l.model, "events_char_array").at(0).real(), 2);
    EXPECT_EQ(Member(s, l.model, "events_data_array").at(0).at(0).real(), 500);
}

TEST_F(FolioFontTools, EventHandlersAreCheckedAndFiredByTheTypewriter)
{
    const Value handler = Call(s, "asset_get_index", {Value("fx_event_seen")});
    const Value events = Global(s, "__folio_typewriter_events");
    const struct {
        std::vector<Value> args;
        std::string error;
    } errors[] = {
        {{Value(5), handler}, "Event names should be strings.\n(Input to script was \"5\")"},
        {{Value("ding"), Value("x")}, "Invalid function provided\n(Input datatype was \"string\")"},
        {{Value("ding"), Value(9999)}, "Script with asset index 9999 doesn't exist\n 0"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.error);
        EXPECT_NE(error_of("folio_typewriter_add_event", c.args).find(c.error), std::string::npos)
            << error_of("folio_typewriter_add_event", c.args);
    }
    const struct {
        const char* name;
        const char* logged;
    } refused[] = {{"shake", "Folio: WARNING! Event name \"shake\" has already been defined as an effect"},
                   {"c_red", "Folio: WARNING! Event name \"c_red\" has already been defined as a colour"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const size_t before = s.log().size();
        Call(s, "folio_typewriter_add_event", {Value(c.name), handler});
        EXPECT_EQ(folio_lines_since(before), std::vector<std::string>{c.logged});
        EXPECT_FALSE(Call(s, "ds_map_exists", {events, Value(c.name)}).truthy());
    }
    Call(s, "folio_typewriter_add_event", {Value("ding"), handler});
    const size_t before = s.log().size();
    Call(s, "folio_typewriter_add_event", {Value("ding"), handler});
    EXPECT_EQ(folio_lines_since(before),
              std::vector<std::string>{"Folio: WARNING! Overwriting event [ding] tied to \"fx_event_seen\""});

    // The typewriter calls it once, at its position, with the tag's parameters.
    const Value e = Element(s, "ab[ding,x,2]cd", "fA");
    CallMethod(s, e, "typewriter_in", {Value(1), Value(0)});
    for (int i = 0; i < 8; ++i) {
        s.step(1);
        CallMethod(s, e, "__update_typewriter");
    }
    const Value seen = Global(s, "fx_events_seen");
    ASSERT_EQ(Call(s, "array_length", {seen}).real(), 1);
    EXPECT_EQ(seen.at(0).at(1).at(0).text(), "x");
    EXPECT_EQ(seen.at(0).at(1).at(1).text(), "2");
    EXPECT_EQ(seen.at(0).at(2).real(), 2);
}

TEST_F(FolioFontTools, AnOutlineBakeGrowsEachGlyphByItsThickness)
{
    // fO: "a" 10 x 12 at x offset 1, advancing 11, and a space.
    const Value texture = Call(s, "sprite_get_texture", {Value(0), Value(0)});
    const Value record = Call(s, "fx_new", {Value("__folio_class_font"), Value("fO"), Value("standard")});
    const Value map = Call(s, "ds_map_create");
    Call(s, "ds_map_set", {map, Value(97), knl::Array({Value("a"), Value(97), Value(10), Value(12), Value(1), Value(0),
                                                       Value(11), texture, Value(0), Value(0), Value(1), Value(1)})});
    Call(s, "ds_map_set", {map, Value(32), knl::Array({Value(" "), Value(32), Value(4), Value(12), Value(0), Value(0),
                                                       Value(4), texture, Value(0), Value(0), Value(0), Value(0)})});
    Call(s, "variable_struct_set", {record, Value("glyphs_map"), map});
    Call(s, "folio_font_bake_outline", {Value("fO"), Value("fOutlined"), Value(3), Value(8), Value("c_red"), Value(false)});

    const Value baked = font("fOutlined");
    EXPECT_EQ(Member(s, baked, "type").text(), "runtime");
    EXPECT_FALSE(Member(s, baked, "glyphs_map").is_undefined()) << "a map font bakes into a map font";
    const Value a = row("fOutlined", 'a');
    EXPECT_EQ(numbers(a, {2, 3, 4, 5, 6}), (std::vector<double>{16, 18, -2, -3, 14}));
    EXPECT_NE(a.at(7), texture) << "the glyph points into the baked page";
    // On a 2048 page the cell's image starts at the gap, 2 pixels in, and is 16 x 18.
    const double u_per_pixel = (a.at(10).real() - a.at(8).real()) / 16;
    EXPECT_NEAR((a.at(11).real() - a.at(9).real()) / 18, u_per_pixel, 1e-9);
    EXPECT_GT(u_per_pixel, 0);
    // The space is not drawn: the source's row, unchanged.
    const Value space = row("fOutlined", ' ');
    EXPECT_EQ(numbers(space, {2, 3, 6}), (std::vector<double>{4, 12, 4}));
    EXPECT_EQ(space.at(7), texture);

    EXPECT_NE(error_of("folio_font_bake_outline", {Value("fO"), Value("fX"), Value(3), Value(8), Value("c_nope"),
                                                  Value(false)})
                  .find("Colour \"c_nope\" not recognised"),
              std::string::npos);
}

TEST_F(FolioFontTools, ShaderBakingPacksEveryGlyphApartOrReportsAFullPage)
{
    Call(s, "folio_font_bake_shader", {Value("fA"), Value("fBaked"), Value(0), Value(2), Value(0), Value(0), Value(0),
                                       Value(0), Value(1), Value(false)});
    const Value baked = font("fBaked");
    const Value rows = Member(s, baked, "glyphs_array");
    ASSERT_TRUE(rows.is_array()) << "an array font bakes into an array font of the same range";
    EXPECT_EQ(Call(s, "array_length", {rows}).real(), 95);
    EXPECT_EQ(numbers(row("fBaked", 'a'), {2, 3, 6}), (std::vector<double>{6, 10, 7}));
    // Every glyph's image has a rectangle of its own on the page.
    struct Rect {
        double l, t, r, b;
    };
    std::vector<Rect> rects;
    for (int code = 33; code <= 126; ++code) {
        const Value r = row("fBaked", code);
        rects.push_back({r.at(8).real(), r.at(9).real(), r.at(10).real(), r.at(11).real()});
    }
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t k = i + 1; k < rects.size(); ++k) {
            const Rect &p = rects[i], &q = rects[k];
            const bool apart = p.r <= q.l || q.r <= p.l || p.b <= q.t || q.b <= p.t;
            EXPECT_TRUE(apart) << char(33 + i) << " and " << char(33 + k);
        }

    const struct {
        std::vector<Value> args;
        std::string error;
    } cases[] = {
        {{Value(1), Value("fN")}, "Fonts should be specified using their name as a string."},
        {{Value("fA"), Value("fA")}, "Source font and new font cannot share the same name"},
        {{Value("fZ"), Value("fN")}, "Source font \"fZ\" not found\n\"fN\" will not be available"},
        {{Value("fA"), Value("fN"), Value(0), Value(2), Value(30), Value(30), Value(30), Value(30), Value(0),
          Value(false), Value(512)},
         "No space left on 512x512 texture page\nPlease increase the size of the texture page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<Value> args = c.args;
        while (args.size() < 10) args.push_back(Value(0));
        EXPECT_NE(error_of("folio_font_bake_shader", args).find(c.error), std::string::npos)
            << error_of("folio_font_bake_shader", args);
    }
    EXPECT_FALSE(font("fN").is_struct()) << "a failed bake registers nothing";
    const Value atlas = Call(s, "asset_get_index", {Value("sAtlas")});
    Call(s, "folio_font_add_msdf", {Value("fField"), atlas, Value("atlas.json")});
    EXPECT_NE(error_of("folio_font_bake_shader", {Value("fField"), Value("fN"), Value(0), Value(2), Value(0), Value(0),
                                                 Value(0), Value(0), Value(0), Value(false)})
                  .find("Source font cannot be an MSDF font"),
              std::string::npos);
}

} // namespace
