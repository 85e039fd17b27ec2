// The FONT chunk: the manifest's fonts baked with FreeType into atlases that join the texture
// pages, and their records in the current (version 17) layout.
#include "tools/datapack/lib/font_writer.h"

#include <json-c/json.h>

#include <algorithm>

#include "engine/core/file_write.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace datapack {

namespace {

struct FontParser {
    std::string* error;
    std::string where;
    bool fail(const std::string& m)
    {
        if (error) *error = where + ": " + m;
        return false;
    }
    bool number(json_object* o, const char* key, double* out)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
            return fail(std::string("\"") + key + "\" must be a number");
        *out = json_object_get_double(v);
        return true;
    }
    bool integer(json_object* o, const char* key, int32_t* out, int32_t lo, int32_t hi)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_int)) return fail(std::string("\"") + key + "\" must be an integer");
        const int64_t n = json_object_get_int64(v);
        if (n < lo || n > hi)
            return fail(std::string("\"") + key + "\" must be " + std::to_string(lo) + ".." + std::to_string(hi));
        *out = int32_t(n);
        return true;
    }
    bool flag(json_object* o, const char* key, bool* out)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_boolean)) return fail(std::string("\"") + key + "\" must be true or false");
        *out = json_object_get_boolean(v);
        return true;
    }
    bool text(json_object* o, const char* key, std::string* out)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_string)) return fail(std::string("\"") + key + "\" must be a string");
        *out = json_object_get_string(v);
        return true;
    }
};

std::string file_name_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void write_font_chunk(const std::vector<FontSpec>& slots, uint32_t tpag_count, DataFileWriter& file)
{
    ChunkBuilder& c = file.add_chunk("FONT");
    c.u32(uint32_t(slots.size()));
    std::vector<size_t> records(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].present)
            records[i] = c.self_ref();
        else
            c.u32(0);
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const FontSpec& f = slots[i];
        if (!f.present) continue;
        c.set_self_ref(records[i], c.size());
        c.string_ref(f.name);
        c.string_ref(f.face_name);
        c.f32(f.size);
        c.u32(f.bold ? 1 : 0);
        c.u32(f.italic ? 1 : 0);
        c.u32(uint32_t(f.first & 0xFFFF) | uint32_t(f.charset & 0xFF) << 16 | uint32_t((f.antialias + 1) & 0xFF) << 24);
        c.i32(f.last);
        if (f.entry >= 0)
            c.chunk_ref("TPAG", tpag_entry_position(tpag_count, uint32_t(f.entry)));
        else
            c.u32(0);
        c.f32(f.xscale);
        c.f32(f.yscale);
        c.i32(f.ascender_offset);
        c.i32(f.ascender);
        c.i32(f.sdf_spread);
        c.i32(f.line_height);
        c.u32(uint32_t(f.glyphs.size()));
        std::vector<size_t> glyph_fields;
        for (size_t g = 0; g < f.glyphs.size(); ++g) glyph_fields.push_back(c.self_ref());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const BakedGlyph& b = f.glyphs[g];
            c.set_self_ref(glyph_fields[g], c.size());
            c.u16(b.character);
            for (int16_t v : {b.x, b.y, b.width, b.height, b.advance, b.offset}) c.u16(uint16_t(v));
            c.u16(uint16_t(b.kerning.size()));
            for (const auto& [p, amount] : b.kerning) {
                c.u16(uint16_t(p));
                c.u16(uint16_t(amount));
            }
        }
    }
}

bool bake_manifest_font(const ManifestAsset& asset, FontSpec* out, BakedFont* baked, std::string* error)
{
    FontSpec spec;
    std::string source;
    FontParser p{error, "font " + asset.name};
    if (!asset.placeholder && asset.json && !p.text(asset.json, "source", &source)) return false;
    if (asset.placeholder || source.empty()) {
        *out = std::move(spec);
        return true;
    }
    json_object* o = asset.json;
    FontBakeOptions options;
    options.path = find_font_source(source);
    double size = 12.0, xscale = 1.0, yscale = 1.0;
    bool antialias = true;
    spec.face_name = file_name_of(source);
    if (!p.number(o, "size", &size) || !p.flag(o, "bold", &spec.bold) || !p.flag(o, "italic", &spec.italic) ||
        !p.integer(o, "first", &spec.first, 0, 65535) || !p.integer(o, "last", &spec.last, 0, 65535) ||
        !p.flag(o, "antialias", &antialias) || !p.number(o, "xscale", &xscale) ||
        !p.number(o, "yscale", &yscale) || !p.text(o, "face", &spec.face_name) ||
        !p.integer(o, "spread", &spec.sdf_spread, 0, 32))
        return false;
    if (size <= 0.0 || size > 512.0) return p.fail("\"size\" must be above 0 and at most 512");
    if (spec.first > spec.last) return p.fail("\"first\" is above \"last\"");
    options.size = float(size);
    options.bold = spec.bold;
    options.italic = spec.italic;
    options.first = spec.first;
    options.last = spec.last;
    options.antialias = antialias;
    options.sdf_spread = spec.sdf_spread;
    std::string why;
    if (!bake_font(options, baked, &why)) return p.fail(why);

    spec.present = true;
    spec.name = asset.name;
    spec.size = float(size);
    spec.antialias = antialias ? 1 : 0;
    spec.xscale = float(xscale);
    spec.yscale = float(yscale);
    spec.glyphs = baked->glyphs;
    *out = std::move(spec);
    return true;
}

