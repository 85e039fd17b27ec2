// Ogg Vorbis encoding for the datapack command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// Interleaved 16-bit samples to an Ogg Vorbis file image (quality 0.4).
bool encode_ogg_vorbis(const std::vector<int16_t>& samples, int channels, int rate, std::vector<uint8_t>* out,
                       std::string* error);

} // namespace datapack
