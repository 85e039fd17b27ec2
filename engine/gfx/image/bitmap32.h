// CBitmap32: the 32-bit working bitmap of sprites and surfaces.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

// Bounding box of the opaque pixels (inclusive pixel coordinates).
struct BitmapBounds {
    float left, top, right, bottom;
};

// A pixel word keeps the source's three colour bytes in bits 0-23 and alpha in bits 24-31;
// rows run from the top. An invalid bitmap holds no pixels and its operations do nothing.
class CBitmap32 {
public:
    CBitmap32() = default;
    // Every pixel opaque in the colour (red in bits 0-7 of the colour); sizes below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // From a 24- or 32-bit bitmap: colour bytes 0-2 kept, alpha 255; then background removal.
    CBitmap32(IBitmap* bitmap, bool remove_background, bool smooth);
    // InitFromTBitmap when direct, else InitFromTBitmapConverted.
    CBitmap32(IBitmap* bitmap, bool remove_background, bool smooth, bool direct);
    CBitmap32(const CBitmap32& other);
    // The w x h rectangle of other at (x, y); empty when it does not lie inside other.
    CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h);
    CBitmap32& operator=(const CBitmap32& other);
    ~CBitmap32();

    // Formats 1-5 go through a CopyFrom copy first; the 24/32-bit constructor then applies.
    void InitFromTBitmapConverted(IBitmap* bitmap, bool remove_background, bool smooth);
    // Format 7 only: rows copied as they are, alpha kept.
    void InitFromTBitmap(IBitmap* bitmap, bool remove_background, bool smooth);

    bool IsValid() const { return m_valid != 0; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel block and its byte size.
    uint32_t* GetBits(int32_t* out_byte_size) const;
    BitmapBounds GetOpaqueBounds() const;
    // A new 32-bit TBitmap (the caller owns it) or null when invalid.
    TBitmap* ToTBitmap() const;
    void SetAlphaFromBitmap(const CBitmap32& mask);
    void Resize(int32_t width, int32_t height);

private:
    void clear();
    bool allocate(int32_t width, int32_t height);
    void remove_background(bool smooth);

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byte_size = 0;
    uint32_t* m_pixels = nullptr;
};
