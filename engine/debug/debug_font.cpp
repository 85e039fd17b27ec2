// The debug font: the glyph table over the built-in font sheet and the four drawing operations.
#include "engine/debug/debug_font.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/draw/draw_vertex.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/gfx/texture.h"

namespace {

constexpr float k_SheetWidth = 256.0f;
constexpr float k_SheetHeight = 128.0f;
// Every glyph of the sheet sits 13 pixels high, from one pixel below its cell's top, with one
// blank column on each side of its 10-pixel shape: 12 pixels of advance.
constexpr uint8_t k_GlyphWidth = 12;
constexpr uint8_t k_GlyphHeight = 13;

struct GlyphTable {
    DebugGlyph glyphs[k_DebugGlyphLast - k_DebugGlyphFirst + 1];
    GlyphTable()
    {
        for (int32_t code = k_DebugGlyphFirst; code <= k_DebugGlyphLast; ++code) {
            // Codes past 126 have no shape on the sheet: they take the empty cell of 127.
            const int32_t cell = code < 127 ? code : 127;
            glyphs[code - k_DebugGlyphFirst] = {uint8_t((cell % k_DebugFontColumns) * k_DebugFontCellSize + 2),
                                                uint8_t((cell / k_DebugFontColumns) * k_DebugFontCellSize + 1),
                                                k_GlyphWidth, k_GlyphHeight};
        }
    }
};

const GlyphTable& table()
{
    static const GlyphTable t;
    return t;
}

GRTexture* g_texture = nullptr;

}  // namespace

const DebugGlyph* DebugFont_Glyph(int32_t code)
{
    if (code < k_DebugGlyphFirst || code > k_DebugGlyphLast) return nullptr;
    return &table().glyphs[code - k_DebugGlyphFirst];
}

int32_t DebugFont_LineHeight() { return DebugFont_Glyph('@')->height + 2; }

GRTexture* DebugFont_Texture()
{
    if (g_texture == nullptr) {
        const uint8_t* blob = nullptr;
        uint32_t size = 0;
        if (!EmbeddedImage_Get(k_EmbeddedDebugFontImage, &blob, &size)) {
            EmbeddedImage_UseBuiltinTable();
            if (!EmbeddedImage_Get(k_EmbeddedDebugFontImage, &blob, &size)) return nullptr;
        }
        GRTextureInfo info{};
        g_texture = GRTexture_CreateFromImage(blob, size, &info, false);
    }
    return g_texture;
}

void DebugFont_ForgetTexture() { g_texture = nullptr; }

int32_t DebugFont_DrawText(float x, float y, float scale_x, float scale_y, uint32_t colour, const char* text,
                           int32_t max_count)
{
    if (text == nullptr || max_count <= 0) return 0;
    const int32_t n = int32_t(strnlen(text, size_t(max_count)));
    if (n == 0) return 0;
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, DebugFont_Texture(), 6 * n);
    const float left = std::trunc(x);
    const float top = std::trunc(y);
    float pen = left;
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = uint8_t(text[i]);
        if (c == '\t') {
            pen = std::trunc((pen + 63.0f) / 64.0f) * 64.0f;
            ++unused;
            continue;
        }
        const DebugGlyph* g = DebugFont_Glyph(c);
        if (c == ' ' || g == nullptr) {
            // Codes without a glyph (controls, 137 and above) draw nothing and do not move the pen.
            if (g != nullptr) pen += float(g->width) * scale_x;
            ++unused;
            continue;
        }
        const float r = pen + float(g->width) * scale_x;
        const float b = top + float(g->height) * scale_y;
        const float u0 = float(g->u) / k_SheetWidth, v0 = float(g->v) / k_SheetHeight;
        const float u1 = float(g->u + g->width) / k_SheetWidth, v1 = float(g->v + g->height) / k_SheetHeight;
        Draw_SetVertex(v[0], pen, top, 0.7f, colour, u0, v0);
        Draw_SetVertex(v[1], r, top, 0.7f, colour, u1, v0);
        Draw_SetVertex(v[2], r, b, 0.7f, colour, u1, v1);
        Draw_SetVertex(v[3], r, b, 0.7f, colour, u1, v1);
        Draw_SetVertex(v[4], pen, b, 0.7f, colour, u0, v1);
        Draw_SetVertex(v[5], pen, top, 0.7f, colour, u0, v0);
        v += 6;
        pen = r;
    }
    if (unused > 0) Batch_ReturnVerts(6 * unused);
    return int32_t(std::trunc(pen - x));
}

int32_t DebugDraw_TextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (format == nullptr) return 0;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    static const float k_offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& o : k_offsets) DebugFont_DrawText(x + o[0], y + o[1], 1.0f, 1.0f, outline, text, 0x7fffffff);
    return DebugFont_DrawText(x, y, 1.0f, 1.0f, colour, text, 0x7fffffff) + 2;
}

int32_t DebugFont_MeasureText(const char* text, int32_t max_count)
{
    if (text == nullptr) return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < max_count && text[i] != '\0'; ++i) {
        const int32_t c = uint8_t(text[i]);
        const DebugGlyph* g = DebugFont_Glyph(c == '\t' ? ' ' : c);
        if (g != nullptr) width += g->width;
    }
    return width;
}

void DebugDraw_Rect(float x, float y, float width, float height, uint32_t colour)
{
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_strip, nullptr, 4);
    Draw_SetVertex(v[0], x, y + height, 0.0f, colour);
    Draw_SetVertex(v[1], x, y, 0.0f, colour);
    Draw_SetVertex(v[2], x + width, y + height, 0.0f, colour);
    Draw_SetVertex(v[3], x + width, y, 0.0f, colour);
}
