// The drawing built-ins for shapes, draw state, primitives, pixel reads and the drawing switches,
// supplied to the graphics group's registrar; the switches themselves live here.
#include <algorithm>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/script/builtin_rows.h"
#include "engine/draw/colour.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/gfx/graphics_device.h"

namespace {

bool g_draw_events = true;
bool g_swf_aa = false;
float g_swf_aa_level = 1.0f;
bool g_skeleton_blend = false;

// An argument that a call may leave out: compiled scripts pass their own counts, and a few of
// these built-ins are registered for fewer arguments than they read, so reads past argc take
// the fallback instead of reading beyond the array.
float OptF(int argc, RValue* a, int i, float fallback) { return i < argc ? QJGF(a, i) : fallback; }
uint32_t OptC(int argc, RValue* a, int i, uint32_t fallback) { return i < argc ? uint32_t(QJGI32(a, i)) : fallback; }

uint32_t C(RValue* a, int i) { return uint32_t(QJGI32(a, i)); }

void F_DrawPoint(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Point(QJGF(a, 0), QJGF(a, 1)); }
void F_DrawPointColour(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_PointColour(QJGF(a, 0), QJGF(a, 1), C(a, 2)); }
void F_DrawLine(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Line(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3)); }

void F_DrawLineColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_LineColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), C(a, 4), C(a, 5));
}

void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_LineWidth(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4));
}

void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_LineWidthColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), C(a, 5), C(a, 6));
}

void F_DrawRectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Rectangle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 4));
}

void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_RectangleColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), C(a, 4), C(a, 5), C(a, 6), C(a, 7),
                         QJGB(a, 8));
}

void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_RoundRect(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), 10, 10, QJGB(a, 4));
}

void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_RoundRectColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), 10, 10, C(a, 4), C(a, 5), QJGB(a, 6));
}

// Registered for 5 arguments but reading 7: missing radii are 10 and a missing outline is off.
void F_DrawRoundRectExt(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc < 4) return;
    const float rx = OptF(argc, a, 4, 10), ry = OptF(argc, a, 5, 10);
    Draw_RoundRect(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), rx, ry, OptF(argc, a, 6, 0) > 0);
}

// Registered for 7 arguments but reading 9: a missing edge colour is the centre colour and a
// missing outline is off.
void F_DrawRoundRectColourExt(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc < 4) return;
    const float rx = OptF(argc, a, 4, 10), ry = OptF(argc, a, 5, 10);
    const uint32_t centre = OptC(argc, a, 6, Draw_GetColour() & 0xFFFFFFu);
    const uint32_t edge = OptC(argc, a, 7, centre);
    const bool outline = argc > 8 && QJGB(a, 8);
    Draw_RoundRectColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), rx, ry, centre, edge, outline);
}

void F_DrawTriangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Triangle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6) > 0);
}

void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_TriangleColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), C(a, 6), C(a, 7),
                        C(a, 8), QJGB(a, 9));
}

void F_DrawCircle(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Circle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGB(a, 3)); }

void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_CircleColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), C(a, 3), C(a, 4), QJGB(a, 5));
}

void F_DrawEllipse(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Ellipse(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 4));
}

void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_EllipseColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), C(a, 4), C(a, 5), QJGB(a, 6));
}

void F_DrawArrow(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Arrow(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4));
}

void F_DrawButton(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_Button(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 4));
}

void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const uint32_t min_colour = C(a, 6), max_colour = C(a, 7);
    Draw_HealthBar(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), C(a, 5), min_colour,
                   Colour_Merge(min_colour, max_colour, 0.5f), max_colour, QJGI32(a, 8), QJGB(a, 9), QJGB(a, 10));
}

void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Clear(C(a, 0) | 0xFF000000u); }
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_ClearAlpha(C(a, 0), QJGF(a, 1)); }
void F_DrawSetColour(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetColour(C(a, 0)); }
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetAlpha(QJGF(a, 0)); }

void F_DrawGetColour(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, Draw_GetColour() & 0xFFFFFFu); }
void F_DrawGetAlpha(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, Draw_GetAlpha()); }
void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetCirclePrecision(QJGI32(a, 0)); }

void F_DrawGetCirclePrecision(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&r, Draw_GetCirclePrecision());
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_SetShaderCornerIds(QJGB(a, 0)); }

void F_PrimBegin(RValue&, CInstance*, CInstance*, int, RValue* a) { Prim_Begin(QJGI32(a, 0), -1); }
void F_PrimBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* a) { Prim_Begin(QJGI32(a, 0), GetArgPtrOrNumber(a, 1)); }
void F_PrimEnd(RValue&, CInstance*, CInstance*, int, RValue*) { Prim_End(); }
void F_Vertex(RValue&, CInstance*, CInstance*, int, RValue* a) { Prim_Vertex(QJGF(a, 0), QJGF(a, 1)); }

void F_VertexColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Prim_VertexColour(QJGF(a, 0), QJGF(a, 1), C(a, 2), QJGF(a, 3));
}

void F_VertexTexture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Prim_VertexTexture(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3));
}

void F_VertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Prim_VertexTextureColour(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), C(a, 4), QJGF(a, 5));
}

