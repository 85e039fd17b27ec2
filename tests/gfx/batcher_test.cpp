// Pixel tests of the vertex batcher and built-in shaders on headless GL: fans, batching, fog,
// alpha test, lighting, clears, custom formats.
#include "tests/gfx/backend_fixture.h"

#include <algorithm>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

using namespace gfx_test;

namespace {

constexpr uint32_t k_red = 0xFF0000FFu, k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u, k_black = 0xFF000000u,
                   k_white = 0xFFFFFFFFu;

using BatcherTest = BackendTest;

TEST_F(BatcherTest, FanOfFiveIsDrawnAsNineListVertices) {
    auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_fan, nullptr, k_format_colour, 5));
    // Centre, then four corners of a square: triangles (0,1,2), (0,2,3), (0,3,4) cover its top,
    // right and bottom quarters, not the left one.
    v[0] = {20, 20, 0, k_red};
    v[1] = {10, 10, 0, k_red};
    v[2] = {30, 10, 0, k_red};
    v[3] = {30, 30, 0, k_red};
    v[4] = {10, 30, 0, k_red};
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws, 1);
    EXPECT_EQ(Batch_Stats().vertices, 9);
    EXPECT_EQ(Pixel(20, 12), k_red);
    EXPECT_EQ(Pixel(28, 20), k_red);
    EXPECT_EQ(Pixel(20, 28), k_red);
    EXPECT_EQ(Pixel(12, 20), k_black);
}

TEST_F(BatcherTest, SpritesOfOneTextureShareADrawUntilAStateChanges) {
    GRTexture* t = MakeRgba(2, 2, {k_red, k_red, k_red, k_red});
    // The CPU buffer first grows to fit what overflowed it; grow it before counting.
    Batch_AllocVerts(k_prim_triangle_list, t, k_format_textured, 64);
    Batch_ReturnVerts(64);
    Batch_Flush();
    const int before = Batch_Stats().draws;
    Quad24(t, 0, 0, 8, 8);
    Quad24(t, 10, 0, 18, 8);
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - before, 1);
    EXPECT_EQ(Pixel(4, 4), k_red);
    EXPECT_EQ(Pixel(14, 4), k_red);

    Quad24(t, 0, 10, 8, 18);
    gfx::RenderStates().SetRenderState(gfx::k_rs_blendenable, 0);
    Quad24(t, 10, 10, 18, 18);
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - before, 3);

    // Strips are never extended: two strips of four are two draws.
    for (int i = 0; i < 2; ++i) {
        auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_strip, nullptr, k_format_colour, 4));
        const float x = 20.0f + 10.0f * float(i);
        v[0] = {x, 20, 0, k_green}, v[1] = {x + 8, 20, 0, k_green}, v[2] = {x, 28, 0, k_green};
        v[3] = {x + 8, 28, 0, k_green};
    }
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - before, 5);
    EXPECT_EQ(Pixel(24, 24), k_green);
    EXPECT_EQ(Pixel(34, 24), k_green);
}

TEST_F(BatcherTest, ReturnedVerticesAreNotDrawn) {
    Batch_Flush();
    const int before = Batch_Stats().vertices;
    Batch_AllocVerts(k_prim_point_list, nullptr, k_format_colour, 100);
    Batch_ReturnVerts(40);
    auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_point_list, nullptr, k_format_colour, 0)) - 60;
    for (int i = 0; i < 60; ++i) v[i] = {float(i % 60) + 0.5f, 40.5f, 0, k_white};
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().vertices - before, 60);
    EXPECT_EQ(Pixel(59, 40), k_white);
    EXPECT_EQ(Pixel(60, 40), k_black);
}

