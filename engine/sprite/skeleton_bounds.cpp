// Skeleton bounds and collision tests: a pose, then the bounding polygons' box and their
// point, segment, rectangle, ellipse, skeleton and mask tests; the bounds read-out; and the
// search for the slots whose current attachment lies under a point.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/io/ds_list.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

float cross(float ax, float ay, float bx, float by, float px, float py)
{
    return (by - ay) * (px - ax) - (bx - ax) * (py - ay);
}

bool hits(const skel::SkeletonBounds* b, float x1, float y1, float x2, float y2)
{
    return b && b->IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

}  // namespace

bool CSkeletonInstance::GetBoundingBox(float out[4], float frame, float x, float y, float xs, float ys, float angle)
{
    CInstance* cur = Skeleton_CurrentInstance();
    Update(frame, x, y, xs, ys, angle, nullptr, cur ? Sprite_AtIndex(cur->m_sprite_index) : nullptr);
    if (!bounds || bounds->polygons.empty()) return false;
    out[0] = bounds->min_x, out[1] = bounds->min_y, out[2] = bounds->max_x, out[3] = bounds->max_y;
    return true;
}

bool CSkeletonInstance::CollisionPoint(float frame, float x, float y, float xs, float ys, float angle, float px, float py)
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    return bounds && bounds->ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::CollisionLine(float frame, float x, float y, float xs, float ys, float angle, float x1, float y1,
                                      float x2, float y2)
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    return hits(bounds, x1, y1, x2, y2);
}

bool CSkeletonInstance::CollisionRectangle(float frame, float x, float y, float xs, float ys, float angle, float x1,
                                           float y1, float x2, float y2)
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    return hits(bounds, x1, y1, x2, y2) || hits(bounds, x1, y1, x2, y1) || hits(bounds, x2, y1, x2, y2) ||
           hits(bounds, x2, y2, x1, y2) || hits(bounds, x1, y2, x1, y1);
}

