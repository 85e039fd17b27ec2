// The colour built-ins through the registry: both spellings, splitting, building from RGB and
// HSV without clamping where the language does not clamp, and merging with ties to even.
#include <cmath>

#include "tests/draw/builtins_draw_fixture.h"

using namespace builtins_draw_test;

namespace {

constexpr double rgb(int r, int g, int b) { return double(r | g << 8 | b << 16); }

TEST_F(BuiltinsTest, ColourChannelsAndBothSpellings)
{
    const struct {
        const char* colour_name;
        const char* color_name;
        double colour;
        double want;
    } cases[] = {
        {"colour_get_red", "color_get_red", rgb(12, 34, 56), 12},
        {"colour_get_green", "color_get_green", rgb(12, 34, 56), 34},
        {"colour_get_blue", "color_get_blue", rgb(12, 34, 56), 56},
        // Bits above the blue byte are ignored.
        {"colour_get_blue", "color_get_blue", double(0x7F000000u | 0x00AB0000u), 0xAB},
        {"colour_get_hue", "color_get_hue", rgb(0, 0, 255), 170},
        {"colour_get_hue", "color_get_hue", rgb(255, 0, 0), 0},
        {"colour_get_saturation", "color_get_saturation", rgb(77, 77, 77), 0},
        {"colour_get_value", "color_get_value", rgb(10, 200, 30), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour_name);
        EXPECT_DOUBLE_EQ(Num(c.colour_name, {c.colour}), c.want);
        EXPECT_DOUBLE_EQ(Num(c.color_name, {c.colour}), c.want);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BuiltinsTest, HueIsNotRounded)
{
    // Orange: hue 30 degrees is 255 / 12 = 21.25 on the 0..255 scale.
    const double hue = Num("colour_get_hue", {rgb(255, 127, 0)});
    EXPECT_GT(hue, 21.0);
    EXPECT_LT(hue, 21.5);
    EXPECT_NE(hue, std::round(hue));
}

TEST_F(BuiltinsTest, MakeColourRgbSpillsWithoutClamping)
{
    EXPECT_EQ(Num("make_colour_rgb", {300, 0, 0}), 300);  // the excess spills into green
    EXPECT_EQ(Num("make_color_rgb", {1, 2, 3}), rgb(1, 2, 3));
    EXPECT_EQ(Num("make_colour_rgb", {-1, 0, 0}), -1);
    // 32-bit arithmetic wraps instead of growing past the integer range.
    EXPECT_EQ(Num("make_colour_rgb", {0, 0, 65536}), double(int32_t(0u)));
}

TEST_F(BuiltinsTest, MakeColourHsvClampsAndWraps)
{
    const struct {
        double h, s, v, want;
    } cases[] = {
        {0, 255, 255, rgb(255, 0, 0)},
        {255, 255, 255, rgb(255, 0, 0)},     // hue 255 is red again
        {170, 255, 255, rgb(0, 0, 255)},
        {123, 77, 0, 0},                     // value 0 is black whatever the rest
        {40, 0, 128, rgb(128, 128, 128)},
        {0, 999, 999, rgb(255, 0, 0)},       // clamped to 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(Num("make_colour_hsv", {c.h, c.s, c.v}), c.want);
        EXPECT_EQ(Num("make_color_hsv", {c.h, c.s, c.v}), c.want);
    }
}

TEST_F(BuiltinsTest, MergeColourRoundsTiesToEvenWithoutAlpha)
{
    EXPECT_EQ(Num("merge_colour", {0, 255, 0.5}), 128);  // 127.5 becomes 128
    EXPECT_EQ(Num("merge_color", {rgb(0, 0, 0), rgb(1, 3, 5), 0.5}), rgb(0, 2, 2));
    EXPECT_EQ(Num("merge_colour", {double(0xFF0000FFu), double(0xFF0000FFu), 0.3}), rgb(255, 0, 0));
    EXPECT_EQ(Num("merge_colour", {rgb(10, 20, 30), rgb(200, 100, 50), 1.0}), rgb(200, 100, 50));
}

TEST_F(BuiltinsTest, ColourArgumentOfTheWrongKindIsReported)
{
    Num("colour_get_red", {Val::Array({1})});
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(LastError().find("colour_get_red argument 1 incorrect type"), std::string::npos) << LastError();
}

TEST(ColourDirectForms, MatchTheBuiltins)
{
    EXPECT_EQ(Colour_GetRed(0x123456), 0x56);
    EXPECT_EQ(Colour_GetGreen(0x123456), 0x34);
    EXPECT_EQ(Colour_GetBlue(0x123456), 0x12);
    EXPECT_EQ(Colour_MakeRGB(300, 0, 0), 300);
    EXPECT_EQ(Colour_MakeRGB(1, 2, 3), 0x030201);
}

}  // namespace
