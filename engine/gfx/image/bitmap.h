// Raw bitmaps with a DIB-style header (TBitmap) and the loader that hands out frame bitmaps.
#pragma once

#include <cstdint>

// Pixel formats of a TBitmap; anything outside 1..6 is treated as 32-bit.
enum TBitmapFormat : int32_t {
    k_BitmapFormat1bpp = 1,
    k_BitmapFormat4bpp = 2,
    k_BitmapFormat8bpp = 3,
    k_BitmapFormat15bpp = 4,
    k_BitmapFormat16bpp = 5,
    k_BitmapFormat24bpp = 6,
    k_BitmapFormat32bpp = 7,
};

// Bytes of the header in front of the pixel rows: a BMP file header without its two
// signature bytes (12 bytes) and a 40-byte BITMAPINFOHEADER.
constexpr int32_t k_BitmapHeaderSize = 52;

// Row stride of a format at a width (no row alignment, integer division).
int32_t Bitmap_StrideFor(int32_t format, int32_t width);
// Bits per pixel of a format as stored in the header's bit count.
int32_t Bitmap_BitsFor(int32_t format);
// Writes the 52-byte header for width x height pixels of the given bit count, pixels at 52.
void Bitmap_WriteHeader(uint8_t* block, uint32_t block_size, int32_t width, int32_t height,
                        int32_t bit_count);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    // Gives the address of the row and the stride; makes a zeroed block on first use.
    // Returns the pixel base, or null when the rows do not fit the block.
    virtual uint8_t* LockPixels(int32_t row, uint8_t** out_row, int32_t* out_stride) = 0;
    virtual void UnlockPixels() = 0;
    virtual void CopyFrom(IBitmap* source) = 0;
    virtual void FreePixels() = 0;
    virtual void* GetExternalPixels() = 0;
    // Takes ownership of a block made by MemoryManager_Alloc with the 52-byte header.
    virtual void AttachPixels(uint8_t* block, int32_t block_size) = 0;
};

class TBitmap final : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() override { return m_format; }
    uint8_t* LockPixels(int32_t row, uint8_t** out_row, int32_t* out_stride) override;
    void UnlockPixels() override {}
    void CopyFrom(IBitmap* source) override;
    void FreePixels() override;
    void* GetExternalPixels() override { return m_external_pixels; }
    void AttachPixels(uint8_t* block, int32_t block_size) override;

    // The whole block (header and pixels) and its size; the savers read them.
    const uint8_t* Block() const { return m_block; }
    int32_t BlockSize() const { return m_block_size; }
    int32_t Stride() const { return m_stride; }
    int32_t ChangeCounter() const { return m_change_counter; }

private:
    void recompute_stride();
    // Takes a block whose header has already been checked against its size.
    void adopt_block(uint8_t* block, int32_t block_size, int32_t pixel_offset);

    uint8_t* m_block = nullptr;
    void* m_external_pixels = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_block_size = 0;
    int32_t m_format = k_BitmapFormat32bpp;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_change_counter = -1;
};

// An empty bitmap: format 7, 0 x 0, no block.
TBitmap* TBitmap_Create();

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsMultiFrame() = 0;
    virtual int32_t GetFrameCount() = 0;
    // A new bitmap the caller owns, or null for a frame past the count.
    virtual IBitmap* CreateFrameBitmap(int32_t frame) = 0;
};

// Holds one decoded image (32-bit RGBA pixels) as a single frame.
class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool IsMultiFrame() override { return false; }
    int32_t GetFrameCount() override { return m_frame_count; }
    IBitmap* CreateFrameBitmap(int32_t frame) override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_block_size = 0;
    int32_t m_frame_count = 0;
};
