// The text library's layout in the fixture game, through the real start-up: markup laid out by
// the generator into pages, lines and glyph quads, read back from the built vertex buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ibuffer.h"
#include "engine/io/buffer_table.h"
#include "engine/script/knl/knl.h"
#include "tests/game/folio_layout_support.h"
#include "tests/support/peak_memory.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Scenario;
using namespace folio_layout_support;

class FolioLayout : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options({}, false, true)};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        MakeFonts(s);
    }
    Laid lay(const std::string& markup, const std::string& font = "fA") { return Lay(s, Element(s, markup, font)); }
    size_t folio_lines_since(size_t from) const
    {
        const auto log = s.log();
        return size_t(std::count_if(log.begin() + long(from), log.end(),
                                    [](const std::string& l) { return l.rfind("Folio: ", 0) == 0; }));
    }
};

TEST_F(FolioLayout, MarkupLaysOutIntoTheseLines)
{
    // Each line as its alignment and its glyphs; bold-font glyphs in <>, the map font's in {}.
    const struct {
        const char* markup;
        const char* dump;
    } cases[] = {
        {"[[", "0:["},
        {"[[]", "0:[]"},
        {"a]b", "0:a]b"},
        {"A\r\nB", "0:A|0:B"},
        {"A\rB", "0:A|0:B"},
        {"A\n\nB", "0:A|0:|0:B"},
        {"A\tB", "0:AB"},
        {"\xC3\xA9", "0:?"},
        {"[fa_center]Hi", "1:Hi"},
        {"Hello[fa_right]World", "0:Hello|2:World"},
        {"[fa_left]x", "0:x"},
        {"x[fa_left]y", "0:xy"},
        {"Hello [wave", "0:Hello"},
        {"[b]Bo[/b]x", "0:<Bo>x"},
        {"[b][i]y", "0:<y>"},
        {"[fB]q[/f]q[fB]q[]q[fB]q[/]q", "0:<q>q<q>q<q>q"},
        {"[Scale]a[/ ]b", "0:ab"},
        {"[fa_middle]a[fa_middle]b", "0:ab"},
        {"p[/page]q", "0:p"},  // q is on the second page
        {"[pin_right]r", "5:r"},
        {"", ""},  // the empty text has the null model: no page, no line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(lay(c.markup).dump(), c.dump);
    }
}

TEST_F(FolioLayout, TagsSplitIntoParametersInPlace)
{
    // An event name records its parameters after the command name, as strings.
    Call(s, "ds_map_set", {Global(s, "__folio_typewriter_events"), Value("a"), Value()});
    const Laid l = lay("xy[a,,b]z[a][a, 2]");
    const Value names = Member(s, l.model, "events_name_array");
    const Value data = Member(s, l.model, "events_data_array");
    const Value at = Member(s, l.model, "events_char_array");
    ASSERT_EQ(Call(s, "array_length", {names}).real(), 3);
    EXPECT_EQ(names.at(0).text(), "a");
    EXPECT_EQ(at.at(0).real(), 2);
    EXPECT_EQ(Call(s, "array_length", {data.at(0)}).real(), 2);
    EXPECT_EQ(data.at(0).at(0).text(), "");
    EXPECT_EQ(data.at(0).at(1).text(), "b");
    EXPECT_EQ(Call(s, "array_length", {data.at(1)}).real(), 0);
    EXPECT_EQ(data.at(2).at(0).text(), " 2");
    EXPECT_EQ(l.dump(), "0:xyz");
}

