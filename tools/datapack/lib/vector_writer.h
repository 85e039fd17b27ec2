// Vector sprite data blocks: shapes of solid-filled triangles and lines placed by a timeline
// of frames, written in the block layout the runner reads (the SPRT record of a vector sprite
// and ".qjs" files). Positions are given in pixels and written in twips (20 to a pixel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;

namespace datapack {

struct Manifest;
struct SpriteSpec;

struct VectorSubshapeSpec {
    int32_t fill = -1, line = -1;                  // style indices, -1 none
    std::vector<float> fill_verts, line_verts;     // (x, y) pairs in pixels
    std::vector<uint32_t> fill_tris, line_tris;    // index triples
    std::vector<uint32_t> fill_fringe;             // index pairs (version 5 and up)
    std::vector<float> fill_offsets;               // (dx, dy) per fill vertex
};

struct VectorShapeSpec {
    uint32_t id = 1;
    std::vector<uint32_t> fills;  // solid colours, red in the low byte, alpha in the top byte
    std::vector<uint32_t> lines;  // line colours
    std::vector<VectorSubshapeSpec> subshapes;
};

struct VectorObjectSpec {
    int32_t item = 0;
    int32_t depth = 1, clip_depth = 0;
    int32_t mul[4] = {256, 256, 256, 256};  // red, green, blue, alpha
    int32_t add[4] = {0, 0, 0, 0};
    float matrix[6] = {1, 0, 0, 0, 1, 0};   // a, b, c (x' = a x + b y + c, pixels), d, e, f
    bool drawn = true;
};

struct VectorSpec {
    int32_t version = 8;
    std::vector<VectorShapeSpec> shapes;
    std::vector<std::vector<VectorObjectSpec>> frames;
    float bounds[4] = {0, 0, 0, 0};  // left, right, top, bottom in pixels
    int32_t width = 0, height = 0;   // mask size
    std::vector<std::vector<uint8_t>> masks;  // run-length coded
};

// The data block: header word (with the version), no JPEG tables, the shapes as items, the
// timeline, its frames and the masks.
std::vector<uint8_t> build_vector_block(const VectorSpec& spec);

// The manifest's "vector" key of a sprite: {"shapes": [{"fills": [[r, g, b, a]], "lines":
// [[r, g, b, a]], "subshapes": [{"fill", "line", "verts": [[x, y]], "tris": [[a, b, c]],
// "line_verts", "line_tris"}]}], "frames": [[{"shape", "depth", "clip_depth", "x", "y",
// "xscale", "yscale", "multiply": [r, g, b, a], "add": [r, g, b, a]}]], "bounds": [left, top,
// right, bottom]}. Fills the sprite's type, block and size.
bool vector_from_manifest(const std::string& sprite, json_object* o, SpriteSpec* out, std::string* error);

}  // namespace datapack
