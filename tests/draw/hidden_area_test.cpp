// Quads drawn less the rectangles a later opaque draw covers: the same pixels as drawn whole once
// the cover is drawn, fewer of them shaded, and whole wherever the rectangles do not apply; and
// which entries are opaque over a rectangle.
#include <functional>
#include <tuple>
#include <vector>

#include "engine/draw/hidden_area.h"
#include "engine/draw/surface_script.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "tests/draw/draw_fixture.h"

using namespace draw_test;

namespace {

class HiddenAreaTest : public DrawTest {
protected:
    void TearDown() override {
        Draw_ClearHiddenRects();
        DrawTest::TearDown();
    }
    // The whole frame, 4 bytes a pixel.
    std::vector<uint8_t> Frame() {
        Batch_Flush();
        int format = 0;
        return gfx::Graphics_ReadFramePixels(0, 0, gfx_test::k_w, gfx_test::k_h, &format);
    }
    // An 8 x 8 page of a different colour at every texel, some of them half transparent: a card
    // under another, whose every texel shows where it is drawn.
    int32_t PatternPage() {
        std::vector<uint32_t> px(64);
        for (int i = 0; i < 64; ++i)
            px[size_t(i)] = uint32_t(i * 4) | uint32_t(255 - i * 3) << 8 | uint32_t((i * 37) & 0xFF) << 16 |
                            uint32_t(i % 5 == 0 ? 0x80 : 0xFF) << 24;
        return MakePage(8, 8, px);
    }
    // A 4 x 4 opaque page of one colour.
    int32_t SolidPage(uint32_t colour) { return MakePage(4, 4, std::vector<uint32_t>(16, colour)); }
    int Vertices(const std::function<void()>& draw) {
        Batch_Flush();
        const int before = Batch_Stats().vertices;
        draw();
        Batch_Flush();
        return Batch_Stats().vertices - before;
    }
};

// A card under a card: the lower drawn whole, then the upper over most of it; or the lower drawn
// less the upper's rectangle shrunk by a margin, then the upper. Point sampled and filtered, at
// whole and at fractional places and scales, the frames are the same: exactly where a texel is
// point sampled, and within one level where filtering weighs texels at coordinates the cut pieces
// interpolate from other corners.
TEST_F(HiddenAreaTest, ALowerCardDrawnLessWhatTheUpperCoversLooksTheSame) {
    const int32_t lower = PatternPage(), upper = SolidPage(0xFF3060C0u);
    const struct {
        bool filtered;
        float x, y, scale, upper_dy;
        int tolerance;
    } cases[] = {
        {false, 4, 4, 5, 9, 0},
        {false, 3.25f, 5.5f, 4.7f, 7.3f, 0},
        {true, 4, 4, 5, 9, 1},
        {true, 2.6f, 1.3f, 4.37f, 10.1f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "filtered " << c.filtered << " at " << c.x << "," << c.y << " scale "
                                        << c.scale);
        gfx::RenderStates().SetTextureInterpolation(c.filtered);
        const float size = 8 * c.scale, ux = c.x, uy = c.y + c.upper_dy;
        auto draw = [&](bool cut) {
            Draw_Clear(0xFF204060u);
            Batch_Flush();
            if (cut) {
                const HiddenRect hidden{ux + 1, uy + 1, ux + size - 1, uy + size - 1};
                Draw_SetHiddenRects(&hidden, 1);
            }
            const int drawn = Vertices([&] { TexturePage_Draw(lower, 0, 0, c.x, c.y, c.scale, c.scale, 0, 0xFFFFFF, 1); });
            Draw_ClearHiddenRects();
            const std::vector<uint8_t> lower_only = Frame();
            TexturePage_Draw(upper, 0, 0, ux, uy, size / 4, size / 4, 0, 0xFFFFFF, 1);
            return std::make_tuple(Frame(), lower_only, drawn);
        };
        const auto [whole, whole_lower, whole_vertices] = draw(false);
        const auto [cut, cut_lower, cut_vertices] = draw(true);
        ASSERT_EQ(whole.size(), cut.size());
        int off = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            if (std::abs(int(whole[i]) - int(cut[i])) > c.tolerance && ++off < 5)
                ADD_FAILURE() << "pixel " << (i / 4) % gfx_test::k_w << "," << (i / 4) / gfx_test::k_w << " channel "
                              << i % 4 << ": " << int(cut[i]) << " cut, " << int(whole[i]) << " whole";
        // The cut drew the lower card in pieces (the strip above the upper, one beside it on each
        // side) and left the middle of the upper's place as the clear left it.
        EXPECT_EQ(whole_vertices, 4);
        EXPECT_EQ(cut_vertices, 12);
        const int mx = int(ux + size / 2), my = int(c.y + size - 2);
        const size_t at = (size_t(my) * gfx_test::k_w + size_t(mx)) * 4;
        EXPECT_NE(std::vector<uint8_t>(whole_lower.begin() + at, whole_lower.begin() + at + 4),
                  std::vector<uint8_t>(cut_lower.begin() + at, cut_lower.begin() + at + 4));
        EXPECT_EQ(std::vector<uint8_t>(cut_lower.begin() + at, cut_lower.begin() + at + 4),
                  std::vector<uint8_t>(cut_lower.begin(), cut_lower.begin() + 4));
    }
}

// Where the rectangles do not apply the quad is drawn whole: after they are cleared (a card moved
// off its stack), under another view, on another target, turned, mirrored or in corner colours;
// and a quad the rectangles hold all of is not drawn at all.
TEST_F(HiddenAreaTest, QuadsAreCutOnlyWhereTheRectanglesApply) {
    const int32_t page = PatternPage();
    const HiddenRect hidden{10, 10, 40, 40};
    auto lower = [&] { TexturePage_Draw(page, 0, 0, 5, 20, 4, 4, 0, 0xFFFFFF, 1); };
    const struct {
        const char* what;
        std::function<int()> draw;
        int vertices;
    } cases[] = {
        {"named", [&] { return Vertices(lower); }, 8},
        {"cleared", [&] { Draw_ClearHiddenRects(); return Vertices(lower); }, 4},
        {"held whole", [&] { return Vertices([&] { TexturePage_Draw(page, 0, 0, 12, 12, 2, 2, 0, 0xFFFFFF, 1); }); }, 0},
        {"clear of them", [&] { return Vertices([&] { TexturePage_Draw(page, 0, 0, 45, 0, 1, 1, 0, 0xFFFFFF, 1); }); }, 4},
        {"another view",
         [&] {
             gfx::Graphics_SetView2D(2, 0, float(gfx_test::k_w), float(gfx_test::k_h), 0);
             const int n = Vertices(lower);
             gfx::Graphics_SetView2D(0, 0, float(gfx_test::k_w), float(gfx_test::k_h), 0);
             return n;
         },
         4},
        {"another target",
         [&] {
             const int32_t s = SurfaceFn_Create(64, 48);
             Surface_SetTargetExt(0, s);
             const int n = Vertices(lower);
             Surface_ResetTarget();
             Surface_Free(s, true);
             return n;
         },
         4},
        {"turned", [&] { return Vertices([&] { TexturePage_Draw(page, 0, 0, 5, 20, 4, 4, 0.5f, 0xFFFFFF, 1); }); }, 4},
        {"mirrored", [&] { return Vertices([&] { TexturePage_Draw(page, 0, 0, 40, 20, -4, 4, 0, 0xFFFFFF, 1); }); }, 4},
        {"corner colours",
         [&] {
             return Vertices([&] {
                 TexturePage_DrawGeneral(page, 0, 0, 8, 8, 5, 20, 4, 4, 0, 0xFFFFFF, 0xFF00FF, 0xFFFFFF, 0xFFFFFF, 1);
             });
         },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Draw_SetHiddenRects(&hidden, 1);
        EXPECT_EQ(c.draw(), c.vertices);
        Draw_ClearHiddenRects();
    }
    // A view that turns hides nothing.
    gfx::Graphics_SetView2D(0, 0, float(gfx_test::k_w), float(gfx_test::k_h), 30);
    Draw_SetHiddenRects(&hidden, 1);
    EXPECT_FALSE(g_DrawHiding);
}

// An entry is opaque over a rectangle when the texels under it and one round them are of full
// alpha and inside its trimmed image.
TEST_F(HiddenAreaTest, AnEntryIsOpaqueWhereItsTexelsAndTheirNeighboursAre) {
    // 8 x 8: opaque but for a transparent texel at (5, 1); the entry is its 6 x 6 middle, trimmed
    // into a 10 x 10 image at (2, 2).
    std::vector<uint32_t> px(64, 0xFF808080u);
    px[1 * 8 + 5] = 0x00808080u;
    const int32_t page = MakePage(8, 8, px);
    const TPE e{1, 1, 6, 6, 2, 2, 6, 6, 10, 10, int16_t(page)};
    const struct {
        float left, top, right, bottom;
        bool opaque;
    } cases[] = {
        {3, 4, 6, 7, true},     // texels 0..4 by 1..5 with their neighbours: all opaque
        {3, 3, 6, 7, false},    // its neighbours reach the transparent texel (4, 0) of the entry
        {2, 4, 6, 7, false},    // a neighbour would lie outside the trimmed image
        {3, 4, 7.5f, 7, false}, // reaches the image's untrimmed border
        {5, 5, 5, 6, false},    // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
        EXPECT_EQ(TPE_OpaqueOver(&e, c.left, c.top, c.right, c.bottom), c.opaque);
        // Asked again, the kept answer is the same.
        EXPECT_EQ(TPE_OpaqueOver(&e, c.left, c.top, c.right, c.bottom), c.opaque);
    }
}

}  // namespace
