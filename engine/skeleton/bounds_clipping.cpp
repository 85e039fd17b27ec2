// Bounding polygons of the visible bounding-box attachments with their tests, and clipping of
// triangles to a clipping attachment's polygon (cut into triangles, which are convex).
#include <algorithm>
#include <cmath>

#include "engine/skeleton/skel.h"

namespace skel {

// ---- bounds ----

bool BoundsPolygon::ContainsPoint(float x, float y) const
{
    const size_t n = points.size() / 2;
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = points[2 * i], yi = points[2 * i + 1];
        const float xj = points[2 * j], yj = points[2 * j + 1];
        if ((yi < y) != (yj < y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
    }
    return inside;
}

bool BoundsPolygon::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    const size_t n = points.size() / 2;
    if (n < 2) return false;
    const float dx = x2 - x1, dy = y2 - y1;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float ax = points[2 * j], ay = points[2 * j + 1];
        const float bx = points[2 * i], by = points[2 * i + 1];
        const float ex = bx - ax, ey = by - ay;
        const float den = dx * ey - dy * ex;
        if (den == 0) continue;  // parallel
        const float t = ((ax - x1) * ey - (ay - y1) * ex) / den;
        const float u = ((ax - x1) * dy - (ay - y1) * dx) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    return false;
}

void SkeletonBounds::Update(const Skeleton& skeleton, bool box)
{
    polygons.clear();
    boxes.clear();
    for (const Slot* slot : skeleton.slots) {
        if (!slot->attachment || slot->attachment->type != AttachmentType::BoundingBox) continue;
        auto* bb = static_cast<BoundingBoxAttachment*>(slot->attachment);
        BoundsPolygon p;
        p.points.resize(size_t(bb->world_vertices_length));
        bb->ComputeWorldVertices(*slot, 0, bb->world_vertices_length, p.points.data(), 0, 2);
        polygons.push_back(std::move(p));
        boxes.push_back(bb);
    }
    if (!box) return;
    float lx = std::numeric_limits<float>::max(), ly = lx;
    float hx = -std::numeric_limits<float>::max(), hy = hx;
    for (const BoundsPolygon& p : polygons)
        for (size_t i = 0; i + 1 < p.points.size(); i += 2) {
            lx = std::min(lx, p.points[i]);
            hx = std::max(hx, p.points[i]);
            ly = std::min(ly, p.points[i + 1]);
            hy = std::max(hy, p.points[i + 1]);
        }
    if (polygons.empty()) lx = ly = hx = hy = 0;
    min_x = lx, min_y = ly, max_x = hx, max_y = hy;
}

const BoundsPolygon* SkeletonBounds::ContainsPoint(float x, float y) const
{
    for (const BoundsPolygon& p : polygons)
        if (p.ContainsPoint(x, y)) return &p;
    return nullptr;
}

const BoundsPolygon* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    for (const BoundsPolygon& p : polygons)
        if (p.IntersectsSegment(x1, y1, x2, y2)) return &p;
    return nullptr;
}

SkeletonBounds* SkeletonBounds_Create() { return New<SkeletonBounds>(); }
void SkeletonBounds_Free(SkeletonBounds* bounds) { Delete(bounds); }

// ---- clipping ----

namespace {

float area2(const float* p, size_t n)
{
    float a = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++) a += p[2 * j] * p[2 * i + 1] - p[2 * i] * p[2 * j + 1];
    return a;
}

float cross(float ax, float ay, float bx, float by, float px, float py) { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); }

// Cuts a simple polygon (counter-clockwise) into triangles by clipping ears.
void triangulate(const Vec<float>& poly, Vec<Vec<float>>& out)
{
    const size_t n = poly.size() / 2;
    Vec<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    auto X = [&](size_t i) { return poly[2 * i]; };
    auto Y = [&](size_t i) { return poly[2 * i + 1]; };
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool cut = false;
        for (size_t k = 0; k < idx.size(); ++k) {
            const size_t a = idx[(k + idx.size() - 1) % idx.size()], b = idx[k], c = idx[(k + 1) % idx.size()];
            if (cross(X(a), Y(a), X(b), Y(b), X(c), Y(c)) <= 0) continue;  // reflex
            bool ear = true;
            for (size_t m : idx) {
                if (m == a || m == b || m == c) continue;
                if (cross(X(a), Y(a), X(b), Y(b), X(m), Y(m)) >= 0 && cross(X(b), Y(b), X(c), Y(c), X(m), Y(m)) >= 0 &&
                    cross(X(c), Y(c), X(a), Y(a), X(m), Y(m)) >= 0) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.push_back(Vec<float>{X(a), Y(a), X(b), Y(b), X(c), Y(c)});
            idx.erase(idx.begin() + long(k));
            cut = true;
            break;
        }
        if (!cut) break;
    }
    if (idx.size() == 3) out.push_back(Vec<float>{X(idx[0]), Y(idx[0]), X(idx[1]), Y(idx[1]), X(idx[2]), Y(idx[2])});
}