TEST_F(BatcherTest, OverflowFlushesFirstThenTheSameRunExtends) {
    // A run that overflows the CPU buffer is flushed and the buffer grows so that the two
    // together would have fitted; the next pair of the same size then shares one draw.
    int draws[2];
    for (int round = 0; round < 2; ++round) {
        Batch_Flush();
        const int before = Batch_Stats().draws;
        for (int i = 0; i < 2; ++i) {
            auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_point_list, nullptr, k_format_colour, 6000));
            for (int k = 0; k < 6000; ++k) v[k] = {0.5f, 47.5f, 0, k_white};
        }
        Batch_Flush();
        draws[round] = Batch_Stats().draws - before;
    }
    EXPECT_LE(draws[0], 2);  // 1 when an earlier test already grew the buffer
    EXPECT_EQ(draws[1], 1);
    EXPECT_EQ(Pixel(0, 47), k_white);
}

TEST_F(BatcherTest, FogMovesColourTowardsFogColourByViewDepth) {
    gfx::RenderStateManager& rs = gfx::RenderStates();
    rs.SetRenderState(gfx::k_rs_blendenable, 0);
    rs.SetRenderState(gfx::k_rs_fogenable, 1);
    rs.SetRenderState(gfx::k_rs_fogcolor, 0x0000FF);  // red
    // The 2-D view's eye sits at z = -16000, so a vertex at z has view depth 16000 + z.
    rs.SetRenderState(gfx::k_rs_fogstart, gfx::FloatBits(16000.0f));
    rs.SetRenderState(gfx::k_rs_fogend, gfx::FloatBits(16100.0f));
    Rect16(0, 0, 10, 10, k_blue, 0);     // factor 0
    Rect16(10, 0, 20, 10, k_blue, 50);   // factor 0.5
    Rect16(20, 0, 30, 10, k_blue, 200);  // factor above 1 is clamped
    Batch_Flush();
    ExpectNear(Pixel(5, 5), k_blue, 1, "near");
    ExpectNear(Pixel(15, 5), 0xFF80007Fu, 2, "half way");
    ExpectNear(Pixel(25, 5), k_red, 1, "far");
    rs.SetRenderState(gfx::k_rs_fogenable, 0);
    Rect16(30, 0, 40, 10, k_blue, 200);
    ExpectNear(Pixel(35, 5), k_blue, 1, "fog off");
}

TEST_F(BatcherTest, AlphaTestDiscardsPixelsAtOrBelowTheReference) {
    gfx::RenderStateManager& rs = gfx::RenderStates();
    rs.SetRenderState(gfx::k_rs_blendenable, 0);
    rs.SetRenderState(gfx::k_rs_alphatestenable, 1);
    rs.SetRenderState(gfx::k_rs_alphatestref, 128);
    // Texels with alpha 127, 128 and 129, point sampled across a 24-pixel quad.
    GRTexture* t = MakeRgba(3, 1, {0x7F00FF00u, 0x8000FF00u, 0x8100FF00u});
    Quad24(t, 0, 0, 24, 8);
    Batch_Flush();
    EXPECT_EQ(Pixel(4, 4), k_black);
    EXPECT_EQ(Pixel(12, 4), k_black);
    EXPECT_EQ(Pixel(20, 4), 0x8100FF00u);
    rs.SetRenderState(gfx::k_rs_alphatestenable, 0);
    Quad24(t, 0, 10, 24, 18);
    EXPECT_EQ(Pixel(4, 14), 0x7F00FF00u);
}

void Quad36(GRTexture* t, float x0, float y0, float x1, float y1, uint32_t colour) {
    auto* v = reinterpret_cast<V36*>(Batch_AllocVerts(k_prim_triangle_list, t, k_format_normal_textured, 6));
    // Normals face the viewer (towards -z).
    const V36 a{x0, y0, 0, 0, 0, -1, colour, 0, 0}, b{x1, y0, 0, 0, 0, -1, colour, 1, 0},
        c{x1, y1, 0, 0, 0, -1, colour, 1, 1}, d{x0, y1, 0, 0, 0, -1, colour, 0, 1};
    v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
}

