// Bounding boxes and hit tests of instances. Skeleton shapes belong to the sprite subsystem
// and arrive with it; until then every shape is a sprite box, a rotated rectangle or a mask.
#include "engine/object/bounding_box.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/rtree.h"
#include "engine/object/sprite_shapes.h"
#include "engine/script/profile_sections.h"

bool g_IntegerBoundingBoxes = false;

namespace {

bool& g_integer_boxes = g_IntegerBoundingBoxes;
constexpr double k_deg = 3.14159265358979323846 / 180.0;

enum { L, T, R, B };

// Round to nearest, ties to even.
float round_even(float v) { return std::nearbyint(v); }

// The sprite that gives the shape: the mask, else the sprite.
int32_t shape_sprite(const CInstance* inst) { return inst->m_mask_index >= 0 ? inst->m_mask_index : inst->m_sprite_index; }

bool shape_of(const CInstance* inst, SpriteShape* out) { return Sprite_Shape(shape_sprite(inst), out) && out->frames > 0; }

bool refused(const CInstance* inst) { return (inst->m_inst_flags & (k_IfDeleted | k_IfDestroyPending)) != 0; }

MaskPose pose_of(CInstance* inst)
{
    return MaskPose{shape_sprite(inst), int32_t(inst->m_image_index), inst->m_bbox,  inst->m_x,
                    inst->m_y,          inst->m_image_xscale,       inst->m_image_yscale, inst->m_image_angle};
}

bool masks_available() { return Object_SpriteShapes() != nullptr && Object_SpriteShapes()->has_masks(); }

// Local edges of the collision rectangle before turning.
void local_edges(const CInstance* inst, const SpriteShape& s, float* l, float* r, float* t, float* b)
{
    float sx = inst->m_image_xscale, sy = inst->m_image_yscale;
    *l = sx * (std::min(s.left, s.right) - float(s.origin_x));
    *r = sx * (std::max(s.left, s.right) - float(s.origin_x) + 1.0f);
    *t = sy * (std::min(s.top, s.bottom) - float(s.origin_y));
    *b = sy * (std::max(s.top, s.bottom) - float(s.origin_y) + 1.0f);
}

// Projections of n points on the axis (ax, ay).
void project(const float* xs, const float* ys, int n, float ax, float ay, float* lo, float* hi)
{
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < n; ++i) {
        float p = xs[i] * ax + ys[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

void edge_normal(float x0, float y0, float x1, float y1, float* nx, float* ny)
{
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) len = 1.0f;
    *nx = -dy / len;
    *ny = dx / len;
}

// Separating-axis test over the given axes; touching counts as overlapping.
bool sat(const float* ax, const float* ay, int axes, const float* x1, const float* y1, int n1, const float* x2,
         const float* y2, int n2)
{
    for (int i = 0; i < axes; ++i) {
        float lo1, hi1, lo2, hi2;
        project(x1, y1, n1, ax[i], ay[i], &lo1, &hi1);
        project(x2, y2, n2, ax[i], ay[i], &lo2, &hi2);
        if (hi1 < lo2 || hi2 < lo1) return false;
    }
    return true;
}

void box_normals(const RotatedBox& r, float* ax, float* ay)
{
    edge_normal(r.x[0], r.y[0], r.x[1], r.y[1], &ax[0], &ay[0]);
    edge_normal(r.x[1], r.y[1], r.x[2], r.y[2], &ax[1], &ay[1]);
}

} // namespace

void Object_SetIntegerBoundingBoxes(bool on) { g_integer_boxes = on; }
bool IntegerBoundingBoxes() { return g_integer_boxes; }

// ---- rotated rectangles ----

bool RotatedBox::ContainsPoint(float px, float py) const
{
    float ax[2], ay[2];
    box_normals(*this, ax, ay);
    return sat(ax, ay, 2, x, y, 4, &px, &py, 1);
}

bool RotatedBox::OverlapsRect(float x1, float y1, float x2, float y2) const
{
    const float qx[4] = {x1, x2, x1, x2}, qy[4] = {y1, y1, y2, y2};
    float ax[4], ay[4];
    box_normals(*this, ax, ay);
    edge_normal(qx[0], qy[0], qx[1], qy[1], &ax[2], &ay[2]);
    edge_normal(qx[1], qy[1], qx[2], qy[2], &ax[3], &ay[3]);
    return sat(ax, ay, 4, x, y, 4, qx, qy, 4);
}

bool RotatedBox::OverlapsSegment(float x1, float y1, float x2, float y2) const
{
    const float qx[2] = {x1, x2}, qy[2] = {y1, y2};
    float ax[3], ay[3];
    box_normals(*this, ax, ay);
    edge_normal(x1, y1, x2, y2, &ax[2], &ay[2]);
    return sat(ax, ay, 3, x, y, 4, qx, qy, 2);
}

bool RotatedBox::OverlapsEllipse(float cx, float cy, float rx, float ry) const
{
    float k = rx != 0.0f ? std::fabs(ry / rx) : 1.0f;
    RotatedBox s = *this;
    for (float& v : s.x) v *= k;
    float c[2] = {cx * k, cy};
    float ax[2], ay[2];
    box_normals(s, ax, ay);
    float r = std::fabs(ry);
    for (int i = 0; i < 2; ++i) {
        float lo, hi;
        project(s.x, s.y, 4, ax[i], ay[i], &lo, &hi);
        float p = c[0] * ax[i] + c[1] * ay[i];
        if (hi < p - r || p + r < lo) return false;
    }
    return true;
}

bool RotatedBox::Overlaps(const RotatedBox& o) const
{
    float ax[4], ay[4];
    box_normals(*this, ax, ay);
    box_normals(o, ax + 2, ay + 2);
    return sat(ax, ay, 4, x, y, 4, o.x, o.y, 4);
}

RotatedBox Instance_BuildRotatedBox(CInstance* inst)
{
    RotatedBox out{};
    SpriteShape s;
    if (!Sprite_Shape(shape_sprite(inst), &s)) {
        for (int i = 0; i < 4; ++i) out.x[i] = inst->m_x, out.y[i] = inst->m_y;
        return out;
    }
    float l, r, t, b;
    local_edges(inst, s, &l, &r, &t, &b);
    double a = -double(inst->m_image_angle) * k_deg;
    float c = float(std::cos(a)), sn = float(std::sin(a));
    const float u[4] = {l, r, r, l}, v[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) {
        out.x[i] = inst->m_x + c * u[i] - sn * v[i];
        out.y[i] = inst->m_y + c * v[i] + sn * u[i];
    }
    return out;
}

// ---- boxes ----

namespace {

// The box of an instance with the shape s (no skeleton's) placed at (x, y).
void box_at(const CInstance* inst, const SpriteShape& s, float x, float y, float* bb)
{
    float sx = inst->m_image_xscale, sy = inst->m_image_yscale;
    if (inst->m_image_angle != 0.0f) {
        float l, r, t, b;
        local_edges(inst, s, &l, &r, &t, &b);
        double a = double(inst->m_image_angle) * k_deg;
        float c = float(std::cos(a)), sn = float(std::sin(a));
        bb[L] = x + std::min(c * l, c * r) + std::min(sn * t, sn * b);
        bb[R] = x + std::max(c * l, c * r) + std::max(sn * t, sn * b);
        bb[T] = y + std::min(c * t, c * b) - std::max(sn * l, sn * r);
        bb[B] = y + std::max(c * t, c * b) - std::min(sn * l, sn * r);
        if (g_integer_boxes) {
            bb[L] = round_even(bb[L]);
            bb[R] = round_even(bb[R]) - 1.0f;
            bb[T] = round_even(bb[T]);
            bb[B] = round_even(bb[B]) - 1.0f;
        }
    } else {
        bb[L] = (s.left - float(s.origin_x)) * sx + x;
        bb[R] = bb[L] + sx * (s.right - s.left + 1.0f);
        if (g_integer_boxes) bb[L] = round_even(bb[L]), bb[R] = round_even(bb[R]);
        bb[T] = (s.top - float(s.origin_y)) * sy + y;
        bb[B] = bb[T] + sy * (s.bottom - s.top + 1.0f);
        if (g_integer_boxes) bb[T] = round_even(bb[T]), bb[B] = round_even(bb[B]);
        if (bb[L] > bb[R]) std::swap(bb[L], bb[R]);
        if (bb[T] > bb[B]) std::swap(bb[T], bb[B]);
        if (g_integer_boxes) bb[R] -= 1.0f, bb[B] -= 1.0f;
    }
}

} // namespace

namespace {

bool boxes_at(const CInstance* inst, const SpriteShape& s, bool collapsed, const float* places, int count, float* boxes)
{
    if (!collapsed && inst->m_image_angle == 0.0f && count > 1) {
        // An unturned shape: the box_at sums with their place-free terms (each worked as box_at
        // works it, in the same order) worked once for the run of places.
        const float sx = inst->m_image_xscale, sy = inst->m_image_yscale;
        const float left = (s.left - float(s.origin_x)) * sx, width = sx * (s.right - s.left + 1.0f);
        const float top = (s.top - float(s.origin_y)) * sy, height = sy * (s.bottom - s.top + 1.0f);
        const bool whole = g_integer_boxes;
        for (int i = 0; i < count; ++i) {
            float* bb = boxes + 4 * i;
            bb[L] = left + places[2 * i];
            bb[R] = bb[L] + width;
            if (whole) bb[L] = round_even(bb[L]), bb[R] = round_even(bb[R]);
            bb[T] = top + places[2 * i + 1];
            bb[B] = bb[T] + height;
            if (whole) bb[T] = round_even(bb[T]), bb[B] = round_even(bb[B]);
            if (bb[L] > bb[R]) std::swap(bb[L], bb[R]);
            if (bb[T] > bb[B]) std::swap(bb[T], bb[B]);
            if (whole) bb[R] -= 1.0f, bb[B] -= 1.0f;
            if (!std::isfinite(bb[L]) || !std::isfinite(bb[T]) || !std::isfinite(bb[R]) || !std::isfinite(bb[B]))
                return false;
        }
        return true;
    }
    for (int i = 0; i < count; ++i) {
        const float x = places[2 * i], y = places[2 * i + 1];
        float* bb = boxes + 4 * i;
        if (collapsed) {
            bb[L] = bb[R] = x;
            bb[T] = bb[B] = y;
            continue;
        }
        box_at(inst, s, x, y, bb);
        for (int e = 0; e < 4; ++e)
            if (!std::isfinite(bb[e])) return false;
    }
    return true;
}

} // namespace

bool Instance_BoxesAt(const CInstance* inst, const float* places, int count, float* boxes)
{
    SpriteShape s;
    const bool collapsed = !Sprite_Shape(shape_sprite(inst), &s);
    if (!collapsed && s.collision_kind == 3 && Object_SpriteShapes() != nullptr) return false;
    return boxes_at(inst, s, collapsed, places, count, boxes);
}

KeptBoxShape Instance_KeepBoxShape(const CInstance* inst)
{
    KeptBoxShape k;
    k.ready = true;
    k.sprite = inst->m_sprite_index;
    k.mask = inst->m_mask_index;
    k.xscale = inst->m_image_xscale;
    k.yscale = inst->m_image_yscale;
    k.angle = inst->m_image_angle;
    k.collapsed = !Sprite_Shape(shape_sprite(inst), &k.shape);
    k.skeleton = !k.collapsed && k.shape.collision_kind == 3 && Object_SpriteShapes() != nullptr;
    return k;
}

bool Instance_BoxesAtKept(const CInstance* inst, const KeptBoxShape& kept, const float* places, int count,
                          float* boxes)
{
    // The sprite provider's table is not expected to change under a caller that keeps a shape,
    // but the instance's own choices of sprite, mask, scale and angle are checked every time.
    if (!kept.ready || kept.sprite != inst->m_sprite_index || kept.mask != inst->m_mask_index ||
        kept.xscale != inst->m_image_xscale || kept.yscale != inst->m_image_yscale || kept.angle != inst->m_image_angle)
        return Instance_BoxesAt(inst, places, count, boxes);
    if (kept.skeleton) return false;
    return boxes_at(inst, kept.shape, kept.collapsed, places, count, boxes);
}

void Instance_ComputeBoundingBox(CInstance* inst, bool update_tree)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfComputeBoundingBox);
    // The four edges are copied one by one: a copy of the array is a library call. A moved card
    // is boxed some two thousand times a board frame.
    float* bb = inst->m_bbox;
    const float old[4] = {bb[0], bb[1], bb[2], bb[3]};
    SpriteShape s;
    bool collapsed = !Sprite_Shape(shape_sprite(inst), &s);
    if (collapsed) {
        bb[L] = bb[R] = inst->m_x;
        bb[T] = bb[B] = inst->m_y;
        inst->m_inst_flags &= ~(k_IfPrecise | k_IfBoxDirty);
        return;
    }
    float skeleton_box[4];
    if (s.collision_kind == 3 && Object_SpriteShapes() != nullptr && Object_SpriteShapes()->skeleton_box(inst, skeleton_box)) {
        std::copy(skeleton_box, skeleton_box + 4, bb);
    } else {
        box_at(inst, s, inst->m_x, inst->m_y, bb);
    }
    inst->m_inst_flags = s.collision_kind == 1 ? inst->m_inst_flags | k_IfPrecise : inst->m_inst_flags & ~k_IfPrecise;
    inst->m_inst_flags &= ~k_IfBoxDirty;
    // The four edges are finite when each lies below infinity in size (a NaN lies below nothing):
    // one test of the four lanes, as a moved card's box is made some two thousand times a frame.
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_loadu_ps(bb));
    const bool finite = _mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(__builtin_inff()))) == 0xF;
    for (int i = 0; i < 4 && !finite; ++i) {
        if (std::isfinite(bb[i])) continue;
        if (ObjectDef* def = Instance_ObjectDef(inst))
            RaiseError("Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
                       "left %f right %f\n",
                       inst->m_id, inst->m_object_index, Object_GetName(def->m_index), double(bb[T]), double(bb[B]),
                       double(bb[L]), double(bb[R]));
        else
            RaiseError("Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left "
                       "%f right %f\n",
                       inst->m_id, inst->m_object_index, double(bb[T]), double(bb[B]), double(bb[L]), double(bb[R]));
        return;
    }
    if (!update_tree) return;
    const CollisionTreeHooks& hooks = Object_CollisionTreeHooks();
    if (hooks.update_entry != nullptr) hooks.update_entry(inst, old);
}

