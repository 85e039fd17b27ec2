// Sprite drawing on headless GL: a four-frame colour strip drawn in every form, probed at the
// corners the arguments put it, with the frame each sub-image picks; culling; drawing errors.
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/instance.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/matrix_world_state.h"
#include "tests/sprite/sprite_fixture.h"

using namespace sprite_test;
using draw_test::k_black;
using draw_test::k_blue;
using draw_test::k_green;
using draw_test::k_red;
using draw_test::k_white;

namespace {

struct Probe {
    int x, y;
    uint32_t want;
};

class SpriteDrawTest : public SpriteTest {
protected:
    void ExpectProbes(std::initializer_list<Probe> probes)
    {
        for (const Probe& p : probes) {
            SCOPED_TRACE(testing::Message() << "probe " << p.x << "," << p.y);
            EXPECT_EQ(Pixel(p.x, p.y), p.want);
        }
    }
    int Vertices(const std::function<void()>& f)
    {
        Batch_Flush();
        const int v0 = Batch_Stats().vertices;
        f();
        Batch_Flush();
        return Batch_Stats().vertices - v0;
    }
};

TEST_F(SpriteDrawTest, SubImagesPickFramesByFloorAndWrap)
{
    CSprite* s = StripSprite();
    ASSERT_NE(s, nullptr);
    const struct {
        float subimg;
        uint32_t colour;
    } cases[] = {{0.0f, k_red}, {5.7f, k_green}, {2.0f, k_blue}, {-0.5f, k_white}, {-6.0f, k_blue}};
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-image " << c.subimg);
        s->Draw(c.subimg, float(x), 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
        s->DrawSimple(c.subimg, float(x), 10.0f);
        EXPECT_EQ(Pixel(x, 0), c.colour);
        EXPECT_EQ(Pixel(x + 3, 3), c.colour);
        EXPECT_EQ(Pixel(x, 10), c.colour);
        EXPECT_EQ(Pixel(x + 3, 13), c.colour);
        x += 8;
    }
    EXPECT_EQ(Pixel(4, 0), k_black);
    EXPECT_EQ(Pixel(0, 4), k_black);
}

TEST_F(SpriteDrawTest, OriginScaleAndRotationPlaceTheFrame)
{
    CSprite* s = StripSprite(2, 2);
    ASSERT_NE(s, nullptr);
    // Scale 2 about the origin (2, 2): the 8 x 8 image runs from (16, 6) to (23, 13).
    s->Draw(2.0f, 20.0f, 10.0f, 2.0f, 2.0f, 0.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{16, 6, k_blue}, {23, 13, k_blue}, {15, 6, k_black}, {24, 13, k_black}, {16, 14, k_black}});
    // A quarter turn counter-clockwise about (44, 30): frame point (u, v) lands at
    // (44 + (v - 2) * 2, 30 - (u - 2) * 2), so the image covers x 40..47 and y 26..33.
    s->Draw(1.0f, 44.0f, 30.0f, 2.0f, 2.0f, 90.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{40, 26, k_green}, {47, 33, k_green}, {39, 30, k_black}, {48, 30, k_black}, {44, 34, k_black}});
    // The simple form subtracts the origin.
    s->DrawSimple(0.0f, 4.0f, 40.0f);
    ExpectProbes({{2, 38, k_red}, {5, 41, k_red}, {1, 38, k_black}, {6, 41, k_black}});
}

