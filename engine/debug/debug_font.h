// The debug font: plain diagnostic text and boxes appended to the current vertex batch with the
// built-in font sheet, for views drawn after the overlay's UI. The caller has set the overlay's
// 2-D state (DebugOverlay_BeginRender) and bound the sheet.
#pragma once

#include <cstdint>

struct GRTexture;

// One glyph of the sheet: left, top, width (also the advance) and height in pixels.
struct DebugGlyph {
    uint8_t u, v, width, height;
};
constexpr int32_t k_DebugGlyphFirst = 32;
constexpr int32_t k_DebugGlyphLast = 136;
// The glyph of a code 32..136, null for any other.
const DebugGlyph* DebugFont_Glyph(int32_t code);
// The height of "@" + 2: the step between lines of debug text.
int32_t DebugFont_LineHeight();

// The sheet's texture (made on first use; null without a device).
GRTexture* DebugFont_Texture();
void DebugFont_ForgetTexture();

// Draws at most max_count characters from (x, y) (both truncated) in colour 0xAABBGGRR; tab
// moves the pen to the next multiple of 64; returns the width drawn.
int32_t DebugFont_DrawText(float x, float y, float scale_x, float scale_y, uint32_t colour, const char* text,
                           int32_t max_count);
// Five copies: the outline colour one pixel off on each diagonal, then the text colour; the
// formatted text is cut to 2047 bytes. Returns the width + 2; 0 for a null format.
int32_t DebugDraw_TextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The summed widths of at most max_count characters (tab included as the space's width).
int32_t DebugFont_MeasureText(const char* text, int32_t max_count);
// A filled untextured rectangle as a four-vertex strip.
void DebugDraw_Rect(float x, float y, float width, float height, uint32_t colour);
