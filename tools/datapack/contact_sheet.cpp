// The sheet is kept small enough for the repository: thumbnails of at most 48 pixels on a dark
// checker (so white and transparent art both show), colours rounded to 16 levels, no alpha.
#include "tools/datapack/contact_sheet.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/file_write.h"
#include "tools/artgen/art_book.h"
#include "tools/datapack/lib/font_bake.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/image_encode.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace datapack {

namespace {

constexpr int k_columns = 24, k_cell_w = 80, k_thumb = 48, k_cell_h = k_thumb + 24;

struct Sheet {
    int32_t width, height;
    std::vector<uint8_t> rgb;
    void put(int32_t x, int32_t y, float r, float g, float b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = uint8_t(std::lround(std::clamp(r, 0.0f, 1.0f) * 255)) & 0xF0;
        p[1] = uint8_t(std::lround(std::clamp(g, 0.0f, 1.0f) * 255)) & 0xF0;
        p[2] = uint8_t(std::lround(std::clamp(b, 0.0f, 1.0f) * 255)) & 0xF0;
    }
};

void text(Sheet& s, const BakedFont& font, int32_t x, int32_t y, const std::string& t, int32_t max_width)
{
    int32_t pen = x;
    for (unsigned char c : t) {
        const auto g = std::find_if(font.glyphs.begin(), font.glyphs.end(), [&](const BakedGlyph& b) { return b.character == c; });
        if (g == font.glyphs.end()) continue;
        if (pen + g->advance > x + max_width) break;
        for (int32_t gy = 0; gy < g->height; ++gy)
            for (int32_t gx = 0; gx < g->width; ++gx) {
                const float a = font.rgba[(size_t(g->y + gy) * size_t(font.atlas_width) + size_t(g->x + gx)) * 4 + 3] / 255.0f;
                if (a > 0.3f) s.put(pen + g->offset + gx, y + gy, 0.92f, 0.9f, 0.85f);
            }
        pen += g->advance;
    }
}

}  // namespace

bool write_contact_sheet(const Manifest& manifest, const std::string& out_path, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    artgen::ArtBook book;
    if (!manifest_art_book(manifest, &book, error)) return false;
    std::string why;
    const std::vector<artgen::ArtSprite> sprites = manifest_art_sprites(manifest, set.entries, &why);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    FontBakeOptions fo;
    fo.path = find_font_source("DejaVuSans.ttf");
    fo.size = 8;
    BakedFont font;
    if (!bake_font(fo, &font, error)) return false;

    const int rows = int((sprites.size() + k_columns - 1) / k_columns);
    Sheet s{k_columns * k_cell_w, std::max(1, rows) * k_cell_h, {}};
    s.rgb.assign(size_t(s.width) * size_t(s.height) * 3, 0);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const artgen::ArtSprite& sp = sprites[i];
        artgen::Canvas c(1, 1);
        if (!book.render(sp, 0, &c, error)) return false;
        const int32_t cx = int32_t(i % k_columns) * k_cell_w, cy = int32_t(i / k_columns) * k_cell_h;
        const float scale = std::min(1.0f, float(k_thumb) / float(std::max(sp.width, sp.height)));
        const int32_t tw = std::max(1, int32_t(std::lround(sp.width * scale))), th = std::max(1, int32_t(std::lround(sp.height * scale)));
        const int32_t ox = cx + (k_cell_w - tw) / 2, oy = cy + 2 + (k_thumb - th) / 2;
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                // The mean of the frame's pixels under this thumbnail pixel, over a checker.
                const int32_t x0 = int32_t(x / scale), x1 = std::max(x0 + 1, int32_t((x + 1) / scale));
                const int32_t y0 = int32_t(y / scale), y1 = std::max(y0 + 1, int32_t((y + 1) / scale));
                float r = 0, g = 0, b = 0, n = 0;
                for (int32_t yy = y0; yy < std::min(y1, sp.height); ++yy)
                    for (int32_t xx = x0; xx < std::min(x1, sp.width); ++xx) {
                        const artgen::Colour& p = c.at(xx, yy);
                        const float back = ((x / 4 + y / 4) % 2) ? 0.22f : 0.3f;
                        r += p.r * p.a + back * (1 - p.a);
                        g += p.g * p.a + back * (1 - p.a);
                        b += p.b * p.a + (back + 0.04f) * (1 - p.a);
                        n += 1;
                    }
                if (n > 0) s.put(ox + x, oy + y, r / n, g / n, b / n);
            }
        text(s, font, cx + 3, cy + k_thumb + 3, std::to_string(sp.index), k_cell_w - 6);
        text(s, font, cx + 3, cy + k_thumb + 13, sp.name.substr(1), k_cell_w - 6);
    }
    std::vector<uint8_t> rgba(size_t(s.width) * size_t(s.height) * 4, 255);
    for (size_t i = 0; i < size_t(s.width) * size_t(s.height); ++i) std::copy_n(&s.rgb[i * 3], 3, &rgba[i * 4]);
    std::vector<uint8_t> png;
    PngOptions options;
    options.colour = PngColour::RGB;
    if (!encode_png(rgba.data(), s.width, s.height, &png, options)) {
        if (error) *error = "contact sheet: the image could not be encoded";
        return false;
    }
    return File_WriteWhole(out_path, png.data(), png.size(), error);
}