bool CSkeletonInstance::CollisionSkeleton(float frame, float x, float y, float xs, float ys, float angle,
                                          CSkeletonInstance* other, float oframe, float ox, float oy, float oxs,
                                          float oys, float oangle)
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    if (!other) return false;
    other->Update(oframe, ox, oy, oxs, oys, oangle, nullptr, nullptr);
    if (!bounds || !other->bounds) return false;
    for (const skel::BoundsPolygon& p : other->bounds->polygons) {
        const size_t n = p.points.size() / 2;
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + 1) % n;
            if (hits(bounds, p.points[2 * j], p.points[2 * j + 1], p.points[2 * k], p.points[2 * k + 1])) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionEllipse(float frame, float x, float y, float xs, float ys, float angle, const float rect[4])
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    if (!bounds || !skeleton) return false;
    const float l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    const float W = bounds->max_x - bounds->min_x, H = bounds->max_y - bounds->min_y;
    const float offX = skeleton->x - bounds->min_x, offY = skeleton->y - bounds->min_y;
    const float cx = (r + l) * 0.5f, cy = (b + t) * 0.5f, rx = (r - l) * 0.5f, ry = (b - t) * 0.5f;
    const bool plain = xs == 1 && ys == 1 && std::fabs(angle) < 0.0001f;
    const float th = -angle * 3.1415927f / 180.0f, s = std::sin(th), c = std::cos(th);
    const int32_t i0 = int32_t(std::max(bounds->min_x, l)), i1 = int32_t(std::min(bounds->max_x, r));
    const int32_t j0 = int32_t(std::max(bounds->min_y, t)), j1 = int32_t(std::min(bounds->max_y, b));
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const float ex = (float(i) - cx) / rx, ey = (float(j) - cy) / ry;
            if (ex * ex + ey * ey > 1) continue;
            float li, lj;
            if (plain) {
                li = float(i - int32_t(x - offX - 0.5f));
                lj = float(j - int32_t(y - offY - 0.5f));
            } else {
                li = std::floor(((float(j) - y) * s + (float(i) - x) * c) / xs + offX);
                lj = std::floor(((float(j) - y) * c - (float(i) - x) * s) / ys + offY);
            }
            if (li >= 0 && li < W && lj >= 0 && lj < H && bounds->ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::CollisionMask(float frame, float x, float y, float xs, float ys, float angle, CSprite* sprite,
                                      const float box[4], int32_t subimage, float ox, float oy, float oxs, float oys,
                                      float oangle)
{
    Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    if (!sprite || sprite->frameCount <= 0 || !bounds) return false;
    const uint8_t* mask = sprite->GetCollisionMask(subimage);
    const float th = -oangle * 0.017453292f, s = std::sin(th), c = std::cos(th);
    const float ixs = 1.0f / oxs, iys = 1.0f / oys;
    const int32_t i0 = int32_t(std::max(bounds->min_x, box[0])), i1 = int32_t(std::min(bounds->max_x, box[2]));
    const int32_t j0 = int32_t(std::max(bounds->min_y, box[1])), j1 = int32_t(std::min(bounds->max_y, box[3]));
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const int32_t mx = int32_t(((float(j) - oy) * s + (float(i) - ox) * c) * ixs + float(sprite->xOrigin));
            const int32_t my = int32_t(((float(j) - oy) * c - (float(i) - ox) * s) * iys + float(sprite->yOrigin));
            if (sprite->PointInMask(mx, my, mask) && bounds->ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::GetMinMax(float* minx, float* miny, float* maxx, float* maxy)
{
    if (!bounds) return false;
    UpdateWorldAndBounds();
    if (bounds->polygons.empty()) return false;
    *minx = bounds->min_x, *miny = bounds->min_y, *maxx = bounds->max_x, *maxy = bounds->max_y;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds()
{
    if (!bounds) return 0;
    UpdateWorldAndBounds();
    return int32_t(bounds->polygons.size());
}

bool CSkeletonInstance::GetBounds(int32_t index, const char** name, int32_t* count, float* points)
{
    if (!bounds || index < 0) return false;
    UpdateWorldAndBounds();
    if (size_t(index) >= bounds->polygons.size()) return false;
    const skel::BoundsPolygon& p = bounds->polygons[size_t(index)];
    if (name) *name = bounds->boxes[size_t(index)]->name.c_str();
    if (count) *count = int32_t(p.points.size() / 2);
    if (points)
        for (size_t i = 0; i < p.points.size(); ++i) points[i] = p.points[i];
    return true;
}

void CSkeletonSprite::FindSlotsAtPoint(CInstance* inst, const char* animation, const char* skin, float frame, float x,
                                       float y, float xs, float ys, float angle, float px, float py, int32_t list)
{
    CDS_List* l = DsList_Get(list);
    if (!l) return;
    l->Clear();
    skel::SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temp;
    CSkeletonInstance* st = inst ? Instance_GetSkeleton(inst) : nullptr;
    if (st) {
        if (animation) st->SetAnimation(animation, true, nullptr);
        if (skin) st->SetSkinByName(skin);
    } else {
        temp = std::make_unique<CSkeletonInstance>(this);
        st = temp.get();
        st->SetAnimation(animation, true, nullptr);
        st->SetSkinByName(skin);
    }
    if (!st->skeleton) return;
    st->Update(frame, x, y, xs, ys, angle, inst, nullptr);
    // The slot shapes are tested in the turned pose, as they are drawn: the point is turned
    // back about the skeleton's position instead.
    const double a = double(st->lastAngle) * 3.1415927410125732 / 180.0;
    const float cx = st->skeleton->x, cy = st->skeleton->y;
    const float qx = float(cx + std::cos(a) * (px - cx) - std::sin(a) * (py - cy));
    const float qy = float(cy + std::sin(a) * (px - cx) + std::cos(a) * (py - cy));
    std::vector<const skel::Slot*> found;
    std::vector<float> scratch;
    for (const skel::Slot* slot : st->skeleton->draw_order) {
        const skel::Attachment* att = slot->attachment;
        if (!att) continue;
        bool inside = false;
        if (att->type == skel::AttachmentType::Region) {
            float v[8];
            static_cast<const skel::RegionAttachment*>(att)->ComputeWorldVertices(*slot->bone, v, 0, 2);
            inside = cross(v[0], v[1], v[2], v[3], qx, qy) < 0 && cross(v[4], v[5], v[6], v[7], qx, qy) < 0 &&
                     cross(v[2], v[3], v[4], v[5], qx, qy) < 0 && cross(v[6], v[7], v[0], v[1], qx, qy) < 0;
        } else if (att->type == skel::AttachmentType::BoundingBox) {
            const auto* bb = static_cast<const skel::BoundingBoxAttachment*>(att);
            scratch.assign(size_t(bb->world_vertices_length), 0.0f);
            bb->ComputeWorldVertices(*slot, 0, bb->world_vertices_length, scratch.data(), 0, 2);
            const size_t n = scratch.size() / 2;
            inside = n >= 2;
            for (size_t k = 0; k < n && inside; ++k) {
                const size_t m = (k + 1) % n;
                inside = cross(scratch[2 * k], scratch[2 * k + 1], scratch[2 * m], scratch[2 * m + 1], qx, qy) > 0;
            }
        } else if (att->type == skel::AttachmentType::Mesh) {
            const auto* mesh = static_cast<const skel::MeshAttachment*>(att);
            scratch.assign(size_t(mesh->world_vertices_length), 0.0f);
            mesh->ComputeWorldVertices(*slot, 0, mesh->world_vertices_length, scratch.data(), 0, 2);
            for (size_t t = 0; t + 2 < mesh->triangles.size() && !inside; t += 3) {
                const size_t i0 = mesh->triangles[t], i1 = mesh->triangles[t + 1], i2 = mesh->triangles[t + 2];
                const float* s = scratch.data();
                inside = cross(s[2 * i0], s[2 * i0 + 1], s[2 * i1], s[2 * i1 + 1], qx, qy) < 0 &&
                         cross(s[2 * i1], s[2 * i1 + 1], s[2 * i2], s[2 * i2 + 1], qx, qy) < 0 &&
                         cross(s[2 * i2], s[2 * i2 + 1], s[2 * i0], s[2 * i0 + 1], qx, qy) < 0;
            }
        }
        if (inside) found.push_back(slot);
    }
    for (size_t k = found.size(); k-- > 0;) {
        RValue v;
        RValue_InitString(&v, found[k]->data->name.c_str());
        l->Add(&v);
        free_value(&v);
    }
}
