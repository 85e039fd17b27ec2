// Where the splash image goes in the window: across the full width with bars above and below
// for an image wider than the window, across the full height with bars at the sides for a
// narrower one, and the whole window without a size.
#include <gtest/gtest.h>

#include "engine/runner/splash.h"

namespace {

TEST(Splash, InsetsKeepTheImageAspect)
{
    struct Case {
        double w, h, tw, th;
        SplashInsets expected;
    } cases[] = {
        {1280, 1024, 1920, 1080, {0, (1 - 1.25 / (1920.0 / 1080)) / 2, 1, 1 - (1 - 1.25 / (1920.0 / 1080)) / 2}},
        {1920, 1080, 1024, 1024, {(1 - 1 / (1920.0 / 1080)) / 2, 0, 1 - (1 - 1 / (1920.0 / 1080)) / 2, 1}},
        {640, 480, 320, 240, {0, 0, 1, 1}},
        {640, 0, 320, 240, {0, 0, 1, 1}},
        {640, 480, 320, 0, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.tw << "x" << c.th);
        const SplashInsets s = Splash_Insets(c.w, c.h, c.tw, c.th);
        EXPECT_DOUBLE_EQ(s.left, c.expected.left);
        EXPECT_DOUBLE_EQ(s.top, c.expected.top);
        EXPECT_DOUBLE_EQ(s.right, c.expected.right);
        EXPECT_DOUBLE_EQ(s.bottom, c.expected.bottom);
    }
    // 1920 x 1080 in 1280 x 1024: a bar of about 14.8 % of the height above and below.
    EXPECT_NEAR(Splash_Insets(1280, 1024, 1920, 1080).top, 0.1484375, 1e-12);
}

}  // namespace
