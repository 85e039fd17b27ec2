// Writers of the texture-page chunks and the manifest's "textures" description they read.
#include "tools/datapack/lib/texture_page_writer.h"

#include <json-c/json.h>

#include <algorithm>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/image_encode.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/particle_shape_art.h"

namespace datapack {

namespace {

void put_entry(ChunkBuilder& c, const TextureEntrySpec& e)
{
    for (int16_t v : {e.x, e.y, e.width, e.height, e.xoffset, e.yoffset, e.target_width, e.target_height,
                      e.bounding_width, e.bounding_height, e.page})
        c.u16(uint16_t(v));
}

bool encode_page(const TexturePageSpec& page, std::vector<uint8_t>* out, std::string* error)
{
    const size_t want = size_t(page.width > 0 ? page.width : 0) * size_t(page.height > 0 ? page.height : 0) * 4;
    const std::vector<uint8_t>& rgba = page.pixels();
    if (rgba.size() != want || want == 0) {
        if (error) *error = "page pixels do not match its width and height";
        return false;
    }
    bool ok = false;
    switch (page.encoding) {
    case PageEncoding::Png: ok = encode_png(rgba.data(), page.width, page.height, out); break;
    case PageEncoding::Qoi: ok = encode_qoi(rgba.data(), page.width, page.height, out); break;
    case PageEncoding::QoiBzip2: ok = encode_qoi_bzip2(rgba.data(), page.width, page.height, out); break;
    case PageEncoding::External: return true;
    }
    if (!ok && error) *error = "page image could not be encoded";
    return ok;
}

}  // namespace

void write_tpag_chunk(const TextureSet& set, DataFileWriter& file)
{
    ChunkBuilder& c = file.add_chunk("TPAG");
    c.u32(uint32_t(set.entries.size()));
    std::vector<size_t> fields;
    for (size_t i = 0; i < set.entries.size(); ++i) fields.push_back(c.self_ref());
    for (size_t i = 0; i < set.entries.size(); ++i) {
        c.set_self_ref(fields[i], c.size());
        put_entry(c, set.entries[i]);
    }
}

bool write_txtr_chunk(const TextureSet& set, DataFileWriter& file, std::string* error)
{
    std::vector<std::vector<uint8_t>> blobs(set.pages.size());
    for (size_t i = 0; i < set.pages.size(); ++i) {
        std::string why;
        if (!encode_page(set.pages[i], &blobs[i], &why)) {
            if (error) *error = "texture page " + std::to_string(i) + ": " + why;
            return false;
        }
    }
    ChunkBuilder& c = file.add_chunk("TXTR");
    c.u32(uint32_t(set.pages.size()));
    std::vector<size_t> records;
    for (size_t i = 0; i < set.pages.size(); ++i) records.push_back(c.self_ref());
    std::vector<size_t> blob_fields(set.pages.size(), 0);
    for (size_t i = 0; i < set.pages.size(); ++i) {
        const TexturePageSpec& p = set.pages[i];
        c.set_self_ref(records[i], c.size());
        c.u32(p.flags);
        c.u32(p.mip_count);
        c.u32(uint32_t(blobs[i].size()));
        c.u32(uint32_t(uint16_t(int16_t(p.width))));
        c.u32(uint32_t(uint16_t(int16_t(p.height))));
        c.i32(p.group);
        if (blobs[i].empty())
            c.u32(0);  // an external page: loaded later from its own file
        else
            blob_fields[i] = c.self_ref();
    }
    for (size_t i = 0; i < set.pages.size(); ++i) {
        if (blobs[i].empty()) continue;
        c.set_self_ref(blob_fields[i], c.size());
        c.bytes(blobs[i].data(), blobs[i].size());
    }
    return true;
}

void write_embi_chunk(const TextureSet& set, DataFileWriter& file)
{
    ChunkBuilder& c = file.add_chunk("EMBI");
    c.u32(1);
    c.u32(uint32_t(set.embedded.size()));
    std::vector<size_t> entry_fields;
    for (const EmbeddedImageSpec& image : set.embedded) {
        c.string_ref(image.name);
        entry_fields.push_back(c.self_ref());
    }
    for (size_t i = 0; i < set.embedded.size(); ++i) {
        c.set_self_ref(entry_fields[i], c.size());
        put_entry(c, set.embedded[i].entry);
    }
}

bool write_texture_chunks(const TextureSet& set, DataFileWriter& file, std::string* error)
{
    write_tpag_chunk(set, file);
    if (!write_txtr_chunk(set, file, error)) return false;
    if (!set.embedded.empty()) write_embi_chunk(set, file);
    return true;
}

namespace {

struct SetParser {
    std::string* error;
    bool fail(const std::string& m)
    {
        if (error) *error = m;
        return false;
    }

