// Page and entry drawing: each image becomes one quad (four vertices drawn as two triangles) in
// the batch, placed by origin, scale and rotation, with texture coordinates from the page.
#include "engine/draw/page_draw.h"

#include <cmath>

#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/page_draw_internal.h"
#include "engine/draw/texture_page.h"

namespace page_draw {

uint32_t GeneralAlphaByte(float alpha)
{
    return uint32_t(std::lround(std::fmin(std::fmax(alpha * 255.0f, 0.0f), 255.0f)));
}

void GeneralColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha, uint32_t out[4])
{
    const uint32_t a = GeneralAlphaByte(alpha) << 24;
    out[0] = a | (c1 & 0xFFFFFF);
    out[1] = a | (c2 & 0xFFFFFF);
    out[2] = a | (c3 & 0xFFFFFF);
    out[3] = a | (c4 & 0xFFFFFF);
    if (Draw_GetShaderCornerIds()) Draw_MarkCornerIds(out);
}

TexturePage* LoadedPage(int32_t id)
{
    if (!TexturePage_EnsureLoaded(id, false, false, false, true)) return nullptr;
    return TexturePage_Lookup(id);
}

}  // namespace page_draw

using namespace page_draw;

void TexturePage_EmitQuad(GRTexture* texture, const QuadPoint p[4], float u_min, float v_min, float u_max,
                          float v_max, const uint32_t c[4])
{
    EmitQuad(texture, p, u_min, v_min, u_max, v_max, c);
}

bool TexturePage_Draw(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha)
{
    TexturePage* p = LoadedPage(id);
    if (!p) return false;
    if (p->width == 0 || p->height == 0) {
        // A page that never learnt its size is drawn as an 8 x 8 image rather than not at all.
        p->width = p->height = 8;
        p->textureWidth = p->textureHeight = 8;
        p->texelWidth = p->texelHeight = 0.125f;
    }
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    const float left = -xorigin * xscale, top = -yorigin * yscale;
    const float right = float(p->width) * xscale - xorigin * xscale;
    const float bottom = float(p->height) * yscale - yorigin * yscale;
    EmitRotated(p->texture, x, y, left, top, right, bottom, angle, 0.001f, 0.0f, 0.0f,
                float(p->width) * p->texelWidth, float(p->height) * p->texelHeight, colours);
    return true;
}

bool TexturePage_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    TexturePage* p = LoadedPage(id);
    if (!p) return false;
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    EmitRotated(p->texture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, 0.001f, left * p->texelWidth,
                top * p->texelHeight, (left + width) * p->texelWidth, (top + height) * p->texelHeight, colours);
    return true;
}

bool TexturePage_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha)
{
    TexturePage* p = LoadedPage(id);
    if (!p) return false;
    uint32_t colours[4];
    GeneralColours(c1, c2, c3, c4, alpha, colours);
    EmitRotated(p->texture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, 0.0001f, left * p->texelWidth,
                top * p->texelHeight, (left + width) * p->texelWidth, (top + height) * p->texelHeight, colours);
    return true;
}

bool TexturePage_DrawSimple(int32_t id, float x, float y)
{
    TexturePage* p = LoadedPage(id);
    if (!p) return false;
    uint32_t colours[4];
    Draw_GetQuadColours(0xFFFFFFFFu, Draw_GetAlpha(), colours);
    EmitRotated(p->texture, x, y, 0.0f, 0.0f, float(p->width), float(p->height), 0.0f, 0.001f, 0.0f, 0.0f,
                float(p->width) * p->texelWidth, float(p->height) * p->texelHeight, colours);
    return true;
}

bool TexturePage_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                           bool tile_h, bool tile_v, float left, float top, float width, float height,
                           uint32_t colour, float alpha)
{
    TexturePage* p = LoadedPage(id);
    if (!p) return false;
    const int32_t tw = int32_t(float(p->width) * xscale), th = int32_t(float(p->height) * yscale);
    if (tw <= 0 || th <= 0) return false;
    // Red and blue change places here, unlike in every other draw.
    const uint32_t a = GeneralAlphaByte(alpha);
    uint32_t colours[4];
    for (uint32_t& c : colours) c = a << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    if (Draw_GetShaderCornerIds()) Draw_MarkCornerIds(colours);

    // The first tile at or left of the region's start, then every tile that reaches into it.
    auto first = [](float pos, int32_t step, float region_start) {
        int32_t start = int32_t(std::lround(pos)) % step;
        if (start > 0) start -= step;
        while (float(start + step) < region_start) start += step;
        return start;
    };
    const int32_t col0 = tile_h ? first(x, tw, left) : int32_t(std::lround(x));
    const int32_t row0 = tile_v ? first(y, th, top) : int32_t(std::lround(y));
    const float u1 = float(p->width) * p->texelWidth, v1 = float(p->height) * p->texelHeight;
    const float z = Draw_GetDepth();
    for (int32_t row = row0; tile_v ? float(row) < top + height : row == row0; row += th) {
        for (int32_t col = col0; tile_h ? float(col) < left + width : col == col0; col += tw) {
            const float x0 = float(col) - xorigin * xscale, y0 = float(row) - yorigin * yscale;
            const float x1 = float(col) + float(p->width) * xscale - xorigin * xscale;
            const float y1 = float(row) + float(p->height) * yscale - yorigin * yscale;
            TexVertex* v = Draw_AllocVerts(k_prim_triangle_fan, p->texture, 4);
            Draw_SetVertex(v[0], x0, y0, z, colours[0], 0.0f, 0.0f);
            Draw_SetVertex(v[1], x1, y0, z, colours[1], u1, 0.0f);
            Draw_SetVertex(v[2], x1, y1, z, colours[2], u1, v1);
            Draw_SetVertex(v[3], x0, y1, z, colours[3], 0.0f, v1);
        }
    }
    return true;
}
