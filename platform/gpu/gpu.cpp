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
    }
    return 4;
}

}  // namespace platform::gpu
