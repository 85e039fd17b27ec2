// Nine-slice drawing on headless GL: a 64 x 64 frame with 16-pixel borders drawn stretched,
// cut, mirrored and tiled into a wide surface, probed column by column; the tile cache's
// rebuilds; borders that do not fit the frame.
#include <functional>

#include "engine/gfx/batcher.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite_install.h"
#include "tests/sprite/sprite_fixture.h"

using namespace sprite_test;
using draw_test::k_blue;
using draw_test::k_green;
using draw_test::k_red;
using draw_test::k_white;
using draw_test::k_yellow;

namespace {

constexpr uint32_t k_cyan = 0xFFFFFF00u, k_none = 0x00000000u;

class NineSliceDrawTest : public SpriteTest {
protected:
    // Columns of the frame (every row alike): left border 0-9 red, 10-15 yellow; centre 16-31
    // green, 32-47 cyan; right border 48-55 blue, 56-63 white. Borders 16 on every side.
    CSprite* Panel()
    {
        std::vector<uint32_t> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                px[size_t(y * 64 + x)] = x < 10 ? k_red : x < 16 ? k_yellow : x < 32 ? k_green : x < 48 ? k_cyan
                                                        : x < 56 ? k_blue : k_white;
        const int32_t page = MakePage(64, 64, px);
        if (!m_file.build({TPE{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(page)}}, {Spec("sprPanel", 64, 64, {0})}) ||
            !m_file.load())
            return nullptr;
        CSprite* s = Sprite_AtIndex(0);
        Sprite_InstallFormHooks();  // sprites reach their nine-slice drawing through the hooks
        Sprite_SetCullingOff(true);  // the surface is wider than the view
        auto* n = new CNineSliceData();
        n->left = n->top = n->right = n->bottom = 16;
        n->enabled = true;
        s->SetNineSliceData(n);
        return s;
    }
    // Draws into a cleared 256 x 80 surface; the row y = 40 of it.
    std::vector<uint32_t> Row(const std::function<void()>& draw)
    {
        if (m_surface < 0) m_surface = Surface_Create(256, 80, -1, 6);
        EXPECT_TRUE(Surface_SetTargetExt(0, m_surface));
        Draw_ClearAlpha(0, 0.0f);
        draw();
        Batch_Flush();
        EXPECT_TRUE(Surface_ResetTarget());
        const std::vector<uint8_t> px = Surface_ReadPixels(m_surface, 0, 40, 256, 1);
        std::vector<uint32_t> row(256);
        for (size_t i = 0; i < row.size() && i * 4 + 3 < px.size(); ++i)
            row[i] = uint32_t(px[i * 4]) | uint32_t(px[i * 4 + 1]) << 8 | uint32_t(px[i * 4 + 2]) << 16 |
                     uint32_t(px[i * 4 + 3]) << 24;
        return row;
    }
    int32_t m_surface = -1;
};

struct Span {
    int from, to;  // inclusive columns
    uint32_t colour;
};

void ExpectSpans(const std::vector<uint32_t>& row, const std::vector<Span>& spans)
{
    for (const Span& s : spans)
        for (int x = s.from; x <= s.to; ++x) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            ASSERT_EQ(row[size_t(x)], s.colour);
        }
}

