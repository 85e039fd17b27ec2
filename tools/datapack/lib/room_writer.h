// The "ROOM" chunk writer: room records with their views and instance definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datapack/lib/room_layers_writer.h"

namespace datapack {

class DataFileWriter;
struct Manifest;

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
    bool views_enabled = false;  // flag 1 of the record's flag word
    std::vector<RoomViewSpec> views;
    std::vector<RoomInstanceSpec> instances;
    std::vector<RoomLayerSpec> layers;  // the layer list (version 2 and later)
    // Sequence indices the runner places on a "Sequence" layer (version 3 and later).
    std::vector<int32_t> sequences;
};

void write_room_chunk(DataFileWriter& file, const std::vector<RoomSpec>& rooms);

// The rooms of the manifest (placeholders become empty slots). Keys of a room entry: "width",
// "height", "speed", "colour", "caption", "persistent", "show_colour", "views_enabled",
// "code" (the room's creation code: a name X of its "creation_code" list, function
// knl_RoomCC_X; with "creation_code": true the room's code is knl_RoomCC_<room>_0_Create),
// "views" ({"visible", "view": [x, y, w, h], "port": [x, y, w, h], "object": name}) and
// "instances" ({"object": name, "x", "y", "id", "creation_code", "pre_create_code" (names
// X as above), "xscale", "yscale", "image_speed", "image_index", "colour", "angle"}).
// Instances without an "id" are numbered on from the highest id given so far, starting
// after game.instance_id_counter. "layers" lists the room's layers ({"name", "type":
// "background" | "instances" | "assets" | "tilemap" | "effect", "id" (default its place, from 1),
// "depth", "visible", "xoffset", "yoffset", "hspeed", "vspeed"; background layers "colour",
// "sprite", "htiled", "vtiled", "stretch", "foreground"; assets layers "sprites": [{"sprite",
// "x", "y", "xscale", "yscale", "colour", "speed", "frame", "rotation", "name"}]); an instance's
// "layer" key puts it on the instances layer of that name.
bool rooms_from_manifest(const Manifest& manifest, std::vector<RoomSpec>* out, std::string* error);
// The highest instance id the manifest's rooms place (0 when none, or when they do not read).
int32_t highest_room_instance_id(const Manifest& manifest);
// The writer-table entry: a "ROOM" chunk of the manifest's rooms (none without rooms).
bool write_room(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
