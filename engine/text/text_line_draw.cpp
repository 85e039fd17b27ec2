// Drawing one line of text glyph by glyph: quads straight into the vertex batch for fonts
// with a texture, sprite frames for sprite fonts; plain, gradient, transformed and both.
#include <cmath>

#include "engine/draw/colour.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"
#include "engine/text/text_services.h"
#include "engine/text/text_watch.h"

namespace {

struct Vertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(Vertex24) == 24, "the batch's textured vertex");

constexpr float k_deg_to_rad = 3.1415927f / 180.0f;

// The page a texture font draws from: its entry's page, else its own (cache) page.
int32_t font_page(const CFontKN& font, int32_t* ex, int32_t* ey)
{
    int32_t page = -1;
    const TPE* entry = font.GetTexture(&page);
    *ex = entry ? entry->x : 0;
    *ey = entry ? entry->y : 0;
    return entry ? entry->page : page;
}

// The corner colours of a glyph of a gradient line: s is the advance sum before the glyph.
void gradient(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float s, float advance, float L, uint32_t out[4])
{
    // An empty line width would divide by zero; the whole line then takes the left colours.
    const float f0 = L != 0.0f ? s / L : 0.0f;
    const float f1 = L != 0.0f ? (s + advance) / L : 0.0f;
    out[0] = Colour_Merge(c1, c2, f0);
    out[1] = Colour_Merge(c1, c2, f1);
    out[2] = Colour_Merge(c4, c3, f1);
    out[3] = Colour_Merge(c4, c3, f0);
}

// Moves the pen by the kerning of the previous glyph against this one, where the font has any.
void kern(float* pen, const FontGlyph* g, const FontGlyph* previous, float xscale)
{
    if (previous && g->kerning_count > 0)
        if (const FontKerningPair* k = FontGlyph_FindKerning(g, previous->character)) *pen += float(k->amount) * xscale;
}

float line_width(CFontKN& font, const uint32_t* text, float xscale)
{
    int32_t L = 0;
    for (const uint32_t* p = text; *p; ++p)
        if (const FontGlyph* g = font.GetGlyph(*p)) L = int32_t(float(L) + float(g->advance) * xscale);
    return float(L);
}

}  // namespace

// ---- Quads ----

uint32_t TextQuad_Colour(uint32_t colour, float alpha, int corner)
{
    // Far alphas clamp before the cast; NaN counts as 0.
    const float scaled = alpha * 255.0f;
    const int32_t a = scaled >= 255.0f ? 255 : scaled > 0.0f ? int32_t(scaled) : 0;
    uint32_t c = (colour & 0xFFFFFF) | (uint32_t(a) << 24);
    if (TextHost_CornerIds()) c = (c & ~0x10001u) | uint32_t(corner & 1) | (uint32_t((corner >> 1) & 1) << 16);
    return c;
}

bool TextQuad_Add(int32_t page, const float xs[4], const float ys[4], float u0, float v0, float u1, float v1,
                  const uint32_t colours[4])
{
    TexturePage* p = TexturePage_Get(page);
    if (!p || !p->texture) return false;
    if (Text_Watch().quad != nullptr) Text_Watch().quad(xs, ys, colours);
    auto* v = reinterpret_cast<Vertex24*>(Batch_AllocVerts(k_prim_triangle_list, p->texture, k_format_textured, 6));
    if (!v) return false;
    const float z = TextHost_GetDepth();
    const float us[4] = {u0 * p->texelWidth, u1 * p->texelWidth, u1 * p->texelWidth, u0 * p->texelWidth};
    const float vs[4] = {v0 * p->texelHeight, v0 * p->texelHeight, v1 * p->texelHeight, v1 * p->texelHeight};
    // Two triangles: top-left, top-right, bottom-right; bottom-right, bottom-left, top-left.
    static constexpr int k_order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = k_order[i];
        v[i] = {us[k], vs[k], colours[k], xs[k], ys[k], z};
    }
    return true;
}

bool TextQuad_DrawPart(int32_t page, int32_t ex, int32_t ey, float sx, float sy, float sw, float sh, float dx,
                       float dy, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                       uint32_t c4, float alpha)
{
    const float s = std::sin(angle), c = std::cos(angle);
    const float w = sw * xscale, h = sh * yscale;
    const float px[4] = {0, w, w, 0}, py[4] = {0, 0, h, h};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = dx + px[i] * c + py[i] * s;
        ys[i] = dy - px[i] * s + py[i] * c;
    }
    const uint32_t colours[4] = {TextQuad_Colour(c1, alpha, 0), TextQuad_Colour(c2, alpha, 1),
                                 TextQuad_Colour(c3, alpha, 2), TextQuad_Colour(c4, alpha, 3)};
    return TextQuad_Add(page, xs, ys, float(ex) + sx, float(ey) + sy, float(ex) + sx + sw, float(ey) + sy + sh,
                        colours);
}

// ---- Line drawers ----