void Instance_PoseCollisionSkeleton(CInstance* inst, bool update_tree)
{
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, update_tree);
}

// ---- hit tests ----

bool Instance_CollisionPoint(CInstance* inst, float px, float py, bool precise)
{
    Instance_PoseCollisionSkeleton(inst, true);
    const float* bb = inst->m_bbox;
    float e = g_integer_boxes ? 1.0f : 0.0f;
    if (px >= bb[R] + e || px < bb[L] || py >= bb[B] + e || py < bb[T]) return false;
    SpriteShape s;
    if (refused(inst) || !shape_of(inst, &s)) return false;
    if (s.collision_kind == 3 && Object_SpriteShapes() != nullptr) {
        const float args[4] = {px, py, px, py};
        return Object_SpriteShapes()->skeleton_test(inst, ISpriteShapes::SkeletonTest::Point, args);
    }
    if (s.collision_kind == 2 && !Instance_BuildRotatedBox(inst).ContainsPoint(px, py)) return false;
    if (!precise || s.collision_kind != 1 || !masks_available()) return true;
    MaskPose p = pose_of(inst);
    if (g_integer_boxes) {
        p.x = round_even(p.x), p.y = round_even(p.y);
        return Object_SpriteShapes()->mask_point(p, round_even(px), round_even(py), true);
    }
    return Object_SpriteShapes()->mask_point(p, px, py, false);
}

