// The sprite table as the instance area's shape provider: sprite boxes and origins, and the
// precise tests of both collision families behind the collision queries.
#include "engine/sprite/sprite_install.h"

#include <algorithm>
#include <cmath>

#include "engine/object/bounding_box.h"
#include "engine/object/sprite_shapes.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

bool Skeleton_InstanceBox(CInstance* inst, float out[4]);
bool Skeleton_InstanceTest(CInstance* inst, int kind, const float args[4]);
bool Skeleton_InstancesCollide(CInstance* a, CInstance* b);

namespace {

class SpriteShapes final : public ISpriteShapes {
public:
    bool skeleton_box(CInstance* inst, float out[4]) override { return Skeleton_InstanceBox(inst, out); }
    bool skeleton_test(CInstance* inst, SkeletonTest test, const float args[4]) override
    {
        return Skeleton_InstanceTest(inst, int(test), args);
    }
    bool skeleton_instances(CInstance* a, CInstance* b) override { return Skeleton_InstancesCollide(a, b); }

    bool shape(int32_t index, SpriteShape* out) override
    {
        const CSprite* s = Sprite_AtIndex(index);
        if (!s) return false;
        out->frames = s->frameCount;
        out->left = s->bboxLeft;
        out->top = s->bboxTop;
        out->right = s->bboxRight;
        out->bottom = s->bboxBottom;
        out->origin_x = s->xOrigin;
        out->origin_y = s->yOrigin;
        out->collision_kind = s->collisionKind;
        out->sprite_kind = s->spriteType;
        return true;
    }

    bool has_masks() override { return true; }

    bool mask_point(const MaskPose& p, float px, float py, bool integer) override
    {
        CSprite* s = Sprite_AtIndex(p.sprite);
        if (!s) return true;
        if (integer)
            return s->CollidePointCompat(p.frame, p.box, int32_t(p.x), int32_t(p.y), p.xscale, p.yscale, p.angle, px, py);
        return s->CollidePoint(p.frame, p.box, int32_t(p.x), int32_t(p.y), p.xscale, p.yscale, p.angle, px, py);
    }

    bool mask_rect(const MaskPose& p, float x1, float y1, float x2, float y2, bool integer) override
    {
        CSprite* s = Sprite_AtIndex(p.sprite);
        if (!s) return true;
        const float rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        if (integer)
            return s->CollideRectCompat(p.frame, p.box, int32_t(p.x), int32_t(p.y), p.xscale, p.yscale, p.angle, rect);
        return s->CollideRect(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle, rect);
    }

    bool mask_line(const MaskPose& p, float x1, float y1, float x2, float y2, bool integer) override
    {
        CSprite* s = Sprite_AtIndex(p.sprite);
        if (!s) return true;
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        if (integer)
            return s->CollideLineCompat(p.frame, p.box, int32_t(p.x), int32_t(p.y), p.xscale, p.yscale, p.angle,
                                        int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2));
        return s->CollideLine(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    }

    bool mask_ellipse(const MaskPose& p, float x1, float y1, float x2, float y2) override
    {
        CSprite* s = Sprite_AtIndex(p.sprite);
        if (!s) return true;
        const float e[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return s->CollideEllipse(p.frame, p.box, int32_t(p.x), int32_t(p.y), p.xscale, p.yscale, p.angle, e);
    }

    bool mask_mask(const MaskPose& a, const MaskPose& b, bool integer) override
    {
        CSprite* sa = Sprite_AtIndex(a.sprite);
        CSprite* sb = Sprite_AtIndex(b.sprite);
        if (!sa || !sb) return false;
        if (integer)
            return sa->CollideSpriteCompat(a.frame, a.box, a.x, a.y, a.xscale, a.yscale, a.angle, sb, b.frame, b.box,
                                           b.x, b.y, b.xscale, b.yscale, b.angle);
        return sa->CollideSprite(a.frame, a.box, a.x, a.y, a.xscale, a.yscale, a.angle, sb, b.frame, b.box, b.x, b.y,
                                 b.xscale, b.yscale, b.angle);
    }
};

SpriteShapes g_shapes;

}  // namespace

void Sprite_InstallShapes() { Object_SetSpriteShapes(&g_shapes); }
