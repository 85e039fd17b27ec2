// The text state (current font, alignment, built-in font), the draw_text family with its
// vertical and horizontal alignment and shadow pass, and string measurement.
#include "engine/text/text_draw.h"

#include <cmath>
#include <memory>

#include "engine/text/font.h"
#include "engine/text/text_services.h"
#include "engine/text/text_watch.h"

namespace {

int32_t g_current = -1;
// Held by a plain pointer: a font of static storage would free its texture page at exit,
// after the page table of static storage is gone. Freed by the reset below.
CFontKN* g_builtin = nullptr;
CFontKN* g_prepared = nullptr;
int32_t g_halign = 0, g_valign = 0;

CFontKN* builtin_font()
{
    if (!g_builtin) g_builtin = CFontKN::MakeBuiltin().release();
    return g_builtin;
}

int32_t line_offset(CFontKN* font, const uint32_t* line)
{
    if (g_halign == 0) return 0;
    const int32_t width = font->TextWidth(line, 0);
    return g_halign == 1 ? -(width / 2) : -width;
}

// The passes of one draw: a shadow pass first when the font's effects ask for one.
template <typename Pass>
void run_passes(CFontKN* font, Pass&& pass)
{
    const bool shadow = Font_NeedsShadowPass(font, nullptr);
    for (int i = shadow ? 0 : 1; i < 2; ++i) {
        const bool shadow_pass = i == 0;
        if (font->IsSDF()) Font_SDFBegin(font, shadow_pass, nullptr);
        pass(shadow_pass);
        if (font->IsSDF()) Font_SDFEnd();
    }
}

constexpr float k_deg_to_rad = 3.1415927f / 180.0f;

}  // namespace

// ---- State ----

void Font_SetCurrent(int32_t index)
{
    if (Font_Exists(index)) {
        g_current = index;
        return;
    }
    builtin_font();
    g_current = -1;
}

int32_t Draw_GetFont() { return g_current; }
void Text_SetHAlign(int32_t align) { g_halign = align >= 0 && align <= 2 ? align : 0; }
void Text_SetVAlign(int32_t align) { g_valign = align >= 0 && align <= 2 ? align : 0; }
int32_t Text_GetHAlign() { return g_halign; }
int32_t Text_GetVAlign() { return g_valign; }

CFontKN* Text_PrepareFont()
{
    g_prepared = Font_Exists(g_current) ? Font_AtIndex(g_current) : builtin_font();
    return g_prepared;
}

CFontKN* Text_PreparedFont() { return g_prepared; }

void Text_Reset()
{
    g_current = -1;
    g_halign = g_valign = 0;
    TextHost_SetColour(TextHost_StartColour());
    TextHost_SetAlpha(1.0f);
}

void Text_Shutdown()
{
    if (g_prepared == g_builtin) g_prepared = nullptr;
    delete g_builtin;
    g_builtin = nullptr;
    Text_Reset();
}

// ---- Drawing ----

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t wrap)
{
    if (Text_Watch().text != nullptr) Text_Watch().text(text);
    CFontKN* font = Text_PrepareFont();
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    const int32_t H = font->GetLineHeight();
    if (sep < 0) sep = H;
    const int32_t N = list.count();
    if (g_valign == 1) {
        y -= float(H / 2);
        y -= float((sep * (N - 1)) / 2);
    } else if (g_valign == 2) {
        y -= float(H);
        y -= float(sep * (N - 1));
    }
    const uint32_t colour = TextHost_GetColour();
    const float alpha = TextHost_GetAlpha();
    run_passes(font, [&](bool shadow) {
        float px = x, py = y;
        if (shadow) px += font->m_effects.dropShadowOffsetX, py += font->m_effects.dropShadowOffsetY;
        for (const TextLine& line : list.lines) {
            if (line.text[0] != 0) font->DrawLine(px + float(line_offset(font, line.text)), py, line.text, colour, alpha);
            py += float(sep);
        }
    });
    list.Free();
}

