// CPU mip chain: successive halvings of an RGBA8 image by truncated channel means.
#include "engine/gfx/image/mip_chain.h"

#include <algorithm>

namespace {

// Per-channel sums of packed words: the channels are split into two lanes of 16-bit fields so
// that four words can be added without carries crossing channels.
uint32_t mean2(uint32_t a, uint32_t b) {
    uint32_t even = ((a & 0x00FF00FFu) + (b & 0x00FF00FFu)) >> 1 & 0x00FF00FFu;
    uint32_t odd = (((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu)) >> 1 & 0x00FF00FFu;
    return even | odd << 8;
}

uint32_t mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t even = ((a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu)) >> 2 &
                    0x00FF00FFu;
    uint32_t odd = (((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                    ((d >> 8) & 0x00FF00FFu)) >> 2 & 0x00FF00FFu;
    return even | odd << 8;
}

}  // namespace

int32_t Mip_LevelCount(int32_t width, int32_t height, int32_t mip_limit) {
    int32_t longest = std::max(width, height);
    int32_t levels = 1;
    while (longest > 1) {
        longest /= 2;
        ++levels;
    }
    if (mip_limit >= 1 && levels > mip_limit + 1) levels = mip_limit + 1;
    return levels;
}

std::vector<MipLevel> Mip_BuildChain(const uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t level_count) {
    std::vector<MipLevel> chain;
    if (pixels == nullptr || width <= 0 || height <= 0 || level_count < 1) return chain;
    chain.reserve(size_t(level_count));
    chain.push_back({width, height, std::vector<uint32_t>(pixels, pixels + size_t(width) * size_t(height))});
    while (int32_t(chain.size()) < level_count) {
        const MipLevel& prev = chain.back();
        if (prev.width == 1 && prev.height == 1) break;
        MipLevel next;
        next.width = std::max(1, prev.width / 2);
        next.height = std::max(1, prev.height / 2);
        next.pixels.resize(size_t(next.width) * size_t(next.height));
        const uint32_t* src = prev.pixels.data();
        if (prev.width == 1 || prev.height == 1) {
            // A single row or column: pixel i is the mean of the pair 2i, 2i + 1.
            for (size_t i = 0; i < next.pixels.size(); ++i) next.pixels[i] = mean2(src[2 * i], src[2 * i + 1]);
        } else {
            for (int32_t y = 0; y < next.height; ++y) {
                const uint32_t* r0 = src + size_t(2 * y) * size_t(prev.width);
                const uint32_t* r1 = r0 + prev.width;
                for (int32_t x = 0; x < next.width; ++x)
                    next.pixels[size_t(y) * size_t(next.width) + size_t(x)] =
                        mean4(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
            }
        }
        chain.push_back(std::move(next));
    }
    return chain;
}
