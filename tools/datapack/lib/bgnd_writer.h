// The "BGND" chunk writer: background assets (tilesets) from code or from the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct BackgroundSpec {
    bool present = true;  // false leaves the slot empty (offset 0)
    std::string name;
    bool transparent = false, smooth = false, preload = false;
    // Version 2 records carry the tile layout; version 1 stops after the version word.
    uint32_t version = 2;
    int32_t tile_width = 0, tile_height = 0, sep_h = 0, sep_v = 0, columns = 0;
    int32_t frames = 1, tiles = 0, collision_sprite = -1;
    int64_t frame_length = 0;
    std::vector<uint32_t> tile_frames;  // tiles x frames entries, per tile its frames
    int32_t entry = -1;                 // the image's texture entry, -1 none (offset 0)
};

// Appends a "BGND" chunk. An image is a reference into the TPAG chunk of tpag_count entries.
void write_background_chunk(DataFileWriter& file, const std::vector<BackgroundSpec>& backgrounds,
                            uint32_t tpag_count);

// The manifest's "backgrounds": [{"index", "name", "entry", "transparent", "smooth",
// "preload", "tile_width", "tile_height", "separator_h", "separator_v", "columns", "frames",
// "tiles", "collision_sprite", "frame_length", "tile_frames"}]; "entry" is the index of the
// image's texture entry. Without "tile_frames" each tile shows itself in every frame. Gaps in
// the indices are empty slots.
bool backgrounds_from_manifest(const Manifest& manifest, std::vector<BackgroundSpec>* out, std::string* error);
// The writer-table entry (no chunk without backgrounds).
bool write_bgnd(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
