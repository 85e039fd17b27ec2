// CBitmap32: 32-bit working bitmaps with background removal, masking, cropping and resizing.
#include "engine/gfx/image/bitmap32.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/gfx/image/bitmap.h"

namespace {
constexpr uint32_t k_AlphaMask = 0xFF000000u;
constexpr uint32_t k_ColourMask = 0x00FFFFFFu;
bool transparent(uint32_t p) { return p < 0x1000000u; }
}  // namespace

void CBitmap32::clear() {
    MemoryManager_Free(m_pixels);
    m_pixels = nullptr;
    m_valid = 0;
    m_width = 0;
    m_height = 0;
    m_byte_size = 0;
}

bool CBitmap32::allocate(int32_t width, int32_t height) {
    clear();
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    if (width < 0 || height < 0 || bytes > 0x7FFFFFFF) return false;
    if (bytes != 0) {
        m_pixels = static_cast<uint32_t*>(KNL_ALLOC(bytes, false));
        if (m_pixels == nullptr) return false;
    }
    m_valid = 1;
    m_width = width;
    m_height = height;
    m_byte_size = int32_t(bytes);
    return true;
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!allocate(width, height)) return;
    // The colour keeps red in its low byte, and so do the pixels: every image this engine
    // decodes or reads back from a texture is red first, and texture pages take the words as
    // they are. Swapping the bytes here would draw a red fill blue.
    uint32_t word = k_AlphaMask | (colour & k_ColourMask);
    std::fill(m_pixels, m_pixels + size_t(width) * size_t(height), word);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool remove_background, bool smooth) {
    if (bitmap == nullptr) return;
    int32_t format = bitmap->GetFormat();
    if (format != k_BitmapFormat24bpp && format != k_BitmapFormat32bpp) return;
    int32_t width = bitmap->GetWidth();
    int32_t height = bitmap->GetHeight();
    int32_t stride = 0;
    uint8_t* row = nullptr;
    if (bitmap->LockPixels(0, &row, &stride) == nullptr || !allocate(width, height)) {
        clear();
        return;
    }
    int bpp = format == k_BitmapFormat24bpp ? 3 : 4;
    for (int32_t y = 0; y < height; ++y) {
        bitmap->LockPixels(y, &row, &stride);
        uint32_t* out = m_pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* s = row + size_t(x) * bpp;
            out[x] = k_AlphaMask | uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
        }
    }
    bitmap->UnlockPixels();
    if (remove_background) this->remove_background(smooth);
}

void CBitmap32::InitFromTBitmapConverted(IBitmap* bitmap, bool remove_background, bool smooth) {
    clear();
    if (bitmap == nullptr) return;
    int32_t format = bitmap->GetFormat();
    if (format >= k_BitmapFormat1bpp && format <= k_BitmapFormat16bpp) {
        TBitmap copy;
        copy.CopyFrom(bitmap);
        *this = CBitmap32(&copy, remove_background, smooth);
    } else {
        *this = CBitmap32(bitmap, remove_background, smooth);
    }
}

void CBitmap32::InitFromTBitmap(IBitmap* bitmap, bool remove_background, bool smooth) {
    clear();
    if (bitmap == nullptr || bitmap->GetFormat() != k_BitmapFormat32bpp) return;
    int32_t width = bitmap->GetWidth();
    int32_t height = bitmap->GetHeight();
    int32_t stride = 0;
    uint8_t* row = nullptr;
    if (bitmap->LockPixels(0, &row, &stride) == nullptr || !allocate(width, height)) {
        clear();
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        bitmap->LockPixels(y, &row, &stride);
        std::memcpy(m_pixels + size_t(y) * size_t(width), row, size_t(width) * 4u);
    }
    bitmap->UnlockPixels();
    if (remove_background) this->remove_background(smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool remove_background, bool smooth, bool direct) {
    if (direct) {
        InitFromTBitmap(bitmap, remove_background, smooth);
    } else {
        InitFromTBitmapConverted(bitmap, remove_background, smooth);
    }
}

CBitmap32::CBitmap32(const CBitmap32& other) {
    if (!other.IsValid()) {
        m_width = other.m_width;
        m_height = other.m_height;
        return;
    }
    if (allocate(other.m_width, other.m_height) && m_byte_size != 0)
        std::memcpy(m_pixels, other.m_pixels, size_t(m_byte_size));
}

CBitmap32::CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A rectangle reaching outside the source (a negative origin included) gives nothing.
    if (!other.IsValid() || x < 0 || y < 0 || w < 0 || h < 0) return;
    if (int64_t(x) + w > other.m_width || int64_t(y) + h > other.m_height) return;
    if (!allocate(w, h)) return;
    for (int32_t row = 0; row < h; ++row) {
        std::memcpy(m_pixels + size_t(row) * size_t(w),
                    other.m_pixels + size_t(y + row) * size_t(other.m_width) + size_t(x), size_t(w) * 4u);
    }
}

