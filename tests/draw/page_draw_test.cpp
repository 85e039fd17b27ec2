// Page and entry drawing on headless GL with point sampling: placement by origin, scale and
// rotation, parts clipped to trimmed images, corner colours, free corners and tiling.
#include <set>
#include <vector>

#include "engine/draw/texture_page_internal.h"
#include "engine/gfx/gpu_state.h"
#include "engine/gfx/render_state.h"
#include "tests/draw/draw_fixture.h"

using namespace draw_test;

namespace {

class PageDrawTest : public DrawTest {
protected:
    std::pair<int, int> Count(const std::function<void()>& f) {
        Batch_Flush();
        const int v0 = Batch_Stats().vertices, d0 = Batch_Stats().draws;
        f();
        Batch_Flush();
        return {Batch_Stats().vertices - v0, Batch_Stats().draws - d0};
    }
    // An entry of the quarter page: its green top-right quarter trimmed out of a 6 x 6 image
    // at (1, 2).
    TPE Green(int32_t page) { return TPE{2, 0, 2, 2, 1, 2, 2, 2, 6, 6, int16_t(page)}; }
};

TEST_F(PageDrawTest, WholePageByOriginScaleAndRotation) {
    const int32_t page = QuarterPage();
    EXPECT_TRUE(TexturePage_Draw(page, 0, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1));
    const struct { int x, y; uint32_t want; } probes[] = {
        {10, 10, k_red}, {13, 13, k_red}, {14, 10, k_green}, {10, 14, k_blue}, {17, 17, k_white}, {18, 10, k_black}, {9, 9, k_black}};
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(Pixel(p.x, p.y), p.want);
    }
    // The origin is subtracted after scaling; a quarter turn is counter-clockwise on screen:
    // the top edge (red, green) becomes the left edge with green at the top.
    EXPECT_TRUE(TexturePage_Draw(page, 2, 2, 40, 30, 2, 2, 1.5707964f, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(37, 32), k_red);  // corners -4..4 about (40, 30): red lands at 36..40 by 30..34
    EXPECT_EQ(Pixel(37, 28), k_green);
    EXPECT_EQ(Pixel(41, 32), k_blue);
    EXPECT_EQ(Pixel(41, 28), k_white);
}

TEST_F(PageDrawTest, ColourMultipliesTheTexture) {
    const int32_t page = MakePage(2, 2, {k_white, k_white, k_white, k_white});
    TexturePage_Draw(page, 0, 0, 0, 0, 4, 4, 0, 0x00FFFF, 1);  // yellow
    EXPECT_EQ(Pixel(3, 3), k_yellow);
    TexturePage_Draw(page, 0, 0, 20, 0, 4, 4, 0, 0xFFFFFF, 0.5f);
    ExpectNear(Pixel(23, 3), 0xBF7F7F7Fu, 1, "half alpha");
}

TEST_F(PageDrawTest, PartsGeneralAndSimpleDraws) {
    const int32_t page = QuarterPage();
    EXPECT_TRUE(TexturePage_DrawPart(page, 2, 0, 2, 2, 20, 20, 3, 3, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(20, 20), k_green);
    EXPECT_EQ(Pixel(25, 25), k_green);
    EXPECT_EQ(Pixel(26, 25), k_black);

    // Corner colours over the white quarter, 20 x 20: each corner pixel is close to its colour.
    EXPECT_TRUE(TexturePage_DrawGeneral(page, 2, 2, 2, 2, 40, 0, 10, 10, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1));
    ExpectNear(Pixel(40, 0), k_red, 16, "top-left");
    ExpectNear(Pixel(59, 0), k_green, 16, "top-right");
    ExpectNear(Pixel(59, 19), k_blue, 16, "bottom-right");
    ExpectNear(Pixel(40, 19), k_white, 16, "bottom-left");

    Draw_SetAlpha(1.0f);
    EXPECT_TRUE(TexturePage_DrawSimple(page, 0, 40));
    EXPECT_EQ(Pixel(0, 40), k_red);
    EXPECT_EQ(Pixel(3, 43), k_white);
    EXPECT_EQ(Pixel(4, 43), k_black);
}

TEST_F(PageDrawTest, PagesNotLoadedDrawNothingAndPagesWithoutSizeBecomeEightSquare) {
    const int32_t loading = TexturePage_CreateFromTXTR(nullptr, 0, false);
    EXPECT_FALSE(TexturePage_Draw(loading, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(TexturePage_DrawSimple(loading, 0, 0));
    EXPECT_FALSE(TexturePage_DrawTiled(loading, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1));

    const int32_t page = QuarterPage();
    TexturePage* p = TexturePage_Lookup(page);
    p->width = 0;
    EXPECT_TRUE(TexturePage_Draw(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(p->width, 8);
    EXPECT_EQ(p->height, 8);
    EXPECT_EQ(p->texelWidth, 0.125f);
    EXPECT_EQ(p->textureWidth, 8);
}

TEST_F(PageDrawTest, EntriesSitInsideTheirFullImage) {
    const int32_t page = QuarterPage();
    TPE e = Green(page);
    EXPECT_TRUE(TPE_Draw(&e, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(11, 12), k_green);
    EXPECT_EQ(Pixel(12, 13), k_green);
    EXPECT_EQ(Pixel(10, 10), k_black);
    EXPECT_EQ(Pixel(13, 12), k_black);
    // An image stored smaller than its target size is stretched back: 2 page pixels, 4 wide.
    TPE stretched = e;
    stretched.targetWidth = 4;
    EXPECT_TRUE(TPE_Draw(&stretched, 0, 0, 30, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(34, 12), k_green);
    EXPECT_EQ(Pixel(35, 12), k_black);
    // Without a target width the entry is one pixel wide, and stays so.
    TPE thin = e;
    thin.targetWidth = 0;
    EXPECT_TRUE(TPE_Draw(&thin, 0, 0, 50, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(thin.targetWidth, 1);
    EXPECT_EQ(Pixel(51, 12), k_green);
    EXPECT_EQ(Pixel(52, 12), k_black);
    EXPECT_TRUE(TPE_DrawSimple(&e, 0, 30));
    EXPECT_EQ(Pixel(1, 32), k_green);
    EXPECT_EQ(Pixel(0, 32), k_black);
}

// A loader that names dynamic groups and records the group loads a draw asks for.
class GroupLoader : public TexturePageLoader {
public:
    std::set<int32_t> dynamic_groups;
    std::vector<int32_t> group_requests;
    bool GroupIsDynamic(int32_t g) const override { return dynamic_groups.count(g) != 0; }
    void RequestGroup(int32_t g, bool) override { group_requests.push_back(g); }
};

// An entry whose page has its own texture is drawn at once, unless the page lies in a dynamic
// group: that group's load is asked for first, at every draw, and the page is drawn as well.
TEST_F(PageDrawTest, EntryDrawsAskForTheLoadOfADynamicGroupOnly) {
    TexturePageLoader* installed = &TexturePage_CurrentLoader();
    GroupLoader loader;
    loader.dynamic_groups = {3};
    TexturePage_SetLoader(&loader);
    const int32_t page = QuarterPage();
    TPE e = Green(page);
    const struct { int32_t group; std::vector<int32_t> requests; int x; } cases[] = {
        {-1, {}, 10}, {2, {}, 20}, {3, {3}, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group);
        TexturePage_Lookup(page)->group = c.group;
        loader.group_requests.clear();
        EXPECT_TRUE(TPE_Draw(&e, 0, 0, float(c.x), 10, 1, 1, 0, 0xFFFFFF, 1));
        EXPECT_EQ(loader.group_requests, c.requests);
        EXPECT_EQ(Pixel(c.x + 1, 12), k_green);
    }
    TexturePage_Lookup(page)->group = -1;
    TexturePage_SetLoader(installed);
}

TEST_F(PageDrawTest, EntryPartsAreClippedToTheTrimmedImage) {
    const int32_t page = QuarterPage();
    TPE e = Green(page);  // trimmed image at (1, 2), 2 x 2
    // Entirely inside the transparent border: nothing is drawn, and that still counts as drawn.
    bool drawn = false;
    EXPECT_EQ(Count([&] { drawn = TPE_DrawPart(&e, 0, 0, 1, 2, 10, 10, 1, 1, 0, 0xFFFFFF, 1); }).first, 0);
    EXPECT_TRUE(drawn);
    // The part (0, 0, 6, 6) starts in the border: the draw point moves by the border, 4 x scale.
    EXPECT_TRUE(TPE_DrawPart(&e, 0, 0, 6, 6, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(14, 18), k_green);
    EXPECT_EQ(Pixel(21, 25), k_green);
    EXPECT_EQ(Pixel(13, 18), k_black);
    EXPECT_EQ(Pixel(22, 25), k_black);
    // The general form with corner colours, one page pixel per image pixel.
    EXPECT_TRUE(TPE_DrawGeneral(&e, 0, 0, 6, 6, 40, 10, 4, 4, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(44, 18), k_green);
    EXPECT_EQ(Pixel(51, 25), k_green);
}

TEST_F(PageDrawTest, EntryOnFreeCorners) {
    const int32_t page = QuarterPage();
    TPE e = Green(page);
    EXPECT_TRUE(TPE_DrawPos(&e, 10, 10, 20, 10, 20, 30, 10, 30, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(10, 10), k_green);
    EXPECT_EQ(Pixel(19, 29), k_green);
    EXPECT_EQ(Pixel(20, 20), k_black);
}

TEST_F(PageDrawTest, TiledPagesExchangeRedAndBlue) {
    const int32_t white = MakePage(4, 4, std::vector<uint32_t>(16, k_white));
    // Column start: round(2) mod 4 moved to -2; 17 columns reach past 64, one fan each.
    const auto [vertices, draws] = Count([&] {
        EXPECT_TRUE(TexturePage_DrawTiled(white, 0, 0, 2, 20, 1, 1, true, false, 0, 0, 64, 48, 0x0000FF, 1));
    });
    EXPECT_EQ(draws, 17);
    EXPECT_EQ(vertices, 17 * 6);
    // The colour asked for is red; this routine alone swaps its red and blue bytes.
    EXPECT_EQ(Pixel(0, 20), k_blue);
    EXPECT_EQ(Pixel(63, 23), k_blue);
    EXPECT_EQ(Pixel(10, 24), k_black);
    EXPECT_EQ(Pixel(10, 19), k_black);
    EXPECT_FALSE(TexturePage_DrawTiled(white, 0, 0, 2, 20, 0.1f, 1, true, false, 0, 0, 64, 48, 0x0000FF, 1));
}

TEST_F(PageDrawTest, TiledEntriesCoverTheView) {
    const int32_t page = QuarterPage();
    TPE e{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    EXPECT_TRUE(TPE_DrawTiled(&e, 0, 0, 1, 1, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    // Tiles step by the full image from x = 1: pixel (1, 1) is a tile's red corner, (5, 5) too.
    for (const auto& [x, y, want] : std::vector<std::tuple<int, int, uint32_t>>{
             {1, 1, k_red}, {5, 5, k_red}, {0, 0, k_white}, {61, 45, k_red}, {63, 47, k_white}, {3, 1, k_green}, {1, 3, k_blue}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(Pixel(x, y), want);
    }
    EXPECT_FALSE(TPE_DrawTiled(&e, 0, 0, 1, 1, 0.00001f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    // Without tiling, or under a 3-D camera, the entry is drawn once: one quad of four vertices.
    EXPECT_EQ(Count([&] { TPE_DrawTiled(&e, 0, 0, 1, 1, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1); }).first, 4);
}

// A wholly transparent quad is left out only where drawing it would change nothing: under
// blending that scales the source by its alpha and adds it to (or takes it from) the target, with
// no depth writes. Wherever a transparent source still counts (blending off, factors that read
// the source colour, depth written) it is drawn, and the pixel shows it.
TEST_F(PageDrawTest, TransparentQuadsAreLeftOutOnlyWhereTheyChangeNothing) {
    using namespace gfx;
    const int32_t page = MakePage(2, 2, {k_white, k_white, k_white, k_white});
    constexpr uint32_t k_grey = 0xFF808080u;
    const struct {
        const char* name;
        std::function<void()> set;
        bool left_out;
        uint32_t pixel;  // what the draw leaves at its corner, over grey
    } cases[] = {
        {"normal", [] { GpuState_SetBlendMode(0); }, true, k_grey},
        {"additive", [] { GpuState_SetBlendMode(1); }, true, k_grey},
        {"reverse subtract", [] { GpuState_SetBlendMode(0); GpuState_SetBlendEquation(3); }, true, k_grey},
        // (zero, inverse source colour): white blackens the target whatever its alpha.
        {"zero and inverse source colour", [] { GpuState_SetBlendMode(3); }, false, k_black},
        {"blending off", [] { RenderStates().SetRenderState(k_rs_blendenable, 0); }, false, 0x00FFFFFFu},
        {"source colour", [] { GpuState_SetBlendModeExt(3, 6); }, false, k_white},
        {"depth written",
         [] {
             RenderStates().SetRenderState(k_rs_ztestenable, 1);
             RenderStates().SetRenderState(k_rs_zwriteenable, 1);
         },
         false, k_grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_Clear(k_grey, 1.0f, 3);
        RenderStates().PushState();
        c.set();
        const auto drawn = Count([&] { TexturePage_Draw(page, 0, 0, 0, 0, 4, 4, 0, 0xFFFFFF, 0); });
        RenderStates().PopState(false);
        EXPECT_EQ(drawn.first, c.left_out ? 0 : 4);
        ExpectNear(Pixel(1, 1), c.pixel, 1, c.name);
    }
    // Any alpha at all is drawn.
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    EXPECT_EQ(Count([&] { TexturePage_Draw(page, 0, 0, 0, 0, 4, 4, 0, 0xFFFFFF, 1.0f / 255); }).first, 4);
}

// An entry of one opaque colour stretched untinted over the whole view is laid as a clear: no
// vertex reaches the batch and every pixel, what was drawn before included, takes the colour the
// quad would leave. A tint, a fade, blending that keeps the target, a texel of another colour, or
// a view that reaches the quad's outermost texels (where filtering would read past the entry)
// draws the quad as before. So does an entry of one colour in more texels than its colour is
// asked for (64 by 64 at most), at the same place and size: the draw of such an entry skips the
// view test at once.
TEST_F(PageDrawTest, AnEntryOfOneOpaqueColourOverTheWholeViewIsLaidAsAClear) {
    using namespace gfx;
    constexpr uint32_t k_purple = 0xFF481860u, k_grey = 0xFF808080u;
    const int32_t plain = MakePage(4, 4, std::vector<uint32_t>(16, k_purple));
    std::vector<uint32_t> spotted(16, k_purple);
    spotted[0] = k_white;
    const int32_t spotted_page = MakePage(4, 4, spotted);
    const int32_t most = MakePage(64, 64, std::vector<uint32_t>(64 * 64, k_purple));
    const int32_t more = MakePage(65, 64, std::vector<uint32_t>(65 * 64, k_purple));
    const struct {
        const char* name;
        int32_t page;
        int16_t texels_w, texels_h;  // the entry's size on its page (4 by 4 unless said)
        float x;  // the quad's left and top: 4 target pixels of 40 pixels each from here
        uint32_t colour;
        float alpha;
        int blend;
        bool cleared;
        uint32_t centre;  // the pixel the draw leaves at (32, 24), over grey
    } cases[] = {
        {"untinted over the view", plain, 4, 4, -50, 0xFFFFFF, 1, 0, true, k_purple},
        {"tinted", plain, 4, 4, -50, 0x00FFFF, 1, 0, false, 0xFF001860u},
        {"faded", plain, 4, 4, -50, 0xFFFFFF, 0.5f, 0, false, 0xBF644C70u},
        {"added to the target", plain, 4, 4, -50, 0xFFFFFF, 1, 1, false, 0xFFC898E0u},
        {"a texel of another colour", spotted_page, 4, 4, -50, 0xFFFFFF, 1, 0, false, k_purple},
        {"the view on the outermost texels", plain, 4, 4, -20, 0xFFFFFF, 1, 0, false, k_purple},
        {"one colour in 64 by 64 texels", most, 64, 64, -50, 0xFFFFFF, 1, 0, true, k_purple},
        {"one colour in 65 by 64 texels", more, 65, 64, -50, 0xFFFFFF, 1, 0, false, k_purple},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_Clear(k_grey, 1.0f, 3);
        Draw_Rectangle(0, 0, 8, 8, false);  // white under the corner
        Batch_Flush();
        TPE e{0, 0, c.texels_w, c.texels_h, 0, 0, 4, 4, 4, 4, int16_t(c.page)};
        RenderStates().PushState();
        GpuState_SetBlendMode(c.blend);
        const auto drawn = Count([&] { EXPECT_TRUE(TPE_Draw(&e, 0, 0, c.x, c.x, 40, 40, 0, c.colour, c.alpha)); });
        RenderStates().PopState(false);
        EXPECT_EQ(drawn.first, c.cleared ? 0 : 4);
        ExpectNear(Pixel(32, 24), c.centre, 1, c.name);
        if (c.cleared) {
            EXPECT_EQ(Pixel(2, 2), k_purple);
            EXPECT_EQ(Pixel(gfx_test::k_w - 1, gfx_test::k_h - 1), k_purple);
        }
    }
}

// A large quad of an entry of one opaque colour, point sampled, is drawn untextured in the colour
// its texels and tint make, as a quad of the white texture: two such quads of entries on two
// pages share one batch. That is so where every channel of texel or tint is full, at any alpha
// and turned or not, and the pixels are those of the textured quads: the same quads of entries
// whose one odd texel lies in their far corner, read at the centre. A tint and a texel both
// short of full in a channel (a product no byte holds), a quad under 64 pixels a side and
// filtering draw the quads textured, a batch for each page, as before.
TEST_F(PageDrawTest, ALargeQuadOfAnEntryOfOneColourIsDrawnUntexturedWithTheSamePixels) {
    using namespace gfx;
    constexpr uint32_t k_pink = 0xFFC896F6u, k_grey = 0xFF808080u, k_odd = 0xFF10E020u;
    constexpr uint32_t k_mixed = 0xFFFF40FFu;  // red and blue full, green not
    const struct {
        const char* name;
        uint32_t texel, colour;
        float alpha, angle, scale;
        bool linear, untextured;
    } cases[] = {
        {"faded", k_pink, 0xFFFFFF, 0.4f, 0, 20, false, true},
        {"a white texel tinted", k_white, 0xB07030, 1, 0, 20, false, true},
        {"channels full in texel or tint", k_mixed, 0x20FF80, 0.75f, 0, 20, false, true},
        {"turned", k_pink, 0xFFFFFF, 0.6f, 0.3f, 20, false, true},
        {"tint and texel short of full in one channel", k_pink, 0x808080, 1, 0, 20, false, false},
        {"smaller than 64 pixels a side", k_pink, 0xFFFFFF, 0.4f, 0, 10, false, false},
        {"filtered", k_pink, 0xFFFFFF, 0.4f, 0, 20, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> spotted(16, c.texel);
        spotted[15] = k_odd;
        const int32_t plain[2] = {MakePage(4, 4, std::vector<uint32_t>(16, c.texel)),
                                  MakePage(4, 4, std::vector<uint32_t>(16, c.texel))};
        const int32_t spotted_pages[2] = {MakePage(4, 4, spotted), MakePage(4, 4, spotted)};
        RenderStates().PushState();
        GpuState_SetTexFilter(0, c.linear);
        // Both quads centred on the view's centre pixel, 4 target pixels of `scale` pixels each.
        // (An entry's answer is kept with the entry, which lives as long as its page.)
        TPE entries[2][2];
        for (int i = 0; i < 2; ++i) {
            entries[0][i] = TPE{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(plain[i])};
            entries[1][i] = TPE{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(spotted_pages[i])};
        }
        const auto draw_both = [&](TPE pair[2]) {
            return Count([&] {
                for (int i = 0; i < 2; ++i)
                    EXPECT_TRUE(TPE_Draw(&pair[i], 2, 2, 32.5f, 24.5f, c.scale, c.scale, c.angle, c.colour, c.alpha));
            });
        };
        // The first draw of an entry reads its texels back (a flush between the two quads);
        // the answer is kept for the next.
        draw_both(entries[0]);
        Graphics_Clear(k_grey, 1.0f, 3);
        const auto drawn = draw_both(entries[0]);
        EXPECT_EQ(drawn.first, 8);
        EXPECT_EQ(drawn.second, c.untextured ? 1 : 2);
        const uint32_t got = Pixel(32, 24);
        Graphics_Clear(k_grey, 1.0f, 3);
        EXPECT_EQ(draw_both(entries[1]).second, 2);
        EXPECT_EQ(got, Pixel(32, 24));
        RenderStates().PopState(false);
    }
}

}  // namespace
