// Baking fonts with FreeType: glyph metrics, kerning pairs and a glyph atlas of white pixels
// with coverage in alpha, for the FONT chunk and for the runner's built-in font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

struct FontBakeOptions {
    std::string path;        // the font file
    float size = 12.0f;      // points at 96 dpi
    bool bold = false, italic = false;
    int32_t first = 32, last = 127;
    bool antialias = true;
    int32_t atlas_width = 0;   // 0: the smallest power of two (from 64) the glyphs fit in
    int32_t atlas_height = 0;  // 0: as tall as the glyphs need
    // Above 0: glyphs are signed distance fields with this spread (alpha 128 on the edge, more
    // inside), each image padded by the spread on every side.
    int32_t sdf_spread = 0;
};

struct BakedGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0, advance = 0, offset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning;  // {preceding character, amount}, ascending
};

struct BakedFont {
    int32_t line_height = 0;  // FreeType's line spacing in pixels
    std::vector<BakedGlyph> glyphs;  // ascending by character
    int32_t atlas_width = 0, atlas_height = 0;
    std::vector<uint8_t> rgba;  // white, coverage in alpha
};

// Renders every character of [first, last] the face maps (the space always). A glyph's image
// runs from the line's top (its height counts the rows above the ink); images are kept two
// pixels apart, since text drawing samples one pixel around each.
bool bake_font(const FontBakeOptions& options, BakedFont* out, std::string* error);

// Where a font source named in a manifest is found: a path as given when it exists, else the
// name in the system's DejaVu folder.
std::string find_font_source(const std::string& name);

// Writes the C++ source of the runner's built-in font (a bold monospaced face, 11 points,
// characters 32 to 127, on a 256 x 128 PNG sheet).
bool write_builtin_font_source(const std::string& out_path, std::string* error);

}  // namespace datapack
