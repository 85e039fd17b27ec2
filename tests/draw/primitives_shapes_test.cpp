// Shape primitives and the primitive builder drawn on headless GL: coverage of the offset
// rules, vertex counts per shape, batching, health bars, textured primitives and the texture
// coordinates of an entry.
#include "tests/draw/draw_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/texture_page.h"
#include "engine/script/builtin_rows.h"

using namespace draw_test;

namespace {

class ShapesTest : public DrawTest {
protected:
    // Vertices and draws the batch submits for whatever f draws.
    std::pair<int, int> Count(const std::function<void()>& f) {
        Batch_Flush();
        const int v0 = Batch_Stats().vertices, d0 = Batch_Stats().draws;
        f();
        Batch_Flush();
        return {Batch_Stats().vertices - v0, Batch_Stats().draws - d0};
    }
};

TEST_F(ShapesTest, FilledRectangleCoversBothCornersInclusive) {
    Draw_Rectangle(0, 0, 10, 10, false);
    // x2 + 1 = 11 is whole, so the right edge lands at 11.01: pixels 0..10 are covered.
    EXPECT_EQ(Pixel(0, 0), k_white);
    EXPECT_EQ(Pixel(10, 10), k_white);
    EXPECT_EQ(Pixel(11, 5), k_black);
    EXPECT_EQ(Pixel(5, 11), k_black);
    // Corners given the other way round: the offset still goes to the second corner before
    // ordering, so the box is 21..30.01 by 15..20.01 and covers pixels 21..29 by 15..19.
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(30, 20, 20, 14, false);
    EXPECT_EQ(Pixel(21, 15), k_red);
    EXPECT_EQ(Pixel(29, 19), k_red);
    EXPECT_EQ(Pixel(20, 14), k_black);
    EXPECT_EQ(Pixel(30, 20), k_black);
}

TEST_F(ShapesTest, VertexCountsPerShape) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        int vertices, draws;
    };
    Draw_SetCirclePrecision(16);
    const Case cases[] = {
        {"outline rectangle: strip of 5 and 4 corner points", [] { Draw_Rectangle(2, 2, 10, 10, true); }, 9, 2},
        {"filled rectangle", [] { Draw_Rectangle(2, 2, 10, 10, false); }, 6, 1},
        {"filled circle", [] { Draw_Circle(20, 20, 5, false); }, 48, 1},
        {"outline ellipse", [] { Draw_Ellipse(2, 2, 20, 10, true); }, 17, 1},
        {"outline rounded rectangle", [] { Draw_RoundRect(2, 2, 30, 20, 10, 10, true); }, 21, 1},
        {"filled rounded rectangle", [] { Draw_RoundRect(2, 2, 30, 20, 10, 10, false); }, 60, 1},
        {"outline triangle", [] { Draw_Triangle(0, 0, 9, 0, 0, 9, true); }, 4, 1},
        {"arrow", [] { Draw_Arrow(0, 0, 20, 0, 5); }, 5, 2},
        {"zero-length wide line draws nothing", [] { Draw_LineWidth(5, 5, 5, 5, 3); }, 0, 0},
        {"zero-length arrow draws nothing", [] { Draw_Arrow(5, 5, 5, 5, 3); }, 0, 0},
        {"two filled shapes share a batch", [] { Draw_Rectangle(0, 0, 4, 4, false); Draw_Triangle(0, 0, 4, 0, 0, 4, false); }, 9, 1},
        {"health bar at 0: back and first border only", [] { Draw_HealthBar(0, 0, 20, 4, 0, 0x404040, 0xFF, 0xFF00, 0xFF0000, 0, true, true); }, 15, 3},
        {"health bar at 60: bar and border again", [] { Draw_HealthBar(0, 0, 20, 4, 60, 0x404040, 0xFF, 0xFF00, 0xFF0000, 0, true, true); }, 30, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [vertices, draws] = Count(c.draw);
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_EQ(draws, c.draws);
    }
}

