// Shape primitives on the white texture: points, lines, wide lines, rectangles, triangles,
// arrows, buttons and health bars. Ellipses and rounded rectangles live beside them.
#include <cmath>

#include "engine/draw/colour.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"

namespace {

// Every shape vertex is moved by this offset (a rectangle moves only its right and bottom).
constexpr float k_offset_x = 1.0f, k_offset_y = 1.0f;

uint32_t with_draw_alpha(uint32_t colour) { return (Draw_GetColour() & 0xFF000000u) | (colour & 0xFFFFFF); }

bool is_whole(float v) { return std::floor(v) == v; }

}  // namespace

void Draw_Point(float x, float y) { Draw_PointColour(x, y, Draw_GetColour()); }

void Draw_PointColour(float x, float y, uint32_t colour)
{
    TexVertex* v = Draw_AllocVerts(k_prim_point_list, Draw_WhiteTexture(), 1);
    Draw_SetVertex(v[0], x + k_offset_x, y + k_offset_y, Draw_GetDepth(), with_draw_alpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    Draw_LineColour(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    TexVertex* v = Draw_AllocVerts(k_prim_line_list, Draw_WhiteTexture(), 2);
    const float z = Draw_GetDepth();
    Draw_SetVertex(v[0], x1 + k_offset_x, y1 + k_offset_y, z, with_draw_alpha(colour1));
    Draw_SetVertex(v[1], x2 + k_offset_x, y2 + k_offset_y, z, with_draw_alpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    Draw_LineWidthColour(x1, y1, x2, y2, width, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    x1 += k_offset_x, y1 += k_offset_y, x2 += k_offset_x, y2 += k_offset_y;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    const float h = width / 2.0f;
    const float px = h * (y2 - y1) / length, py = h * (x2 - x1) / length;
    const uint32_t a = with_draw_alpha(colour1), b = with_draw_alpha(colour2);
    const float z = Draw_GetDepth();
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, Draw_WhiteTexture(), 6);
    Draw_SetVertex(v[0], x1 - px, y1 + py, z, a);
    Draw_SetVertex(v[1], x2 - px, y2 + py, z, b);
    Draw_SetVertex(v[2], x2 + px, y2 - py, z, b);
    Draw_SetVertex(v[3], x2 + px, y2 - py, z, b);
    Draw_SetVertex(v[4], x1 + px, y1 - py, z, a);
    Draw_SetVertex(v[5], x1 - px, y1 + py, z, a);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = Draw_GetColour();
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline)
{
    x2 += k_offset_x;
    y2 += k_offset_y;
    const float left = std::fmin(x1, x2), right0 = std::fmax(x1, x2);
    const float top = std::fmin(y1, y2), bottom0 = std::fmax(y1, y2);
    // A whole-number far edge is nudged past the pixel centre rule's boundary.
    const float right = is_whole(right0) ? right0 + 0.01f : right0;
    const float bottom = is_whole(bottom0) ? bottom0 + 0.01f : bottom0;
    const uint32_t tl = with_draw_alpha(c1), tr = with_draw_alpha(c2), br = with_draw_alpha(c3),
                   bl = with_draw_alpha(c4);
    const float z = Draw_GetDepth();
    GRTexture* white = Draw_WhiteTexture();
    if (!outline) {
        TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, white, 6);
        Draw_SetVertex(v[0], left, top, z, tl);
        Draw_SetVertex(v[1], right, top, z, tr);
        Draw_SetVertex(v[2], right, bottom, z, br);
        Draw_SetVertex(v[3], right, bottom, z, br);
        Draw_SetVertex(v[4], left, bottom, z, bl);
        Draw_SetVertex(v[5], left, top, z, tl);
        return;
    }
    TexVertex* s = Draw_AllocVerts(k_prim_line_strip, white, 5);
    Draw_SetVertex(s[0], left, top, z, tl);
    Draw_SetVertex(s[1], right, top, z, tr);
    Draw_SetVertex(s[2], right, bottom, z, br);
    Draw_SetVertex(s[3], left, bottom, z, bl);
    Draw_SetVertex(s[4], left, top, z, tl);
    // The corners again as points, so the corner pixels are lit whatever the line rule.
    TexVertex* p = Draw_AllocVerts(k_prim_point_list, white, 4);
    Draw_SetVertex(p[0], left, top, z, tl);
    Draw_SetVertex(p[1], right, top, z, tr);
    Draw_SetVertex(p[2], right, bottom, z, br);
    Draw_SetVertex(p[3], left, bottom, z, bl);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t c = Draw_GetColour();
    Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline)
{
    const float z = Draw_GetDepth();
    const uint32_t a = with_draw_alpha(c1), b = with_draw_alpha(c2), c = with_draw_alpha(c3);
    x1 += k_offset_x, y1 += k_offset_y, x2 += k_offset_x, y2 += k_offset_y, x3 += k_offset_x, y3 += k_offset_y;
    if (!outline) {
        TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, Draw_WhiteTexture(), 3);
        Draw_SetVertex(v[0], x1, y1, z, a);
        Draw_SetVertex(v[1], x2, y2, z, b);
        Draw_SetVertex(v[2], x3, y3, z, c);
        return;
    }
    TexVertex* v = Draw_AllocVerts(k_prim_line_strip, Draw_WhiteTexture(), 4);
    Draw_SetVertex(v[0], x1, y1, z, a);
    Draw_SetVertex(v[1], x2, y2, z, b);
    Draw_SetVertex(v[2], x3, y3, z, c);
    Draw_SetVertex(v[3], x1, y1, z, a);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    x1 += k_offset_x, y1 += k_offset_y, x2 += k_offset_x, y2 += k_offset_y;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    const uint32_t colour = Draw_GetColour();
    const float z = Draw_GetDepth();
    GRTexture* white = Draw_WhiteTexture();
    TexVertex* shaft = Draw_AllocVerts(k_prim_line_list, white, 2);
    Draw_SetVertex(shaft[0], x1, y1, z, colour);
    Draw_SetVertex(shaft[1], x2, y2, z, colour);
    const float s = std::fmin(length, size);
    const float dx = (x2 - x1) * s / length, dy = (y2 - y1) * s / length;
    TexVertex* head = Draw_AllocVerts(k_prim_triangle_list, white, 3);
    Draw_SetVertex(head[0], x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f, z, colour);
    Draw_SetVertex(head[1], x2, y2, z, colour);
    Draw_SetVertex(head[2], x2 - dx + dy / 3.0f, y2 - dy - dx / 3.0f, z, colour);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = with_draw_alpha(0xFFFFFF), dark = with_draw_alpha(0x808080);
    const uint32_t upper = up ? light : dark, lower = up ? dark : light;
    const float z = Draw_GetDepth();
    const float ax1 = x1 + k_offset_x, ay1 = y1 + k_offset_y, ax2 = x2 + k_offset_x, ay2 = y2 + k_offset_y;
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, Draw_WhiteTexture(), 6);
    Draw_SetVertex(v[0], ax1, ay1, z, upper);
    Draw_SetVertex(v[1], ax2, ay1, z, upper);
    Draw_SetVertex(v[2], ax1, ay2, z, upper);
    Draw_SetVertex(v[3], ax1, ay2, z, lower);
    Draw_SetVertex(v[4], ax2, ay1, z, lower);
    Draw_SetVertex(v[5], ax2, ay2, z, lower);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t min_colour,
                    uint32_t mid_colour, uint32_t max_colour, int32_t direction, bool show_back, bool show_border)
{
    if (show_back) {
        Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (show_border) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::fmin(100.0f, std::fmax(0.0f, amount));
    if (amount == 0.0f) return;
    const float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    const float f = amount / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - f * (x2 - x1); break;
    case 2: y2 = y1 + f * (y2 - y1); break;
    case 3: y1 = y2 - f * (y2 - y1); break;
    default: x2 = x1 + f * (x2 - x1); break;
    }
    const uint32_t colour = amount > 50.0f ? Colour_Lerp(mid_colour, max_colour, (amount - 50.0f) / 50.0f)
                                           : Colour_Lerp(min_colour, mid_colour, amount / 50.0f);
    Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    // The border goes round the whole box again, over the bar.
    if (show_border) Draw_RectangleColour(bx1, by1, bx2, by2, 0, 0, 0, 0, true);
}