TEST_F(BatcherTest, LightingAddsLightsToAmbientAndClampsAtOne) {
    gfx::RenderStateManager& rs = gfx::RenderStates();
    gfx::D3DStateCache& cache = gfx::StateCache();
    rs.SetRenderState(gfx::k_rs_blendenable, 0);
    // Unlit: the vertex colour as it is.
    Quad36(nullptr, 0, 0, 8, 8, 0xFF404040u);
    EXPECT_EQ(Pixel(4, 4), 0xFF404040u);

    rs.SetRenderState(gfx::k_rs_lighting, 1);
    cache.SetAmbientLight(0x400000);  // blue 0x40
    cache.SetDirectionalLight(0, 0, 0, 1, 0x000080);  // travels away from the viewer: full strength
    cache.EnableLight(0, true);
    Quad36(nullptr, 10, 0, 18, 8, k_white);
    ExpectNear(Pixel(14, 4), 0xFF400080u, 1, "directional");

    // A point light: full strength anywhere inside its range, nothing outside it.
    cache.EnableLight(0, false);
    cache.SetPointLight(1, 24, 24, -10, 15, 0x00FF00);
    cache.EnableLight(1, true);
    Quad36(nullptr, 23, 23, 25, 25, k_white);
    Quad36(nullptr, 50, 23, 52, 25, k_white);
    ExpectNear(Pixel(24, 24), 0xFF40FC00u, 4, "inside range");
    ExpectNear(Pixel(51, 24), 0xFF400000u, 1, "outside range");

    // Bright lights on a white vertex saturate at 1.
    cache.SetDirectionalLight(0, 0, 0, 1, 0xFFFFFF);
    cache.EnableLight(0, true);
    Quad36(nullptr, 30, 30, 38, 38, k_white);
    EXPECT_EQ(Pixel(34, 34), k_white);
    cache.EnableLight(0, false);
    cache.EnableLight(1, false);
    cache.SetAmbientLight(0);
}

TEST_F(BatcherTest, PartialClearDrawsInsideTheViewportOnlyAndRestoresState) {
    Rect16(0, 0, 64, 48, k_green);
    Batch_Flush();
    gfx::Graphics_SetViewport(8, 4, 16, 12);
    const gfx::Matrix view = gfx::Matrix_Get(gfx::k_matrix_view);
    Graphics_Clear(k_red, 1.0f, 1);
    EXPECT_EQ(Pixel(8, 4), k_red);
    EXPECT_EQ(Pixel(23, 15), k_red);
    EXPECT_EQ(Pixel(7, 4), k_green);
    EXPECT_EQ(Pixel(24, 15), k_green);
    EXPECT_EQ(Pixel(8, 16), k_green);
    EXPECT_EQ(std::memcmp(gfx::Matrix_Get(gfx::k_matrix_view).m, view.m, sizeof view.m), 0);
    // Blending was turned off for the clear only: a half-transparent rectangle still blends.
    gfx::Graphics_SetViewport(0, 0, 64, 48);
    Rect16(40, 0, 48, 8, 0x80FF0000u);
    // Alpha blends as colour does: 0.5 x 0.5 + 1 x 0.5.
    ExpectNear(Pixel(44, 4), 0xBF807F00u, 1, "blended after the clear");
    // The whole viewport clears directly.
    Graphics_Clear(k_blue, 1.0f, 1);
    EXPECT_EQ(Pixel(0, 0), k_blue);
    EXPECT_EQ(Pixel(63, 47), k_blue);
}