// Sutherland-Hodgman against one counter-clockwise convex part.
void clip_polygon(Vec<float>& poly, const Vec<float>& part)
{
    const size_t m = part.size() / 2;
    Vec<float> in;
    for (size_t e = 0; e < m && poly.size() >= 6; ++e) {
        const float ax = part[2 * e], ay = part[2 * e + 1];
        const float bx = part[2 * ((e + 1) % m)], by = part[2 * ((e + 1) % m) + 1];
        in.swap(poly);
        poly.clear();
        const size_t n = in.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const float px = in[2 * i], py = in[2 * i + 1];
            const float qx = in[2 * ((i + 1) % n)], qy = in[2 * ((i + 1) % n) + 1];
            const float sp = cross(ax, ay, bx, by, px, py), sq = cross(ax, ay, bx, by, qx, qy);
            if (sp >= 0) poly.insert(poly.end(), {px, py});
            if ((sp >= 0) != (sq >= 0)) {
                const float t = sp / (sp - sq);
                poly.insert(poly.end(), {px + (qx - px) * t, py + (qy - py) * t});
            }
        }
    }
}

}  // namespace

void SkeletonClipping::ClipStart(const Slot& slot, ClippingAttachment* attachment)
{
    if (clip || !attachment) return;
    const int32_t n = attachment->world_vertices_length;
    if (n < 6) return;
    clip = attachment;
    Vec<float> poly(size_t(n), 0.0f);
    attachment->ComputeWorldVertices(slot, 0, n, poly.data(), 0, 2);
    if (area2(poly.data(), poly.size() / 2) < 0) {
        // Make it counter-clockwise.
        for (size_t i = 0, j = poly.size() / 2 - 1; i < j; ++i, --j) {
            std::swap(poly[2 * i], poly[2 * j]);
            std::swap(poly[2 * i + 1], poly[2 * j + 1]);
        }
    }
    convex_parts.clear();
    triangulate(poly, convex_parts);
}

void SkeletonClipping::ClipEnd(const Slot& slot)
{
    if (clip && clip->end_slot == slot.data) ClipEnd();
}

void SkeletonClipping::ClipEnd()
{
    clip = nullptr;
    convex_parts.clear();
}

void SkeletonClipping::ClipTriangles(const float* vertices, int32_t, const uint16_t* triangles, int32_t count,
                                     const float* uvs, int32_t stride)
{
    clipped_vertices.clear();
    clipped_uvs.clear();
    clipped_triangles.clear();
    Vec<float> poly;
    for (int32_t t = 0; t + 2 < count; t += 3) {
        const size_t i[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        float x[3], y[3], u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = vertices[i[k] * size_t(stride)];
            y[k] = vertices[i[k] * size_t(stride) + 1];
            u[k] = uvs[i[k] * size_t(stride)];
            v[k] = uvs[i[k] * size_t(stride) + 1];
        }
        const float det = (y[1] - y[2]) * (x[0] - x[2]) + (x[2] - x[1]) * (y[0] - y[2]);
        for (const Vec<float>& part : convex_parts) {
            poly.assign({x[0], y[0], x[1], y[1], x[2], y[2]});
            if (area2(poly.data(), 3) < 0) {
                std::swap(poly[2], poly[4]);
                std::swap(poly[3], poly[5]);
            }
            clip_polygon(poly, part);
            const size_t n = poly.size() / 2;
            if (n < 3) continue;
            const size_t base = clipped_vertices.size() / 2;
            for (size_t k = 0; k < n; ++k) {
                const float px = poly[2 * k], py = poly[2 * k + 1];
                clipped_vertices.insert(clipped_vertices.end(), {px, py});
                // The uv from the point's barycentric weights in the source triangle.
                float a = 1, b = 0, c = 0;
                if (det != 0) {
                    a = ((y[1] - y[2]) * (px - x[2]) + (x[2] - x[1]) * (py - y[2])) / det;
                    b = ((y[2] - y[0]) * (px - x[2]) + (x[0] - x[2]) * (py - y[2])) / det;
                    c = 1 - a - b;
                }
                clipped_uvs.insert(clipped_uvs.end(), {u[0] * a + u[1] * b + u[2] * c, v[0] * a + v[1] * b + v[2] * c});
            }
            for (size_t k = 1; k + 1 < n; ++k)
                clipped_triangles.insert(clipped_triangles.end(),
                                         {uint16_t(base), uint16_t(base + k), uint16_t(base + k + 1)});
        }
    }
}

SkeletonClipping* SkeletonClipping_Create() { return New<SkeletonClipping>(); }
void SkeletonClipping_Free(SkeletonClipping* clipping) { Delete(clipping); }

}  // namespace skel