TEST_F(ShapesTest, ShapesLandWhereTheOffsetPutsThem) {
    Draw_SetColour(0x00FF00);
    Draw_Circle(20, 20, 8, false);  // centre (21, 21), radius 8
    EXPECT_EQ(Pixel(21, 21), k_green);
    EXPECT_EQ(Pixel(14, 21), k_green);
    EXPECT_EQ(Pixel(31, 21), k_black);
    Draw_SetColour(0xFF0000);
    Draw_LineWidth(34, 10, 54, 10, 4);  // from (35, 11) to (55, 11), 4 wide: rows 9..12
    EXPECT_EQ(Pixel(44, 9), k_blue);
    EXPECT_EQ(Pixel(44, 12), k_blue);
    EXPECT_EQ(Pixel(44, 13), k_black);
    EXPECT_EQ(Pixel(44, 8), k_black);
    Draw_SetColour(0xFFFFFF);
    Draw_Triangle(40, 20, 60, 20, 40, 40, false);
    EXPECT_EQ(Pixel(43, 23), k_white);
    EXPECT_EQ(Pixel(58, 38), k_black);
}

TEST_F(ShapesTest, HealthBarGrowsFromItsSideInTheBlendedColour) {
    // Amount 50 takes the middle colour; direction 0 grows from the left, 1 from the right.
    Draw_HealthBar(0, 0, 19, 3, 50, 0, 0x0000FF, 0xFF0000, 0x00FF00, 0, false, false);
    EXPECT_EQ(Pixel(2, 1), k_blue);
    EXPECT_EQ(Pixel(15, 1), k_black);
    Draw_HealthBar(0, 10, 19, 13, 100, 0, 0x0000FF, 0xFF0000, 0x00FF00, 1, false, false);
    EXPECT_EQ(Pixel(2, 11), k_green);
    Draw_HealthBar(0, 20, 19, 23, 50, 0, 0x0000FF, 0xFF0000, 0x00FF00, 1, false, false);
    EXPECT_EQ(Pixel(17, 21), k_blue);
    EXPECT_EQ(Pixel(2, 21), k_black);
}

TEST_F(ShapesTest, DrawAlphaBlendsShapes) {
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(0.5f);
    Draw_Rectangle(0, 0, 9, 9, false);
    // Alpha blends by the same factors: 0.5 x 0.5 + 1 x 0.5.
    ExpectNear(Pixel(4, 4), 0xBF7F7F7Fu, 1, "half-white over opaque black");
}

TEST_F(ShapesTest, ClearUsesTheGivenAlpha) {
    Draw_ClearAlpha(0x00FF00, 0.5f);
    EXPECT_EQ(Pixel(0, 0), 0x7F00FF00u);
    Draw_Clear(0xFF0000FFu);
    EXPECT_EQ(Pixel(63, 47), k_red);
}

TEST_F(ShapesTest, PrimitiveBuilderKeepsAtMost1001Vertices) {
    Prim_Begin(k_prim_point_list, -1);
    for (int i = 0; i < 1002; ++i) Prim_Vertex(float(i % 64), 0);
    EXPECT_EQ(Prim_VertexCount(), 1001);
    const auto [vertices, draws] = Count([] { Prim_End(); });
    EXPECT_EQ(vertices, 1001);
    EXPECT_EQ(draws, 1);
    // Too few vertices for one primitive, or an unknown kind, submit nothing.
    Prim_Begin(k_prim_triangle_list, -1);
    Prim_Vertex(0, 0);
    Prim_Vertex(1, 0);
    EXPECT_EQ(Count([] { Prim_End(); }).first, 0);
    Prim_Begin(9, -1);
    Prim_Vertex(0, 0);
    EXPECT_EQ(Count([] { Prim_End(); }).first, 0);
}

TEST_F(ShapesTest, PrimitiveColoursAndStrips) {
    Prim_Begin(k_prim_triangle_strip, -1);
    Prim_VertexColour(10, 10, 0x0000FF, 1.0f);
    Prim_VertexColour(20, 10, 0x0000FF, 1.0f);
    Prim_VertexColour(10, 20, 0x0000FF, 1.0f);
    Prim_VertexColour(20, 20, 0x0000FF, 1.0f);
    Prim_End();
    // Builder vertices take no offset: the square covers 10..19.
    EXPECT_EQ(Pixel(10, 10), k_red);
    EXPECT_EQ(Pixel(19, 19), k_red);
    EXPECT_EQ(Pixel(20, 15), k_black);
}