TEST_F(BatcherTest, CustomFormatsPickTheBuiltinShaderByTheirUsages) {
    ASSERT_TRUE(VertexFormat_Begin(0));
    VertexFormat_AddPosition();
    VertexFormat_AddColour();
    VertexFormat_AddTexcoord();
    const int32_t id = VertexFormat_End();
    struct V20 {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    GRTexture* t = MakeRgba(1, 1, {0xFFFF00FFu});
    auto* v = reinterpret_cast<V20*>(Batch_AllocVerts(k_prim_triangle_strip, t, id, 4));
    v[0] = {0, 0, 0xFF00FFFFu, 0, 0}, v[1] = {8, 0, 0xFF00FFFFu, 1, 0}, v[2] = {0, 8, 0xFF00FFFFu, 0, 1};
    v[3] = {8, 8, 0xFF00FFFFu, 1, 1};
    // Texture magenta x colour yellow = red.
    EXPECT_EQ(Pixel(4, 4), k_red);

    Batch_AllocVerts(k_prim_triangle_list, nullptr, 0x1000123, 3);
    Batch_Flush();
    EXPECT_NE(m_capture.Console().find("Invalid vertex format: 0x1000123\n"), std::string::npos);
}

// A batch of the white texture (the shapes' texture) is drawn by the program untextured
// rectangles are drawn by, and leaves the pixels another all-white texture's quads leave through
// the textured program, whatever the built-in pixel work does with the colour: translucent over
// a colour, fogged half way, or alpha tested on either side of the reference.
TEST_F(BatcherTest, TheWhiteTexturesBatchesAreDrawnUntexturedWithTheSamePixels) {
    GRTexture* white = WhiteTexture_Get();
    ASSERT_NE(white, nullptr);
    GRTexture* own = MakeRgba(2, 2, {k_white, k_white, k_white, k_white});
    gfx::RenderStateManager& rs = gfx::RenderStates();
    const auto program = [] {
        GLint p = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &p);
        return p;
    };
    const struct {
        const char* name;
        void (*set)(gfx::RenderStateManager&);
        uint32_t colour;
    } cases[] = {
        {"translucent", [](gfx::RenderStateManager&) {}, 0x9930B0E0u},
        {"fogged half way",
         [](gfx::RenderStateManager& r) {
             r.SetRenderState(gfx::k_rs_fogenable, 1);
             r.SetRenderState(gfx::k_rs_fogcolor, 0x0000FF);
             r.SetRenderState(gfx::k_rs_fogstart, gfx::FloatBits(15950.0f));
             r.SetRenderState(gfx::k_rs_fogend, gfx::FloatBits(16050.0f));
         },
         0xFFFF4020u},
        {"alpha above the reference",
         [](gfx::RenderStateManager& r) {
             r.SetRenderState(gfx::k_rs_alphatestenable, 1);
             r.SetRenderState(gfx::k_rs_alphatestref, 128);
         },
         0x8140C080u},
        {"alpha at the reference",
         [](gfx::RenderStateManager& r) {
             r.SetRenderState(gfx::k_rs_alphatestenable, 1);
             r.SetRenderState(gfx::k_rs_alphatestref, 128);
         },
         0x8040C080u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        Rect16(0, 0, 40, 10, 0xFF2080FFu);
        Batch_Flush();
        rs.PushState();
        c.set(rs);
        Quad24(white, 0, 0, 16, 8, c.colour);
        Batch_Flush();
        const GLint drawn_white = program();
        Quad24(own, 20, 0, 36, 8, c.colour);
        Batch_Flush();
        const GLint drawn_own = program();
        Rect16(0, 20, 8, 28, c.colour);
        Batch_Flush();
        const GLint drawn_untextured = program();
        rs.PopState(false);
        EXPECT_EQ(drawn_white, drawn_untextured);
        EXPECT_NE(drawn_white, drawn_own);
        EXPECT_EQ(Pixel(8, 4), Pixel(28, 4));
        EXPECT_EQ(Pixel(1, 1), Pixel(21, 1));
    }
}

// The built-in programs are built at their first draw; a device made afresh (as after a loss)
// builds them again at its own first draws, for every pair a frame can pick.
TEST_F(BatcherTest, BuiltinProgramsAreBuiltAtFirstUseOnEachDevice) {
    GRTexture* t = MakeRgba(1, 1, {k_green});
    auto draw_both = [&](int y) {
        Rect16(0, y, 8, y + 8, k_red);
        Quad24(t, 10, y, 18, y + 8);
        Batch_Flush();
        EXPECT_EQ(Pixel(4, y + 4), k_red);
        EXPECT_EQ(Pixel(14, y + 4), k_green);
    };
    draw_both(0);
    gfx::Graphics_RecoverDevice();
    ASSERT_TRUE(gfx::Graphics_Device());
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    t = MakeRgba(1, 1, {k_green});
    {
        SCOPED_TRACE("after the device is made again");
        draw_both(20);
    }
    EXPECT_EQ(m_capture.Console().find("Draw failed"), std::string::npos) << m_capture.Console();
}

TEST_F(BatcherTest, RingBuffersAreReusedOnlyAfterTheirFrame) {
    // Each flush appends to the current ring buffer within a frame; a fresh frame restarts.
    for (int i = 0; i < 3; ++i) {
        Rect16(0, 0, 4, 4, k_red);
        Batch_Flush();
    }
    EXPECT_EQ(Batch_Stats().ring_buffers, 1);
    gfx::Graphics_EndFrame(false);
    ASSERT_TRUE(gfx::Graphics_BeginFrame());
    // A batch bigger than the 0x90000-byte buffer gets a buffer of its own.
    const int n = 0x90000 / 16 + 3;
    auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_list, nullptr, k_format_colour, n));
    for (int i = 0; i < n; ++i) v[i] = {0, 0, 0, 0};
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().ring_buffers, 2);
}

