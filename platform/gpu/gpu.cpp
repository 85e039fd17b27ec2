// Helpers shared by every graphics back end.
#include "platform/gpu/gpu.h"

namespace platform::gpu {

int FormatBytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::Rgba8: return 4;
        case TextureFormat::R8: return 1;
        case TextureFormat::Rg8: return 2;
        case TextureFormat::Rgba16F: return 8;
        case TextureFormat::R16F: return 2;
        case TextureFormat::R32F: return 4;
        case TextureFormat::Rgba32F: return 16;
        case TextureFormat::Bgra4: return 2;
        default: return 0;
    }
}

int FormatBlockBytes(TextureFormat format) {
    switch (format) {
        case TextureFormat::Bc1: return 8;
        case TextureFormat::Bc2: case TextureFormat::Bc3: case TextureFormat::Bc7: return 16;
        default: return 0;
    }
}

size_t TextureLevelBytes(TextureFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    if (const int block = FormatBlockBytes(format))
        return size_t((width + 3) / 4) * size_t((height + 3) / 4) * size_t(block);
    return size_t(width) * size_t(height) * size_t(FormatBytesPerPixel(format));
}

}  // namespace platform::gpu