TEST_F(FolioLayout, GlyphQuadsCarryTheirPlaceScaleColourAndIndex)
{
    const Laid l = lay("ab[scale,2]c[/s][slant]d[c_red]e\n[scaleStack,0.5][scaleStack,0.5]f");
    ASSERT_EQ(l.quads.size(), 6u);
    // Line height 10 (the space row), so a glyph's top is 5 above the line's centre, which the
    // finishing stage adds: the first line's centre is at 10, from its scale-2 glyph.
    EXPECT_EQ(l.quads[0].left, 0);
    EXPECT_EQ(l.quads[0].top, 10 - 5);
    EXPECT_EQ(l.quads[1].left, 6);
    const Quad& big = l.quads[2];
    EXPECT_EQ(big.left, 12);
    EXPECT_EQ(big.right - big.left, 12);
    EXPECT_EQ(big.bottom - big.top, 20);
    EXPECT_EQ(big.top, 10 - 10);
    EXPECT_EQ(l.quads[3].left, 24);
    EXPECT_EQ(l.quads[3].slant, 0.25 * 10) << "the top edge leans right by a quarter of the height";
    EXPECT_EQ(l.quads[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(l.quads[4].colour, 0xFF0000FFu) << "red, as the engine orders its bytes, fully opaque";
    // The sixth glyph: five characters before it, on the page's second line.
    EXPECT_EQ(l.quads[5].char_line, 5002);
    EXPECT_EQ(l.quads[5].right - l.quads[5].left, 1.5);
    EXPECT_EQ(Member(s, l.model, "characters").real(), 6);
    for (const Quad& q : l.quads) EXPECT_TRUE(q.centred) << "every corner plus its centre delta meets the centre";
}

TEST_F(FolioLayout, AMapFontTakesAFourByteCharacterAsOneCodePoint)
{
    const Laid l = lay("a\xF0\x9F\x98\x80z", "fM");
    EXPECT_EQ(l.dump(), "0:{a}{128512}{?}");
    EXPECT_EQ(Member(s, l.model, "characters").real(), 3);
}

TEST_F(FolioLayout, WrappingMovesTheLastWordToTheNextLine)
{
    Value e = Element(s, "aaa bbb", "fA");
    CallMethod(s, e, "wrap", {Value(28)});
    const Laid l = Lay(s, e);
    EXPECT_EQ(l.dump(), "0:aaa|0:bbb");
    ASSERT_EQ(l.quads.size(), 6u);
    EXPECT_EQ(l.quads[3].left, 0);
    EXPECT_EQ(l.quads[5].left, 12);
    EXPECT_EQ(l.quads[3].char_line, 4002) << "the moved glyph keeps its index and takes the next line";
    EXPECT_TRUE(Member(s, l.model, "wrapped").truthy());
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0].width, 18) << "the cursor at the space, before its advance";
    EXPECT_EQ(l.lines[0].last_char, 3);
    EXPECT_EQ(l.lines[1].start_char, 4);

    // A word longer than the line is split before each glyph that crosses it.
    e = Element(s, "abcdefgh", "fA");
    CallMethod(s, e, "wrap", {Value(20)});
    EXPECT_EQ(Lay(s, e).dump(), "0:abc|0:def|0:gh");
}