TEST_F(BatcherTest, MatricesAndViewExtents) {
    gfx::Graphics_SetView2D(100, 50, 200, 100, 0);
    gfx::CullBounds b = gfx::Graphics_GetCullBounds();
    EXPECT_FLOAT_EQ(b.left, 100 - 0.999f);
    EXPECT_FLOAT_EQ(b.bottom, 150 + 0.999f);
    gfx::Graphics_SetViewExtents(100, 50, 200, 100, 90);
    b = gfx::Graphics_GetCullBounds();
    EXPECT_NEAR(b.left, 150, 1e-3);
    EXPECT_NEAR(b.top, 0, 1e-3);
    EXPECT_NEAR(b.right, 250, 1e-3);
    EXPECT_NEAR(b.bottom, 200, 1e-3);
    // The camera path recovers the same rectangle from the matrices.
    gfx::Graphics_UpdateViewExtentsFull(gfx::Matrix_Get(gfx::k_matrix_view), gfx::Matrix_Get(gfx::k_matrix_projection),
                                        nullptr, nullptr);
    const gfx::ViewRect r = gfx::Graphics_GetViewRect();
    EXPECT_NEAR(r.x, 100, 1e-2);
    EXPECT_NEAR(r.y, 50, 1e-2);
    EXPECT_NEAR(r.width, 200, 1e-2);
    EXPECT_NEAR(r.height, 100, 1e-2);
    gfx::Matrix singular{};
    singular.m[0] = 1;
    const gfx::Matrix copy = singular;
    EXPECT_FALSE(gfx::Matrix_Inverse(&singular));
    EXPECT_EQ(std::memcmp(copy.m, singular.m, sizeof copy.m), 0);
    // Frustum: the left plane of the 2-D view passes x = 100, facing inwards.
    const float(*planes)[4] = gfx::Graphics_GetFrustum();
    EXPECT_NEAR(planes[0][0] * 100 + planes[0][3], 0, 1e-2);
    EXPECT_GT(planes[0][0] * 150 + planes[0][3], 0);
}

}  // namespace