    bool get_int(json_object* obj, const char* key, int64_t* out, const std::string& where, bool required)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(obj, key, &v)) return required ? fail(where + ": missing \"" + key + "\"") : true;
        if (!json_object_is_type(v, json_type_int)) return fail(where + ": \"" + key + "\" must be an integer");
        *out = json_object_get_int64(v);
        return true;
    }

    bool colour(json_object* v, uint8_t out[4], const std::string& where)
    {
        if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 4)
            return fail(where + ": a colour is [r, g, b, a]");
        for (size_t i = 0; i < 4; ++i) {
            json_object* c = json_object_array_get_idx(v, i);
            if (!json_object_is_type(c, json_type_int)) return fail(where + ": colour parts are integers");
            const int64_t n = json_object_get_int64(c);
            if (n < 0 || n > 255) return fail(where + ": colour parts are 0..255");
            out[i] = uint8_t(n);
        }
        return true;
    }

    bool entry(json_object* v, TextureEntrySpec* e, const std::string& where)
    {
        if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 11)
            return fail(where + ": an entry is 11 integers");
        int16_t f[11];
        for (size_t i = 0; i < 11; ++i) {
            json_object* c = json_object_array_get_idx(v, i);
            if (!json_object_is_type(c, json_type_int)) return fail(where + ": entry fields are integers");
            const int64_t n = json_object_get_int64(c);
            if (n < -32768 || n > 32767) return fail(where + ": entry fields are 16-bit");
            f[i] = int16_t(n);
        }
        *e = TextureEntrySpec{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
        return true;
    }

    // A list of shapes under `key`, each four integers and a colour, handed to `draw` in order;
    // `one` names a shape in messages and `form` says what one must be.
    template <class Draw>
    bool shapes(json_object* spec, const char* key, const char* one, const char* form, const std::string& where,
                Draw draw)
    {
        json_object* s = nullptr;
        if (!json_object_object_get_ex(spec, key, &s)) return true;
        if (!json_object_is_type(s, json_type_array)) return fail(where + ": \"" + key + "\" must be an array");
        for (size_t i = 0; i < json_object_array_length(s); ++i) {
            json_object* item = json_object_array_get_idx(s, i);
            const std::string at = where + " " + one + " " + std::to_string(i);
            if (!json_object_is_type(item, json_type_array) || json_object_array_length(item) != 5)
                return fail(at + ": " + form);
            int64_t box[4];
            for (size_t k = 0; k < 4; ++k) {
                json_object* n = json_object_array_get_idx(item, k);
                if (!json_object_is_type(n, json_type_int)) return fail(at + ": position and size are integers");
                box[k] = json_object_get_int64(n);
            }
            uint8_t fill[4] = {0, 0, 0, 255};
            if (!colour(json_object_array_get_idx(item, 4), fill, at)) return false;
            draw(box, fill);
        }
        return true;
    }

    bool page(json_object* v, TexturePageSpec* p, const std::string& where)
    {
        int64_t w = 0, h = 0, group = 0, mips = 0, flags = 0;
        if (!get_int(v, "width", &w, where, true) || !get_int(v, "height", &h, where, true) ||
            !get_int(v, "group", &group, where, false) || !get_int(v, "mips", &mips, where, false) ||
            !get_int(v, "flags", &flags, where, false))
            return false;
        if (w < 1 || h < 1 || w > 8192 || h > 8192) return fail(where + ": width and height are 1..8192");
        p->width = int32_t(w);
        p->height = int32_t(h);
        p->group = int32_t(group);
        p->mip_count = uint32_t(mips);
        p->flags = uint32_t(flags);
        json_object* s = nullptr;
        p->encoding = PageEncoding::Png;
        if (json_object_object_get_ex(v, "encoding", &s)) {
            const std::string e = json_object_get_string(s);
            if (e == "png") p->encoding = PageEncoding::Png;
            else if (e == "qoi") p->encoding = PageEncoding::Qoi;
            else if (e == "qoi_bzip2") p->encoding = PageEncoding::QoiBzip2;
            else if (e == "external") p->encoding = PageEncoding::External;
            else return fail(where + ": unknown encoding \"" + e + "\"");
        }
        uint8_t base[4] = {255, 255, 255, 255};
        if (json_object_object_get_ex(v, "colour", &s) && !colour(s, base, where)) return false;
        uint8_t other[4] = {0, 0, 0, 255};
        int64_t cell = 0;
        if (json_object_object_get_ex(v, "checker", &s)) {
            json_object* c = nullptr;
            if (!get_int(s, "cell", &cell, where + " checker", true)) return false;
            if (cell < 1) return fail(where + ": checker cell must be at least 1");
            if (json_object_object_get_ex(s, "colour", &c) && !colour(c, other, where)) return false;
        }
        p->rgba.resize(size_t(w) * size_t(h) * 4);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                const bool alt = cell > 0 && ((x / cell) + (y / cell)) % 2 == 1;
                const uint8_t* src = alt ? other : base;
                for (int k = 0; k < 4; ++k) p->rgba[size_t((y * w + x) * 4 + k)] = src[k];
            }
        // Filled shapes over the base, each overwriting what lies under it, clipped to the page:
        // first the rectangles [x, y, width, height, [r, g, b, a]], then the ellipses [centre x,
        // centre y, radius x, radius y, [r, g, b, a]], each list in its order. An ellipse holds the
        // pixels whose centres lie inside it.
        auto paint = [&](int64_t x, int64_t y, const uint8_t fill[4]) {
            for (int k = 0; k < 4; ++k) p->rgba[size_t((y * w + x) * 4 + k)] = fill[k];
        };
        const auto rect = [&](const int64_t box[4], const uint8_t fill[4]) {
            for (int64_t y = std::max<int64_t>(box[1], 0); y < std::min(box[1] + box[3], h); ++y)
                for (int64_t x = std::max<int64_t>(box[0], 0); x < std::min(box[0] + box[2], w); ++x) paint(x, y, fill);
        };
        const auto ellipse = [&](const int64_t e[4], const uint8_t fill[4]) {
            if (e[2] <= 0 || e[3] <= 0) return;
            for (int64_t y = std::max<int64_t>(e[1] - e[3], 0); y < std::min(e[1] + e[3], h); ++y)
                for (int64_t x = std::max<int64_t>(e[0] - e[2], 0); x < std::min(e[0] + e[2], w); ++x) {
                    const double dx = (double(x) + 0.5 - double(e[0])) / double(e[2]);
                    const double dy = (double(y) + 0.5 - double(e[1])) / double(e[3]);
                    if (dx * dx + dy * dy <= 1.0) paint(x, y, fill);
                }
        };
        if (!shapes(v, "rects", "rect", "a rect is [x, y, width, height, colour]", where, rect) ||
            !shapes(v, "ellipses", "ellipse", "an ellipse is [x, y, radius x, radius y, colour]", where, ellipse))
            return false;
        return true;
    }
};

}  // namespace