bool Instance_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise)
{
    Instance_PoseCollisionSkeleton(inst, true);
    const float* bb = inst->m_bbox;
    float e = g_integer_boxes ? 1.0f : 0.0f;
    if (std::min(x1, x2) >= bb[R] + e || bb[L] > std::max(x1, x2) || std::min(y1, y2) >= bb[B] + e ||
        bb[T] > std::max(y1, y2))
        return false;
    SpriteShape s;
    if (refused(inst) || !shape_of(inst, &s)) return false;
    if (s.collision_kind == 3 && Object_SpriteShapes() != nullptr) {
        const float args[4] = {x1, y1, x2, y2};
        return Object_SpriteShapes()->skeleton_test(inst, ISpriteShapes::SkeletonTest::Rectangle, args);
    }
    if (s.collision_kind == 2 && !Instance_BuildRotatedBox(inst).OverlapsRect(x1, y1, x2, y2)) return false;
    if (precise && (inst->m_inst_flags & k_IfPrecise) != 0 && masks_available()) {
        MaskPose p = pose_of(inst);
        if (g_integer_boxes) {
            p.x = round_even(p.x), p.y = round_even(p.y);
            return Object_SpriteShapes()->mask_rect(p, round_even(x1), round_even(y1), round_even(x2), round_even(y2), true);
        }
        return Object_SpriteShapes()->mask_rect(p, x1, y1, x2, y2, false);
    }
    if (g_integer_boxes) return true;
    // The overlap must hold a pixel centre.
    if (std::floor(std::max(std::min(x1, x2), bb[L]) + 0.5f) == std::floor(std::min(std::max(x1, x2), bb[R]) + 0.5f))
        return false;
    if (std::floor(std::max(std::min(y1, y2), bb[T]) + 0.5f) == std::floor(std::min(std::max(y1, y2), bb[B]) + 0.5f))
        return false;
    return true;
}