TEST_F(NineSliceDrawTest, StretchedWidthsCutAndMirror)
{
    CSprite* s = Panel();
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* what;
        float x, w;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        // 128 wide: columns 16, 96, 16; the centre's 32 source columns three times as wide.
        {"128 wide", 0, 128,
         {{0, 9, k_red}, {10, 15, k_yellow}, {16, 63, k_green}, {64, 111, k_cyan}, {112, 119, k_blue},
          {120, 127, k_white}, {128, 130, k_none}}},
        // 24 wide: the left border, then the first 8 pixels of the right border.
        {"24 wide", 0, 24, {{0, 9, k_red}, {10, 15, k_yellow}, {16, 23, k_blue}, {24, 26, k_none}}},
        // 10 wide: the left border's first 10 pixels only.
        {"10 wide", 0, 10, {{0, 9, k_red}, {10, 12, k_none}}},
        // -128 wide at 200: mirrored about the origin, so the left border is on the right.
        {"-128 wide", 200, -128,
         {{190, 199, k_red}, {184, 189, k_yellow}, {72, 79, k_white}, {80, 87, k_blue}, {88, 135, k_cyan},
          {136, 183, k_green}, {200, 202, k_none}, {69, 71, k_none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stretched draw takes positive sizes only; the scaled draw mirrors.
        const std::vector<uint32_t> row = Row([&] {
            if (c.w < 0) s->Draw(0, c.x, 0, c.w / 64.0f, 1.0f, 0, 0xFFFFFF, 1.0f);
            else s->DrawStretched(0, c.x, 0, c.w, 64, 0xFFFFFF, 1.0f);
        });
        ExpectSpans(row, c.spans);
    }
}

TEST_F(NineSliceDrawTest, TiledCentreModes)
{
    CSprite* s = Panel();
    ASSERT_NE(s, nullptr);
    struct Case {
        int32_t mode;
        std::vector<Span> spans;
    };
    // 112 wide: the centre is 80 wide, from 16 to 95; the right border follows at 96.
    const Case cases[] = {
        // Repeat: tiles of 32, 32 and 16, the last showing the tile's left half.
        {1, {{16, 31, k_green}, {32, 47, k_cyan}, {48, 63, k_green}, {64, 79, k_cyan}, {80, 95, k_green},
             {96, 103, k_blue}}},
        // Mirror: the second column flipped.
        {2, {{16, 31, k_green}, {32, 47, k_cyan}, {48, 63, k_cyan}, {64, 79, k_green}, {80, 95, k_green}}},
        // Single: one tile at the centre's left, the rest empty.
        {3, {{16, 31, k_green}, {32, 47, k_cyan}, {48, 95, k_none}, {96, 103, k_blue}}},
        // Hide: no centre.
        {4, {{10, 15, k_yellow}, {16, 95, k_none}, {96, 103, k_blue}}},
        // Unknown modes draw as single.
        {7, {{16, 31, k_green}, {32, 47, k_cyan}, {48, 95, k_none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        s->nineSlice->tilemode[4] = c.mode;
        s->nineSlice->cache.dirty = true;
        ExpectSpans(Row([&] { s->DrawStretched(0, 0, 0, 112, 64, 0xFFFFFF, 1.0f); }), c.spans);
    }
}

TEST_F(NineSliceDrawTest, TheTileCacheIsRebuiltOnlyWhenItsKeyOrSettingsChange)
{
    CSprite* s = Panel();
    ASSERT_NE(s, nullptr);
    CNineSliceData* n = s->nineSlice;
    n->tilemode[4] = k_nineslice_repeat;
    const int64_t start = CNineSliceData::RebuildCount();
    auto draw = [&](float w) { Row([&] { s->DrawStretched(0, 0, 0, w, 64, 0xFFFFFF, 1.0f); }); };
    draw(112);
    draw(112);
    EXPECT_EQ(CNineSliceData::RebuildCount() - start, 1) << "two draws at one size";
    n->enabled = true;
    draw(112);
    EXPECT_EQ(CNineSliceData::RebuildCount() - start, 1) << "the switch keeps the cache";
    n->left = 16;
    n->cache.dirty = true;  // as every border write does
    draw(112);
    EXPECT_EQ(CNineSliceData::RebuildCount() - start, 2);
    draw(96);
    EXPECT_EQ(CNineSliceData::RebuildCount() - start, 3) << "another size";
}

TEST_F(NineSliceDrawTest, BordersThatDoNotFitTheFrameDrawWithoutReadingOutsideIt)
{
    CSprite* s = Panel();
    ASSERT_NE(s, nullptr);
    CNineSliceData* n = s->nineSlice;
    struct Case {
        int32_t left, right;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        // L + R = W: no middle source; the middle factor is 0 and the borders draw as they are.
        {32, 32, {{0, 9, k_red}, {16, 31, k_green}, {32, 47, k_cyan}, {48, 55, k_blue}, {56, 63, k_white}, {64, 70, k_none}}},
        // Wider than the frame: the left border takes the whole frame.
        {100, 0, {{0, 9, k_red}, {56, 63, k_white}, {64, 70, k_none}}},
        // Negative borders count as none: the whole frame is the centre.
        {-5, -5, {{0, 9, k_red}, {120, 127, k_white}}},
    };
    for (int tiled = 0; tiled < 2; ++tiled) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "borders " << c.left << ", " << c.right << (tiled ? " tiled" : ""));
            n->left = c.left;
            n->right = c.right;
            n->tilemode[4] = tiled ? k_nineslice_repeat : k_nineslice_stretch;
            n->cache.dirty = true;
            ExpectSpans(Row([&] { s->DrawStretched(0, 0, 0, 128, 64, 0xFFFFFF, 1.0f); }), c.spans);
        }
    }
}

}  // namespace