CBitmap32& CBitmap32::operator=(const CBitmap32& other) {
    if (this == &other) return *this;
    clear();
    if (other.m_valid && allocate(other.m_width, other.m_height)) {
        if (m_byte_size != 0) std::memcpy(m_pixels, other.m_pixels, size_t(m_byte_size));
    } else {
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

CBitmap32::~CBitmap32() { clear(); }

uint32_t* CBitmap32::GetBits(int32_t* out_byte_size) const {
    if (out_byte_size != nullptr) *out_byte_size = m_byte_size;
    return m_pixels;
}

BitmapBounds CBitmap32::GetOpaqueBounds() const {
    if (!m_valid || m_width == 0 || m_height == 0) return {0, 0, 0, 0};
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint32_t* row = m_pixels + size_t(y) * size_t(m_width);
        for (int32_t x = 0; x < m_width; ++x) {
            if ((row[x] & k_AlphaMask) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {float(left), float(top), float(right), float(bottom)};
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!m_valid) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(k_BitmapFormat32bpp);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    if (bitmap->LockPixels(0, &row, &stride) == nullptr) {
        delete bitmap;
        return nullptr;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        bitmap->LockPixels(y, &row, &stride);
        // Pixel words are stored little-endian, byte 0 first.
        std::memcpy(row, m_pixels + size_t(y) * size_t(m_width), size_t(m_width) * 4u);
    }
    bitmap->UnlockPixels();
    return bitmap;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& mask) {
    if (!m_valid || !mask.m_valid) return;
    int32_t w = std::min(m_width, mask.m_width);
    int32_t h = std::min(m_height, mask.m_height);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = m_pixels + size_t(y) * size_t(m_width);
        const uint32_t* mrow = mask.m_pixels + size_t(y) * size_t(mask.m_width);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t m = mrow[x];
            uint32_t level = ((m & 0xFF) + ((m >> 8) & 0xFF) + ((m >> 16) & 0xFF)) / 3;
            uint32_t alpha = std::min(row[x] >> 24, level);
            row[x] = (row[x] & k_ColourMask) | alpha << 24;
        }
    }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!m_valid || width <= 0 || height <= 0) return;
    if (width == m_width && height == m_height) return;
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    if (bytes > 0x7FFFFFFF) return;
    auto* out = static_cast<uint32_t*>(KNL_ALLOC(bytes, false));
    if (out == nullptr) return;
    for (int32_t y = 0; y < height; ++y) {
        int64_t sy = int64_t(y) * m_height / height;
        for (int32_t x = 0; x < width; ++x) {
            int64_t sx = int64_t(x) * m_width / width;
            out[size_t(y) * size_t(width) + size_t(x)] = m_pixels[size_t(sy) * size_t(m_width) + size_t(sx)];
        }
    }
    MemoryManager_Free(m_pixels);
    m_pixels = out;
    m_width = width;
    m_height = height;
    m_byte_size = int32_t(bytes);
}

void CBitmap32::remove_background(bool smooth) {
    if (!m_valid || m_width == 0 || m_height == 0) return;
    const int32_t w = m_width, h = m_height;
    uint32_t* p = m_pixels;
    // The key colour is the first pixel of the last row.
    const uint32_t key = p[size_t(w) * size_t(h - 1)] & k_ColourMask;
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        if ((p[i] & k_ColourMask) == key) p[i] &= k_ColourMask;

    // Transparent pixels take a neighbour's colour so that filtering does not bleed the key
    // colour into the visible edge.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& px = p[size_t(y) * w + x];
            if (!transparent(px)) continue;
            const uint32_t* pick = nullptr;
            if (x > 0 && !transparent(p[size_t(y) * w + x - 1])) pick = &p[size_t(y) * w + x - 1];
            else if (x + 1 < w && !transparent(p[size_t(y) * w + x + 1])) pick = &p[size_t(y) * w + x + 1];
            else if (y > 0 && !transparent(p[size_t(y - 1) * w + x])) pick = &p[size_t(y - 1) * w + x];
            else if (y + 1 < h && !transparent(p[size_t(y + 1) * w + x])) pick = &p[size_t(y + 1) * w + x];
            if (pick != nullptr) px = (px & k_AlphaMask) | (*pick & k_ColourMask);
        }
    }
    if (!smooth) return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (!transparent(p[size_t(y) * w + x])) continue;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    uint32_t& q = p[size_t(ny) * w + nx];
                    if ((q >> 24) >= 32) q -= 32u << 24;
                }
            }
        }
    }
}
