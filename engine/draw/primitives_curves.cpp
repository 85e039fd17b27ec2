// Ellipses, circles and rounded rectangles, built from the circle tables of the draw state.
#include <cmath>
#include <vector>

#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"

namespace {

constexpr float k_offset_x = 1.0f, k_offset_y = 1.0f;

uint32_t with_draw_alpha(uint32_t colour) { return (Draw_GetColour() & 0xFF000000u) | (colour & 0xFFFFFF); }

bool is_whole(float v) { return std::floor(v) == v; }

struct Point {
    float x, y;
};

// A closed rim (its last point equals its first) as a line strip or as a fan of triangles
// around the centre, drawn as a triangle list so consecutive filled shapes share a batch.
void emit_rim(const std::vector<Point>& rim, float cx, float cy, uint32_t centre, uint32_t edge, bool outline)
{
    const float z = Draw_GetDepth();
    const int32_t n = int32_t(rim.size());
    if (outline) {
        TexVertex* v = Draw_AllocVerts(k_prim_line_strip, Draw_WhiteTexture(), n);
        for (int32_t i = 0; i < n; ++i) Draw_SetVertex(v[i], rim[size_t(i)].x, rim[size_t(i)].y, z, edge);
        return;
    }
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, Draw_WhiteTexture(), 3 * (n - 1));
    for (int32_t i = 0; i + 1 < n; ++i) {
        Draw_SetVertex(v[3 * i], cx, cy, z, centre);
        Draw_SetVertex(v[3 * i + 1], rim[size_t(i)].x, rim[size_t(i)].y, z, edge);
        Draw_SetVertex(v[3 * i + 2], rim[size_t(i) + 1].x, rim[size_t(i) + 1].y, z, edge);
    }
}

void ellipse_shape(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    x1 += k_offset_x, y1 += k_offset_y, x2 += k_offset_x, y2 += k_offset_y;
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = std::fabs(x2 - x1) / 2.0f, ry = std::fabs(y2 - y1) / 2.0f;
    const int32_t p = Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    std::vector<Point> rim(size_t(p) + 1);
    for (int32_t i = 0; i <= p; ++i) rim[size_t(i)] = {cx + rx * cs[i], cy + ry * sn[i]};
    emit_rim(rim, cx, cy, with_draw_alpha(centre), with_draw_alpha(edge), outline);
}

void round_rect_shape(float left, float top, float right, float bottom, float radius_x, float radius_y,
                      uint32_t centre, uint32_t edge, bool outline)
{
    left += k_offset_x, right += k_offset_x, top += k_offset_y, bottom += k_offset_y;
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float w = right - left, h = bottom - top;
    const float ax = std::fmin(w, radius_x) / 2.0f, ay = std::fmin(h, radius_y) / 2.0f;
    const float sx = w / 2.0f - ax, sy = h / 2.0f - ay;
    const int32_t n = Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    // The four quarter arcs, each around its own corner centre, then the first point again.
    const Point corners[4] = {{cx + sx, cy + sy}, {cx - sx, cy + sy}, {cx - sx, cy - sy}, {cx + sx, cy - sy}};
    std::vector<Point> rim;
    rim.reserve(size_t(n) + 5);
    for (int q = 0; q < 4; ++q) {
        for (int32_t i = q * n / 4; i <= (q + 1) * n / 4; ++i)
            rim.push_back({corners[q].x + ax * cs[i], corners[q].y + ay * sn[i]});
    }
    rim.push_back(rim.front());
    emit_rim(rim, cx, cy, with_draw_alpha(centre), with_draw_alpha(edge), outline);
}

}  // namespace

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    ellipse_shape(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    ellipse_shape(x1, y1, x2, y2, centre, edge, outline);
}

void Draw_Circle(float x, float y, float radius, bool outline)
{
    ellipse_shape(x - radius, y - radius, x + radius, y + radius, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline)
{
    ellipse_shape(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float radius_x, float radius_y, bool outline)
{
    Draw_RoundRectColour(x1, y1, x2, y2, radius_x, radius_y, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radius_x, float radius_y, uint32_t centre,
                          uint32_t edge, bool outline)
{
    const float left = std::fmin(x1, x2), top = std::fmin(y1, y2);
    float right = std::fmax(x1, x2), bottom = std::fmax(y1, y2);
    if (is_whole(right)) right += 0.01f;
    if (is_whole(bottom)) bottom += 0.01f;
    round_rect_shape(left, top, right, bottom, radius_x, radius_y, centre, edge, outline);
}
