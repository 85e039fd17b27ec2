// Draw state: colour and alpha bytes, circle precision and tables, quad colours with corner
// ids and the white-quad cache, depth clamping. No device needed.
#include <gtest/gtest.h>

#include "engine/draw/draw_state.h"

namespace {

class DrawStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
        Draw_ResetCirclePrecision();
        Draw_SetShaderCornerIds(false);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(DrawStateTest, CirclePrecisionIsAMultipleOfFourFromFourToSixtyFour) {
    const struct { int32_t asked, got; } cases[] = {{3, 4}, {30, 28}, {100, 64}, {24, 24}, {5, 4}, {64, 64}, {-7, 4}, {65, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Draw_SetCirclePrecision(c.asked);
        EXPECT_EQ(Draw_GetCirclePrecision(), c.got);
        // The tables hold precision + 1 points, the last equal to the first.
        EXPECT_FLOAT_EQ(Draw_CircleCos()[0], 1.0f);
        EXPECT_NEAR(Draw_CircleCos()[c.got], 1.0f, 1e-6);
        EXPECT_NEAR(Draw_CircleSin()[c.got / 4], 1.0f, 1e-6);
        EXPECT_NEAR(Draw_CircleCos()[c.got / 2], -1.0f, 1e-6);
    }
    Draw_ResetCirclePrecision();
    EXPECT_EQ(Draw_GetCirclePrecision(), 24);
}

TEST_F(DrawStateTest, AlphaIsClampedAndTruncatedIntoTheColoursTopByte) {
    const struct { float alpha; uint32_t byte; } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        Draw_SetColour(0x123456);
        Draw_SetAlpha(c.alpha);
        EXPECT_EQ(Draw_GetColour(), c.byte << 24 | 0x123456u);
        EXPECT_FLOAT_EQ(Draw_GetAlpha(), float(c.byte) / 255.0f);
    }
    // A new colour keeps the alpha and drops whatever the caller put in the top byte.
    Draw_SetAlpha(0.5f);
    Draw_SetColour(0xAB00FF00u);
    EXPECT_EQ(Draw_GetColour(), 0x7F00FF00u);
    EXPECT_EQ(Colour_FromRGBBytes(0x11, 0x22, 0x33), 0x332211u);
}

TEST_F(DrawStateTest, QuadColoursCarryAlphaAndCornerIds) {
    uint32_t c[4];
    Draw_GetQuadColours(0x804020, 0.5f, c);
    for (uint32_t v : c) EXPECT_EQ(v, 0x7F804020u);
    Draw_GetQuadColours(0x804020, 1.01f, c);  // 257.55 truncates to 257: held at 255
    EXPECT_EQ(c[0], 0xFF804020u);
    Draw_GetQuadColours(0x804020, -0.2f, c);
    EXPECT_EQ(c[0], 0x00804020u);

    Draw_SetShaderCornerIds(true);
    Draw_GetQuadColours(0x010101, 1.0f, c);
    // Bit 0 (red's low bit) and bit 16 (blue's low bit) number the corners 0, 1, 2, 3.
    EXPECT_EQ(c[0], 0xFF000100u);
    EXPECT_EQ(c[1], 0xFF000101u);
    EXPECT_EQ(c[2], 0xFF010100u);
    EXPECT_EQ(c[3], 0xFF010101u);
}

TEST_F(DrawStateTest, WhiteQuadIsCachedPerAlpha) {
    uint32_t c[4];
    Draw_GetQuadColours(0xFFFFFFFFu, 0.5f, c);
    EXPECT_EQ(c[0], 0x7FFFFFFFu);
    // Within 0.0001 of the cached alpha the cached colours come back unchanged.
    Draw_GetQuadColours(0xFFFFFFFFu, 0.50005f, c);
    EXPECT_EQ(c[2], 0x7FFFFFFFu);
    Draw_GetQuadColours(0xFFFFFFFFu, 0.6f, c);
    EXPECT_EQ(c[3], 0x99FFFFFFu);
    Draw_SetShaderCornerIds(true);
    Draw_GetQuadColours(0xFFFFFFFFu, 0.6f, c);
    EXPECT_EQ(c[0], 0x99FEFFFEu);
    EXPECT_EQ(c[3], 0x99FFFFFFu);
    Draw_SetShaderCornerIds(false);
    Draw_GetQuadColours(0xFFFFFFFFu, 1.0f, c);
    EXPECT_EQ(c[0], 0xFFFFFFFFu);
}

TEST_F(DrawStateTest, LayerDepthIsClampedButTheRawDepthIsNot) {
    Draw_SetDepth(20000.0f);
    EXPECT_EQ(Draw_GetDepth(), 16000.0f);
    Draw_SetDepth(-20000.0f);
    EXPECT_EQ(Draw_GetDepth(), -16000.0f);
    Draw_SetDepthRaw(20000.0f);
    EXPECT_EQ(Draw_GetDepth(), 20000.0f);
    Draw_SetDepthRaw(0.0f);
}

}  // namespace
