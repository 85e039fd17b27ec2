// TBitmap and BitmapLoader: raw bitmap blocks with a DIB-style header.
#include "engine/gfx/image/bitmap.h"

#include <cstring>

#include "engine/core/memory_manager.h"

namespace {

// Offsets inside the 52-byte header (the BMP file header lacks its two signature bytes, so
// every BITMAPINFOHEADER field sits 12 bytes in).
constexpr int k_OffFileSize = 0;
constexpr int k_OffPixelOffset = 8;
constexpr int k_OffInfoSize = 12;
constexpr int k_OffWidth = 16;
constexpr int k_OffHeight = 20;
constexpr int k_OffPlanes = 24;
constexpr int k_OffBitCount = 26;
constexpr int k_OffImageSize = 32;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void write_u32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void write_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

int32_t format_from_bits(int32_t bits) {
    switch (bits) {
        case 1: return k_BitmapFormat1bpp;
        case 4: return k_BitmapFormat4bpp;
        case 8: return k_BitmapFormat8bpp;
        case 15: return k_BitmapFormat15bpp;
        case 16: return k_BitmapFormat16bpp;
        case 24: return k_BitmapFormat24bpp;
        default: return k_BitmapFormat32bpp;
    }
}

// Reads a block's header and checks that the rows it announces lie inside the block.
// Gives false for a block that would make the bitmap read past its end.
struct HeaderView {
    int32_t width, height, format, stride, pixel_offset;
};
bool read_header(const uint8_t* block, int32_t block_size, HeaderView* out) {
    if (block == nullptr || block_size < k_BitmapHeaderSize) return false;
    int32_t width = int32_t(read_u32(block + k_OffWidth));
    int32_t height = int32_t(read_u32(block + k_OffHeight));
    uint32_t offset = read_u32(block + k_OffPixelOffset);
    if (width < 0 || height < 0 || offset < uint32_t(k_BitmapHeaderSize)) return false;
    int32_t format = format_from_bits(read_u16(block + k_OffBitCount));
    int32_t stride = Bitmap_StrideFor(format, width);
    uint64_t need = uint64_t(offset) + uint64_t(stride) * uint64_t(height);
    if (need > uint64_t(block_size)) return false;
    *out = {width, height, format, stride, int32_t(offset)};
    return true;
}

}  // namespace

int32_t Bitmap_StrideFor(int32_t format, int32_t width) {
    switch (format) {
        case k_BitmapFormat1bpp: return width / 8;
        case k_BitmapFormat4bpp: return width / 2;
        case k_BitmapFormat8bpp: return width;
        case k_BitmapFormat15bpp:
        case k_BitmapFormat16bpp: return 2 * width;
        case k_BitmapFormat24bpp: return 3 * width;
        default: return 4 * width;
    }
}

int32_t Bitmap_BitsFor(int32_t format) {
    switch (format) {
        case k_BitmapFormat1bpp: return 1;
        case k_BitmapFormat4bpp: return 4;
        case k_BitmapFormat8bpp: return 8;
        case k_BitmapFormat15bpp: return 15;
        case k_BitmapFormat16bpp: return 16;
        case k_BitmapFormat24bpp: return 24;
        default: return 32;
    }
}

void Bitmap_WriteHeader(uint8_t* block, uint32_t block_size, int32_t width, int32_t height,
                        int32_t bit_count) {
    std::memset(block, 0, k_BitmapHeaderSize);
    // The file size counts the two signature bytes this block leaves out.
    write_u32(block + k_OffFileSize, block_size + 2);
    write_u32(block + k_OffPixelOffset, k_BitmapHeaderSize);
    write_u32(block + k_OffInfoSize, 40);
    write_u32(block + k_OffWidth, uint32_t(width));
    write_u32(block + k_OffHeight, uint32_t(height));
    write_u16(block + k_OffPlanes, 1);
    write_u16(block + k_OffBitCount, uint16_t(bit_count));
    write_u32(block + k_OffImageSize, block_size - k_BitmapHeaderSize);
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() { MemoryManager_Free(m_block); }

void TBitmap::recompute_stride() { m_stride = Bitmap_StrideFor(m_format, m_width); }

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    ++m_change_counter;
    recompute_stride();
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    ++m_change_counter;
    recompute_stride();
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format;
    ++m_change_counter;
    recompute_stride();
}

