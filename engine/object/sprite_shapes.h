// What instances need of sprites for their boxes and hit tests: a sprite's frame count,
// box, origin and collision kind. Sprites are another subsystem; it installs an
// ISpriteShapes. Per-pixel masks come with it too: until a provider answers the mask tests,
// a precise shape is judged by its box.
#pragma once

#include <cstdint>

class CInstance;

struct SpriteShape {
    int32_t frames = 0;
    float left = 0, top = 0, right = 0, bottom = 0;  // the sprite's box
    int32_t origin_x = 0, origin_y = 0;
    int32_t collision_kind = 0;  // 0 rectangle, 1 precise, 2 rotated rectangle, 3 skeleton
    int32_t sprite_kind = 0;     // 0 bitmap, 1 vector, 2 skeleton
};

// The instance-side arguments of a per-pixel test.
struct MaskPose {
    int32_t sprite;
    int32_t frame;
    const float* box;  // left, top, right, bottom
    float x, y, xscale, yscale, angle;
};

class ISpriteShapes {
public:
    virtual ~ISpriteShapes() = default;
    // False when no sprite has that index.
    virtual bool shape(int32_t sprite, SpriteShape* out) = 0;
    // Per-pixel tests of the sprite's collision mask (the whole-pixel forms when integer is
    // set). A provider without masks returns true from has_masks() == false and is not asked.
    virtual bool has_masks() { return false; }
    virtual bool mask_point(const MaskPose&, float, float, bool) { return true; }
    virtual bool mask_rect(const MaskPose&, float, float, float, float, bool) { return true; }
    virtual bool mask_line(const MaskPose&, float, float, float, float, bool) { return true; }
    virtual bool mask_ellipse(const MaskPose&, float, float, float, float) { return true; }
    virtual bool mask_mask(const MaskPose&, const MaskPose&, bool) { return true; }
    // Sprites of collision kind 3 collide through the bounding polygons of the instance's
    // posed skeleton. The box: false when the pose has no polygon (the sprite's box stands).
    virtual bool skeleton_box(CInstance*, float[4]) { return false; }
    enum class SkeletonTest { Point, Line, Rectangle, Ellipse };
    // args: the point, or the segment's or rectangle's two corners.
    virtual bool skeleton_test(CInstance*, SkeletonTest, const float[4]) { return false; }
    // Either instance collides through its skeleton.
    virtual bool skeleton_instances(CInstance*, CInstance*) { return false; }
};

void Object_SetSpriteShapes(ISpriteShapes* shapes);
ISpriteShapes* Object_SpriteShapes();
// The shape of a sprite through the installed provider; false when there is none.
bool Sprite_Shape(int32_t sprite, SpriteShape* out);
bool Sprite_Exists(int32_t sprite);
