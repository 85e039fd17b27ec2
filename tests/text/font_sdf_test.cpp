// The uniforms of distance-field text: thresholds from pixel distances through the spread,
// clamped where the effect pass clamps them, and the shadow pass's unclamped upper edge.
#include <gtest/gtest.h>

#include "engine/text/font.h"
#include "engine/text/text_draw.h"

namespace {

TEST(FontSDFUniforms, ThresholdsComeFromDistancesThroughTheSpread)
{
    CFontKN font;
    font.m_sdf_spread = 8;
    font.m_sdf_enabled = true;
    FontEffectParams p;
    p.enabled = true;
    p.outlineEnable = true;
    p.outlineDistance = 1;
    p.glowEnable = true;
    p.glowStart = 2;
    p.glowEnd = 64;
    p.coreColour = 0x0000FF;  // red
    p.coreAlpha = 0.5f;
    const FontSDFUniforms u = Font_SDFComputeUniforms(&font, p, 1);
    EXPECT_FLOAT_EQ(u.core_thresh, 0.5f);
    EXPECT_FLOAT_EQ(u.outline_thresh, 0.4375f);
    EXPECT_FLOAT_EQ(u.glow_max, 0.375f);
    EXPECT_FLOAT_EQ(u.glow_min, 0.001f) << "far distances clamp to the lowest threshold";
    EXPECT_EQ(u.draw_glow, 1.0f);
    EXPECT_EQ(u.draw_outline, 1.0f);
    EXPECT_FLOAT_EQ(u.core_col[0], 1.0f);
    EXPECT_FLOAT_EQ(u.core_col[2], 0.0f);
    EXPECT_FLOAT_EQ(u.core_col[3], 0.5f);
    // A thick core: negative distances clamp to the highest threshold.
    p.thickness = -32;
    EXPECT_FLOAT_EQ(Font_SDFComputeUniforms(&font, p, 1).core_thresh, 0.9999f);
    // The shadow: softness 4 spans two pixels either side; the upper edge is not clamped.
    p.thickness = -16;
    p.dropShadowSoftness = 4;
    const FontSDFUniforms s = Font_SDFComputeUniforms(&font, p, 2);
    EXPECT_FLOAT_EQ(s.blur_min, 0.9999f);
    EXPECT_FLOAT_EQ(s.blur_max, 1.0f - ((-16.0f - 2.0f) / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(s.blur_col[3], 1.0f);
}

}  // namespace