bool write_clip_sheets(const Manifest& manifest, const std::string& out_dir, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    if (!manifest_art(manifest, set.entries, error) && error && !error->empty()) return false;
    artgen::ClipBook clips;
    artgen::ClipSources sources;
    if (!manifest_clips(manifest, &clips, &sources, error)) return false;
    json_object* videos = nullptr;
    if (!manifest.root || !json_object_object_get_ex(manifest.root.get(), "videos", &videos)) return true;
    for (size_t i = 0; i < json_object_array_length(videos); ++i) {
        json_object *v = json_object_array_get_idx(videos, i), *clip = nullptr, *n = nullptr;
        if (!json_object_object_get_ex(v, "clip", &clip)) continue;
        auto number = [&](const char* key, int32_t fallback) { return json_object_object_get_ex(v, key, &n) ? json_object_get_int(n) : fallback; };
        const int32_t w = number("width", 64), h = number("height", 48), frames = number("frames", 30);
        std::vector<std::vector<uint8_t>> pictures;
        json_object* witch = nullptr;
        const std::string witch_art = json_object_object_get_ex(v, "witch_art", &witch) ? json_object_get_string(witch) : "";
        if (!clips.render(json_object_get_string(clip), w, h, frames, sources, &pictures, error, witch_art)) return false;
        constexpr int k_shown = 6, k_across = 3;
        const int32_t sw = k_across * (w + 4), sh = (k_shown / k_across) * (h + 4);
        std::vector<uint8_t> rgba(size_t(sw) * size_t(sh) * 4, 255);
        for (int k = 0; k < k_shown; ++k) {
            const std::vector<uint8_t>& p = pictures[size_t(k * frames / k_shown)];
            const int32_t ox = (k % k_across) * (w + 4) + 2, oy = (k / k_across) * (h + 4) + 2;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    std::copy_n(&p[(size_t(y) * size_t(w) + size_t(x)) * 3], 3, &rgba[(size_t(oy + y) * size_t(sw) + size_t(ox + x)) * 4]);
        }
        std::vector<uint8_t> png;
        PngOptions options;
        options.colour = PngColour::RGB;
        if (!encode_png(rgba.data(), sw, sh, &png, options)) {
            if (error) *error = "clip sheet: the image could not be encoded";
            return false;
        }
        // Named after the video file, so each witch's take of a clip has its own sheet.
        json_object* file = nullptr;
        std::string name = json_object_object_get_ex(v, "file", &file) ? json_object_get_string(file) : json_object_get_string(clip);
        name = name.substr(name.find_last_of('/') + 1);
        name = name.substr(0, name.rfind('.'));
        if (!File_WriteWhole(out_dir + "/" + name + ".png", png.data(), png.size(), error)) return false;
    }
    return true;
}

}  // namespace datapack
