// The tile corner transform of the tilemap collision tests: mirror, flip and rotation applied
// to the corners of a tile in the tileset image, in that order.
#include <gtest/gtest.h>

#include "engine/layer/tilemap_collision.h"

namespace {

TEST(TileTransformCorners, MirrorFlipThenRotationTurnTheCornerOrder)
{
    // Tile column 1, row 2 of 8 x 4 tiles: left 8, top 8, right 16, bottom 12.
    const TileQuad::Corner tl{8, 8}, tr{16, 8}, br{16, 12}, bl{8, 12};
    struct Case {
        const char* name;
        bool mirror, flip;
        int32_t rotation;
        TileQuad::Corner want[4];
    } cases[] = {
        {"plain", false, false, 0, {tl, tr, br, bl}},
        {"mirror", true, false, 0, {tr, tl, bl, br}},
        {"flip", false, true, 0, {bl, br, tr, tl}},
        {"mirror and flip", true, true, 0, {br, bl, tl, tr}},
        {"rotate once", false, false, 1, {bl, tl, tr, br}},
        {"rotate three times", false, false, 3, {tr, br, bl, tl}},
        {"mirror then rotate", true, false, 1, {br, tr, tl, bl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileQuad q = Tile_TransformCorners(1, 2, 8, 4, c.mirror, c.flip, c.rotation);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.c[i].x, c.want[i].x) << i;
            EXPECT_EQ(q.c[i].y, c.want[i].y) << i;
        }
    }
}

}  // namespace
