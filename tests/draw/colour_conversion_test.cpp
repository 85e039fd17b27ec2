// Tests of the colour conversions: merging, multiplying, HSV both ways and byte order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/draw/colour.h"

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

TEST(ColourConversion, UnitToByteClampsAndTruncates)
{
    const struct { float x; int32_t want; } cases[] = {
        {0.999f, 254}, {1.5f, 255}, {-1.0f, 0}, {0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.004f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Colour_UnitToByte(c.x), c.want);
    }
}

TEST(ColourConversion, WithAlphaReplacesByteThree)
{
    EXPECT_EQ(Colour_WithAlpha(0xAB123456u, 0x7F), 0x7F123456u);
    EXPECT_EQ(Colour_WithAlpha(0x00FFFFFFu, 0), 0x00FFFFFFu);
}

TEST(ColourConversion, MergeRoundsPerChannelTiesToEven)
{
    const struct { uint32_t a, b; float x; uint32_t want; } cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x808080},           // 127.5 goes to the even 128
        {rgb(0, 0, 0), rgb(1, 3, 5), 0.5f, rgb(0, 2, 2)},  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
        {rgb(10, 20, 30), rgb(200, 100, 50), 0.0f, rgb(10, 20, 30)},
        {rgb(10, 20, 30), rgb(200, 100, 50), 1.0f, rgb(200, 100, 50)},
        {rgb(0, 100, 255), rgb(255, 0, 0), 0.25f, rgb(64, 75, 191)},
        // Byte 3 of the inputs never reaches the result.
        {0xFF000000u | rgb(2, 2, 2), 0xFF000000u | rgb(4, 4, 4), 0.5f, rgb(3, 3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b << " " << c.x);
        EXPECT_EQ(Colour_Merge(c.a, c.b, c.x), c.want);
        EXPECT_EQ(Colour_Lerp(c.a, c.b, c.x), c.want);
    }
}

TEST(ColourConversion, MergeOutsideUnitRangeStaysInEachField)
{
    // 255 x 2 = 510: red keeps its low byte (254) and nothing spills into green.
    EXPECT_EQ(Colour_Merge(0, rgb(255, 0, 0), 2.0f), rgb(254, 0, 0));
    // -1 x 200 = -200: the field keeps the low byte of the negative result, blue stays 0.
    EXPECT_EQ(Colour_Merge(0, rgb(0, 200, 0), -1.0f), rgb(0, 0x38, 0));
}

TEST(ColourConversion, Multiply)
{
    const struct { uint32_t a, b, want; } cases[] = {
        {rgb(12, 34, 56), 0xFFFFFF, rgb(12, 34, 56)},
        {0xFFFFFF, rgb(200, 1, 254), rgb(200, 1, 254)},
        {rgb(128, 128, 128), rgb(128, 128, 128), rgb(64, 64, 64)},  // 16384 / 255 = 64.25
        {rgb(100, 200, 50), 0, 0},
        {rgb(254, 254, 254), rgb(254, 254, 254), rgb(253, 253, 253)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " x " << c.b);
        EXPECT_EQ(Colour_Multiply(c.a, c.b), c.want);
    }
}

TEST(ColourConversion, ToHSV)
{
    const struct { uint32_t colour; float h, s, v; } cases[] = {
        {rgb(255, 0, 0), 0.0f, 255.0f, 255.0f},
        {rgb(0, 255, 0), 85.0f, 255.0f, 255.0f},
        {rgb(0, 0, 255), 170.0f, 255.0f, 255.0f},
        {rgb(128, 128, 128), 0.0f, 0.0f, 128.0f},  // grey: no hue, no saturation
        {0, 0.0f, 0.0f, 0.0f},
        {rgb(255, 255, 0), 42.5f, 255.0f, 255.0f},  // red/green tie takes the red formula: 60 deg
        {rgb(255, 0, 255), 212.5f, 255.0f, 255.0f}, // negative hue wrapped: 300 deg
        {rgb(200, 100, 50), 20.0f * 255.0f / 360.0f, 0.75f * 255.0f, 200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        const ColourHSV hsv = Colour_ToHSV(c.colour);
        EXPECT_NEAR(hsv.hue, c.h, 1e-3);
        EXPECT_NEAR(hsv.saturation, c.s, 1e-3);
        EXPECT_NEAR(hsv.value, c.v, 1e-3);
    }
}

TEST(ColourConversion, FromHSV)
{
    const struct { float h, s, v; uint32_t want; } cases[] = {
        {0, 255, 255, rgb(255, 0, 0)},
        {255, 255, 255, rgb(255, 0, 0)},  // 360 degrees is hue 0
        {85, 255, 255, rgb(0, 255, 0)},
        {170, 255, 255, rgb(0, 0, 255)},
        {42.5f, 255, 255, rgb(255, 255, 0)},
        {212.5f, 255, 255, rgb(255, 0, 255)},
        {123, 0, 100, rgb(100, 100, 100)},  // no saturation: grey of the value
        {0, 0, 0, 0},
        {0, 255, 128, rgb(128, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.s << "," << c.v);
        EXPECT_EQ(Colour_FromHSV(c.h, c.s, c.v), c.want);
    }
}

TEST(ColourConversion, HsvRoundTripOfEveryHueSector)
{
    const uint32_t colours[] = {rgb(250, 10, 10), rgb(250, 200, 10), rgb(10, 250, 10), rgb(10, 200, 250),
                                rgb(10, 10, 250), rgb(250, 10, 200), rgb(90, 60, 30), rgb(1, 2, 3)};
    for (uint32_t colour : colours) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        const ColourHSV hsv = Colour_ToHSV(colour);
        const uint32_t back = Colour_FromHSV(hsv.hue, hsv.saturation, hsv.value);
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(double((back >> shift) & 0xFF), double((colour >> shift) & 0xFF), 1.0);
        }
    }
}

TEST(ColourConversion, ClampHSV)
{
    const ColourHSV c = Colour_ClampHSV(-5.0f, 300.0f, 12.5f);
    EXPECT_EQ(c.hue, 0.0f);
    EXPECT_EQ(c.saturation, 255.0f);
    EXPECT_EQ(c.value, 12.5f);
}

TEST(ColourConversion, ByteOrderIsBlueGreenRed)
{
    uint8_t buffer[3] = {};
    Colour_StoreBytes(buffer, 0x11, 0x22, 0x33);
    EXPECT_EQ(buffer[0], 0x33);
    EXPECT_EQ(buffer[1], 0x22);
    EXPECT_EQ(buffer[2], 0x11);
    EXPECT_EQ(Colour_FromBytes(buffer), 0x332211u);
}

}  // namespace
