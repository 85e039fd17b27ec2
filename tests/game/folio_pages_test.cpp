// The text library's layout in the fixture game, through the real start-up: pages, in-line
// sprites and surfaces, effect and cycle bits, colour tags and sound events, read back from
// the built vertex buffers of each page.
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

class FolioPages : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options({}, false, true)};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        MakeFonts(s);
    }
    Laid lay(const std::string& markup, int page = 0) { return Lay(s, Element(s, markup, "fA"), page); }
    Value pages_of(const Value& model) { return Member(s, model, "pages_array"); }
    int length(const Value& array) { return Call(s, "array_length", {array}).to_int(); }
    // The library's log lines written since a point of the log.
    std::vector<std::string> folio_lines_since(size_t from) const
    {
        std::vector<std::string> out;
        const auto log = s.log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind("Folio: ", 0) == 0) out.push_back(log[i]);
        return out;
    }
};

TEST_F(FolioPages, AParagraphRunsOverThreePagesWithoutOverlap)
{
    Call(s, "ds_map_set", {Global(s, "__folio_typewriter_events"), Value("ev"), Value()});
    // Two 10-high lines fit a 20-high page; each word is a line of its own at width 28.
    const Value e = Element(s, "aaa [ev]bbb ccc [ev]ddd eee", "fA");
    CallMethod(s, e, "wrap", {Value(28), Value(20)});
    const Laid first = Lay(s, e, 0);
    const Value pages = pages_of(first.model);
    ASSERT_EQ(length(pages), 3);
    EXPECT_EQ(first.dump(), "0:aaa|0:bbb");
    EXPECT_EQ(Lay(s, e, 1).dump(), "0:ccc|0:ddd");
    const Laid third = Lay(s, e, 2);
    EXPECT_EQ(third.dump(), "0:eee");
    ASSERT_FALSE(third.quads.empty());
    EXPECT_EQ(third.quads[0].left, 0) << "the moved line starts the new page at its left edge";
    EXPECT_EQ(third.quads[0].char_line, 16001) << "its glyphs keep their index and take the page's first line";

    const struct {
        int lines, slots;
        double start_char, last_char, start_event;
    } expected[] = {{2, 3, 0, 7, 0}, {2, 3, 8, 15, 1}, {1, 1, 16, 18, 2}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const Value page = pages.at(p);
        EXPECT_EQ(Member(s, page, "lines").real(), expected[p].lines);
        const Value slots = Member(s, page, "lines_array");
        ASSERT_EQ(length(slots), expected[p].slots);
        if (expected[p].slots > expected[p].lines) {
            EXPECT_TRUE(slots.at(expected[p].slots - 1).is_undefined()) << "the moved line's slot is emptied";
        }
        EXPECT_EQ(Member(s, page, "start_char").real(), expected[p].start_char);
        EXPECT_EQ(Member(s, page, "last_char").real(), expected[p].last_char);
        EXPECT_EQ(Member(s, page, "start_event").real(), expected[p].start_event);
    }
    EXPECT_EQ(CallMethod(s, e, "get_pages").real(), 3);
}

TEST_F(FolioPages, WithoutPagesTheScanStopsAtTheFirstLineThatOverflows)
{
    const Value e = Element(s, "aaa bbb ccc ddd eee", "fA");
    CallMethod(s, e, "fit_to_box", {Value(28), Value(20)});
    const Value model = CallMethod(s, e, "__get_model", {Value(true)});
    // Laid out again at full size: the generator answers false, on one page, as tall as the
    // overflowing line's bottom.
    Call(s, "variable_struct_set", {model, Value("fit_scale"), Value(1)});
    EXPECT_FALSE(Call(s, "fx_generate", {model, e}).truthy());
    EXPECT_EQ(length(pages_of(model)), 1);
    EXPECT_EQ(Member(s, model, "height").real(), 30);
    // A model of its own (the one above was laid out again unfitted) shrinks instead: its scaled
    // height fits the box.
    const Value fitted = CallMethod(s, Element(s, "aaa bbb ccc ddd eee fff", "fA"), "fit_to_box", {Value(28), Value(20)});
    EXPECT_LE(CallMethod(s, fitted, "get_height").real(), 20);
}

