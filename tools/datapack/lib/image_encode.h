// Encoders of texture-page images: PNG, the QOI-style "fioq" format and its bzip2 form "2zoq".
// Every encoder takes width x height RGBA8 pixels (bytes red, green, blue, alpha; rows from
// the top) and appends nothing on failure.
#pragma once

#include <cstdint>
#include <vector>

namespace datapack {

enum class PngColour {
    RGBA,
    RGB,        // alpha dropped
    Grey,       // the red channel as grey
    GreyAlpha,  // red as grey, with alpha
    Palette,    // at most 256 distinct colours; alpha goes into a transparency chunk
};

struct PngOptions {
    PngColour colour = PngColour::RGBA;
    int bit_depth = 8;       // 8 or 16 (16 repeats each byte; not for Palette)
    bool interlace = false;  // Adam7
};

// False when the image cannot be written in the asked form (too many colours for a palette,
// a zero size, a libpng error).
bool encode_png(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out,
                const PngOptions& options = {});

// The op stream of the QOI-style format behind its 12-byte header; sizes 1..65535.
bool encode_qoi(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out);

// A "fioq" image compressed as one bzip2 stream behind a "2zoq" header (the u32 at 8 is the
// size of the inner image).
bool encode_qoi_bzip2(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out);

}  // namespace datapack