// The glyphs of an upright line through the font's sprite, one sprite frame a glyph, the pen
// moved by each advance plus letter_spacing.
static void sprite_run(CFontKN& font, float pen, float y, const uint32_t* text, uint32_t colour, float alpha,
                       float letter_spacing)
{
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = font.GetGlyph(*p);
        if (!g) continue;
        if (*p != 32 && Text_Services().sprite_draw)
            Text_Services().sprite_draw(font.m_sprite, g->width, pen + float(g->offset) * font.m_xscale, y,
                                        font.m_xscale, font.m_yscale, 0.0f, colour, alpha);
        pen += float(g->advance) * font.m_xscale + letter_spacing;
    }
}

// The glyphs of an upright line from the font's page, top edge at yy, kerned, the pen moved by
// each advance plus letter_spacing (and word_spacing after a space).
static void page_run(CFontKN& font, float pen, float yy, const uint32_t* text, uint32_t colour, float alpha,
                     float letter_spacing, float word_spacing)
{
    int32_t ex = 0, ey = 0;
    const int32_t page = font_page(font, &ex, &ey);
    if (page < 0) return;
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i) colours[i] = TextQuad_Colour(colour, alpha, i);
    const float xscale = font.m_xscale, yscale = font.m_yscale;
    const float t = font.IsSDF() ? float(font.GetSDFSpread()) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = font.GetGlyph(*p);
        if (g != nullptr) {
            kern(&pen, g, previous, xscale);
            if (int32_t(g->width) * int32_t(g->height) > 0) {
                const float left = pen + (float(g->offset) - t) * xscale - 1.0f;
                const float right = left + float(g->width + 2) * xscale;
                const float top = yy - 1.0f - t;
                const float bottom = top + float(g->height + 2) * yscale;
                const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
                const float u0 = float(ex + g->x - 1), v0 = float(ey + g->y - 1);
                if (!TextQuad_Add(page, xs, ys, u0, v0, u0 + float(g->width + 2), v0 + float(g->height + 2), colours))
                    return;
            }
            pen += float(g->advance) * xscale;
        }
        previous = g;
        pen += letter_spacing;
        if (*p == 32) pen += word_spacing;
    }
}

void CFontKN::DrawLine(float x, float y, const uint32_t* text, uint32_t colour, float alpha)
{
    const float yy = y - float(m_ascender_offset) * m_yscale;
    if (m_sprite >= 0) {
        TextSprite sprite;
        if (TextHost_GetSprite(m_sprite, &sprite)) sprite_run(*this, x, yy, text, colour, alpha, 0.0f);
        return;
    }
    page_run(*this, x, yy, text, colour, alpha, 0.0f, 0.0f);
}

void CFontKN::DrawLineSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                             float letter_spacing, float word_spacing)
{
    if (m_sprite >= 0) {
        TextSprite sprite;
        if (TextHost_GetSprite(m_sprite, &sprite))
            sprite_run(*this, x + sprite.xorigin * m_xscale, y + sprite.yorigin * m_yscale, text, colour, alpha,
                       letter_spacing);
        return;
    }
    page_run(*this, x, y + float(m_line_height - m_ascender - m_ascender_offset) * m_yscale, text, colour, alpha,
             letter_spacing, word_spacing);
}

void CFontKN::DrawLineColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha)
{
    const float L = line_width(*this, text, m_xscale);
    const float yy = y - float(m_ascender_offset) * m_yscale;
    float pen = x, s = 0.0f;
    uint32_t cc[4];
    if (m_sprite >= 0) {
        TextSprite sprite;
        if (!TextHost_GetSprite(m_sprite, &sprite)) return;
        pen -= sprite.xorigin * m_xscale;
        const float py = yy - sprite.yorigin * m_yscale;
        for (const uint32_t* p = text; *p; ++p) {
            const FontGlyph* g = GetGlyph(*p);
            if (!g) continue;
            const float adv = float(g->advance) * m_xscale;
            gradient(c1, c2, c3, c4, s, adv, L, cc);
            if (*p != 32 && Text_Services().sprite_draw_general)
                Text_Services().sprite_draw_general(m_sprite, g->width, pen + float(g->offset) * m_xscale, py, m_xscale,
                                                    m_yscale, 0.0f, cc[0], cc[1], cc[2], cc[3], alpha);
            pen += adv;
            s += adv;
        }
        return;
    }
    int32_t ex = 0, ey = 0;
    const int32_t page = font_page(*this, &ex, &ey);
    if (page < 0) return;
    const float t = IsSDF() ? float(m_sdf_spread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = GetGlyph(*p);
        if (!g) continue;
        kern(&pen, g, previous, m_xscale);
        const float adv = float(g->advance) * m_xscale;
        gradient(c1, c2, c3, c4, s, adv, L, cc);
        if (int32_t(g->width) * int32_t(g->height) > 0)
            TextQuad_DrawPart(page, ex, ey, float(g->x - 1), float(g->y - 1), float(g->width + 2),
                              float(g->height + 2), pen + float(g->offset) - t - 1.0f, yy - 1.0f - t, m_xscale,
                              m_yscale, 0.0f, cc[0], cc[1], cc[2], cc[3], alpha);
        pen += adv;
        s += adv;
        previous = g;
    }
}