bool Instance_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, bool precise)
{
    Instance_PoseCollisionSkeleton(inst, true);
    const float* bb = inst->m_bbox;
    float m;
    if (g_integer_boxes) {
        m = 1.0f;
        if (std::min(x1, x2) >= bb[R] + 1.0f || bb[L] > std::max(x1, x2) || std::min(y1, y2) >= bb[B] + 1.0f) return false;
    } else {
        m = -1e-5f;
        if (bb[R] <= std::min(x1, x2) || bb[L] > std::max(x1, x2) || bb[B] <= std::min(y1, y2)) return false;
    }
    if (bb[T] > std::max(y1, y2)) return false;
    SpriteShape s;
    if (refused(inst) || !shape_of(inst, &s)) return false;
    if (s.collision_kind == 3 && Object_SpriteShapes() != nullptr) {
        const float args[4] = {x1, y1, x2, y2};
        return Object_SpriteShapes()->skeleton_test(inst, ISpriteShapes::SkeletonTest::Line, args);
    }
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (bb[L] > x1 && x2 != x1) {
        y1 = y1 + (y2 - y1) * (bb[L] - x1) / (x2 - x1);
        x1 = bb[L];
    }
    float g = bb[R] + m;
    float end_x = std::min(x2, g);
    float t = x2 > g && x2 != x1 ? y1 + (y2 - y1) * (g - x1) / (x2 - x1) : y2;
    if (bb[T] > y1 && bb[T] > t) return false;
    if (g_integer_boxes ? (y1 >= bb[B] + 1.0f && t >= bb[B] + 1.0f) : (bb[B] < y1 && bb[B] < t)) return false;
    if (s.collision_kind == 2 && !Instance_BuildRotatedBox(inst).OverlapsSegment(x1, y1, end_x, t)) return false;
    if (precise && (inst->m_inst_flags & k_IfPrecise) != 0 && masks_available()) {
        MaskPose p = pose_of(inst);
        if (g_integer_boxes) {
            p.x = round_even(p.x), p.y = round_even(p.y);
            return Object_SpriteShapes()->mask_line(p, round_even(x1), round_even(y1), round_even(x2), round_even(y2), true);
        }
        return Object_SpriteShapes()->mask_line(p, x1, y1, x2, y2, false);
    }
    return true;
}

