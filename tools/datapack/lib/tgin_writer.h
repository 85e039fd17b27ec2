// The "TGIN" chunk of texture groups and the page files of dynamic groups, from the manifest's
// "texture_groups" key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct TextureGroupSpec {
    std::string name, directory, extension;
    int32_t load_type = 0;  // 0 default, 1 dynamic
    std::vector<int32_t> pages, sprites, fonts, tilesets;  // pages by TXTR index
    // A page file made of these bytes instead of the page's PNG (a broken or foreign file);
    // pages listed in "missing" get no file at all.
    std::string page_file_bytes;
    std::vector<int32_t> missing;
};

// Appends a "TGIN" chunk of version 1: the count, the group record offsets, then per group
// {name, directory, extension, load type, page list, sprite list, font list, tileset list}.
void write_tgin_chunk(DataFileWriter& file, const std::vector<TextureGroupSpec>& groups);

// The manifest's "texture_groups": [{"name", "directory", "extension" (".png" when absent),
// "load_type": "default" | "dynamic", "pages": [TXTR indices], "sprites", "fonts", "tilesets",
// "missing": [pages left without a file], "page_file": "text written in place of the image"}].
bool texture_groups_from_manifest(const Manifest& manifest, std::vector<TextureGroupSpec>* out, std::string* error);
// The writer-table entry: nothing without the key.
bool write_tgin(const Manifest& manifest, DataFileWriter& file, std::string* error);
// Writes each dynamic group's pages beside the data file as "<directory>/<name>_<n><extension>"
// (n counts the group's pages from 0), PNG-encoded from the manifest's page pixels.
bool write_texture_group_files(const Manifest& manifest, const std::string& data_file_path, std::string* error);

}  // namespace datapack