TEST_F(ShapesTest, TexturedPrimitiveMapsUnitCoordinatesOntoAnEntry) {
    const int32_t page = QuarterPage();
    // The entry is the green top-right quarter of the page.
    static TPE entry{2, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0};
    entry.page = int16_t(page);
    TextureEntry_Register(&entry);
    Prim_Begin(k_prim_triangle_strip, Texture_ValueOfEntry(&entry));
    Prim_VertexTexture(10, 10, 0, 0);
    Prim_VertexTexture(18, 10, 1, 0);
    Prim_VertexTexture(10, 18, 0, 1);
    Prim_VertexTexture(18, 18, 1, 1);
    Prim_End();
    EXPECT_EQ(Pixel(11, 11), k_green);
    EXPECT_EQ(Pixel(17, 17), k_green);
    // A page id draws the whole page with the coordinates as given.
    Prim_Begin(k_prim_triangle_strip, page);
    Prim_VertexTexture(30, 10, 0, 0);
    Prim_VertexTexture(38, 10, 1, 0);
    Prim_VertexTexture(30, 18, 0, 1);
    Prim_VertexTexture(38, 18, 1, 1);
    Prim_End();
    EXPECT_EQ(Pixel(31, 11), k_red);
    EXPECT_EQ(Pixel(37, 17), k_white);
    TextureEntry_Unregister(&entry);
}

TEST_F(ShapesTest, IllegalTexturesAreRefused) {
    // A page still waiting for its image, a page id that names nothing, and a number that is
    // not a live entry: each is refused with the message and the begin is abandoned.
    const int32_t loading = TexturePage_CreateFromTXTR(nullptr, 0, false);
    const int64_t values[] = {loading, 900, 0x7FFF0000LL};
    for (int64_t value : values) {
        SCOPED_TRACE(value);
        m_capture.Errors().clear();
        Prim_Begin(k_prim_triangle_list, value);
        ASSERT_EQ(m_capture.Errors().size(), 1u);
        EXPECT_EQ(m_capture.Errors()[0], "Illegal texture supplied.");
        for (int i = 0; i < 3; ++i) Prim_Vertex(float(i), 0);
        EXPECT_EQ(Count([] { Prim_End(); }).first, 0);
    }
}

}  // namespace

namespace {

// texture_get_uvs: an entry's rectangle on its page in texture coordinates, with its trim; the
// whole page for anything that is no live entry.
TEST_F(ShapesTest, TextureUvsOfAnEntryAndOfNoEntry) {
    const int32_t page = QuarterPage();
    // The top-right quarter, trimmed: a 2 x 2 image drawn at (1, 0) of a 4 x 2 frame.
    static TPE entry{2, 0, 2, 2, 1, 0, 2, 2, 4, 2, 0};
    entry.page = int16_t(page);
    TextureEntry_Register(&entry);
    Texture_ProvideBuiltins();
    const BuiltinFn uvs = Builtin_Supplied("texture_get_uvs");
    ASSERT_NE(uvs, nullptr);
    auto call = [&](RValue arg) {
        RValue result;
        value_from_undefined(&result);
        uvs(result, nullptr, nullptr, 1, &arg);
        std::vector<double> out;
        for (int32_t i = 0; i < result.arr->m_length; ++i) out.push_back(result.arr->m_items[i].real);
        free_value(&result);
        return out;
    };
    RValue value;
    value_from_int64(&value, Texture_ValueOfEntry(&entry));
    EXPECT_EQ(call(value), (std::vector<double>{0.5, 0, 1, 0.5, 1, 0, 0.5, 1}));
    const std::vector<double> whole{0, 0, 1, 1, 0, 0, 1, 1};
    for (double other : {-1.0, double(page), 12345.0}) {
        SCOPED_TRACE(other);
        value_from_real(&value, other);
        EXPECT_EQ(call(value), whole);
    }
    TextureEntry_Unregister(&entry);
    value_from_int64(&value, Texture_ValueOfEntry(&entry));
    EXPECT_EQ(call(value), whole);
}

} // namespace
