// Writers of the texture-page chunks: "TPAG" entries, "TXTR" pages with their images embedded
// (PNG or the QOI-style formats) or left to page files, and "EMBI" named embedded images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

enum class PageEncoding { Png, Qoi, QoiBzip2, External };

struct TexturePageSpec {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height pixels, bytes red, green, blue, alpha
    // Pixels kept elsewhere and shared (large generated pages), used when `rgba` is empty.
    std::shared_ptr<const std::vector<uint8_t>> shared;
    const std::vector<uint8_t>& pixels() const { return rgba.empty() && shared ? *shared : rgba; }
    PageEncoding encoding = PageEncoding::Png;
    uint32_t flags = 0;         // bit 0 goes to the page creation
    uint32_t mip_count = 0;
    int32_t group = 0;
};

// One entry; page is the index of its page in the TXTR chunk.
struct TextureEntrySpec {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xoffset = 0, yoffset = 0, target_width = 0, target_height = 0;
    int16_t bounding_width = 0, bounding_height = 0;
    int16_t page = 0;
};

// A named embedded image. Its entry is stored inside the EMBI chunk (offsets reach only into
// the chunk being written), with its page as a TXTR index: data-file pages get ids equal to
// their TXTR indices on a fresh page table.
struct EmbeddedImageSpec {
    std::string name;
    TextureEntrySpec entry;
};

struct TextureSet {
    std::vector<TexturePageSpec> pages;
    std::vector<TextureEntrySpec> entries;
    std::vector<EmbeddedImageSpec> embedded;
};

// "TPAG": u32 count, count entry offsets, then the 22-byte entries.
void write_tpag_chunk(const TextureSet& set, DataFileWriter& file);
// "TXTR": u32 count, count record offsets, 28-byte records, then the encoded images. False
// when an image cannot be encoded (its size or pixel count is wrong).
bool write_txtr_chunk(const TextureSet& set, DataFileWriter& file, std::string* error);
// "EMBI": version 1, count, {name, entry} offsets, then the entries.
void write_embi_chunk(const TextureSet& set, DataFileWriter& file);
// All three in the order the reader needs (TPAG before TXTR); EMBI only when there are images.
bool write_texture_chunks(const TextureSet& set, DataFileWriter& file, std::string* error);

// The manifest's "textures" object: {"pages": [{"width", "height", "encoding": "png" | "qoi" |
// "qoi_bzip2" | "external", "colour": [r, g, b, a], "checker": {"cell": n, "colour": [r, g, b,
// a]}, "rects": [[x, y, w, h, colour]], "ellipses": [[centre x, centre y, radius x, radius y,
// colour]], "group", "mips", "flags"}], "entries": [[x, y, w, h, xoffset, yoffset, target w,
// target h, bounding w, bounding h, page]], "embedded": [{"name", "entry": [...]}]}. No
// "textures" gives an empty set.
bool texture_set_from_manifest(const Manifest& manifest, TextureSet* out, std::string* error);

// Writer-table rows: nothing is written when the manifest has no textures.
bool write_tpag(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_txtr(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_embi(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
