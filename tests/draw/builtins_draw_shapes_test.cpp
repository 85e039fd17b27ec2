// The drawing built-ins on headless GL: draw state, clears, shapes and primitives through the
// registry, the built-ins registered for fewer arguments than they read, pixel reads, the
// switches, the surface built-ins' messages, and pixels of every surface format as values.
#include <cstring>

#include "engine/core/main_thread.h"

#include "tests/draw/builtins_draw_fixture.h"

using namespace builtins_draw_test;
using draw_test::k_black;
using draw_test::k_blue;
using draw_test::k_green;
using draw_test::k_red;
using draw_test::k_white;

namespace {

using DrawShapesTest = DrawBuiltinsTest;

TEST_F(DrawShapesTest, ColourAndAlphaState)
{
    Call("draw_set_colour", {0x123456});
    Call("draw_set_alpha", {0.5});
    EXPECT_EQ(Num("draw_get_colour"), 0x123456) << "the colour alone, without the alpha";
    EXPECT_EQ(Num("draw_get_color"), 0x123456);
    EXPECT_NEAR(Num("draw_get_alpha"), 0.5, 1.0 / 255);
    Call("draw_set_circle_precision", {30});
    EXPECT_EQ(Num("draw_get_circle_precision"), 28);
}

TEST_F(DrawShapesTest, ClearIsOpaqueWhateverTheAlpha)
{
    Call("draw_set_alpha", {0.25});
    Call("draw_clear", {0x0000FF});
    EXPECT_EQ(Pixel(5, 5), k_red);
    Call("draw_clear_alpha", {0xFF0000, 0.5});
    const uint32_t p = Pixel(5, 5);
    EXPECT_EQ(p & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NEAR(int(p >> 24), 128, 1);
}

TEST_F(DrawShapesTest, GetPixelKeepsOrDropsTheAlpha)
{
    Call("draw_clear_alpha", {0x00FF00, 0.5});
    const double ext = Num("draw_getpixel_ext", {3, 4});
    const double plain = Num("draw_getpixel", {3, 4});
    EXPECT_EQ(uint32_t(plain), 0x00FF00u);
    EXPECT_EQ(uint32_t(ext) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_NEAR(int(uint32_t(ext) >> 24), 128, 1);
}

TEST_F(DrawShapesTest, ShapesDrawInTheDrawColour)
{
    Call("draw_set_colour", {0xFF0000});
    Call("draw_rectangle", {0, 0, 9, 9, Val::Bool(false)});
    EXPECT_EQ(Pixel(5, 5), k_blue);
    Call("draw_rectangle_colour", {20, 0, 29, 9, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, Val::Bool(false)});
    EXPECT_EQ(Pixel(25, 5), k_green);
    Call("draw_line_width_colour", {40, 5, 60, 5, 4, 0x0000FF, 0x0000FF});
    EXPECT_EQ(Pixel(50, 5), k_red);
    Call("draw_primitive_begin", {k_prim_triangle_list});
    Call("draw_vertex_colour", {0, 20, 0xFFFFFF, 1});
    Call("draw_vertex_colour", {20, 20, 0xFFFFFF, 1});
    Call("draw_vertex_colour", {0, 40, 0xFFFFFF, 1});
    Call("draw_primitive_end");
    EXPECT_EQ(Pixel(4, 24), k_white);
    EXPECT_EQ(Pixel(18, 38), k_black);
    Call("draw_point_colour", {40, 30, 0x00FF00});
    int green = 0;
    for (int y = 28; y <= 32; ++y)
        for (int x = 38; x <= 42; ++x) green += Pixel(x, y) == k_green;
    EXPECT_EQ(green, 1) << "one pixel at the point";
    EXPECT_TRUE(Errors().empty()) << LastError();
}

// draw_roundrect_ext is registered for 5 arguments and reads 7, draw_roundrect_colour_ext for 7
// and reads 9: calls with only the registered count draw with the defaults and read nothing past
// the arguments given.
TEST_F(DrawShapesTest, ShortCallsOfLongBuiltinsUseDefaults)
{
    Call("draw_roundrect", {2, 2, 29, 29, Val::Bool(false)});
    Call("draw_roundrect_ext", {34, 2, 61, 29, 10});
    Batch_Flush();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(Pixel(x, y), Pixel(x + 32, y)) << x << "," << y;
    Call("draw_clear", {0});
    Call("draw_roundrect_colour", {2, 2, 29, 29, 0x0000FF, 0x0000FF, Val::Bool(false)});
    Call("draw_roundrect_colour_ext", {34, 2, 61, 29, 10, 10, 0x0000FF});
    Batch_Flush();
    EXPECT_EQ(Pixel(15, 15), k_red);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(Pixel(x, y), Pixel(x + 32, y)) << x << "," << y;
    // With every argument the outline switch is read as a number.
    Call("draw_clear", {0});
    Call("draw_roundrect_ext", {2, 2, 29, 29, 4, 4, 1});
    EXPECT_EQ(Pixel(15, 15), k_black);
    EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(DrawShapesTest, Switches)
{
    Call("draw_enable_drawevent", {Val::Bool(false)});
    EXPECT_FALSE(Draw_EventsEnabled());
    Call("draw_enable_drawevent", {Val::Bool(true)});
    EXPECT_TRUE(Draw_EventsEnabled());
    Call("draw_set_swf_aa_level", {2});
    EXPECT_EQ(Num("draw_get_swf_aa_level"), 1);
    Call("draw_set_swf_aa_level", {-3});
    EXPECT_EQ(Num("draw_get_swf_aa_level"), 0);
    Call("draw_enable_swf_aa", {Val::Bool(true)});
    EXPECT_TRUE(Draw_VectorAntialias());
    EXPECT_EQ(Num("draw_enable_skeleton_blendmodes", {Val::Bool(true)}), -1);
    EXPECT_EQ(Num("draw_get_enable_skeleton_blendmodes"), 1);
    EXPECT_EQ(Num("display_set_windows_alternate_sync", {Val::Bool(true)}), 0);
    Call("shader_enable_corner_id", {Val::Bool(true)});
    EXPECT_TRUE(Draw_GetShaderCornerIds());
    Call("shader_enable_corner_id", {Val::Bool(false)});
}

TEST_F(DrawShapesTest, SurfaceBuiltins)
{
    const Val s = Call("surface_create", {16, 8});
    ASSERT_TRUE(s.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(s.v.v64), k_RefSurface);
    EXPECT_EQ(Num("surface_exists", {s}), 1);
    EXPECT_EQ(Num("surface_exists", {"text"}), 0);
    EXPECT_EQ(Num("surface_get_width", {s}), 16);
    EXPECT_EQ(Num("surface_get_height", {s}), 8);
    EXPECT_TRUE(Call("surface_get_texture", {s}).v.Is(RValueKind::Int64));
    EXPECT_TRUE(Errors().empty()) << LastError();

    EXPECT_EQ(Num("surface_set_target", {s}), 1);
    Call("draw_clear", {0x00FF00});
    EXPECT_EQ(Num("surface_reset_target"), 1);
    Call("draw_surface_stretched", {s, 10, 10, 32, 16});
    EXPECT_EQ(Pixel(40, 24), k_green);
    EXPECT_EQ(Pixel(43, 27), k_black);
    EXPECT_EQ(uint32_t(Num("surface_getpixel", {s, 1, 1})), 0x00FF00u);

    const Val gone = Val::Ref(k_RefSurface, 77);
    for (const char* name : {"draw_surface", "draw_surface_tiled"}) {
        Errors().clear();
        Call(name, {gone, 0, 0});
        EXPECT_EQ(LastError(), "Trying to use non-existing surface.") << name;
    }
    Call("surface_create_ext", {"x", 1, 1});
    EXPECT_EQ(LastError(), "surface_create_ext() not supported");
    Call("surface_create", {0, 10});
    EXPECT_EQ(LastError(), "Can't create a surface with either a width or height with a value less than or equal to zero");
    Call("surface_free", {s});
    EXPECT_EQ(Num("surface_exists", {s}), 0);
}

TEST(PixelValues, EveryFormat)
{
    Thread_MarkMain();
    RValue r;
    value_from_undefined(&r);
    const uint8_t rgba8[4] = {1, 2, 3, 4};
    ASSERT_EQ(Pixel_ToValue(&r, rgba8, 6), 1);
    EXPECT_EQ(r.real, double(0x04030201u));
    ASSERT_EQ(Pixel_ToValue(&r, rgba8, 12), 1);
    EXPECT_EQ(r.real, 1);
    ASSERT_EQ(Pixel_ToValue(&r, rgba8, 13), 1);
    EXPECT_EQ(r.real, 0x0201);
    // rgba4: bits 8-11 to byte 0, 4-7 to byte 1, 0-3 to byte 2, 12-15 to byte 3, each x 255 / 15.
    const uint16_t four = 0xF5A0;  // 15, 5, 10, 0 from the top nibble down
    uint8_t four_bytes[2];
    std::memcpy(four_bytes, &four, 2);
    ASSERT_EQ(Pixel_ToValue(&r, four_bytes, 11), 1);
    EXPECT_EQ(uint32_t(r.real), uint32_t(85 | 170 << 8 | 0 << 16 | 255u << 24));
    const uint16_t halves[4] = {0x3C00, 0xC000, 0x3800, 0x0000};  // 1, -2, 0.5, 0
    ASSERT_EQ(Pixel_ToValue(&r, reinterpret_cast<const uint8_t*>(halves), 14), 1);
    ASSERT_TRUE(r.Is(RValueKind::Array));
    EXPECT_EQ(Array_GetLength(&r), 4);
    EXPECT_EQ(r.arr->m_items[1].real, -2);
    EXPECT_EQ(r.arr->m_items[2].real, 0.5);
    const float single = 0.25f;
    ASSERT_EQ(Pixel_ToValue(&r, reinterpret_cast<const uint8_t*>(&single), 10), 1);
    EXPECT_EQ(r.arr->m_items[0].real, 0.25);
    EXPECT_EQ(r.arr->m_items[3].real, 0);
    EXPECT_EQ(Pixel_ToValue(&r, rgba8, 99), -1);
    EXPECT_TRUE(r.Is(RValueKind::Array)) << "an unknown format leaves the result alone";
    free_value(&r);
    value_from_real(&r, 3);
    EXPECT_EQ(Array_GetLength(&r), -1);
}

}  // namespace
