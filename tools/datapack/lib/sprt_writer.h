// The SPRT chunk writer: sprite records whose frames are texture-page entries of the TPAG
// chunk, with their collision masks, in the plain or the versioned record form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;
struct TextureSet;
struct SequenceSpec;

struct SpriteSpec {
    bool present = true;      // false: an empty slot (record offset 0)
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bbox_mode = 0;
    int32_t collision_kind = 1;
    int32_t xorigin = 0, yorigin = 0;
    // 0: the plain form with the frame count at 56; -2: the plain form with 0 at 56 and the
    // count at 60; 1 to 3: the versioned form of that header version.
    int32_t version = 1;
    int32_t sprite_type = 0;
    float speed = 30.0f;
    int32_t speed_type = 0;
    std::vector<int32_t> frames;              // TPAG entry indices; -1 writes an offset of 0
    std::vector<std::vector<uint8_t>> masks;  // each height x ((width + 7) / 8) bytes
    // The nine-slice block (version 3): left, top, right, bottom, enabled, then the tile modes
    // of the left, top, right and bottom edges and the centre.
    bool has_nine_slice = false;
    int32_t nine_slice[10] = {};
    // A vector sprite's data block (sprite_type 1), written after the version word; with
    // vector_version 8 and up, vector_entries are its texture entries.
    int32_t vector_version = 8;
    std::vector<int32_t> vector_entries;
    std::vector<uint8_t> vector_block;
    // A skeleton sprite's block (sprite_type 2), written after its frame list: frames are the
    // texture entries of its atlas pages.
    std::vector<uint8_t> skeleton_block;
    // A sequence the sprite carries (versioned form 2 and up), written after the records.
    std::shared_ptr<SequenceSpec> sequence;
};

// The SPRT payload: count, record offsets, the records. Frame entries are references into the
// TPAG chunk of tpag_count entries. False when a mask has the wrong size.
bool write_sprt_chunk(const std::vector<SpriteSpec>& sprites, uint32_t tpag_count, DataFileWriter& file,
                      std::string* error);

// Packs a w x h mask from a predicate over pixels, most significant bit leftmost.
template <typename Solid>
std::vector<uint8_t> pack_mask(int32_t w, int32_t h, Solid solid)
{
    const int32_t stride = (w + 7) / 8;
    std::vector<uint8_t> mask(size_t(stride) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (solid(x, y)) mask[size_t(y * stride + x / 8)] |= uint8_t(0x80u >> (x & 7));
    return mask;
}

// The manifest's sprites (see content/MANIFEST.md); masks of precise sprites come from the
// alpha of their frames' pixels in the texture set.
bool sprites_from_manifest(const Manifest& manifest, const TextureSet& set, std::vector<SpriteSpec>* out,
                           std::string* error);

// Writer-table row: nothing is written when the manifest has no sprites.
bool write_sprt(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
