// Collisions against tile cells: the ellipse and line tests of a cell, and an instance's sprite,
// an ellipse, a line and a rectangle against a tileset mask seen through the cell's two quads
// (plain and mirrored).
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprite/sprite.h"

namespace {

TileQuad Quad(float left, float top, float right, float bottom)
{
    return TileQuad{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

// The same corners of the mask mirrored left to right.
TileQuad Mirrored(float left, float top, float right, float bottom)
{
    return TileQuad{{{right, top}, {left, top}, {left, bottom}, {right, bottom}}};
}

// An 8 x 8 tileset mask with the one pixel (6, 6) set.
std::vector<uint8_t> OnePixelMask()
{
    std::vector<uint8_t> bits(8, 0);
    bits[6] = 0x80u >> 6;
    return bits;
}

TEST(TileCollision, CellAgainstEllipse)
{
    struct Case {
        const char* what;
        TileQuad cell;
        float l, t, r, b;
        bool hit;
    };
    const Case cases[] = {
        {"ellipse beside the cell", Quad(0, 0, 16, 16), 20, 20, 30, 30, false},
        {"ellipse over the cell's corner", Quad(0, 0, 16, 16), 10, 10, 30, 30, true},
        {"the sample (5, 0) is on the ellipse of (0, 0, 10, 10)", Quad(4, 0, 6, 1), 0, 0, 10, 10, true},
        {"the corner samples of (0, 0, 10, 10) are outside it", Quad(0, 0, 1, 1), 0, 0, 10, 10, false},
        {"a flat ellipse meets nothing", Quad(0, 0, 16, 16), 2, 5, 10, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collision_RectOverlapsEllipse(c.cell, c.l, c.t, c.r, c.b), c.hit);
    }
}

TEST(TileCollision, CellAgainstLine)
{
    const TileQuad cell = Quad(0, 0, 16, 16);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool hit;
    };
    const Case cases[] = {
        {"a point inside", 5, 5, 5, 5, true},
        {"a point on the right edge (open)", 16, 5, 16, 5, false},
        {"a horizontal line across", -10, 8, 30, 8, true},
        {"a line passing beside", 20, 0, 40, 10, false},
        {"a steep line given bottom to top", 8, 30, 9, -10, true},
        {"a steep line missing the cell", 20, 30, 21, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collision_LineHitsRect(cell, c.x1, c.y1, c.x2, c.y2), c.hit);
    }
}

// An instance's 4 x 4 sprite without a mask against an 8 x 8 cell at the room's origin whose
// tileset mask holds only (6, 6): plain, mirrored, and with no mask bits at all.
TEST(TileCollision, InstanceSpriteAgainstTileMask)
{
    CSprite sprite;
    sprite.width = sprite.height = 4;
    sprite.bboxRight = sprite.bboxBottom = 3;
    sprite.frameCount = 1;
    const std::vector<uint8_t> bits = OnePixelMask();
    const TileQuad room = Quad(0, 0, 8, 8);
    struct Case {
        const char* what;
        TileQuad mask;
        float x, y;
        const uint8_t* bits;
        bool hit;
    };
    const Case cases[] = {
        {"over the set pixel", Quad(0, 0, 8, 8), 5, 5, bits.data(), true},
        {"over clear pixels only", Quad(0, 0, 8, 8), 0, 0, bits.data(), false},
        {"mirrored: room x 1 reads mask column 6", Mirrored(0, 0, 8, 8), 0, 5, bits.data(), true},
        {"mirrored: the plain place is clear", Mirrored(0, 0, 8, 8), 5, 5, bits.data(), false},
        {"no mask bits: the whole cell is solid", Quad(0, 0, 8, 8), 0, 0, nullptr, true},
        {"outside the cell", Quad(0, 0, 8, 8), 20, 20, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float box[4] = {c.x, c.y, c.x + 4, c.y + 4};
        EXPECT_EQ(sprite.CollideTileMask(0, box, c.x, c.y, 1, 1, 0, room, c.mask, c.bits, 8), c.hit);
    }
    const float box[4] = {5, 5, 9, 9};
    EXPECT_FALSE(sprite.CollideTileMask(0, box, 5, 5, 0, 1, 0, room, Quad(0, 0, 8, 8), bits.data(), 8))
        << "a zero scale collides with nothing";
}

// The tileset's own tests: an ellipse, a line and a rectangle against the one-pixel mask.
TEST(TileCollision, ShapesAgainstTheTilesetMask)
{
    CSprite tileset;
    tileset.width = tileset.height = 8;
    const std::vector<uint8_t> bits = OnePixelMask();
    const TileQuad room = Quad(16, 16, 24, 24), mask = Quad(0, 0, 8, 8);  // the cell sits at (16, 16)

    EXPECT_TRUE(tileset.CollideTileRect(bits.data(), room, mask, 22, 22, 23, 23, 8));
    EXPECT_FALSE(tileset.CollideTileRect(bits.data(), room, mask, 16, 16, 21, 21, 8));
    EXPECT_TRUE(tileset.CollideTileRect(nullptr, room, mask, 16, 16, 17, 17, 8)) << "no bits: solid";

    EXPECT_TRUE(tileset.CollideTileLine(bits.data(), room, mask, 10, 22, 30, 22));
    EXPECT_FALSE(tileset.CollideTileLine(bits.data(), room, mask, 10, 18, 30, 18));
    EXPECT_TRUE(tileset.CollideTileLine(bits.data(), room, mask, 22.5f, 22.5f, 22.5f, 22.5f)) << "a point line";

    // The ellipse samples whole pixels and maps each at y + 0.5.
    EXPECT_TRUE(tileset.CollideTileEllipse(bits.data(), room, mask, 20, 20, 24, 24));
    EXPECT_FALSE(tileset.CollideTileEllipse(bits.data(), room, mask, 16, 16, 20, 20));
}

}  // namespace
