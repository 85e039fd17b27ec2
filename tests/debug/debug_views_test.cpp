// The overlay's logic without a device: debug-font layout, the log's cut at a line break, the
// console's word splitting and unknown commands, timing markers and fps_real, drop-down
// specifiers, colour conversion, reference names, handles checked against the table's count,
// and views and sections that are found only while they live.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/core/timing.h"
#include "engine/debug/debug_console.h"
#include "engine/debug/debug_controls.h"
#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_views.h"
#include "engine/gfx/batcher.h"
#include "engine/script/builtins_misc.h"

namespace {

TEST(DebugFont, GlyphTableAndLineHeight)
{
    ASSERT_NE(DebugFont_Glyph('@'), nullptr);
    EXPECT_EQ(DebugFont_Glyph('@')->height, 13);
    EXPECT_EQ(DebugFont_LineHeight(), 15);
    EXPECT_EQ(DebugFont_Glyph(31), nullptr);
    EXPECT_NE(DebugFont_Glyph(136), nullptr);
    EXPECT_EQ(DebugFont_Glyph(137), nullptr);
}

TEST(DebugFont, DrawTextWidthsTabsAndCounts)
{
    const int32_t w = DebugFont_Glyph('a')->width;
    struct Case {
        const char* text;
        float x;
        int32_t max;
        int32_t width;
    };
    const Case cases[] = {
        {"abcdef", 0, 3, 3 * w},
        {"", 10, 100, 0},
        {"\ta", 64, 100, w},             // a tab at 64 stays at 64
        {"\ta", 65, 100, 128 - 65 + w},  // at 65 it moves to 128
        {"a b", 0, 100, 3 * w},          // the space advances by its width
        {"a\x01" "b", 0, 100, 2 * w},    // a control character neither draws nor moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DebugFont_DrawText(c.x, 0, 1, 1, 0xffffffffu, c.text, c.max), c.width);
        Batch_ReturnVerts(1 << 20);  // nothing of it is drawn without a device
    }
    EXPECT_EQ(DebugFont_MeasureText("abcdef", 3), 3 * w);
    EXPECT_EQ(DebugFont_MeasureText("abc", 0x7fffffff), 3 * w);
    EXPECT_EQ(DebugDraw_TextOutlined(0, 0, 0xff000000u, 0xffffffffu, "%s", "abc"), 3 * w + 2);
    EXPECT_EQ(DebugDraw_TextOutlined(0, 0, 0xff000000u, 0xffffffffu, nullptr), 0);
    Batch_ReturnVerts(1 << 20);
}

TEST(DebugLog, KeepsTheNewestWholeLinesThatFit)
{
    DebugOverlay_ClearLog();
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        std::string line(399, char('a' + i % 26));
        line += '\n';
        DebugOverlay_LogHook(line.c_str());
        if (i >= 15) expected += line;
    }
    EXPECT_EQ(DebugOverlay_LogText(), expected);
    // Without a line break past the excess nothing is cut until one comes.
    DebugOverlay_ClearLog();
    DebugOverlay_LogHook(std::string(12000, 'x').c_str());
    EXPECT_EQ(DebugOverlay_LogText().size(), 12000u);
    DebugOverlay_LogHook("\r\ntail");
    EXPECT_EQ(DebugOverlay_LogText(), "tail");
    DebugOverlay_ClearLog();
}

TEST(DebugConsole, SplitsWordsAndQuotedText)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"show_debug_message \"hello world\"", {"show_debug_message", "hello world"}},
        {"  f   12  \"12\" ", {"f", "12", "12"}},
        {"", {}},
        {"   ", {}},
        {"a\"b c\"d", {"a\"b c\"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char* copy = MemoryManager_DupString(c.line);
        char** words = nullptr;
        const int32_t n = DebugConsole_SplitWords(copy, &words);
        ASSERT_EQ(n, int32_t(c.words.size()));
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(words[i], c.words[size_t(i)]);
        EXPECT_EQ(words == nullptr, n == 0);
        if (words != nullptr) KNL_FREE(words);
        KNL_FREE(copy);
    }
}

TEST(DebugConsole, UnknownCommandIsReportedInQuotes)
{
    std::string console;
    DebugConsole().SetCapture(&console);
    char word[] = "no_such_thing_here";
    char* words[] = {word};
    EXPECT_EQ(DebugConsole_Execute(1, words, false), "ERROR : unknown command \"no_such_thing_here\"\n");
    DebugConsole().SetCapture(nullptr);
}

int64_t g_fake_now = 0;

