// Font baking with FreeType: metrics, kerning, shelf-packed glyph atlases, and the generated
// source of the runner's built-in font.
#include "tools/datapack/lib/font_bake.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "engine/core/file_write.h"
#include "tools/artgen/lettering.h"
#include "tools/datapack/lib/image_encode.h"

namespace datapack {

namespace {

constexpr int32_t k_gap = 2;  // transparent pixels between atlas images

int32_t ceil26(FT_Pos v) { return int32_t((v + 63) >> 6); }

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

struct Image {
    int32_t width = 0, height = 0, top = 0;
    std::vector<uint8_t> alpha;
};

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, fmt, copy);
        out.resize(at + size_t(n));
    }
    va_end(copy);
}

bool fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

// Shelf packing in the order given; false when the images do not fit the height. Every image
// gets a cell as tall as the tallest, so a glyph's rectangle can run the whole line height
// from its top without reaching into the shelf below.
bool pack(std::vector<BakedGlyph>& glyphs, const std::vector<Image>& images, int32_t width, int32_t max_height,
          int32_t* used_height)
{
    int32_t cell = 0;
    for (const Image& im : images) cell = std::max(cell, im.top + im.height);
    int32_t x = 1, y = 1, shelf = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Image& im = images[i];
        // A glyph without an image (the space) gets a blank cell as wide as its advance, so
        // the rectangle a description gives it shows nothing.
        const bool blank = im.width <= 0 || im.top + im.height <= 0;
        if (blank && glyphs[i].advance <= 0) continue;
        const int32_t w = blank ? glyphs[i].advance : im.width, h = cell;
        if (w + 2 > width) return false;
        if (x + w + 1 > width) {
            x = 1;
            y += shelf + k_gap;
            shelf = 0;
        }
        glyphs[i].x = int16_t(x);
        glyphs[i].y = int16_t(y);
        x += w + k_gap;
        shelf = std::max(shelf, h);
        if (max_height > 0 && y + h + 1 > max_height) return false;
    }
    *used_height = y + shelf + 1;
    return true;
}

}  // namespace

std::string find_font_source(const std::string& name) { return artgen::find_font_file(name); }