// draw_getpixel_ext, then for draw_getpixel: numbers lose their alpha byte, arrays keep three.
void GetPixel(RValue& r, RValue* a, bool ext)
{
    value_from_real(&r, 0);
    int32_t px, py;
    Window_RoomToPort(Draw_CurrentView(), QJGF(a, 0), QJGF(a, 1), &px, &py);
    int32_t format = 0;
    const std::vector<uint8_t> pixel = gfx::Graphics_ReadFramePixels(px, py, 1, 1, &format);
    if (pixel.empty() || Pixel_ToValue(&r, pixel.data(), format) < 0) return;
    if (ext) return;
    if (r.Is(RValueKind::Number)) value_from_real(&r, double(uint32_t(r.real) & 0xFFFFFFu));
    else if (r.Is(RValueKind::Array) && Array_GetLength(&r) > 3) {
        const double rgb[3] = {r.arr->m_items[0].real, r.arr->m_items[1].real, r.arr->m_items[2].real};
        Array_CreateFromReals(&r, 3, rgb);
    }
}

void F_DrawGetPixel(RValue& r, CInstance*, CInstance*, int, RValue* a) { GetPixel(r, a, false); }
void F_DrawGetPixelExt(RValue& r, CInstance*, CInstance*, int, RValue* a) { GetPixel(r, a, true); }

void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int, RValue* a) { g_draw_events = QJGB(a, 0); }
void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int, RValue* a) { g_swf_aa = QJGB(a, 0); }
void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int, RValue* a) { g_swf_aa_level = std::clamp(QJGF(a, 0), 0.0f, 1.0f); }
void F_DrawGetSwfAaLevel(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, g_swf_aa_level); }

void F_DrawEnableSkeletonBlend(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    g_skeleton_blend = QJGB(a, 0);
    value_from_real(&r, -1);
}

void F_DrawGetSkeletonBlend(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, g_skeleton_blend ? 1 : 0); }
void F_AlternateSync(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, 0); }

const BuiltinSupply k_supplies[] = {
    {"draw_enable_drawevent", F_DrawEnableDrawEvent},
    {"display_set_windows_alternate_sync", F_AlternateSync},
    {"draw_getpixel", F_DrawGetPixel},
    {"draw_getpixel_ext", F_DrawGetPixelExt},
    {"draw_set_color", F_DrawSetColour},
    {"draw_set_colour", F_DrawSetColour},
    {"draw_set_alpha", F_DrawSetAlpha},
    {"draw_get_color", F_DrawGetColour},
    {"draw_get_colour", F_DrawGetColour},
    {"draw_get_alpha", F_DrawGetAlpha},
    {"draw_clear", F_DrawClear},
    {"draw_clear_alpha", F_DrawClearAlpha},
    {"draw_point", F_DrawPoint},
    {"draw_line", F_DrawLine},
    {"draw_line_width", F_DrawLineWidth},
    {"draw_rectangle", F_DrawRectangle},
    {"draw_roundrect", F_DrawRoundRect},
    {"draw_roundrect_ext", F_DrawRoundRectExt},
    {"draw_triangle", F_DrawTriangle},
    {"draw_circle", F_DrawCircle},
    {"draw_ellipse", F_DrawEllipse},
    {"draw_arrow", F_DrawArrow},
    {"draw_button", F_DrawButton},
    {"draw_healthbar", F_DrawHealthbar},
    {"draw_point_color", F_DrawPointColour},
    {"draw_point_colour", F_DrawPointColour},
    {"draw_line_color", F_DrawLineColour},
    {"draw_line_colour", F_DrawLineColour},
    {"draw_line_width_color", F_DrawLineWidthColour},
    {"draw_line_width_colour", F_DrawLineWidthColour},
    {"draw_rectangle_color", F_DrawRectangleColour},
    {"draw_rectangle_colour", F_DrawRectangleColour},
    {"draw_roundrect_color", F_DrawRoundRectColour},
    {"draw_roundrect_colour", F_DrawRoundRectColour},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt},
    {"draw_triangle_color", F_DrawTriangleColour},
    {"draw_triangle_colour", F_DrawTriangleColour},
    {"draw_circle_color", F_DrawCircleColour},
    {"draw_circle_colour", F_DrawCircleColour},
    {"draw_ellipse_color", F_DrawEllipseColour},
    {"draw_ellipse_colour", F_DrawEllipseColour},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision},
    {"draw_primitive_begin", F_PrimBegin},
    {"draw_primitive_begin_texture", F_PrimBeginTexture},
    {"draw_primitive_end", F_PrimEnd},
    {"draw_vertex", F_Vertex},
    {"draw_vertex_color", F_VertexColour},
    {"draw_vertex_colour", F_VertexColour},
    {"draw_vertex_texture", F_VertexTexture},
    {"draw_vertex_texture_color", F_VertexTextureColour},
    {"draw_vertex_texture_colour", F_VertexTextureColour},
    {"shader_enable_corner_id", F_ShaderEnableCornerId},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlend},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetSkeletonBlend},
    {"draw_enable_swf_aa", F_DrawEnableSwfAa},
    {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel},
};

}  // namespace

bool Draw_EventsEnabled() { return g_draw_events; }
void Draw_SetEventsEnabled(bool on) { g_draw_events = on; }
bool Draw_VectorAntialias() { return g_swf_aa; }
float Draw_VectorAntialiasLevel() { return g_swf_aa_level; }
bool Draw_SkeletonBlendModes() { return g_skeleton_blend; }

void Draw_ResetSwitches()
{
    g_draw_events = true;
    g_swf_aa = false;
    g_swf_aa_level = 1.0f;
    g_skeleton_blend = false;
}

void Draw_ProvideBuiltins()
{
    Builtin_SupplyAll(k_supplies);
    DrawSurface_ProvideBuiltins();
}