void CFontKN::DrawLineTransformed(float x, float y, const uint32_t* text, float xs, float ys, float angle,
                                  uint32_t colour, float alpha)
{
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * k_deg_to_rad;
    const float sn = rotated ? std::sin(a) : 0.0f, cs = rotated ? std::cos(a) : 1.0f;
    auto place = [&](float px, float py, float* ox, float* oy) {
        *ox = x + px * cs + py * sn;
        *oy = y - px * sn + py * cs;
    };
    float pen = 0.0f;
    const float pen_y = -float(m_ascender_offset) * ys;
    if (m_sprite >= 0) {
        TextSprite sprite;
        if (!TextHost_GetSprite(m_sprite, &sprite)) return;
        float py = pen_y;
        if (rotated) pen += sprite.xorigin * xs, py += sprite.yorigin * xs;
        for (const uint32_t* p = text; *p; ++p) {
            const FontGlyph* g = GetGlyph(*p);
            if (!g) continue;
            if (*p != 32 && Text_Services().sprite_draw) {
                float ox, oy;
                place(pen + float(g->offset) * xs, py, &ox, &oy);
                Text_Services().sprite_draw(m_sprite, g->width, ox, oy, xs, ys, angle, colour, alpha);
            }
            pen += float(g->advance) * xs;
        }
        return;
    }
    int32_t ex = 0, ey = 0;
    const int32_t page = font_page(*this, &ex, &ey);
    if (page < 0) return;
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i) colours[i] = TextQuad_Colour(colour, alpha, i);
    const float t = IsSDF() ? float(m_sdf_spread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = GetGlyph(*p);
        if (!g) continue;
        kern(&pen, g, previous, xs);
        if (int32_t(g->width) * int32_t(g->height) > 0) {
            const float l = pen + (float(g->offset) - 1.0f - t) * xs, r = l + float(g->width + 2) * xs;
            const float tp = pen_y - (1.0f + t) * ys, b = tp + float(g->height + 2) * ys;
            float qx[4], qy[4];
            place(l, tp, &qx[0], &qy[0]);
            place(r, tp, &qx[1], &qy[1]);
            place(r, b, &qx[2], &qy[2]);
            place(l, b, &qx[3], &qy[3]);
            const float u0 = float(ex + g->x - 1), v0 = float(ey + g->y - 1);
            if (!TextQuad_Add(page, qx, qy, u0, v0, u0 + float(g->width + 2), v0 + float(g->height + 2), colours))
                return;
        }
        pen += float(g->advance) * xs;
        previous = g;
    }
}

void CFontKN::DrawLineTransformedColour(float x, float y, const uint32_t* text, float xs, float ys, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const float a = angle * k_deg_to_rad;
    const float sn = std::sin(a), cs = std::cos(a);
    auto place = [&](float px, float py, float* ox, float* oy) {
        *ox = x + px * cs + py * sn;
        *oy = y - px * sn + py * cs;
    };
    const float L = line_width(*this, text, m_xscale);
    float pen = 0.0f, s = 0.0f;
    const float pen_y = -float(m_ascender_offset) * ys;
    uint32_t cc[4];
    if (m_sprite >= 0) {
        TextSprite sprite;
        if (!TextHost_GetSprite(m_sprite, &sprite)) return;
        pen -= sprite.xorigin * xs;
        const float py = pen_y - sprite.yorigin * xs;
        for (const uint32_t* p = text; *p; ++p) {
            const FontGlyph* g = GetGlyph(*p);
            if (!g) continue;
            const float adv = float(g->advance) * m_xscale;
            if (*p != 32) {
                gradient(c1, c2, c3, c4, s, adv, L, cc);
                float ox, oy;
                place(pen + float(g->offset) * xs, py, &ox, &oy);
                if (Text_Services().sprite_draw_general)
                    Text_Services().sprite_draw_general(m_sprite, g->width, ox, oy, xs, ys, angle, cc[0], cc[1], cc[2],
                                                        cc[3], alpha);
                s += adv;
            }
            pen += float(g->advance) * xs;
        }
        return;
    }
    int32_t ex = 0, ey = 0;
    const int32_t page = font_page(*this, &ex, &ey);
    if (page < 0) return;
    const float t = IsSDF() ? float(m_sdf_spread) : 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = GetGlyph(*p);
        if (!g) continue;
        kern(&pen, g, previous, xs);
        const float adv = float(g->advance) * m_xscale;
        gradient(c1, c2, c3, c4, s, adv, L, cc);
        if (int32_t(g->width) * int32_t(g->height) > 0) {
            float ox, oy;
            place(pen + (float(g->offset) - 1.0f - t) * xs, pen_y - (1.0f + t) * ys, &ox, &oy);
            TextQuad_DrawPart(page, ex, ey, float(g->x - 1), float(g->y - 1), float(g->width + 2),
                              float(g->height + 2), ox, oy, xs, ys, a, cc[0], cc[1], cc[2], cc[3], alpha);
        }
        pen += float(g->advance) * xs;
        s += adv;
        previous = g;
    }
}
