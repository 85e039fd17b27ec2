// The "TGIN" chunk writer and the page files of dynamic texture groups.
#include "tools/datapack/lib/tgin_writer.h"

#include <json-c/json.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/file_write.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/image_encode.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace datapack {

namespace {

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

bool ints(json_object* o, const char* key, std::vector<int32_t>* out, const std::string& where, std::string* error)
{
    json_object* list = member(o, key);
    if (!list) return true;
    if (!json_object_is_type(list, json_type_array)) {
        *error = where + ": \"" + key + "\" is a list of numbers";
        return false;
    }
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* v = json_object_array_get_idx(list, i);
        if (!json_object_is_type(v, json_type_int)) {
            *error = where + ": \"" + key + "\" is a list of numbers";
            return false;
        }
        out->push_back(json_object_get_int(v));
    }
    return true;
}

std::string text(json_object* o, const char* key, const char* fallback)
{
    json_object* v = member(o, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : fallback;
}

void list(ChunkBuilder& c, const std::vector<int32_t>& ids)
{
    c.u32(uint32_t(ids.size()));
    for (int32_t id : ids) c.i32(id);
}

}  // namespace

void write_tgin_chunk(DataFileWriter& file, const std::vector<TextureGroupSpec>& groups)
{
    ChunkBuilder& c = file.add_chunk("TGIN");
    c.u32(1);
    c.u32(uint32_t(groups.size()));
    std::vector<size_t> records;
    for (size_t i = 0; i < groups.size(); ++i) records.push_back(c.self_ref());
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupSpec& g = groups[i];
        c.set_self_ref(records[i], c.size());
        c.string_ref(g.name);
        c.string_ref(g.directory);
        c.string_ref(g.extension);
        c.i32(g.load_type);
        size_t lists[4];
        for (size_t& field : lists) field = c.self_ref();
        const std::vector<int32_t>* contents[4] = {&g.pages, &g.sprites, &g.fonts, &g.tilesets};
        for (int k = 0; k < 4; ++k) {
            c.set_self_ref(lists[k], c.size());
            list(c, *contents[k]);
        }
    }
}

bool texture_groups_from_manifest(const Manifest& manifest, std::vector<TextureGroupSpec>* out, std::string* error)
{
    json_object* groups = member(manifest.root.get(), "texture_groups");
    if (!groups) return true;
    if (!json_object_is_type(groups, json_type_array)) {
        *error = "\"texture_groups\" is a list";
        return false;
    }
    for (size_t i = 0; i < json_object_array_length(groups); ++i) {
        json_object* g = json_object_array_get_idx(groups, i);
        const std::string where = "texture group " + std::to_string(i);
        TextureGroupSpec spec;
        spec.name = text(g, "name", "");
        if (spec.name.empty()) {
            *error = where + ": a group has a name";
            return false;
        }
        spec.directory = text(g, "directory", "");
        spec.extension = text(g, "extension", ".png");
        const std::string type = text(g, "load_type", "default");
        if (type != "default" && type != "dynamic") {
            *error = where + ": load_type is \"default\" or \"dynamic\"";
            return false;
        }
        spec.load_type = type == "dynamic" ? 1 : 0;
        spec.page_file_bytes = text(g, "page_file", "");
        if (!ints(g, "pages", &spec.pages, where, error) || !ints(g, "sprites", &spec.sprites, where, error) ||
            !ints(g, "fonts", &spec.fonts, where, error) || !ints(g, "tilesets", &spec.tilesets, where, error) ||
            !ints(g, "missing", &spec.missing, where, error))
            return false;
        out->push_back(std::move(spec));
    }
    return true;
}

bool write_tgin(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<TextureGroupSpec> groups;
    if (!texture_groups_from_manifest(manifest, &groups, error)) return false;
    if (!groups.empty()) write_tgin_chunk(file, groups);
    return true;
}

bool write_texture_group_files(const Manifest& manifest, const std::string& data_file_path, std::string* error)
{
    std::vector<TextureGroupSpec> groups;
    if (!texture_groups_from_manifest(manifest, &groups, error)) return false;
    TextureSet set;
    if (!groups.empty() && !texture_set_from_manifest(manifest, &set, error)) return false;
    const std::filesystem::path beside = std::filesystem::path(data_file_path).parent_path();
    for (const TextureGroupSpec& g : groups) {
        if (g.load_type != 1) continue;
        for (size_t n = 0; n < g.pages.size(); ++n) {
            const int32_t page = g.pages[n];
            if (std::find(g.missing.begin(), g.missing.end(), page) != g.missing.end()) continue;
            if (page < 0 || size_t(page) >= set.pages.size()) {
                *error = "texture group " + g.name + ": page " + std::to_string(page) + " does not exist";
                return false;
            }
            std::vector<uint8_t> bytes(g.page_file_bytes.begin(), g.page_file_bytes.end());
            const TexturePageSpec& p = set.pages[size_t(page)];
            if (bytes.empty() && !encode_png(p.pixels().data(), p.width, p.height, &bytes)) {
                *error = "texture group " + g.name + ": page " + std::to_string(page) + " could not be encoded";
                return false;
            }
            std::filesystem::path file = beside;
            if (!g.directory.empty()) file /= g.directory;
            std::error_code ec;
            std::filesystem::create_directories(file, ec);
            file /= g.name + "_" + std::to_string(n) + g.extension;
            if (!File_WriteWhole(file.string(), bytes.data(), bytes.size(), error)) return false;
        }
    }
    return true;
}

}  // namespace datapack