TEST_F(SpriteDrawTest, PartStretchedGeneralPosAndTiledForms)
{
    CSprite* s = StripSprite(1, 1);
    ASSERT_NE(s, nullptr);
    // Part: the 2 x 3 rectangle at (1, 0) of the red frame, scale 3, no origin.
    s->DrawPart(0.0f, 1.0f, 0.0f, 2.0f, 3.0f, 2.0f, 2.0f, 3.0f, 3.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{2, 2, k_red}, {7, 10, k_red}, {8, 2, k_black}, {2, 11, k_black}});
    // Stretched: from the top-left corner, origin ignored, 4 x 4 to 12 x 2.
    s->DrawStretched(1.0f, 12.0f, 2.0f, 12.0f, 2.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{12, 2, k_green}, {23, 3, k_green}, {24, 2, k_black}, {12, 4, k_black}, {11, 2, k_black}});
    // General: the white frame at scale 4 with four corner colours, from (44, 2).
    s->DrawGeneral(3.0f, 0.0f, 0.0f, 4.0f, 4.0f, 44.0f, 2.0f, 4.0f, 4.0f, 0.0f, 0x0000FF, 0x00FF00, 0xFF0000,
                   0xFFFFFF, 1.0f);
    ExpectNear(Pixel(44, 2), k_red, 24, "general top-left");
    ExpectNear(Pixel(59, 2), k_green, 24, "general top-right");
    ExpectNear(Pixel(59, 17), k_blue, 24, "general bottom-right");
    ExpectNear(Pixel(44, 17), k_white, 24, "general bottom-left");
    EXPECT_EQ(Pixel(60, 2), k_black);
    // Free corners: the blue frame on the rectangle (26, 6)-(34, 10).
    s->DrawPos(2.0f, 26, 6, 34, 6, 34, 10, 26, 10, 0xFFFFFFFFu, 1.0f);
    ExpectProbes({{26, 6, k_blue}, {33, 9, k_blue}, {34, 6, k_black}, {26, 10, k_black}});
}

TEST_F(SpriteDrawTest, TiledFormCoversTheViewAlongTheTiledAxes)
{
    CSprite* s = StripSprite();
    ASSERT_NE(s, nullptr);
    // One row across the whole view: the band 30..33 is white, nothing above or below.
    s->DrawTiled(3.0f, 5.0f, 30.0f, 1.0f, 1.0f, true, false, 0.0f, 0.0f, 64.0f, 48.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{0, 30, k_white}, {63, 33, k_white}, {31, 30, k_white}, {0, 34, k_black}, {63, 29, k_black}});
    // Both axes: every pixel of the view, in the blue frame.
    s->DrawTiled(2.0f, 5.0f, 7.0f, 1.0f, 1.0f, true, true, 0.0f, 0.0f, 64.0f, 48.0f, 0xFFFFFF, 1.0f);
    ExpectProbes({{0, 0, k_blue}, {63, 47, k_blue}, {31, 30, k_blue}});
}

TEST_F(SpriteDrawTest, InstanceFormsFloorOrTruncateTheImageIndex)
{
    CSprite* s = StripSprite();
    ASSERT_NE(s, nullptr);
    // Instances belong to the collector from their construction (it walks them at every
    // collection), so the test's instance lives on the heap as the game's do, not on the stack.
    CInstance& inst = *new CInstance(0.0f, 0.0f, 100001, 0);
    inst.m_sprite_index = 0;
    inst.m_image_index = -0.5f;
    inst.m_image_xscale = inst.m_image_yscale = 1.0f;
    inst.m_image_angle = 0.0f;
    inst.m_image_alpha = 1.0f;
    inst.m_image_blend = 0xFFFFFF;
    inst.m_x = 0.0f;
    inst.m_y = 0.0f;
    s->DrawForInstance(&inst);
    inst.m_x = 10.0f;
    s->DrawForInstanceSimple(&inst);
    EXPECT_EQ(Pixel(0, 0), k_white);  // floor(-0.5) = -1: frame 3
    EXPECT_EQ(Pixel(10, 0), k_red);   // trunc(-0.5) = 0: frame 0
}

// While the batcher drops its draws a sprite's quad still takes its place in the batch (the same
// vertices and batches counted, a culled one none) and nothing reaches the window; drawn again,
// the same draws put the frames where they belong.
TEST_F(SpriteDrawTest, ADroppedDrawCountsItsQuadAndTheNextDrawnOneShowsIt)
{
    CSprite* s = StripSprite(2, 2);
    ASSERT_NE(s, nullptr);
    const auto draws = [&] {
        s->Draw(2.0f, 20.0f, 10.0f, 2.0f, 2.0f, 0.0f, 0xFFFFFF, 1.0f);
        s->Draw(1.0f, 44.0f, 30.0f, 2.0f, 2.0f, 90.0f, 0xFFFFFF, 1.0f);
        s->Draw(0.0f, 400.0f, 10.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);  // culled
    };
    const auto batches = [&] {
        Batch_Flush();
        const int d0 = Batch_Stats().draws;
        draws();
        Batch_Flush();
        return Batch_Stats().draws - d0;
    };
    Batch_SetDrawsDropped(true);
    EXPECT_EQ(Vertices(draws), 8);
    EXPECT_EQ(batches(), 1);
    Batch_SetDrawsDropped(false);
    EXPECT_EQ(Pixel(16, 6), k_black) << "a dropped draw reached the window";
    EXPECT_EQ(Pixel(40, 26), k_black) << "a dropped draw reached the window";
    EXPECT_EQ(Vertices(draws), 8);
    EXPECT_EQ(batches(), 1);
    ExpectProbes({{16, 6, k_blue}, {23, 13, k_blue}, {15, 6, k_black}, {40, 26, k_green}, {47, 33, k_green}});
}