TEST_F(FolioLayout, ExtentsFollowTheAlignments)
{
    const struct {
        const char* markup;
        double min_x, max_x, first_left;
    } cases[] = {
        {"[fa_center]|", -50, 50, -50},
        {"[fa_right]~\n[fa_left]`", -80, 60, -80},
        {"`", 0, 60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const Laid l = lay(c.markup);
        EXPECT_EQ(Member(s, l.model, "min_x").real(), c.min_x);
        EXPECT_EQ(Member(s, l.model, "max_x").real(), c.max_x);
        EXPECT_EQ(Member(s, l.model, "width").real(), c.max_x - c.min_x);
        ASSERT_FALSE(l.quads.empty());
        EXPECT_EQ(l.quads[0].left, c.first_left);
    }
    // Pinned lines sit in the wrapping box: right-pinned 60 wide in 300 moves by 240.
    Value e = Element(s, "[pin_right]`", "fA");
    CallMethod(s, e, "wrap", {Value(300)});
    EXPECT_EQ(Lay(s, e).quads[0].left, 240);
}

TEST_F(FolioLayout, MalformedTagsAreLoggedAndLayOutNothing)
{
    const struct {
        const char* markup;
        const char* font;
        const char* logged;
        const char* dump;
    } cases[] = {
        {"a[scale]b", "fA", "Folio: Not enough parameters for [scale] tag!", "0:ab"},
        {"a[scale,x]b", "fA", "Folio: Parameter \"x\" of [scale] tag is not a number; the tag is ignored", "0:ab"},
        {"a[js_center]b", "fA", "Folio: [js_*] tags have been deprecated. Please use [pin_*]", "0:ab"},
        {"a[fa_middle]b[fa_bottom]c", "fA", "Folio: In-line vertical alignment cannot be set more than once", "0:abc"},
        {"a[cycle,x]b", "fA", "Folio: Parameter \"x\" of [cycle] tag is not a number; the tag is ignored", "0:ab"},
        {"[b]a", "fM", "Folio: Font \"fNone\" not found (bold style for \"fM\")", "0:{a}"},
        {"[i]a", "fM", "Folio: Italic style not set for font \"fM\"", "0:{a}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const size_t before = s.log().size();
        const Laid l = lay(c.markup, c.font);
        EXPECT_EQ(l.dump(), c.dump);
        EXPECT_EQ(folio_lines_since(before), 1u);
        const auto log = s.log();
        EXPECT_NE(std::find(log.begin() + long(before), log.end(), c.logged), log.end());
        EXPECT_TRUE(s.running());
    }
    // The model of the vertical alignments keeps the first one.
    EXPECT_EQ(Member(s, lay("a[fa_middle]b[fa_bottom]c").model, "valign").real(), 1);
}

TEST_F(FolioLayout, ATextCutInsideACharacterEndsAtItsTerminator)
{
    // A long text first, so the scratch buffer holds stale bytes past the short one's end.
    lay("zzzzzzzzzzzzzzzzzzzzzzzz");
    const Laid l = lay("ab\xC3");
    EXPECT_EQ(l.dump(), "0:ab");
    EXPECT_EQ(Member(s, l.model, "characters").real(), 2);
    EXPECT_EQ(lay("\xF0\x9F").dump(), "0:");
}

// A text past the library's limit (16,384 bytes) is laid out cut, with a console line: a 1-MB
// text once cost 1.26 GB of layout. The cut never splits a character or leaves a tag open.
TEST_F(FolioLayout, AnOverlongTextIsLaidOutCutWithALine)
{
    const std::string long_text(1 << 20, 'x');
    const size_t before = s.log().size();
    Laid l;
    const uint64_t growth = peak_memory::GrowthDuring([&] { l = lay(long_text); });
    EXPECT_EQ(Member(s, l.model, "characters").real(), 16384);
    EXPECT_LT(growth, uint64_t(64) << 20) << "bytes more at the highest";
    EXPECT_EQ(folio_lines_since(before), 1u);
    const auto log = s.log();
    EXPECT_NE(std::find(log.begin() + long(before), log.end(),
                        "Folio: a text of 1048576 bytes is longer than the 16384 laid out; the rest is left out"),
              log.end());
    struct Case {
        const char* what;
        std::string text;
        double characters;
    } cases[] = {
        {"a character across the cut", std::string(16383, 'a') + "\xC3\xA9tail", 16383},
        {"a tag across the cut", std::string(16380, 'a') + "[wave]bbbb", 16380},
        {"a literal bracket at the cut", std::string(16382, 'a') + "[[cc", 16383},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Member(s, lay(c.text).model, "characters").real(), c.characters);
    }
}

TEST_F(FolioLayout, FixedLineHeightsPlaceGlyphsFromTheLineCentre)
{
    Value e = Element(s, "a\nb", "fA");
    CallMethod(s, e, "line_height", {Value(20), Value(20)});
    const Laid l = Lay(s, e);
    ASSERT_EQ(l.quads.size(), 2u);
    EXPECT_EQ(l.quads[0].top, 10 - 5);
    EXPECT_EQ(l.quads[1].top, 30 - 5);
    EXPECT_EQ(l.lines[0].height, 20);
    EXPECT_EQ(Member(s, l.model, "height").real(), 40);
}

TEST_F(FolioLayout, AStartingFontWithoutASpaceIsAnError)
{
    Value e = Element(s, "a", "fA");
    CallMethod(s, e, "starting_format", {Value("fNoSpace"), Value()});
    const scenario::Answer a = s.call("fx_call_method", {e, Value("__get_model"), Value(true)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("The space character is missing from font definition for \"fNoSpace\""), std::string::npos)
        << a.error;
}

} // namespace
