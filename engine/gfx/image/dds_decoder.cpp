// DDS header reading and the copy of block-compressed data (BC3 and BC7 only).
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/gfx/image/image_decoders.h"

namespace {

constexpr uint32_t k_HeaderEnd = 128;     // magic + 124-byte header
constexpr uint32_t k_Dx10HeaderEnd = 148; // plus the 20-byte DX10 extension
constexpr uint32_t k_DxgiBC7Unorm = 98;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The offset of the data for a supported four-character code, or 0.
uint32_t data_offset(const uint8_t* blob, uint32_t size) {
    if (blob == nullptr || size < k_HeaderEnd) return 0;
    uint32_t code = read_u32(blob + 84);
    if (code == fourcc("DXT5")) return k_HeaderEnd;
    if (code == fourcc("DX10") && size >= k_Dx10HeaderEnd && read_u32(blob + 128) == k_DxgiBC7Unorm)
        return k_Dx10HeaderEnd;
    return 0;
}

}  // namespace

bool DDS_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, int32_t* format) {
    if (blob == nullptr || size < k_HeaderEnd) return false;
    if (read_u32(blob + 4) != 124 || read_u32(blob + 76) != 32 || read_u32(blob + 80) != 4) return false;
    uint32_t code = read_u32(blob + 84);
    int32_t kind;
    if (code == fourcc("DXT5")) {
        kind = k_DDSFormatBC3;
    } else if (code == fourcc("DX10")) {
        // Only BC7 is carried in the DX10 form; other DXGI formats are refused.
        if (size < k_Dx10HeaderEnd || read_u32(blob + 128) != k_DxgiBC7Unorm) return false;
        kind = k_DDSFormatBC7;
    } else {
        return false;
    }
    *height = int32_t(read_u32(blob + 12));
    *width = int32_t(read_u32(blob + 16));
    *format = kind;
    return true;
}

uint8_t* DDS_ReadPixels(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    uint32_t offset = data_offset(blob, size);
    if (offset == 0 || *width <= 0 || *height <= 0) return nullptr;
    // BC3 and BC7 both spend one byte per pixel (16 bytes per 4 x 4 block).
    uint64_t bytes = uint64_t(*width) * uint64_t(*height);
    if (bytes > uint64_t(size - offset)) return nullptr;
    auto* out = static_cast<uint8_t*>(KNL_ALLOC(bytes, false));
    if (out == nullptr) return nullptr;
    std::memcpy(out, blob + offset, size_t(bytes));
    return out;
}

void DDS_FreePixels(void* pixels) { MemoryManager_Free(pixels); }
