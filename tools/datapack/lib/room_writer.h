// The "ROOM" chunk writer: room records with their views and instance definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;

struct RoomInstanceSpec {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 0;
    int32_t creation_code = -1, pre_create_code = -1;
    float xscale = 1, yscale = 1, image_speed = 1;
    int32_t image_index = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
};

struct RoomViewSpec {
    bool visible = false;
    int32_t view[4] = {0, 0, 640, 480};
    int32_t port[4] = {0, 0, 640, 480};
    int32_t border_h = 32, border_v = 32, speed_h = -1, speed_v = -1, object = -1;
};

struct RoomSpec {
    bool present = true;  // false leaves the slot empty (offset 0)
    std::string name;
    std::string caption;
    uint32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool show_colour = true;
    int32_t creation_code = -1;
    uint16_t flags = 0;
    int16_t version = 2;  // 2 writes an empty layer list
    std::vector<RoomViewSpec> views;
    std::vector<RoomInstanceSpec> instances;
};

void write_room_chunk(DataFileWriter& file, const std::vector<RoomSpec>& rooms);

} // namespace datapack
