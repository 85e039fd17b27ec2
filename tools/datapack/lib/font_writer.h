// The FONT chunk writer: fonts of the manifest baked with FreeType, their glyph atlases added to
// the texture pages and entries that the TPAG and TXTR writers write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datapack/lib/font_bake.h"

namespace datapack {

class DataFileWriter;
struct Manifest;
struct ManifestAsset;
struct TextureSet;

// One font record of the FONT chunk.
struct FontSpec {
    bool present = false;   // false: an empty slot
    std::string name;       // the table's name
    std::string face_name;  // what font_get_fontname reports
    float size = 12.0f;
    bool bold = false, italic = false;
    int32_t first = 32, last = 127;
    int32_t charset = 0;
    int32_t antialias = 1;  // stored as antialias + 1 in the first-character word
    float xscale = 1.0f, yscale = 1.0f;
    int32_t ascender_offset = 0, ascender = 0;
    int32_t sdf_spread = 0;
    int32_t line_height = 0;  // 0: the reader takes the tallest glyph
    int32_t entry = -1;       // index of its texture entry in the TPAG chunk, -1 for none
    std::vector<BakedGlyph> glyphs;
};

// The FONT payload: count, record offsets (0 for an empty slot), records in the current layout
// with their glyphs. A font's entry is a reference into the TPAG chunk of tpag_count entries.
void write_font_chunk(const std::vector<FontSpec>& slots, uint32_t tpag_count, DataFileWriter& file);

// The manifest's fonts: {"index", "name", "source": font file (a path, or a name in the
// system's DejaVu folder), "size", "bold", "italic", "first", "last", "antialias", "xscale",
// "yscale", "face"}. An entry without "source" (and a gap) is an empty slot. Baked atlases are
// appended to the set as pages with one entry each, except the atlas of a font a page group of
// the generated art names: that one lies on the group's pages, and its entry is the art's.
// fonts gets one spec per manifest slot.
// Bakes one manifest font as fonts_from_manifest does: its record (not present for an empty
// slot, which bakes nothing) and its glyph atlas; false with the font named on a bad entry.
bool bake_manifest_font(const ManifestAsset& asset, FontSpec* spec, BakedFont* baked, std::string* error);

bool fonts_from_manifest(const Manifest& manifest, TextureSet* set, std::vector<FontSpec>* fonts, std::string* error);

// The texture set of the manifest with the font atlases added.
bool texture_set_with_fonts(const Manifest& manifest, TextureSet* set, std::string* error);

// Writer-table rows. The texture rows write the manifest's textures and the font atlases;
// "FONT" is written only when some font is baked.
bool write_tpag_with_fonts(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_txtr_with_fonts(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_font(const Manifest& manifest, DataFileWriter& file, std::string* error);

// Writes, for each font whose entry has "description": true, the font's description file
// NAME.qj beside the data file: JSON text {"glyphs": {"<code>": {"character", "x", "y", "w",
// "h", "offset", "shift"}}}, each glyph's rectangle inside the font's own image (from the top
// of its line, "h" the line height: the tallest glyph), its offset from the pen and its
// advance, as the text layout library reads them. A described font must have characters 32
// and 63.
bool write_font_descriptions(const Manifest& manifest, const std::string& data_file_path, std::string* error);

// The line height a description gives every glyph: the tallest glyph's height.
int32_t description_line_height(const std::vector<BakedGlyph>& glyphs);

// The description text of one baked font.
std::string font_description_json(const std::vector<BakedGlyph>& glyphs);

// Offset inside the TPAG payload of entry k of count (the layout write_tpag_chunk writes).
constexpr uint32_t tpag_entry_position(uint32_t count, uint32_t k) { return 4 + 4 * count + 22 * k; }

}  // namespace datapack