bool Instance_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise)
{
    Instance_PoseCollisionSkeleton(inst, true);
    const float* bb = inst->m_bbox;
    float e = g_integer_boxes ? 1.0f : -1e-5f;
    if (std::min(x1, x2) >= bb[R] + e || bb[L] > std::max(x1, x2) || std::min(y1, y2) >= bb[B] + e ||
        bb[T] > std::max(y1, y2))
        return false;
    SpriteShape s;
    if (refused(inst) || !shape_of(inst, &s)) return false;
    if (s.collision_kind == 3 && Object_SpriteShapes() != nullptr) {
        const float args[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return Object_SpriteShapes()->skeleton_test(inst, ISpriteShapes::SkeletonTest::Ellipse, args);
    }
    if (round_even(x1) == round_even(x2) || round_even(y1) == round_even(y2))
        return Instance_CollisionRectangle(inst, x1, y1, x2, y2, precise);
    float gx0 = round_even(std::min(x1, x2)), gy0 = round_even(std::min(y1, y2));
    float gx1 = round_even(std::max(x1, x2)), gy1 = round_even(std::max(y1, y2));
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    if ((cx < bb[L] || cx > bb[R]) && (cy < bb[T] || cy > bb[B])) {
        float ex = (gx0 + gx1) / 2.0f, ey = (gy0 + gy1) / 2.0f, ax = (gx1 - gx0) / 2.0f, ay = (gy1 - gy0) / 2.0f;
        const float px[4] = {bb[L], bb[L], bb[R], bb[R]}, py[4] = {bb[T], bb[B], bb[T], bb[B]};
        bool any = false;
        for (int i = 0; i < 4 && !any; ++i) {
            float dx = (px[i] - ex) / ax, dy = (py[i] - ey) / ay;
            any = dx * dx + dy * dy <= 1.0f;
        }
        if (!any) return false;
    }
    if (s.collision_kind == 2 &&
        !Instance_BuildRotatedBox(inst).OverlapsEllipse(cx, cy, std::fabs(x1 - x2) / 2.0f, std::fabs(y2 - y1) / 2.0f))
        return false;
    if (precise && (inst->m_inst_flags & k_IfPrecise) != 0 && masks_available()) {
        MaskPose p = pose_of(inst);
        p.x = round_even(p.x), p.y = round_even(p.y);
        return Object_SpriteShapes()->mask_ellipse(p, gx0, gy0, gx1, gy1);
    }
    return true;
}

namespace {

// The two steps of the instance test that look only at the boxes: whether they lie apart (with
// integer boxes, touching edges keep them apart), and, once the shapes leave it to the boxes,
// whether they meet (fractional boxes must overlap by half a pixel on each axis).
// whole is whether boxes are whole pixels (g_integer_boxes, which the two-argument forms read).
[[gnu::always_inline]] inline bool boxes_apart(const float* ab, const float* bb, bool whole)
{
    const float m = whole ? 1.0f : 0.0f;
    return bb[L] >= ab[R] + m || ab[L] >= bb[R] + m || bb[T] >= ab[B] + m || ab[T] >= bb[B] + m;
}

// The four rounded edges are worked in lanes: each lane's sum is the scalar one (std::max(x, y)
// answers y only when x < y, as _mm_max_ps(y, x) does; std::min likewise), and below 2^23 in size
// a sum's floor is its truncation, less one where that lies above it (beyond, every float is a
// whole number). Lanes too large or not numbers are floored one by one, as before; only whether
// two floors are equal is asked, so the sign of a zero does not matter.
[[gnu::always_inline]] inline bool boxes_meet(const float* ab, const float* bb, bool whole)
{
    if (whole) return true;
    const __m128 a = _mm_loadu_ps(ab), b = _mm_loadu_ps(bb);
    // Lanes: left, top, right, bottom.
    const __m128 far_edges = _mm_max_ps(b, a), near_edges = _mm_min_ps(b, a);
    const __m128 starts = _mm_add_ps(far_edges, _mm_set1_ps(0.49999f));
    const __m128 ends = _mm_add_ps(near_edges, _mm_set1_ps(0.5f));
    // (left start, top start, right end, bottom end).
    const __m128 sums = _mm_shuffle_ps(starts, ends, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), sums);
    if (_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(8388608.0f))) == 0xF) {
        const __m128 cut = _mm_cvtepi32_ps(_mm_cvttps_epi32(sums));
        const __m128 floors = _mm_sub_ps(cut, _mm_and_ps(_mm_cmpgt_ps(cut, sums), _mm_set1_ps(1.0f)));
        // Starts against ends: lane 0 with lane 2 (x), lane 1 with lane 3 (y).
        const __m128 ends_first = _mm_shuffle_ps(floors, floors, _MM_SHUFFLE(1, 0, 3, 2));
        return (_mm_movemask_ps(_mm_cmpeq_ps(floors, ends_first)) & 0x3) == 0;
    }
    if (std::floor(std::max(ab[L], bb[L]) + 0.49999f) == std::floor(std::min(ab[R], bb[R]) + 0.5f)) return false;
    if (std::floor(std::max(ab[T], bb[T]) + 0.49999f) == std::floor(std::min(ab[B], bb[B]) + 0.5f)) return false;
    return true;
}

