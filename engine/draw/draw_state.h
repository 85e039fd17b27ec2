// The process-wide draw state (colour, alpha, circle precision, corner ids, depth) and the
// shape primitives and primitive builder that draw with it.
#pragma once

#include <cstdint>

struct GRTexture;

// ---- Draw state ----
void Draw_SetColour(uint32_t colour);
void Draw_SetAlpha(float alpha);
// The draw colour with the draw alpha in its top byte.
uint32_t Draw_GetColour();
float Draw_GetAlpha();
// p = max(4, n); up to 64 rounded down to a multiple of 4, else 64; the tables follow.
void Draw_SetCirclePrecision(int32_t n);
int32_t Draw_GetCirclePrecision();
void Draw_ResetCirclePrecision();
// cos and sin of 2 pi i / precision for i = 0 .. precision.
const float* Draw_CircleCos();
const float* Draw_CircleSin();
void Draw_SetShaderCornerIds(bool on);
bool Draw_GetShaderCornerIds();
// Read inline by Draw_GetQuadColours: whether corner ids are on (Draw_SetShaderCornerIds).
extern bool g_DrawCornerIds;
// The alpha byte of the quad colours: alpha x 255 truncated, 0 for NaN and below, 255 above.
inline uint32_t Draw_QuadAlphaByte(float alpha)
{
    const float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 256.0f) return 255u;
    return uint32_t(scaled);
}
// Draw_GetQuadColours for opaque white (its cache of the last alpha) and with corner ids on.
void Draw_GetQuadColoursGeneral(uint32_t colour, float alpha, uint32_t out[4]);
// Corner colours top-left, top-right, bottom-right, bottom-left for a colour and a 0..1 alpha.
// One colour on all four corners (an instance's blend colour, corner ids off) is made here,
// inline, as every sprite drawn asks for its corners.
inline void Draw_GetQuadColours(uint32_t colour, float alpha, uint32_t out[4])
{
    if (colour == 0xFFFFFFFFu || g_DrawCornerIds) [[unlikely]] {
        Draw_GetQuadColoursGeneral(colour, alpha, out);
        return;
    }
    const uint32_t c = Draw_QuadAlphaByte(alpha) << 24 | (colour & 0xFFFFFF);
    out[0] = out[1] = out[2] = out[3] = c;
}
// Marks the corner number in the low bits of red (bit 0) and blue (bit 16) of four corners.
void Draw_MarkCornerIds(uint32_t corners[4]);
uint32_t Colour_FromRGBBytes(uint8_t r, uint8_t g, uint8_t b);
// Whether a draw whose vertices are all fully transparent would leave the target unchanged:
// the built-in shader (a script shader may colour a pixel as it likes), blending that scales the
// source by its alpha and adds it to the target (normal or additive), and no depth or stencil
// writes. Such a draw may be left out.
bool Draw_TransparentShowsNothing();
// Flushes the batch and clears the current target: colour, depth 1 and stencil 0.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);

// The z at which 2-D drawing places its vertices. Draw_SetDepth clamps to -16000..16000 (the
// layers' depth); Draw_SetDepthRaw stores the value as given (gpu_set_depth).
void Draw_SetDepth(float depth);
void Draw_SetDepthRaw(float depth);
// Read inline: every sprite drawn asks for it, for its cull test and for its vertices.
extern float g_DrawDepth;
inline float Draw_GetDepth() { return g_DrawDepth; }

// The texture untextured shapes draw with: the device's white texture.
GRTexture* Draw_WhiteTexture();

// ---- Shapes ("colour" arguments are 0xBBGGRR and take the draw alpha) ----
void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float radius_x, float radius_y, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radius_x, float radius_y, uint32_t centre,
                          uint32_t edge, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t min_colour,
                    uint32_t mid_colour, uint32_t max_colour, int32_t direction, bool show_back, bool show_border);

// ---- Primitive builder ----
// The texture is a script texture value: -1 none, a page id, or a live texture-page entry.
void Prim_Begin(int32_t kind, int64_t texture);
void Prim_Vertex(float x, float y);
void Prim_VertexColour(float x, float y, uint32_t colour, float alpha);
void Prim_VertexTexture(float x, float y, float u, float v);
void Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Prim_End();
// Vertices stored by the open (or last) primitive.
int32_t Prim_VertexCount();
