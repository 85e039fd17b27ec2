// The mip chain of an RGBA8 image, built on the CPU before upload.
#pragma once

#include <cstdint>
#include <vector>

// One level: width x height pixel words (bytes red, green, blue, alpha), rows from the top.
struct MipLevel {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Levels of a full chain for the size: 1 + the halvings that bring the longer side to 1;
// a mip limit N >= 1 caps the chain at N + 1 levels.
int32_t Mip_LevelCount(int32_t width, int32_t height, int32_t mip_limit);

// Level 0 (a copy of the source) and up to level_count - 1 smaller levels, each half the size
// of the one before (at least 1). A level with a side of 1 averages pixel pairs; any other
// averages 2 x 2 blocks; channels are averaged separately and truncated. Stops at 1 x 1.
std::vector<MipLevel> Mip_BuildChain(const uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t level_count);