[[gnu::always_inline]] inline bool boxes_apart(const float* ab, const float* bb)
{
    return boxes_apart(ab, bb, g_integer_boxes);
}

[[gnu::always_inline]] inline bool boxes_meet(const float* ab, const float* bb)
{
    return boxes_meet(ab, bb, g_integer_boxes);
}

} // namespace

BoxShape Instance_BoxShape(const CInstance* inst)
{
    SpriteShape s;
    BoxShape out;
    out.exists = shape_of(inst, &s);
    out.box_only = out.exists && !(s.collision_kind == 3 && Object_SpriteShapes() != nullptr) &&
                   s.collision_kind != 1 && s.collision_kind != 2;
    return out;
}

bool Instance_BoxCollides(const CInstance* a, const float a_box[4], BoxShape sa, const CInstance* b, BoxShape sb,
                          bool* decided)
{
    // The steps of Instance_InstancesCollide, in its order, up to the first that would look past
    // the boxes.
    *decided = false;
    if (a == b || refused(a) || refused(b)) return *decided = true, false;
    if ((b->m_inst_flags & k_IfBoxDirty) != 0) return false;
    const float* ab = a_box;
    const float* bb = b->m_bbox;
    if (boxes_apart(ab, bb)) return *decided = true, false;
    if (!sa.exists || !sb.exists) return *decided = true, false;
    if (!sa.box_only || !sb.box_only) return false;
    *decided = true;
    return boxes_meet(ab, bb);
}