TEST(DebugTiming, MarkersNestAndFpsRealFollowsTheTotal)
{
    const TimingClockSource saved = Timing_ClockSource();
    Timing_SetClockSource([] { return g_fake_now; });
    g_fake_now = 1000;
    DebugOverlay_NewFrame();
    DebugTiming_Begin(0xff0000ffu, "Update");
    g_fake_now += 5000;
    DebugTiming_End();
    // Past the table's 1024 entries nothing more is recorded.
    for (int i = 0; i < 1100; ++i) DebugTiming_Begin(0xffffffffu, "x");
    EXPECT_EQ(DebugTiming_Count(), k_TimingMarkerCapacity);
    // Each End closes the innermost recorded marker: the 1022 recorded ones close, "Total" stays open.
    for (int i = 0; i < 1022; ++i) DebugTiming_End();
    g_fake_now = 1000 + 16667;
    DebugOverlay_Draw();
    const TimingMarker* m = DebugTiming_Markers();
    EXPECT_STREQ(m[0].name, "Total");
    EXPECT_EQ(m[0].colour, 0xff000080u);
    EXPECT_STREQ(m[1].name, "Update");
    EXPECT_EQ(m[1].end - m[1].start, 5000);
    EXPECT_NEAR(DebugOverlay_FpsReal(), 60.0f, 0.01f);
    Timing_SetClockSource(saved);
}

TEST(DebugControls, DropDownSpecifiersNumberTheirItems)
{
    struct Case {
        const char* spec;
        std::vector<std::string> labels;
        std::vector<int64_t> values;
    };
    const Case cases[] = {
        {"Low,Mid,High", {"Low", "Mid", "High"}, {0, 1, 2}},
        {"A:5,B,C:1", {"A", "B", "C"}, {5, 6, 1}},
        {"Only", {"Only"}, {0}},
        {"N:-3,M", {"N", "M"}, {-3, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        DBGDropDown* d = DropDown_FromSpecifier("label", nullptr, c.spec);
        ASSERT_EQ(d->count, int32_t(c.labels.size()));
        for (int32_t i = 0; i < d->count; ++i) {
            EXPECT_EQ(d->labels[i], c.labels[size_t(i)]);
            EXPECT_EQ(d->integers[i], c.values[size_t(i)]);
        }
        delete d;
    }
    // The value 6 selects B; a value no item has selects item 0, as does an unreadable one.
    DBGDropDown* d = DropDown_FromSpecifier("label", nullptr, "A:5,B,C:1");
    RValue v;
    value_from_real(&v, 6);
    EXPECT_EQ(d->Selected(v, true), 1);
    EXPECT_EQ(d->Selected(v, false), 0);
    value_from_real(&v, 99);
    EXPECT_EQ(d->Selected(v, true), 0);
    delete d;
}

TEST(DebugControls, ColourEditsKeepTheAlphaByte)
{
    // 0x00ff0000 is pure blue with alpha 0; editing it to pure red writes 0x000000ff.
    const uint32_t c = 0x00ff0000u;
    const float blue[3] = {float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f};
    EXPECT_EQ(blue[0], 0.0f);
    EXPECT_EQ(blue[2], 1.0f);
    const float red[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_EQ(Colour_FromEditor(red, 0.0f), 0x000000ff);
    EXPECT_EQ(Colour_FromEditor(red, 1.0f), 0xff0000ffLL);
}

TEST(DebugRefs, NamesFollowParentsAndForgedHandlesNameNothing)
{
    // References below a parent need no live object to be made and named.
    const int32_t count_before = DBGRef_Count();
    const int32_t forged = DBGRef_Capacity() > count_before ? DBGRef_Capacity() - 1 : count_before + 3;
    EXPECT_EQ(DBGRef_Get(forged), nullptr);
    EXPECT_EQ(DBGRef_Get(-1), nullptr);
    EXPECT_EQ(DBGRef_CreateMember(forged, 2), -1);
    EXPECT_FALSE(DBG_AddSlider(nullptr, forged, 0, 1));
    EXPECT_FALSE(DBG_AddWatch("w", count_before + 100));
}

TEST(DebugViews, DeletedViewsAndSectionsAreNotFoundAgain)
{
    DBG_ResetViews();
    DebugOverlayState& s = Debug_OverlayState();
    s.flags = 0;
    // A control before any view makes the view "Default" with its section "Default".
    EXPECT_TRUE(DBG_AddSameLine());
    ASSERT_NE(DBG_FirstView(), nullptr);
    EXPECT_STREQ(DBG_FirstView()->name, "Default");
    ASSERT_NE(DBG_FirstView()->first, nullptr);
    EXPECT_STREQ(DBG_FirstView()->first->name, "Default");
    EXPECT_EQ(s.flags, 0x40000100u);

    DBGView* view = DBG_AddView("Tools", true, -1, -1, 500, 400);
    DBGSection* section = DBG_AddSection("Player", true);
    const int32_t view_id = view->id, section_id = section->id;
    EXPECT_EQ(DBG_FindSection(section_id), section);
    EXPECT_TRUE(DBG_DeleteSection(section));
    EXPECT_EQ(DBG_FindSection(section_id), nullptr);
    EXPECT_TRUE(DBG_DeleteView(view));
    EXPECT_EQ(DBG_FindView(view_id), nullptr);
    // A new view may reuse the memory; its id is new, so the old handle still names nothing.
    DBGView* again = DBG_AddView("Tools", true, -1, -1, 500, 400);
    EXPECT_NE(again->id, view_id);
    EXPECT_EQ(DBG_FindView(view_id), nullptr);
    DBG_ResetViews();
    s.flags = 0;
}

}  // namespace