namespace {

// Quads of four vertices: one draw for a run of them, four vertices each, each drawn as the
// two triangles (0, 1, 2) and (2, 3, 0); a run past what 16-bit indices reach is split, and a
// triangle list in between starts a new batch.
TEST_F(BatcherTest, QuadsSendFourVerticesEachAndShareADraw) {
    GRTexture* t = MakeRgba(2, 2, {k_red, k_red, k_red, k_red});
    // The batch's memory grows by flushing what it holds: room for more than a draw of quads
    // is made first (and given back unused), so the counts below are the quads' own.
    Batch_AllocVerts(k_prim_triangle_list, t, k_format_textured, 4 * Batch_GetMaxQuads() + 64);
    Batch_ReturnVerts(4 * Batch_GetMaxQuads() + 64);
    Batch_Flush();
    const int draws = Batch_Stats().draws, vertices = Batch_Stats().vertices;
    auto quad = [&](float x0, float y0, float x1, float y1) {
        auto* v = reinterpret_cast<V24*>(Batch_AllocQuads(t, k_format_textured, 1));
        v[0] = {0, 0, 0xFFFFFFFFu, x0, y0, 0};
        v[1] = {1, 0, 0xFFFFFFFFu, x1, y0, 0};
        v[2] = {1, 1, 0xFFFFFFFFu, x1, y1, 0};
        v[3] = {0, 1, 0xFFFFFFFFu, x0, y1, 0};
    };
    for (int i = 0; i < 6; ++i) quad(float(i * 10), 0, float(i * 10 + 8), 8);
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - draws, 1);
    EXPECT_EQ(Batch_Stats().vertices - vertices, 24);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pixel(i * 10 + 1, 1), k_red);  // the (0, 1, 2) triangle
        EXPECT_EQ(Pixel(i * 10 + 1, 6), k_red);  // the (2, 3, 0) triangle
        EXPECT_EQ(Pixel(i * 10 + 9, 4), k_black);
    }

    // A triangle list between quads is a batch of its own.
    quad(0, 20, 8, 28);
    Quad24(t, 10, 20, 18, 28);
    quad(20, 20, 28, 28);
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - draws, 4);
    EXPECT_EQ(Pixel(24, 24), k_red);

    // More quads than one draw can index: two draws, every quad drawn.
    const int before = Batch_Stats().draws;
    for (int i = 0; i < Batch_GetMaxQuads() + 10; ++i) quad(float(i % 60), 40, float(i % 60) + 1, 41);
    Batch_Flush();
    EXPECT_EQ(Batch_Stats().draws - before, 2);
    EXPECT_EQ(Pixel(59, 40), k_red);
}