TEST_F(SpriteDrawTest, CullingFollowsTheViewTheWorldScaleAndTheSwitch)
{
    CSprite* s = StripSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cullRadius, 6);  // sqrt(32) rounded up
    EXPECT_EQ(Vertices([&] { s->Draw(0.0f, 200.0f, 10.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f); }), 0);
    Sprite_SetCullingOff(true);
    EXPECT_EQ(Vertices([&] { s->Draw(0.0f, 200.0f, 10.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f); }), 4);
    Sprite_SetCullingOff(false);
    // 8 pixels right of the view: out of reach of radius 6, in reach of radius 6 x 2 scaled.
    EXPECT_FALSE(Draw_IsVisible(72.0f, 10.0f, 0.0f, 6.0f));
    EXPECT_TRUE(Draw_IsVisible(72.0f, 10.0f, 0.0f, 12.0f));
    gfx::Matrix scale3 = gfx::Matrix_Identity();
    scale3.m[0] = scale3.m[5] = scale3.m[10] = 3.0f;
    gfx::Matrix_Set(gfx::k_matrix_world, scale3);
    // The point moves to 216, the radius triples to 18: still out; radius 60 reaches.
    EXPECT_FALSE(Draw_IsVisible(72.0f, 10.0f, 0.0f, 6.0f));
    EXPECT_TRUE(Draw_IsVisible(72.0f, 10.0f, 0.0f, 60.0f));
    gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
}

TEST_F(SpriteDrawTest, TheTwoDimensionalCullingFormAgreesWithTheFullPlaneSums)
{
    // An identity world under the fixture's orthographic view takes the per-axis form.
    ASSERT_NE(gfx::Graphics_GetAxisCulling(), nullptr);
    // A world that differs only in a column the planes never read gives the same sums through
    // the general form.
    gfx::Matrix same = gfx::Matrix_Identity();
    same.m[3] = 0.5f;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y, z, radius;
    } cases[] = {
        {32, 32, 0, 6},     {72, 10, 0, 6},       {72, 10, 0, 12},     {70, 10, 0, 6},    {-6, 10, 0, 6},
        {-6.5f, 10, 0, 6},  {-7, 10, 0, 6},       {10, -6, 0, 6},      {10, -7, 0, 6},    {10, 70, 0, 6},
        {10, 70.5f, 0, 6},  {10, 71, 0, 6},       {-100, -100, 0, 150}, {32, 32, 0, -40}, {32, 32, 0, nan},
        {32, 32, 0, inf},   {inf, 10, 0, 6},      {-inf, 10, 0, 6},    {10, inf, 0, 6},   {10, nan, 0, 6},
        {nan, nan, 0, 0},   {32, 32, 1e30f, 6},   {32, 32, -1e30f, 6}, {1e38f, 10, 0, 6}, {32, 32, inf, 6},
        {-0.0f, -0.0f, 0, 0}, {64, 64, 0, 0},     {64.0001f, 64, 0, 0},
    };
    int visible = 0, hidden = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.x << "," << c.y << "," << c.z << " radius " << c.radius);
        const bool fast = Draw_IsVisible(c.x, c.y, c.z, c.radius);
        gfx::Matrix_Set(gfx::k_matrix_world, same);
        ASSERT_EQ(gfx::Graphics_GetAxisCulling(), nullptr);
        const bool full = Draw_IsVisible(c.x, c.y, c.z, c.radius);
        gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
        EXPECT_EQ(fast, full);
        (fast ? visible : hidden) += 1;
    }
    EXPECT_GT(visible, 0);
    EXPECT_GT(hidden, 0);
    // A turned view has planes that weigh two axes: the general form again.
    gfx::Matrix turned = gfx::Matrix_Get(gfx::k_matrix_view), saved = turned;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    turned.m[0] = c, turned.m[1] = s, turned.m[4] = -s, turned.m[5] = c;
    gfx::Matrix_Set(gfx::k_matrix_view, turned);
    EXPECT_EQ(gfx::Graphics_GetAxisCulling(), nullptr);
    gfx::Matrix_Set(gfx::k_matrix_view, saved);
    EXPECT_NE(gfx::Graphics_GetAxisCulling(), nullptr);
}