TEST_F(FolioPages, ALineTallerThanThePageStaysAloneOnItsPage)
{
    const struct {
        const char* markup;
        int pages;
    } cases[] = {
        {"abc", 1},           // one line, taller than the page: no empty pages before it
        {"a\nb", 2},          // the second line moves once, then stays
        {"[scale,3]ab\nc", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const Value e = Element(s, c.markup, "fA");
        CallMethod(s, e, "wrap", {Value(-1), Value(5)});
        const Laid l = Lay(s, e);
        const Value pages = pages_of(l.model);
        ASSERT_EQ(length(pages), c.pages);
        for (int p = 0; p < c.pages; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(Member(s, pages.at(p), "lines").real(), 1) << "every page keeps its one line";
            EXPECT_FALSE(Lay(s, e, p).quads.empty());
        }
    }
}

TEST_F(FolioPages, APageTagStartsTheNextPageAtTheLeftEdge)
{
    const Value e = Element(s, "ab[/page]cd", "fA");
    CallMethod(s, e, "line_height", {Value(4), Value(-1)});
    const Laid first = Lay(s, e, 0), second = Lay(s, e, 1);
    EXPECT_EQ(first.dump(), "0:ab");
    EXPECT_EQ(second.dump(), "0:cd");
    ASSERT_EQ(second.quads.size(), 2u);
    EXPECT_EQ(second.quads[0].left, 0);
    EXPECT_EQ(second.quads[1].left, 6);
    // The old page ends with one empty line of the smallest height.
    EXPECT_EQ(Member(s, pages_of(first.model).at(0), "height").real(), 10 + 4);
}

TEST_F(FolioPages, AtFixedLineHeightsAMovedLineSitsOnTheNewPagesFirstLine)
{
    const Value e = Element(s, "aaa bbb ccc", "fA");
    CallMethod(s, e, "line_height", {Value(20), Value(20)});
    CallMethod(s, e, "wrap", {Value(28), Value(40)});
    const Laid first = Lay(s, e, 0), second = Lay(s, e, 1);
    ASSERT_EQ(second.quads.size(), 3u);
    ASSERT_FALSE(first.quads.empty());
    EXPECT_EQ(second.quads[0].top, first.quads[0].top);
    EXPECT_EQ(second.quads[2].top, first.quads[0].top);
}

TEST_F(FolioPages, InLineSpritesWriteOneQuadPerFrameWithTheirAnimationValue)
{
    const double four_frames = 64 * 4;
    const struct {
        const char* markup;
        std::vector<double> animations;
        int sprite_bit;
        const char* logged;
    } cases[] = {
        {"[sDot]", {4096 * 102 + 64}, 1, nullptr},
        {"[sFour,2]", {64}, 0, nullptr},
        {"[sFour,0,0]", {64}, 0, nullptr},
        {"[sFour,0,-1]", {64}, 0, nullptr},
        {"[sFour,1,0.5]",
         {4096 * 512 + four_frames, 4096 * 512 + four_frames + 1, 4096 * 512 + four_frames + 2,
          4096 * 512 + four_frames + 3},
         1, nullptr},
        {"[sFour,0,4]", {4096 * 4096 + four_frames, 4096 * 4096 + four_frames + 1, 4096 * 4096 + four_frames + 2,
                         4096 * 4096 + four_frames + 3},
         1, nullptr},
        {"[sFour,0,4.5]", {4096 * 4096 + four_frames, 4096 * 4096 + four_frames + 1, 4096 * 4096 + four_frames + 2,
                           4096 * 4096 + four_frames + 3},
         1, "Folio: Image speed cannot be more than 4.0 (4.50)"},
        {"[sFour,-1]", {}, 0, "Folio: Frame -1 of in-line sprite [sFour] is negative; the tag is ignored"},
        {"[sFour,x]", {}, 0, "Folio: Parameter \"x\" of [sFour] tag is not a number; the tag is ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const size_t before = s.log().size();
        const Laid l = lay(c.markup);
        std::vector<double> animations;
        for (const Quad& q : l.quads) {
            animations.push_back(q.animation);
            EXPECT_EQ(q.flags & 1, c.sprite_bit);
        }
        std::sort(animations.begin(), animations.end());
        // Vertices carry the value as a 32-bit float: at speed 4 it passes 2^24, where odd
        // offsets round to their even neighbours.
        std::vector<double> expected;
        for (double a : c.animations) expected.push_back(double(float(a)));
        EXPECT_EQ(animations, expected);
        EXPECT_EQ(Member(s, l.model, "characters").real(), c.animations.empty() ? 0 : 1);
        const auto logged = folio_lines_since(before);
        if (c.logged == nullptr) {
            EXPECT_TRUE(logged.empty());
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{c.logged});
        }
    }

    // 65 frames: a warning and 64 quads, all of the 64-frame form.
    const size_t before = s.log().size();
    const Laid many = lay("[sMany]");
    EXPECT_EQ(many.quads.size(), 64u);
    EXPECT_EQ(folio_lines_since(before),
              std::vector<std::string>{"Folio: In-line sprites cannot have more than 64 frames (sMany)"});
}

TEST_F(FolioPages, AnImageIsOneCharacterAsWideAsItsScaledSize)
{
    const Laid l = lay("[scale,2][sFour,0]a[sFour,0]");
    ASSERT_EQ(l.quads.size(), 3u);
    EXPECT_EQ(l.quads[0].right - l.quads[0].left, 32);
    EXPECT_EQ(l.quads[0].bottom - l.quads[0].top, 32);
    EXPECT_EQ(l.quads[1].left, 32);
    EXPECT_EQ(l.quads[2].left, 32 + 12);
    EXPECT_EQ(l.quads[1].char_line, 1001) << "the image counts as the first character";
    EXPECT_EQ(Member(s, l.model, "characters").real(), 3);
    EXPECT_EQ(l.lines.at(0).height, 32) << "the image raises its line";
}

TEST_F(FolioPages, SurfacesLayOutWhileTheyExist)
{
    const Value surface = Call(s, "surface_create", {Value(64), Value(32)});
    const std::string tag = "[surface," + std::to_string(surface.to_int()) + "]";
    const Laid l = lay("[scale,1.5]" + tag + "a");
    ASSERT_EQ(l.quads.size(), 2u);
    EXPECT_EQ(l.quads[0].right - l.quads[0].left, 96);
    EXPECT_EQ(l.quads[0].bottom - l.quads[0].top, 48);
    EXPECT_EQ(l.quads[0].u, 0);
    EXPECT_EQ(l.quads[0].animation, 0);
    EXPECT_EQ(l.quads[1].left, 96);

    Call(s, "surface_free", {surface});
    const struct {
        std::string markup, logged;
    } cases[] = {
        {tag + "a", "Folio: Surface " + std::to_string(surface.to_int()) +
                        " of [surface] tag does not exist; the tag is ignored"},
        {"[surface]a", "Folio: Not enough parameters for [surface] tag!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const size_t before = s.log().size();
        const Laid dead = lay(c.markup);
        EXPECT_EQ(dead.dump(), "0:a");
        EXPECT_EQ(dead.quads.at(0).left, 0);
        EXPECT_EQ(folio_lines_since(before), std::vector<std::string>{c.logged});
    }
}

TEST_F(FolioPages, EffectCycleAndColourTagsMarkTheQuadsAfterThem)
{
    const uint32_t white = 0xFFFFFFFFu;
    const struct {
        const char* markup;
        std::vector<uint32_t> colours;
        std::vector<int> flags;
        const char* logged;
    } cases[] = {
        {"[rainbow]a[/rainbow]b", {white, white}, {8, 0}, nullptr},
        {"[wave]a[shake]b", {white, white}, {2, 6}, nullptr},
        {"[wave,2]a", {white}, {2}, nullptr},
        {"[jitter]a[blink]b[/jitter]c", {white, white, white}, {256, 768, 512}, nullptr},
        {"[cycle,10,20,30,40]a", {673059850u}, {128}, nullptr},
        {"[cycle,0]a", {1}, {128}, nullptr},
        {"[cycle]a[/cycle]b", {0, white}, {128, 0}, nullptr},
        {"[#FF8000]a[$FF8000]b[#ff8000]c", {0xFF008000u | 255, 0xFF008000u | 255, 0xFF008000u | 255}, {0, 0, 0},
         nullptr},
        {"[#F]a", {0xFF000000u | 240}, {0}, nullptr},
        {"[#GG0000]a", {0xFF000000u}, {0}, nullptr},
        {"[#FFFFFFFF]a", {white}, {0}, nullptr},
        {"[d#255]a[D$16711680]b", {0xFF0000FFu, 0xFFFF0000u}, {0, 0}, nullptr},
        {"[c_red][d#12a]a", {0xFF0000FFu}, {0},
         "Folio: WARNING! Could not decode [d#12a], ensure it is a positive integer"},
        {"[c_red][d#]a", {white}, {0}, "Folio: ERROR! Colour \"\" not supported"},
        {"[c_red][dx123]a", {0xFF0000FFu}, {0}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const size_t before = s.log().size();
        const Laid l = lay(c.markup);
        std::vector<uint32_t> colours;
        std::vector<int> flags;
        for (const Quad& q : l.quads) {
            colours.push_back(q.colour);
            flags.push_back(q.flags);
        }
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(flags, c.flags);
        const auto logged = folio_lines_since(before);
        if (c.logged == nullptr) {
            EXPECT_TRUE(logged.empty());
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{c.logged});
        }
    }
}

TEST_F(FolioPages, ASoundTagRecordsAPlaybackEventAndLaysOutNothing)
{
    const Laid l = lay("ab[sndTick]c");
    EXPECT_EQ(l.dump(), "0:abc");
    const Value names = Member(s, l.model, "events_name_array");
    ASSERT_EQ(length(names), 1);
    EXPECT_EQ(names.at(0).text(), "__folio_audio_playback__");
    EXPECT_EQ(Member(s, l.model, "events_char_array").at(0).real(), 2);
    const Value data = Member(s, l.model, "events_data_array").at(0);
    EXPECT_EQ(data.at(0), Call(s, "asset_get_index", {Value("sndTick")}));
}

} // namespace