bool bake_font(const FontBakeOptions& o, BakedFont* out, std::string* error)
{
    *out = BakedFont{};
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) return fail(error, "FreeType could not start");
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_library, o.path.c_str(), 0, &raw_face) != 0) return fail(error, "cannot open font " + o.path);
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
    if (FT_Set_Char_Size(raw_face, 0, FT_F26Dot6(o.size * 64.0f), 96, 96) != 0)
        return fail(error, "cannot size font " + o.path);
    if (FT_Select_Charmap(raw_face, FT_ENCODING_UNICODE) != 0) return fail(error, o.path + " has no Unicode map");
    if (o.first < 0 || o.last > 0xFFFF || o.first > o.last) return fail(error, "character range is not 0..65535");
    if (o.sdf_spread > 0) {
        FT_Int spread = o.sdf_spread;
        if (FT_Property_Set(raw_library, "bsdf", "spread", &spread) != 0)
            return fail(error, "FreeType does not take the SDF spread " + std::to_string(o.sdf_spread));
    }

    out->line_height = ceil26(raw_face->size->metrics.height);
    const FT_Pos ascender = raw_face->size->metrics.ascender;
    std::vector<std::pair<uint32_t, FT_UInt>> chars;
    for (int32_t c = o.first; c <= o.last; ++c) {
        const FT_UInt index = FT_Get_Char_Index(raw_face, FT_ULong(c));
        if (index != 0 || c == 32) chars.push_back({uint32_t(c), index});
    }
    std::vector<Image> images;
    for (const auto& [c, index] : chars) {
        BakedGlyph g;
        g.character = uint16_t(c);
        Image im;
        if (FT_Load_Glyph(raw_face, index, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(raw_face->glyph, o.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0 &&
            (o.sdf_spread <= 0 || raw_face->glyph->bitmap.width == 0 ||
             FT_Render_Glyph(raw_face->glyph, FT_RENDER_MODE_SDF) == 0)) {
            const FT_GlyphSlot s = raw_face->glyph;
            g.advance = int16_t(ceil26(s->metrics.horiAdvance));
            g.offset = int16_t(ceil26(s->metrics.horiBearingX));
            const FT_Bitmap& b = s->bitmap;
            if (b.width > 0 && b.rows > 0) {
                im.top = std::max(0, ceil26(ascender - s->metrics.horiBearingY));
                im.width = int32_t(b.width);
                im.height = int32_t(b.rows);
                im.alpha.resize(size_t(im.width) * size_t(im.height));
                for (int32_t r = 0; r < im.height; ++r) {
                    const uint8_t* row = b.buffer + ptrdiff_t(r) * b.pitch;
                    for (int32_t col = 0; col < im.width; ++col) {
                        uint8_t a = 0;
                        if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                            a = (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                        else
                            a = row[col];
                        im.alpha[size_t(r) * size_t(im.width) + size_t(col)] = a;
                    }
                }
                g.width = int16_t(im.width);
                g.height = int16_t(im.top + im.height);
            }
        }
        if (FT_HAS_KERNING(raw_face)) {
            for (const auto& [p, pindex] : chars) {
                FT_Vector v{};
                if (FT_Get_Kerning(raw_face, pindex, index, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    g.kerning.push_back({int16_t(p), int16_t(ceil26(v.x))});
            }
        }
        out->glyphs.push_back(std::move(g));
        images.push_back(std::move(im));
    }

    int32_t width = o.atlas_width, height = 0;
    if (width > 0) {
        if (!pack(out->glyphs, images, width, o.atlas_height, &height))
            return fail(error, "the glyphs do not fit a " + std::to_string(width) + " wide atlas");
    } else {
        for (width = 64;; width *= 2) {
            if (width > 8192) return fail(error, "the glyphs do not fit an 8192 wide atlas");
            if (pack(out->glyphs, images, width, width, &height)) break;
        }
    }
    if (o.atlas_height > 0) height = o.atlas_height;
    out->atlas_width = width;
    out->atlas_height = std::max(height, 1);
    out->rgba.assign(size_t(out->atlas_width) * size_t(out->atlas_height) * 4, 0);
    for (size_t i = 0; i < out->rgba.size(); i += 4) out->rgba[i] = out->rgba[i + 1] = out->rgba[i + 2] = 255;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& im = images[i];
        const BakedGlyph& g = out->glyphs[i];
        for (int32_t r = 0; r < im.height; ++r)
            for (int32_t col = 0; col < im.width; ++col) {
                const size_t at = (size_t(g.y + im.top + r) * size_t(out->atlas_width) + size_t(g.x + col)) * 4;
                out->rgba[at + 3] = im.alpha[size_t(r) * size_t(im.width) + size_t(col)];
            }
    }
    return true;
}

bool write_builtin_font_source(const std::string& out_path, std::string* error)
{
    FontBakeOptions o;
    o.path = find_font_source("DejaVuSansMono-Bold.ttf");
    o.size = 11.0f;
    o.bold = true;
    o.first = 32;
    o.last = 127;
    o.atlas_width = 256;
    o.atlas_height = 128;
    BakedFont font;
    if (!bake_font(o, &font, error)) return false;
    // Every character 32..127 has a record; one the face lacks advances like the space.
    std::vector<BakedGlyph> glyphs;
    const int16_t space = font.glyphs.empty() ? 0 : font.glyphs.front().advance;
    size_t k = 0;
    for (int32_t c = 32; c <= 127; ++c) {
        if (k < font.glyphs.size() && font.glyphs[k].character == c) {
            glyphs.push_back(font.glyphs[k++]);
        } else {
            BakedGlyph g;
            g.character = uint16_t(c);
            g.advance = space;
            glyphs.push_back(g);
        }
    }
    std::vector<uint8_t> png;
    if (!encode_png(font.rgba.data(), font.atlas_width, font.atlas_height, &png))
        return fail(error, "the built-in font sheet could not be encoded");

    std::string f;
    appendf(f, "// The built-in font, baked from DejaVu Sans Mono Bold by datapack; generated, not edited.\n");
    appendf(f, "#include \"engine/text/builtin_font.h\"\n\nnamespace {\n\nconst BuiltinFontGlyph k_glyphs[] = {\n");
    for (const BakedGlyph& g : glyphs)
        appendf(f, "    {%u, %d, %d, %d, %d, %d, %d},\n", unsigned(g.character), g.x, g.y, g.width, g.height,
                g.advance, g.offset);
    appendf(f, "};\n\nconst uint8_t k_png[] = {");
    for (size_t i = 0; i < png.size(); ++i) appendf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", unsigned(png[i]));
    appendf(f, "\n};\n\n}  // namespace\n\n");
    appendf(f,
            "const BuiltinFontDescription& BuiltinFont_Description()\n{\n"
            "    static const BuiltinFontDescription d = {\"DejaVu Sans Mono\", 11.0f, true, false,\n"
            "        32u | (1u << 16) | (3u << 24), 127, 1.0f, 1.0f, %d, %d, %d, k_glyphs, k_png, %u};\n"
            "    return d;\n}\n",
            font.atlas_width, font.atlas_height, int(glyphs.size()), unsigned(png.size()));
    return File_WriteWhole(out_path, f, error);
}

}  // namespace datapack
