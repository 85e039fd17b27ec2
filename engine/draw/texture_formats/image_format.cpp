// Format recognition by magic, the "RAW " header, halving and the global texture scale.
#include "engine/draw/texture_formats/image_format.h"

#include <algorithm>
#include <atomic>

#include "engine/core/memory_manager.h"

namespace {
std::atomic<int32_t> g_global_scale{1};

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

ImageFormat Image_DetectFormat(const uint8_t* blob, uint32_t size) {
    if (blob == nullptr || size < 3) return ImageFormat::Unknown;
    if (blob[0] == 0xFF && blob[1] == 0xD8 && blob[2] == 0xFF) return ImageFormat::JPEG;
    if (size < 4) return ImageFormat::Unknown;
    switch (read_u32(blob)) {
        case k_MagicPNG: return ImageFormat::PNG;
        case k_MagicGIF: return ImageFormat::GIF;
        case k_MagicDDS: return ImageFormat::DDS;
        case k_MagicRaw: return ImageFormat::Raw;
        case k_MagicQOI: return ImageFormat::QOI;
        case k_MagicQOIBzip2: return ImageFormat::QOIBzip2;
        case k_MagicRawPixels: return ImageFormat::RawPixels;
        default: return ImageFormat::Unknown;
    }
}

bool RawImage_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, bool* rgba4) {
    if (blob == nullptr || size < 16 || read_u32(blob) != k_MagicRaw) return false;
    uint32_t w = read_u32(blob + 4), h = read_u32(blob + 8);
    bool four = read_u32(blob + 12) == 1;
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    if (uint64_t(w) * uint64_t(h) * (four ? 2u : 4u) > uint64_t(size - 16)) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    *rgba4 = four;
    return true;
}

void Image_FreePixels(void* pixels) { MemoryManager_Free(pixels); }

void Image_HalveRGBA(int32_t new_width, int32_t new_height, uint8_t* destination, int32_t source_width,
                     int32_t source_height, const uint8_t* source) {
    if (destination == nullptr || source == nullptr || source_width <= 0 || source_height <= 0) return;
    // A destination larger than half the source reuses the last source row or column rather
    // than reading past the image.
    for (int32_t y = 0; y < new_height; ++y) {
        int32_t y0 = std::min(2 * y, source_height - 1), y1 = std::min(2 * y + 1, source_height - 1);
        for (int32_t x = 0; x < new_width; ++x) {
            int32_t x0 = std::min(2 * x, source_width - 1), x1 = std::min(2 * x + 1, source_width - 1);
            const uint8_t* a = source + (size_t(y0) * size_t(source_width) + size_t(x0)) * 4u;
            const uint8_t* b = source + (size_t(y0) * size_t(source_width) + size_t(x1)) * 4u;
            const uint8_t* c = source + (size_t(y1) * size_t(source_width) + size_t(x0)) * 4u;
            const uint8_t* d = source + (size_t(y1) * size_t(source_width) + size_t(x1)) * 4u;
            uint8_t out[4];
            for (int ch = 0; ch < 4; ++ch) out[ch] = uint8_t((a[ch] + b[ch] + c[ch] + d[ch]) / 4);
            uint8_t* dst = destination + (size_t(y) * size_t(new_width) + size_t(x)) * 4u;
            for (int ch = 0; ch < 4; ++ch) dst[ch] = out[ch];
        }
    }
}

void Texture_SetGlobalScale(int32_t scale) { g_global_scale.store(scale); }
int32_t Texture_GetGlobalScale() { return g_global_scale.load(); }

void Image_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height) {
    if (pixels == nullptr) return;
    for (int32_t scale = Texture_GetGlobalScale(); scale >= 2 && *width >= 2 && *height >= 2; scale /= 2) {
        int32_t w = *width / 2, h = *height / 2;
        Image_HalveRGBA(w, h, pixels, *width, *height, pixels);
        *width = w;
        *height = h;
    }
}