bool fonts_from_manifest(const Manifest& manifest, TextureSet* set, std::vector<FontSpec>* fonts, std::string* error)
{
    fonts->clear();
    const artgen::GeneratedArt* art = made_art(manifest);
    for (const ManifestAsset& asset : manifest.list(ManifestKind::Font)) {
        FontSpec spec;
        BakedFont baked;
        if (!bake_manifest_font(asset, &spec, &baked, error)) return false;
        if (!spec.present) {
            fonts->push_back(std::move(spec));
            continue;
        }
        // A font a page group of the art names has its atlas packed with that group's sprites
        // (the art baked it the same way), so text drawn among them keeps to their texture.
        const auto packed = art ? art->picture_entries.find(asset.name) : std::map<std::string, int>::const_iterator{};
        if (art && packed != art->picture_entries.end()) {
            const artgen::ArtEntry& e = art->entries.at(size_t(packed->second));
            if (e.width != baked.atlas_width || e.height != baked.atlas_height) {
                if (error) *error = "font " + asset.name + ": its atlas among the art is not the one baked now";
                return false;
            }
            spec.entry = manifest.generated->art_entry_base + packed->second;
            fonts->push_back(std::move(spec));
            continue;
        }
        TexturePageSpec page;
        page.width = baked.atlas_width;
        page.height = baked.atlas_height;
        page.rgba = std::move(baked.rgba);
        set->pages.push_back(std::move(page));
        TextureEntrySpec entry;
        entry.width = entry.target_width = entry.bounding_width = int16_t(baked.atlas_width);
        entry.height = entry.target_height = entry.bounding_height = int16_t(baked.atlas_height);
        entry.page = int16_t(set->pages.size() - 1);
        spec.entry = int32_t(set->entries.size());
        set->entries.push_back(entry);
        fonts->push_back(std::move(spec));
    }
    return true;
}

bool texture_set_with_fonts(const Manifest& manifest, TextureSet* set, std::string* error)
{
    if (!texture_set_from_manifest(manifest, set, error)) return false;
    std::vector<FontSpec> fonts;
    return fonts_from_manifest(manifest, set, &fonts, error);
}

bool write_tpag_with_fonts(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_with_fonts(manifest, &set, error)) return false;
    if (!set.pages.empty()) write_tpag_chunk(set, file);
    return true;
}

bool write_txtr_with_fonts(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_with_fonts(manifest, &set, error)) return false;
    return set.pages.empty() || write_txtr_chunk(set, file, error);
}

bool write_font(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    TextureSet set;
    if (!texture_set_from_manifest(manifest, &set, error)) return false;
    std::vector<FontSpec> fonts;
    if (!fonts_from_manifest(manifest, &set, &fonts, error)) return false;
    bool any = false;
    for (const FontSpec& f : fonts) any = any || f.present;
    if (any) write_font_chunk(fonts, uint32_t(set.entries.size()), file);
    return true;
}

int32_t description_line_height(const std::vector<BakedGlyph>& glyphs)
{
    int32_t line = 0;
    for (const BakedGlyph& g : glyphs) line = std::max<int32_t>(line, g.height);
    return line;
}

std::string font_description_json(const std::vector<BakedGlyph>& glyphs)
{
    // Every glyph's image runs from the top of the line over the whole line height, so text
    // laid out from these rows (which have no vertical offset) keeps its baseline. A glyph
    // without an image is as wide as its advance (its blank cell): layout measures the space
    // by its row's width.
    const int32_t line = description_line_height(glyphs);
    std::string out = "{\"glyphs\": {";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const BakedGlyph& g = glyphs[i];
        out += (i ? ",\n" : "\n");
        out += "\"" + std::to_string(g.character) + "\": {\"character\": " + std::to_string(g.character) +
               ", \"x\": " + std::to_string(g.x) + ", \"y\": " + std::to_string(g.y) + ", \"w\": " +
               std::to_string(g.width > 0 ? g.width : std::max<int32_t>(g.advance, 0)) + ", \"h\": " + std::to_string(line) + ", \"offset\": " +
               std::to_string(g.offset) + ", \"shift\": " + std::to_string(g.advance) + "}";
    }
    out += "\n}}\n";
    return out;
}

bool write_font_descriptions(const Manifest& manifest, const std::string& data_file_path, std::string* error)
{
    std::string dir = data_file_path;
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    TextureSet set;
    std::vector<FontSpec> fonts;
    bool wanted = false;
    for (const ManifestAsset& asset : manifest.list(ManifestKind::Font)) {
        bool describe = false;
        FontParser p{error, "font " + asset.name};
        if (!asset.placeholder && asset.json && !p.flag(asset.json, "description", &describe)) return false;
        wanted = wanted || describe;
    }
    if (!wanted) return true;
    if (!fonts_from_manifest(manifest, &set, &fonts, error)) return false;
    const std::vector<ManifestAsset>& list = manifest.list(ManifestKind::Font);
    for (size_t i = 0; i < list.size() && i < fonts.size(); ++i) {
        bool describe = false;
        FontParser p{error, "font " + list[i].name};
        if (list[i].placeholder || !list[i].json || !p.flag(list[i].json, "description", &describe)) continue;
        if (!describe) continue;
        if (!fonts[i].present) return p.fail("\"description\" needs a \"source\" to bake");
        // Layout falls back to "?" for a character a font lacks and takes a space's advance
        // from its row, so a described font must have both.
        for (uint16_t needed : {uint16_t(' '), uint16_t('?')}) {
            bool found = false;
            for (const BakedGlyph& g : fonts[i].glyphs) found = found || g.character == needed;
            if (!found)
                return p.fail("\"description\" needs characters 32 and 63 (the space and \"?\") among \"first\" to \"last\"");
        }
        if (!File_WriteWhole(dir + list[i].name + ".qj", font_description_json(fonts[i].glyphs), error)) return false;
    }
    return true;
}

}  // namespace datapack
