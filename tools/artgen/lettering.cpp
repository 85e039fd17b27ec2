// Lettering set with FreeType: each glyph rendered with antialiasing, kerned along one baseline
// and gathered into one coverage mask cropped to its ink.
#include "tools/artgen/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace artgen {

namespace {

constexpr const char* k_system_font_folder = "/usr/share/fonts/truetype/dejavu/";

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

bool fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> code_points(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        size_t j = i + 1;
        for (; extra > 0 && j < text.size(); --extra, ++j) c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        out.push_back(c);
        i = j;
    }
    return out;
}

// The text set at one pixel size, uncropped, with the box its ink covers.
struct Setting {
    int32_t width = 0, height = 0;
    std::vector<float> coverage;
    int32_t ink_left = 0, ink_top = 0, ink_right = -1, ink_bottom = -1;  // inclusive
    bool has_ink() const { return ink_right >= ink_left && ink_bottom >= ink_top; }
    int32_t ink_width() const { return ink_right - ink_left + 1; }
    int32_t ink_height() const { return ink_bottom - ink_top + 1; }
};

bool set_at(FT_Face face, const std::vector<uint32_t>& text, int32_t pixels, Setting* out, std::string* error)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return fail(error, "the font has no size " + std::to_string(pixels));
    // A first pass for the pen's run, so the canvas can be sized before drawing.
    const int32_t ascent = int32_t(face->size->metrics.ascender >> 6);
    const int32_t descent = int32_t(-(face->size->metrics.descender >> 6));
    const int32_t pad = pixels / 2 + 2;
    int32_t run = 0;
    FT_UInt previous = 0;
    for (uint32_t c : text) {
        const FT_UInt g = FT_Get_Char_Index(face, c);
        if (previous && g && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &k) == 0) run += int32_t(k.x >> 6);
        }
        if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) != 0) return fail(error, "a glyph does not load");
        run += int32_t(face->glyph->advance.x >> 6);
        previous = g;
    }
    *out = Setting{};
    out->width = run + 2 * pad;
    out->height = ascent + descent + 2 * pad;
    out->coverage.assign(size_t(out->width) * size_t(out->height), 0.0f);
    int32_t pen = pad;
    const int32_t baseline = pad + ascent;
    previous = 0;
    for (uint32_t c : text) {
        const FT_UInt g = FT_Get_Char_Index(face, c);
        if (previous && g && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &k) == 0) pen += int32_t(k.x >> 6);
        }
        if (FT_Load_Glyph(face, g, FT_LOAD_RENDER) != 0) return fail(error, "a glyph does not render");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        for (uint32_t row = 0; row < bm.rows; ++row) {
            for (uint32_t col = 0; col < bm.width; ++col) {
                const int32_t x = pen + slot->bitmap_left + int32_t(col), y = baseline - slot->bitmap_top + int32_t(row);
                if (x < 0 || y < 0 || x >= out->width || y >= out->height) continue;
                const float v = float(bm.buffer[row * uint32_t(std::abs(bm.pitch)) + col]) / 255.0f;
                float& dst = out->coverage[size_t(y) * size_t(out->width) + size_t(x)];
                dst = std::min(1.0f, dst + v);
            }
        }
        pen += int32_t(slot->advance.x >> 6);
        previous = g;
    }
    out->ink_left = out->width, out->ink_top = out->height;
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) {
            if (out->coverage[size_t(y) * size_t(out->width) + size_t(x)] <= 0) continue;
            out->ink_left = std::min(out->ink_left, x), out->ink_right = std::max(out->ink_right, x);
            out->ink_top = std::min(out->ink_top, y), out->ink_bottom = std::max(out->ink_bottom, y);
        }
    return true;
}

} // namespace

std::string find_font_file(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) == 0) return name;
    return std::string(k_system_font_folder) + name;
}

bool set_lettering(const std::string& font_path, const std::string& text, float max_width, float max_height,
                   LetteringMask* out, std::string* error)
{
    *out = LetteringMask{};
    if (max_width < 1 || max_height < 1) return fail(error, "no room for lettering");
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) return fail(error, "FreeType could not start");
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_library, font_path.c_str(), 0, &raw_face) != 0) return fail(error, "cannot open font " + font_path);
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
    const std::vector<uint32_t> points = code_points(text);

    // Measured at a large size, then set at the size that scales the ink into the box, and a
    // pixel smaller at a time while hinting and rounding still leave it a little too big.
    Setting s;
    constexpr int32_t k_probe = 200;
    if (!set_at(face.get(), points, k_probe, &s, error)) return false;
    if (!s.has_ink()) return fail(error, "the lettering \"" + text + "\" has no ink");
    const float fit = std::min(max_width / float(s.ink_width()), max_height / float(s.ink_height()));
    int32_t pixels = std::max(4, int32_t(std::floor(float(k_probe) * fit)));
    for (;; --pixels) {
        if (!set_at(face.get(), points, pixels, &s, error)) return false;
        if (pixels <= 4 || (float(s.ink_width()) <= max_width && float(s.ink_height()) <= max_height)) break;
    }
    if (!s.has_ink()) return fail(error, "the lettering \"" + text + "\" has no ink");
    out->width = s.ink_width();
    out->height = s.ink_height();
    out->coverage.resize(size_t(out->width) * size_t(out->height));
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x)
            out->coverage[size_t(y) * size_t(out->width) + size_t(x)] =
                s.coverage[size_t(y + s.ink_top) * size_t(s.width) + size_t(x + s.ink_left)];
    return true;
}

} // namespace artgen