// Under a tilted perspective camera (as the board's) the planes weigh several axes; with an
// identity world the plane form answers, and it must answer as the full sums do, also after
// every change that moves the planes or the world: the form is kept between draws and a stale
// one would cull by the last camera. The full sums are taken under a world that differs from
// the identity only in a column the planes never read.
TEST_F(SpriteDrawTest, TheTiltedCameraPlaneFormAgreesWithTheFullPlaneSumsAfterEveryChange)
{
    const gfx::Matrix view0 = gfx::Matrix_Get(gfx::k_matrix_view), proj0 = gfx::Matrix_Get(gfx::k_matrix_projection);
    gfx::Matrix same = gfx::Matrix_Identity();
    same.m[3] = 0.5f;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Points over the view's reach and beyond it, at a few depths and radii, and the odd ones.
    std::vector<std::array<float, 4>> points;
    for (float x = -1600; x <= 1600; x += 137)
        for (float y = -1200; y <= 1200; y += 113)
            for (float z : {0.0f, -60.0f, 250.0f})
                for (float r : {0.0f, 6.0f, 90.0f}) points.push_back({x, y, z, r});
    for (const std::array<float, 4>& odd : std::initializer_list<std::array<float, 4>>{
             {inf, 0, 0, 6}, {0, -inf, 0, 6}, {0, 0, nan, 6}, {0, 0, 0, nan}, {0, 0, 0, -40}, {-0.0f, -0.0f, -0.0f, 0},
             {1e38f, 0, 0, 6}, {0, 0, 1e30f, 6}, {0, 0, 0, inf}})
        points.push_back(odd);
    // Whether each point is drawn as things stand, by the plane form and by the full sums.
    const auto answers = [&](bool plane_form) {
        std::vector<bool> out;
        if (!plane_form) gfx::Matrix_Set(gfx::k_matrix_world, same);
        EXPECT_EQ(gfx::Graphics_GetPlaneCulling() != nullptr, plane_form);
        for (const std::array<float, 4>& p : points) out.push_back(Draw_IsVisible(p[0], p[1], p[2], p[3]));
        if (!plane_form) gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
        return out;
    };
    gfx::Matrix look, other_look, perspective, wide, turned;
    gfx::Matrix_BuildLookAt(&look, {100, 900, -1400}, {100, 0, 0}, {0, -1, 0});
    gfx::Matrix_BuildLookAt(&other_look, {-300, 500, -900}, {-250, 40, 0}, {0.2f, -1, 0});
    gfx::Matrix_BuildPerspectiveFov(&perspective, 60, 16.0f / 9.0f, 1, 32000);
    gfx::Matrix_BuildPerspectiveFov(&wide, 95, 16.0f / 9.0f, 1, 32000);
    gfx::Matrix_BuildRotationZ(&turned, 30.0f);
    gfx::Matrix_Set(gfx::k_matrix_projection, perspective);
    gfx::Matrix_Set(gfx::k_matrix_view, look);
    ASSERT_EQ(gfx::Graphics_GetAxisCulling(), nullptr) << "the tilted planes weigh several axes";
    std::vector<bool> before = answers(true);
    EXPECT_EQ(before, answers(false));
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the view moves", [&] { gfx::Matrix_Set(gfx::k_matrix_view, other_look); }},
        {"the projection widens", [&] { gfx::Matrix_Set(gfx::k_matrix_projection, wide); }},
        {"both set at once", [&] { gfx::Matrix_SetWorldViewProjection(nullptr, &look, &perspective); }},
        {"a turned world comes and goes",
         [&] {
             gfx::Matrix_Set(gfx::k_matrix_world, turned);
             EXPECT_EQ(gfx::Graphics_GetPlaneCulling(), nullptr);
             Draw_IsVisible(0, 0, 0, 1);
             gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
         }},
        {"a world saved under another view is put back",
         [&] {
             Draw_IsVisible(0, 0, 0, 1);
             const gfx::WorldState saved = gfx::Matrix_SaveWorld();
             gfx::Matrix_Set(gfx::k_matrix_view, other_look);
             gfx::Matrix_RestoreWorld(saved);
         }},
        {"a world saved under this view is put back after a turned one",
         [&] {
             Draw_IsVisible(0, 0, 0, 1);
             const gfx::WorldState saved = gfx::Matrix_SaveWorld();
             gfx::Matrix_Set(gfx::k_matrix_world, turned);
             Draw_IsVisible(0, 0, 0, 1);
             gfx::Matrix_RestoreWorld(saved);
         }},
        {"everything reset, then the camera set again",
         [&] {
             gfx::Matrix_ResetAll();
             gfx::Matrix_Set(gfx::k_matrix_projection, wide);
             gfx::Matrix_Set(gfx::k_matrix_view, other_look);
         }},
    };
    bool any_moved = false;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::vector<bool> now = answers(true);
        EXPECT_EQ(now, answers(false));
        any_moved = any_moved || now != before;
        before = now;
    }
    EXPECT_TRUE(any_moved) << "the changes must move what is culled, or a stale form would pass";
    gfx::Matrix_Set(gfx::k_matrix_projection, proj0);
    gfx::Matrix_Set(gfx::k_matrix_view, view0);
}