uint8_t* TBitmap::LockPixels(int32_t row, uint8_t** out_row, int32_t* out_stride) {
    if (out_row != nullptr) *out_row = nullptr;
    if (out_stride != nullptr) *out_stride = m_stride;
    if (m_width < 0 || m_height < 0) return nullptr;
    uint64_t rows_bytes = uint64_t(m_stride) * uint64_t(m_height);
    if (m_block == nullptr) {
        uint64_t size = k_BitmapHeaderSize + rows_bytes;
        if (size > 0x7FFFFFFF) return nullptr;
        m_block = static_cast<uint8_t*>(KNL_ALLOC(size, true));
        if (m_block == nullptr) return nullptr;
        m_block_size = int32_t(size);
        // The header records this bitmap's real bit count, so that a copy made from the block
        // reads rows of the same size.
        Bitmap_WriteHeader(m_block, uint32_t(size), m_width, m_height, Bitmap_BitsFor(m_format));
        m_pixels = m_block + k_BitmapHeaderSize;
    }
    // A size or format changed after the block was made may no longer fit it.
    if (uint64_t(m_pixels - m_block) + rows_bytes > uint64_t(m_block_size)) return nullptr;
    if (out_row != nullptr && row >= 0 && row < m_height) *out_row = m_pixels + int64_t(row) * m_stride;
    return m_pixels;
}

void TBitmap::FreePixels() {
    MemoryManager_Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_block_size = 0;
    ++m_change_counter;
}

void TBitmap::adopt_block(uint8_t* block, int32_t block_size, int32_t pixel_offset) {
    m_block = block;
    m_block_size = block_size;
    m_pixels = block + pixel_offset;
}

void TBitmap::AttachPixels(uint8_t* block, int32_t block_size) {
    MemoryManager_Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_block_size = 0;
    ++m_change_counter;
    HeaderView h{};
    // Attached blocks are always 32-bit; the header must hold that many rows.
    if (block != nullptr && read_header(block, block_size, &h) &&
        uint64_t(h.pixel_offset) + uint64_t(h.width) * 4u * uint64_t(h.height) <= uint64_t(block_size)) {
        adopt_block(block, block_size, h.pixel_offset);
        m_width = h.width;
        m_height = h.height;
    } else {
        // A block whose rows would run past its end is refused (we own it, so it goes).
        MemoryManager_Free(block);
        m_width = 0;
        m_height = 0;
    }
    m_format = k_BitmapFormat32bpp;
    m_stride = 4 * m_width;
}

void TBitmap::CopyFrom(IBitmap* source) {
    FreePixels();
    if (source == nullptr) return;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    recompute_stride();
    auto* src = dynamic_cast<TBitmap*>(source);
    if (src != nullptr && src->m_block != nullptr) {
        HeaderView h{};
        if (read_header(src->m_block, src->m_block_size, &h)) {
            auto* copy = static_cast<uint8_t*>(KNL_ALLOC(uint64_t(src->m_block_size), false));
            if (copy != nullptr) {
                std::memcpy(copy, src->m_block, size_t(src->m_block_size));
                // Blocks of this program keep their rows at the header's pixel offset, the
                // same rule AttachPixels uses.
                adopt_block(copy, src->m_block_size, h.pixel_offset);
                m_width = h.width;
                m_height = h.height;
                m_format = h.format;
                recompute_stride();
            }
        }
    }
    ++m_change_counter;
}

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width < 0 || height < 0) return;
    uint64_t size = k_BitmapHeaderSize + uint64_t(width) * uint64_t(height) * 4u;
    if (size > 0x7FFFFFFF) return;
    m_block = static_cast<uint8_t*>(KNL_ALLOC(size, false));
    if (m_block == nullptr) return;
    m_block_size = int32_t(size);
    Bitmap_WriteHeader(m_block, uint32_t(size), width, height, 32);
    std::memcpy(m_block + k_BitmapHeaderSize, pixels, size - k_BitmapHeaderSize);
    m_frame_count = 1;
}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(m_block); }

IBitmap* BitmapLoader::CreateFrameBitmap(int32_t frame) {
    if (frame < 0 || frame >= m_frame_count || m_block == nullptr) return nullptr;
    auto* copy = static_cast<uint8_t*>(KNL_ALLOC(uint64_t(m_block_size), false));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, m_block, size_t(m_block_size));
    TBitmap* bitmap = TBitmap_Create();
    bitmap->AttachPixels(copy, m_block_size);
    return bitmap;
}
