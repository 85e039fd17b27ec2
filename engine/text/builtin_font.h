// The built-in font's description: metrics, glyph records and a PNG glyph sheet, baked from a
// free monospaced face by datapack at build time (builtin_font_data.cpp in the build tree).
#pragma once

#include <cstdint>

struct BuiltinFontGlyph {
    uint16_t character;
    int16_t x, y, width, height, advance, offset;
};

struct BuiltinFontDescription {
    const char* face;
    float size;
    bool bold, italic;
    uint32_t first_word;  // first character, charset << 16, (antialias + 1) << 24
    int32_t last;
    float xscale, yscale;
    int32_t sheet_width, sheet_height;
    int32_t glyph_count;
    const BuiltinFontGlyph* glyphs;
    const uint8_t* png;
    uint32_t png_size;
};

const BuiltinFontDescription& BuiltinFont_Description();