TEST_F(SpriteDrawTest, FailedDrawsWriteTheNumberedErrorLine)
{
    // A frame whose page does not exist cannot be drawn.
    std::vector<TPE> entries = {TPE{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999}};
    ASSERT_TRUE(m_file.build(entries, {Spec("sprBad", 4, 4, {0})}));
    ASSERT_TRUE(m_file.load());
    CSprite* s = Sprite_AtIndex(0);
    ASSERT_NE(s, nullptr);
    const struct {
        const char* line;
        std::function<void()> draw;
    } cases[] = {
        {"Error attempting to draw sprite sprBad\n", [&] { s->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1); }},
        {"Error attempting to draw sprite (7) sprBad\n", [&] { s->DrawSimple(0, 8, 8); }},
        {"Error attempting to draw sprite (10) sprBad\n", [&] { s->DrawStretched(0, 8, 8, 4, 4, 0xFFFFFF, 1); }},
        {"Error attempting to draw sprite (12) sprBad\n", [&] { s->DrawPart(0, 0, 0, 2, 2, 8, 8, 1, 1, 0xFFFFFF, 1); }},
        {"Error attempting to draw sprite (14) sprBad\n",
         [&] { s->DrawGeneral(0, 0, 0, 2, 2, 8, 8, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1); }},
        {"Error attempting to draw sprite (16) sprBad\n",
         [&] { s->DrawTiled(0, 8, 8, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1); }},
        {"Error attempting to draw sprite (5) sprBad\n", [&] { s->DrawPos(0, 0, 0, 4, 0, 4, 4, 0, 4, 0xFFFFFFFFu, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_console.clear();
        c.draw();
        EXPECT_EQ(m_console, c.line);
    }
    // An empty sprite draws nothing and says nothing.
    CSprite empty;
    m_console.clear();
    empty.Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(m_console, "");
}

TEST_F(SpriteDrawTest, StretchedRefusesEmptySizes)
{
    CSprite* s = StripSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Vertices([&] { s->DrawStretched(0, 2, 2, 8, 0, 0xFFFFFF, 1); }), 0);
    EXPECT_EQ(Vertices([&] { s->DrawStretched(0, 2, 2, -1, 8, 0xFFFFFF, 1); }), 0);
    EXPECT_EQ(Vertices([&] { s->DrawStretched(0, 2, 2, 8, 8, 0xFFFFFF, 1); }), 4);
}

}  // namespace