bool texture_set_from_manifest(const Manifest& manifest, TextureSet* out, std::string* error)
{
    *out = TextureSet{};
    json_object* textures = nullptr;
    if (!manifest.root || !json_object_object_get_ex(manifest.root.get(), "textures", &textures)) return true;
    SetParser p{error};
    json_object* list = nullptr;
    if (json_object_object_get_ex(textures, "pages", &list)) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            TexturePageSpec page;
            if (!p.page(json_object_array_get_idx(list, i), &page, "texture page " + std::to_string(i))) return false;
            out->pages.push_back(std::move(page));
        }
    }
    if (json_object_object_get_ex(textures, "entries", &list)) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            TextureEntrySpec e;
            if (!p.entry(json_object_array_get_idx(list, i), &e, "texture entry " + std::to_string(i))) return false;
            if (e.page < 0 || size_t(e.page) >= out->pages.size())
                return p.fail("texture entry " + std::to_string(i) + ": page out of range");
            out->entries.push_back(e);
        }
    }
    // The art drawn from the manifest's recipes: its pages and entries follow the manifest's own,
    // and the sprites it draws take their frames from it (the sprite writer).
    std::string art_error;
    if (const artgen::GeneratedArt* art = manifest_art(manifest, out->entries, &art_error)) {
        const int16_t first_page = int16_t(out->pages.size());
        manifest.generated->art_entry_base = int32_t(out->entries.size());
        for (size_t i = 0; i < art->pages.size(); ++i) {
            TexturePageSpec page;
            page.width = art->pages[i].width;
            page.height = art->pages[i].height;
            page.shared = manifest.generated->page_pixels[i];
            // QOI: these pages are large, and it encodes and decodes many times faster than PNG.
            page.encoding = PageEncoding::Qoi;
            out->pages.push_back(std::move(page));
        }
        for (const artgen::ArtEntry& a : art->entries) {
            const int16_t w = int16_t(a.width), h = int16_t(a.height);
            out->entries.push_back({int16_t(a.x), int16_t(a.y), w, h, 0, 0, w, h, w, h, int16_t(first_page + a.page)});
        }
    } else if (!art_error.empty()) {
        return p.fail(art_error);
    }
    if (json_object_object_get_ex(textures, "embedded", &list)) {
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            json_object* v = nullptr;
            EmbeddedImageSpec image;
            const std::string where = "embedded image " + std::to_string(i);
            if (!json_object_object_get_ex(item, "name", &v) || !json_object_is_type(v, json_type_string))
                return p.fail(where + ": missing \"name\"");
            image.name = json_object_get_string(v);
            if (!json_object_object_get_ex(item, "entry", &v)) return p.fail(where + ": missing \"entry\"");
            if (!p.entry(v, &image.entry, where)) return false;
            out->embedded.push_back(std::move(image));
        }
    }
    // "particle_shapes": true adds one page of the fourteen particle shapes side by side and
    // names each as an embedded image ("pt_shape_pixel" ...), which the runner draws in
    // place of its own shapes.
    json_object* shapes = nullptr;
    if (json_object_object_get_ex(textures, "particle_shapes", &shapes) && json_object_get_boolean(shapes)) {
        const int32_t size = k_particle_shape_size;
        TexturePageSpec page;
        page.width = size * k_particle_shape_count;
        page.height = size;
        page.rgba.assign(size_t(page.width) * size_t(page.height) * 4, 0);
        for (int shape = 0; shape < k_particle_shape_count; ++shape) {
            const std::vector<uint8_t> art = particle_shape_rgba(shape);
            for (int32_t y = 0; y < size; ++y)
                std::copy_n(art.begin() + ptrdiff_t(y) * size * 4, size * 4,
                            page.rgba.begin() + (ptrdiff_t(y) * page.width + shape * size) * 4);
            EmbeddedImageSpec image;
            image.name = particle_shape_name(shape);
            const int16_t s16 = int16_t(size);
            image.entry = {int16_t(shape * size), 0, s16, s16, 0, 0, s16, s16, s16, s16, int16_t(out->pages.size())};
            out->embedded.push_back(std::move(image));
        }
        out->pages.push_back(std::move(page));
    }
    return true;
}

bool write_tpag(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    if (!set.pages.empty()) write_tpag_chunk(set, file);
    return true;
}

bool write_txtr(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    return set.pages.empty() || write_txtr_chunk(set, file, error);
}

bool write_embi(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    if (!set.embedded.empty()) write_embi_chunk(set, file);
    return true;
}

}  // namespace datapack