void Instance_BoxCollidesPending(const CInstance* a, const float* a_boxes, int count, BoxShape sa, const CInstance* b,
                                 BoxShape sb, bool tree_overlap, uint8_t* state)
{
    // Instance_BoxCollides place by place, its steps in its order; the first of them answers no at
    // every place alike.
    if (a == b || refused(a) || refused(b)) return;
    const bool dirty = (b->m_inst_flags & k_IfBoxDirty) != 0;
    // b's box and the choices that are the same at every place are read once, into locals: the
    // states are bytes, which the compiler must take to alias b's record and the box table, so it
    // would read them again after every store otherwise. A corner-slip search asks this of some
    // thirty places at once, against the wall it lies on.
    const float bb[4] = {b->m_bbox[0], b->m_bbox[1], b->m_bbox[2], b->m_bbox[3]};
    const RTreeRect b_rect = RTreeRect_FromBox(bb);
    const bool shapes = sa.exists && sb.exists;
    const bool boxes_only = sa.box_only && sb.box_only;
    const bool whole = g_integer_boxes;
    for (int j = 0; j < count; ++j) {
        if (state[j] != k_BoxPending) continue;
        const float ab[4] = {a_boxes[4 * j], a_boxes[4 * j + 1], a_boxes[4 * j + 2], a_boxes[4 * j + 3]};
        if (tree_overlap && !b_rect.Overlaps(RTreeRect_FromBox(ab))) continue;
        if (dirty) {
            state[j] = k_BoxUndecided;
            continue;
        }
        if (boxes_apart(ab, bb, whole)) continue;
        if (!shapes) continue;
        if (!boxes_only) {
            state[j] = k_BoxUndecided;
            continue;
        }
        if (boxes_meet(ab, bb, whole)) state[j] = k_BoxMet;
    }
}

bool Instance_InstancesCollide(CInstance* a, CInstance* b, bool recompute)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfCollisionInstance);
    if (a == b || refused(a) || refused(b)) return false;
    if (recompute) {
        if ((b->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(b, true);
        if ((a->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(a, true);
    }
    const float* ab = a->m_bbox;
    const float* bb = b->m_bbox;
    if (boxes_apart(ab, bb)) return false;
    SpriteShape sa, sb;
    if (!shape_of(a, &sa) || !shape_of(b, &sb)) return false;
    if ((sa.collision_kind == 3 || sb.collision_kind == 3) && Object_SpriteShapes() != nullptr)
        return Object_SpriteShapes()->skeleton_instances(a, b);
    bool precise = sa.collision_kind == 1 || sb.collision_kind == 1;
    bool turned = a->m_image_angle != 0.0f || b->m_image_angle != 0.0f;
    if (sa.collision_kind == 2 || sb.collision_kind == 2 || (precise && turned)) {
        if (!Instance_BuildRotatedBox(a).Overlaps(Instance_BuildRotatedBox(b))) return false;
    }
    if (precise && masks_available()) return Object_SpriteShapes()->mask_mask(pose_of(a), pose_of(b), g_integer_boxes);
    if (precise) return true;
    return boxes_meet(ab, bb);
}
