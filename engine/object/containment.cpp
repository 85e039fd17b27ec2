// The containment tests: barycentric weights for triangles, corner counts for rectangles and
// a separating-axis test when no corner of a rectangle lies in a triangle.
#include "engine/object/containment.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

void order(float& a, float& b)
{
    if (a > b) std::swap(a, b);
}

bool within(float v, float lo, float hi) { return lo <= v && v <= hi; }

// The interval of the points' projections on the axis (32-bit floats).
void project(const float* xs, const float* ys, int n, float ax, float ay, float* lo, float* hi)
{
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < n; ++i) {
        float p = xs[i] * ax + ys[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

} // namespace

bool Point_InCircle(float px, float py, float cx, float cy, float radius)
{
    float dx = px - cx, dy = py - cy;
    return std::sqrt(dx * dx + dy * dy) <= radius;
}

bool Point_InRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3)
{
    double ex = x2 - x1, ey = y2 - y1, fx = x3 - x1, fy = y3 - y1, gx = px - x1, gy = py - y1;
    double ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ff = fx * fx + fy * fy;
    double ge = gx * ex + gy * ey, gf = gx * fx + gy * fy;
    // A degenerate triangle makes k infinite or not a number, and every comparison fails.
    double k = 1.0 / (ee * ff - ef * ef);
    double w3 = (ee * gf - ge * ef) * k;
    double w2 = (ff * ge - gf * ef) * k;
    return w3 >= 0.0 && w2 >= 0.0 && w2 + w3 < 1.0;
}

int Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius)
{
    float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
    float r2 = radius * radius;
    auto d2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    if (d2(nx, ny) > r2) return 0;
    bool all = d2(sx1, sy1) <= r2 && d2(sx2, sy1) <= r2 && d2(sx2, sy2) <= r2 && d2(sx1, sy2) <= r2;
    return all ? 1 : 2;
}

int Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    order(sx1, sx2), order(sy1, sy2), order(dx1, dx2), order(dy1, dy2);
    int inside = int(Point_InRectangle(sx1, sy1, dx1, dy1, dx2, dy2)) + int(Point_InRectangle(sx2, sy1, dx1, dy1, dx2, dy2)) +
                 int(Point_InRectangle(sx2, sy2, dx1, dy1, dx2, dy2)) + int(Point_InRectangle(sx1, sy2, dx1, dy1, dx2, dy2));
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    if (Point_InRectangle(dx1, dy1, sx1, sy1, sx2, sy2) || Point_InRectangle(dx2, dy1, sx1, sy1, sx2, sy2) ||
        Point_InRectangle(dx2, dy2, sx1, sy1, sx2, sy2) || Point_InRectangle(dx1, dy2, sx1, sy1, sx2, sy2))
        return 2;
    bool dest_vertical_crosses = (within(dx1, sx1, sx2) || within(dx2, sx1, sx2)) &&
                                 (within(sy1, dy1, dy2) || within(sy2, dy1, dy2));
    bool source_vertical_crosses = (within(sx1, dx1, dx2) || within(sx2, dx1, dx2)) &&
                                   (within(dy1, sy1, sy2) || within(dy2, sy1, sy2));
    return dest_vertical_crosses || source_vertical_crosses ? 2 : 0;
}

int Rectangle_InTriangle(double sx1, double sy1, double sx2, double sy2, double x1, double y1, double x2, double y2,
                         double x3, double y3)
{
    int inside = int(Point_InTriangle(sx1, sy1, x1, y1, x2, y2, x3, y3)) + int(Point_InTriangle(sx2, sy1, x1, y1, x2, y2, x3, y3)) +
                 int(Point_InTriangle(sx2, sy2, x1, y1, x2, y2, x3, y3)) + int(Point_InTriangle(sx1, sy2, x1, y1, x2, y2, x3, y3));
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    const float tx[3] = {float(x1), float(x2), float(x3)}, ty[3] = {float(y1), float(y2), float(y3)};
    const float rx[4] = {float(sx1), float(sx2), float(sx2), float(sx1)}, ry[4] = {float(sy1), float(sy1), float(sy2), float(sy2)};
    const float axes[5][2] = {
        {0.0f, 1.0f},
        {1.0f, 0.0f},
        {-(ty[1] - ty[0]), tx[1] - tx[0]},
        {-(ty[2] - ty[1]), tx[2] - tx[1]},
        {-(ty[0] - ty[2]), tx[0] - tx[2]},
    };
    for (const auto& a : axes) {
        float tlo, thi, rlo, rhi;
        project(tx, ty, 3, a[0], a[1], &tlo, &thi);
        project(rx, ry, 4, a[0], a[1], &rlo, &rhi);
        if (tlo >= rhi || rlo >= thi) return 0;
    }
    return 2;
}