void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t wrap, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    if (Text_Watch().text != nullptr) Text_Watch().text(text);
    CFontKN* font = Text_PrepareFont();
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    if (sep < 0) sep = font->GetLineHeight();
    const int32_t N = list.count();
    if (g_valign == 1)
        y -= float((sep * N) / 2);
    else if (g_valign == 2)
        y -= float(sep * N);
    run_passes(font, [&](bool shadow) {
        float px = x, py = y;
        if (shadow) px += font->m_effects.dropShadowOffsetX, py += font->m_effects.dropShadowOffsetY;
        for (const TextLine& line : list.lines) {
            if (line.text[0] != 0)
                font->DrawLineColour(px + float(line_offset(font, line.text)), py, line.text, c1, c2, c3, c4, alpha);
            py += float(sep);
        }
    });
    list.Free();
}

namespace {

// The transformed forms: lines run along the rotated baseline, each sep x Y further down.
template <typename DrawLineFn>
void draw_transformed(float x, float y, const char* text, int32_t sep, int32_t wrap, float X, float Y, float angle,
                      bool shadow_scaled_by_x, DrawLineFn&& draw_line)
{
    CFontKN* font = Text_PrepareFont();
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    if (sep < 0) sep = font->GetLineHeight();
    const int32_t N = list.count();
    const float xs = X * font->m_xscale, ys = Y * font->m_yscale;
    const float a = angle * k_deg_to_rad;
    const float s = std::sin(a), c = std::cos(a);
    const float block = float(N) * float(sep) * Y;
    if (g_valign == 1) {
        x -= block * s * 0.5f;
        y -= block * c * 0.5f;
    } else if (g_valign == 2) {
        x -= block * s;
        y -= block * c;
    }
    run_passes(font, [&](bool shadow) {
        float px = x, py = y;
        if (shadow) {
            const float ox = font->m_effects.dropShadowOffsetX, oy = font->m_effects.dropShadowOffsetY;
            const float oys = shadow_scaled_by_x ? xs : ys;
            px = x + ox * xs * c + oy * oys * s;
            py = y - ox * xs * s + oy * oys * c;
        }
        for (const TextLine& line : list.lines) {
            if (line.text[0] != 0) {
                float o = 0.0f;
                if (g_halign != 0) {
                    const float width = float(font->TextWidth(line.text, 0));
                    o = g_halign == 1 ? -width * X * 0.5f : -width * X;
                }
                draw_line(font, px + o * c, py - o * s, line.text, xs, ys);
            }
            px += float(sep) * Y * s;
            py += float(sep) * Y * c;
        }
    });
    list.Free();
}

}  // namespace

void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t wrap, float xscale, float yscale,
                          float angle)
{
    if (Text_Watch().text != nullptr) Text_Watch().text(text);
    const uint32_t colour = TextHost_GetColour();
    const float alpha = TextHost_GetAlpha();
    draw_transformed(x, y, text, sep, wrap, xscale, yscale, angle, false,
                     [&](CFontKN* font, float lx, float ly, const uint32_t* line, float xs, float ys) {
                         font->DrawLineTransformed(lx, ly, line, xs, ys, angle, colour, alpha);
                     });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t wrap, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    if (Text_Watch().text != nullptr) Text_Watch().text(text);
    draw_transformed(x, y, text, sep, wrap, xscale, yscale, angle, true,
                     [&](CFontKN* font, float lx, float ly, const uint32_t* line, float xs, float ys) {
                         font->DrawLineTransformedColour(lx, ly, line, xs, ys, angle, c1, c2, c3, c4, alpha);
                     });
}

// ---- Measurement ----

int32_t Text_StringWidth(const char* text, int32_t, int32_t wrap)
{
    CFontKN* font = Text_PrepareFont();
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    int32_t widest = 0;
    for (const TextLine& line : list.lines) widest = std::max(widest, font->TextWidth(line.text, 0));
    return widest;
}

int32_t Text_StringHeight(const char* text, int32_t sep, int32_t wrap)
{
    CFontKN* font = Text_PrepareFont();
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    if (list.count() == 0) return 0;
    const float line = float(font->m_line_height) * font->m_yscale;
    const float s = sep < 0 ? line : float(sep);
    return int32_t(line + s * float(list.count() - 1));
}