// Quads may reach the device with each triangle's corners in the other order, which a
// software rasterizer takes without turning the triangle round. Under every cull mode a quad
// draws exactly the pixels of its two triangles (0, 1, 2) and (2, 3, 0) as a list, and a cull
// mode that drops the list's triangles drops the quad's too.
TEST_F(BatcherTest, QuadsDrawTheirTrianglesPixelsExactlyAndCullAlike) {
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = 0xFF000000u | uint32_t(i * 16) | uint32_t(255 - i * 12) << 8 | uint32_t(i * 5) << 16;
    GRTexture* t = MakeRgba(4, 4, texels);
    // Corners off the pixel grid, colours and texture coordinates that change across each
    // quad: any difference in set-up or interpolation shows in some pixel.
    const V24 quads[2][4] = {
        {{0.05f, 0.1f, 0xFF2040F0u, 1.3f, 2.6f, 0}, {0.9f, 0.0f, 0xFFF08010u, 13.7f, 1.2f, 0},
         {1.0f, 0.95f, 0xFF10F060u, 14.1f, 13.9f, 0}, {0.0f, 1.0f, 0xFF806020u, 0.6f, 12.4f, 0}},
        {{0.0f, 0.0f, 0x80FFFFFFu, 16.2f, 3.3f, 0}, {1.0f, 0.0f, 0xFF0000FFu, 29.9f, 3.3f, 0},
         {1.0f, 1.0f, 0xFFFF0000u, 29.9f, 15.8f, 0}, {0.0f, 1.0f, 0xFF00FF00u, 16.2f, 15.8f, 0}},
    };
    auto frame = [&](bool as_quads) {
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        for (const auto& q : quads) {
            if (as_quads) {
                auto* v = reinterpret_cast<V24*>(Batch_AllocQuads(t, k_format_textured, 1));
                for (int i = 0; i < 4; ++i) v[i] = q[i];
            } else {
                auto* v = reinterpret_cast<V24*>(Batch_AllocVerts(k_prim_triangle_list, t, k_format_textured, 6));
                const int order[6] = {0, 1, 2, 2, 3, 0};
                for (int i = 0; i < 6; ++i) v[i] = q[order[i]];
            }
        }
        Batch_Flush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 32; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    int drawn_modes = 0;
    for (uint32_t cull : {0u, 1u, 2u}) {
        SCOPED_TRACE(cull);
        gfx::RenderStates().SetRenderState(gfx::k_rs_cullmode, cull);
        const std::vector<uint32_t> list = frame(false), quad = frame(true);
        EXPECT_EQ(quad, list);
        const bool drawn = list[size_t(8 * 32 + 8)] != k_black;
        if (cull == 0) {
            EXPECT_TRUE(drawn);
        }
        drawn_modes += drawn ? 1 : 0;
    }
    EXPECT_EQ(drawn_modes, 2);  // one of the two cull modes drops these triangles
    gfx::RenderStates().SetRenderState(gfx::k_rs_cullmode, 0);
}

// Vertices may be written into the device's vertex buffer itself instead of being copied there
// at the flush. A frame of blended quads (more than one ring buffer and one quad batch hold),
// lists, a fan and a strip between them, and vertices handed back, draws the same pixels either
// way, and only the mapped frame draws from mapped ranges. A batch left open at the end of a
// frame hands its range back undrawn, and the next frame draws as before.
TEST_F(BatcherTest, MappedWritesDrawThePixelsOfCopiedOnes) {
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = 0xFF000000u | uint32_t(i * 15) | uint32_t(200 - i * 9) << 8;
    GRTexture* t = MakeRgba(4, 4, texels);
    auto frame = [&](bool mapped) {
        Batch_SetMappedWrites(mapped);
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 20000; ++i) {
            if (i == 7000) {
                auto* fan = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_fan, nullptr, k_format_colour, 4));
                fan[0] = {2, 2, 0, 0xC000FF00u}, fan[1] = {30, 2, 0, 0xC000FF00u}, fan[2] = {30, 20, 0, 0xC0FF0000u};
                fan[3] = {2, 20, 0, 0xC0FF0000u};
            } else if (i == 9000) {
                Rect16(20, 10, 50, 40, 0x600000FFu);
                auto* strip = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_strip, nullptr, k_format_colour, 4));
                strip[0] = {40, 0, 0, 0x80FFFFFFu}, strip[1] = {60, 0, 0, 0x80FFFFFFu}, strip[2] = {40, 30, 0, 0x80FF00FFu};
                strip[3] = {60, 30, 0, 0x80FF00FFu};
            }
            const float x = float(next() % 640) / 10.0f, y = float(next() % 480) / 10.0f, s = float(next() % 60) / 10.0f;
            const uint32_t colour = (next() & 0x00FFFFFFu) | 0x90000000u;
            auto* v = reinterpret_cast<V24*>(Batch_AllocQuads(t, k_format_textured, 1));
            v[0] = {0.1f, 0.2f, colour, x, y, 0}, v[1] = {0.9f, 0.1f, colour, x + s, y, 0};
            v[2] = {0.8f, 0.9f, colour, x + s, y + s, 0}, v[3] = {0.2f, 0.8f, colour, x, y + s, 0};
            if (i % 1000 == 999) Batch_ReturnVerts(4);  // the quad just written is not drawn
        }
        Batch_Flush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    const int64_t before = Batch_Stats().mapped_draws;
    const std::vector<uint32_t> copied = frame(false);
    EXPECT_EQ(Batch_Stats().mapped_draws, before);
    const std::vector<uint32_t> mapped = frame(true);
    EXPECT_GE(Batch_Stats().mapped_draws - before, 4);  // quads, before and after the fan, the list
    EXPECT_EQ(mapped, copied);
    EXPECT_NE(std::count(copied.begin(), copied.end(), k_black), ptrdiff_t(copied.size()));

    // An open batch at the end of the frame is dropped; the next frame's quad is drawn.
    Quad24(t, 0, 0, 8, 8);
    Batch_EndFrame();
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    auto* v = reinterpret_cast<V24*>(Batch_AllocQuads(t, k_format_textured, 1));
    const float c = 0.125f;  // the middle of the first texel
    v[0] = {c, c, k_white, 10, 10, 0}, v[1] = {c, c, k_white, 20, 10, 0}, v[2] = {c, c, k_white, 20, 20, 0};
    v[3] = {c, c, k_white, 10, 20, 0};
    EXPECT_EQ(Pixel(4, 4), k_black);
    EXPECT_EQ(Pixel(15, 15), texels[0]);
    Batch_SetMappedWrites(true);
}

}  // namespace
