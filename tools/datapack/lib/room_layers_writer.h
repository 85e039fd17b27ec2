// The layer list of a ROOM record: layer records with their effect parameters and the data of
// each layer type (background, instances, assets, tilemap with run-length coded cells).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class ChunkBuilder;

struct RoomLayerEffectParamSpec {
    int32_t type = 0;  // 0 number, 1 colour, 2 text
    std::string name;
    std::string value;  // empty writes offset 0
};

struct RoomLayerTileSpec {
    int32_t x = 0, y = 0, index = -1, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// A sprite or a sequence placed on an assets layer (the two records share their layout).
struct RoomLayerAssetSpec {
    std::string name;
    int32_t index = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float speed = 1;
    int32_t speed_type = 0;
    float frame = 0;  // frame index, or head position of a sequence
    float rotation = 0;
};

struct RoomLayerParticleSpec {
    std::string name;
    int32_t index = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
};

struct RoomLayerSpec {
    std::string name;  // empty writes offset 0
    int32_t id = 0;
    int32_t type = 1;  // 1 background, 2 instances, 3 assets, 4 tilemap, 6 effect
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effect_enabled = true;
    std::string effect_type;  // empty: no effect description
    std::vector<RoomLayerEffectParamSpec> effect_params;
    // Background layers.
    bool bg_visible = true, bg_foreground = false;
    int32_t bg_sprite = -1;
    bool bg_htiled = false, bg_vtiled = false, bg_stretch = false;
    uint32_t bg_colour = 0xFFFFFFFF;
    float bg_first_frame = 0, bg_speed = 0;
    int32_t bg_speed_type = 0;
    // Instances layers: instance ids.
    std::vector<int32_t> instances;
    // Assets layers; an empty list writes offset 0 unless write_empty_lists is set.
    std::vector<RoomLayerTileSpec> tiles;
    std::vector<RoomLayerAssetSpec> sprites;
    std::vector<RoomLayerAssetSpec> sequences;
    std::vector<RoomLayerParticleSpec> particles;
    bool write_empty_lists = false;
    // Tilemap layers: cells row by row, coded in runs; raw_cells replaces the coding when set.
    int32_t tileset = -1, width = 0, height = 0;
    std::vector<uint32_t> cells;
    std::vector<uint8_t> raw_cells;
};

// Run-length codes cells: repeated words as (0x80 | count - 1, word), others as (count, words).
std::vector<uint8_t> encode_tile_runs(const std::vector<uint32_t>& cells);
// Writes the layer list (count, then record offsets) at the builder's position, followed by
// the records.
void write_room_layers(ChunkBuilder& c, const std::vector<RoomLayerSpec>& layers);

}  // namespace datapack