// The run form of the default draw writes, quad for quad, the bytes the one-by-one forms write:
// frames picked in and out of range, scales, a turn, blends and alphas, a culled instance, the
// simple-draw flag, a second sprite of the same page between runs of the first, one sub-image
// of two sprites, two frames of one scale trimmed otherwise, a sprite that does not exist, a
// frame whose page does not exist (its error line once per instance), and the corner ids, which
// give each corner its own colour.
TEST_F(SpriteDrawTest, TheRunOfDefaultDrawsWritesTheQuadsOfTheDrawsOneByOne)
{
    std::vector<uint32_t> px(64);
    const uint32_t colours[4] = {k_red, k_green, k_blue, k_white};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = colours[x / 4];
    const int32_t page = MakePage(16, 4, px);
    std::vector<TPE> entries;
    for (int16_t f = 0; f < 4; ++f) entries.push_back(TPE{int16_t(4 * f), 0, 4, 4, 1, 0, 3, 4, 4, 4, int16_t(page)});
    entries.push_back(TPE{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999});  // on no page
    entries.push_back(TPE{0, 0, 2, 2, 2, 1, 2, 2, 4, 4, int16_t(page)});  // trimmed otherwise
    datapack::SpriteSpec a = Spec("sprA", 4, 4, {0, 1, 2, 3});
    a.xorigin = 3;
    a.yorigin = 2;
    datapack::SpriteSpec b = Spec("sprB", 4, 4, {3, 2});
    datapack::SpriteSpec bad = Spec("sprBad", 4, 4, {4});
    datapack::SpriteSpec c = Spec("sprC", 4, 4, {0, 5});
    ASSERT_TRUE(m_file.build(entries, {a, b, bad, c}));
    ASSERT_TRUE(m_file.load());

    struct Case {
        int32_t sprite;
        float index, x, y, xs, ys, angle;
        uint32_t blend;
        float alpha;
        bool simple;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false},       {0, 2.7f, 10, 5, 2, -1, 0, 0xFFFFFF, 1, false},
        {0, -0.5f, 20, 5, 1, 1, 0, 0xFFFFFF, 1, false},     {0, 5.25f, 30, 5, 1, 1, 0, 0xFFFFFF, 1, false},
        {0, 1.0f, 40, 20, 1.5f, 1, 30, 0xFFFFFF, 1, false}, {0, 3.0f, 5, 30, 1, 1, 0, 0x00FF00, 0.5f, false},
        {0, 0.0f, 9, 30, 1, 1, 0, 0x0000FF, 0.0f, false},   {0, 0.0f, 5000, 0, 1, 1, 0, 0xFFFFFF, 1, false},
        {1, 1.0f, 20, 40, 1, 1, 0, 0xFFFFFF, 1, false},
        {0, 1.0f, 28, 40, 1, 1, 0.0005f, 0xFFFFFFFF, 1, false}, {7, 0.0f, 36, 40, 1, 1, 0, 0xFFFFFF, 1, false},
        {0, 2.0f, 60, 40, 1, 1, 0, 0xFFFFFF, 1, false},     {0, 2.0f, 60, 48, 1, 1, 0, 0xFFFFFF, 1, false},
        // The same sub-image of a sprite of two frames, where it wraps to frame 0.
        {1, 2.0f, 52, 44, 1, 1, 0, 0xFFFFFF, 1, false},
        // One scale, two frames whose entries are trimmed differently.
        {3, 0.0f, 12, 44, 1, 1, 0, 0xFFFFFF, 1, false},     {3, 1.0f, 16, 44, 1, 1, 0, 0xFFFFFF, 1, false},
        // Last: the look-up of a missing page ends the open batch.
        {2, 0.0f, 44, 40, 1, 1, 0, 0xFFFFFF, 1, false},     {2, 0.0f, 52, 40, 1, 1, 0, 0xFFFFFF, 1, false},
    };
    std::vector<CInstance*> instances;
    int32_t next_id = 100001;
    const auto make = [&](const Case& c) {
        // Heap instances, as the collector walks them (see InstanceFormsFloorOrTruncateTheImageIndex).
        CInstance* inst = new CInstance(c.x, c.y, next_id++, 0);
        inst->m_sprite_index = c.sprite;
        inst->m_image_index = c.index;
        inst->m_image_xscale = c.xs;
        inst->m_image_yscale = c.ys;
        inst->m_image_angle = c.angle;
        inst->m_image_blend = c.blend;
        inst->m_image_alpha = c.alpha;
        if (c.simple) inst->m_inst_flags |= k_InstSimpleDraw;
        return inst;
    };
    for (const Case& c : cases) instances.push_back(make(c));
    // The quads of a draw as the open batch holds them (all of one texture, in memory of the
    // batcher's own), and what the console was told.
    struct Written {
        std::vector<uint8_t> bytes;
        std::string console;
    };
    const auto written = [&](const std::function<void()>& draw) {
        Batch_Flush();
        m_console.clear();
        draw();
        Written w;
        const BatchOpen& open = g_BatchOpen;
        if (!open.closed && open.write != nullptr)
            w.bytes.assign(open.write, open.write + size_t(open.count) * size_t(open.stride));
        w.console = m_console;
        Batch_Flush();
        return w;
    };
    const auto one_by_one = [&] {
        for (CInstance* inst : instances) {
            CSprite* s = Sprite_AtIndex(inst->m_sprite_index);
            if (s == nullptr) continue;
            if ((inst->m_inst_flags & k_InstSimpleDraw) != 0) s->DrawForInstanceSimple(inst);
            else s->DrawForInstance(inst);
        }
    };
    const auto as_run = [&] { Sprite_DrawInstances(instances.data(), int32_t(instances.size())); };
    // The batcher's own memory grows as batches need it, ending the batch that outgrew it: it
    // is grown first, so that each capture below is one batch.
    Batch_SetMappedWrites(false);
    for (int i = 0; i < 64; ++i) Sprite_AtIndex(0)->Draw(0.0f, 8.0f, 8.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    Batch_Flush();
    for (bool corner_ids : {false, true}) {
        SCOPED_TRACE(corner_ids ? "corner ids on" : "corner ids off");
        Draw_SetShaderCornerIds(corner_ids);
        const Written want = written(one_by_one), got = written(as_run);
        Draw_SetShaderCornerIds(false);
        // 13 quads of 4 vertices: the culled instance, the transparent one, the missing sprite
        // and the two on no page draw nothing.
        EXPECT_EQ(want.bytes.size(), size_t(13 * 4 * 24));
        EXPECT_TRUE(want.bytes == got.bytes) << "the run wrote other vertices than the draws one by one";
        EXPECT_EQ(got.console, "Error attempting to draw sprite (3) sprBad\nError attempting to draw sprite (3) sprBad\n");
        EXPECT_EQ(got.console, want.console);
    }

    // A run longer than a batch holds goes on in a new batch where the quads drawn one by one
    // do: the same batches, and the last batch the same bytes.
    std::vector<CInstance*> long_run(size_t(Batch_GetMaxBytes() / (4 * 24)) + 12, instances[1]);
    long_run.push_back(instances[9]);
    const auto batches = [&](const std::function<void()>& draw) {
        Batch_Flush();
        const int d0 = Batch_Stats().draws;
        const Written w = written(draw);
        return std::make_pair(Batch_Stats().draws - d0, w.bytes);
    };
    const auto long_one_by_one = [&] {
        for (CInstance* inst : long_run) Sprite_AtIndex(inst->m_sprite_index)->DrawForInstance(inst);
    };
    batches(long_one_by_one);  // grows the batcher's memory to a whole batch first
    const auto long_want = batches(long_one_by_one);
    const auto long_got = batches([&] { Sprite_DrawInstances(long_run.data(), int32_t(long_run.size())); });
    EXPECT_GE(long_want.first, 2);
    EXPECT_EQ(long_got.first, long_want.first);
    EXPECT_FALSE(long_want.second.empty());
    EXPECT_TRUE(long_got.second == long_want.second) << "the run's second batch differs";
    Batch_SetMappedWrites(true);

    // An instance with the simple-draw flag takes the simple form within a run: its sub-image
    // -0.5 truncates to frame 0 (entry 3, white) where the full form floors it to frame 1
    // (entry 2, blue). A failed draw between two of one sprite's frame leaves the next whole.
    Draw_Clear(0xFF000000u);
    CInstance* run[4] = {make({1, -0.5f, 30, 10, 1, 1, 0, 0xFFFFFF, 1, true}),
                         make({1, -0.5f, 40, 10, 1, 1, 0, 0xFFFFFF, 1, false}),
                         make({2, 0.0f, 50, 10, 1, 1, 0, 0xFFFFFF, 1, false}),
                         make({1, -0.5f, 40, 30, 1, 1, 0, 0xFFFFFF, 1, false})};
    Sprite_DrawInstances(run, 4);
    EXPECT_EQ(Pixel(32, 12), k_white);
    EXPECT_EQ(Pixel(42, 12), k_blue);
    EXPECT_EQ(Pixel(42, 32), k_blue);
    EXPECT_EQ(Pixel(40, 32), k_black);  // x 40 is the entry's offset column: nothing there
}
