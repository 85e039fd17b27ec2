// Tests of TBitmap, BitmapLoader and CBitmap32.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/gfx/image/bitmap32.h"

namespace {

// Pixel words of CBitmap32 hold the source bytes 0, 1, 2 in bits 0-23 and alpha above.
constexpr uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// A 32-bit TBitmap filled from words (byte 0 first).
std::unique_ptr<TBitmap> bitmap32_from(const std::vector<uint32_t>& words, int32_t w, int32_t h) {
    std::unique_ptr<TBitmap> b(TBitmap_Create());
    b->SetFormat(k_BitmapFormat32bpp);
    b->SetWidth(w);
    b->SetHeight(h);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        EXPECT_NE(b->LockPixels(y, &row, &stride), nullptr);
        std::memcpy(row, words.data() + size_t(y) * size_t(w), size_t(w) * 4);
    }
    return b;
}

CBitmap32 cbitmap_from(const std::vector<uint32_t>& words, int32_t w, int32_t h) {
    auto b = bitmap32_from(words, w, h);
    CBitmap32 out;
    out.InitFromTBitmap(b.get(), false, false);
    return out;
}

uint32_t pixel(const CBitmap32& b, int32_t x, int32_t y) {
    int32_t size = 0;
    return b.GetBits(&size)[size_t(y) * size_t(b.GetWidth()) + size_t(x)];
}

TEST(ImageBitmap, StrideFollowsTheFormatTable) {
    struct Case { int32_t format, width, stride; };
    const Case cases[] = {{1, 17, 2}, {2, 9, 4}, {3, 5, 5}, {4, 5, 10}, {5, 5, 10},
                          {6, 5, 15}, {7, 5, 20}, {99, 5, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TBitmap b;
        b.SetFormat(c.format);
        b.SetWidth(c.width);
        EXPECT_EQ(b.Stride(), c.stride);
    }
}

TEST(ImageBitmap, LockMakesAZeroedBlockWithAHeaderAndCountsChanges) {
    std::unique_ptr<TBitmap> b(TBitmap_Create());
    EXPECT_EQ(b->GetFormat(), 7);
    EXPECT_EQ(b->ChangeCounter(), -1);
    b->SetWidth(3);
    b->SetHeight(2);
    EXPECT_EQ(b->ChangeCounter(), 1);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* base = b->LockPixels(1, &row, &stride);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(row, base + 12);
    EXPECT_EQ(base, b->Block() + 52);
    EXPECT_EQ(b->BlockSize(), 52 + 24);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(base[i], 0);
    // Header: pixel offset 52 at 8, info size 40, width, height, 32 bits.
    uint32_t v;
    std::memcpy(&v, b->Block() + 8, 4);
    EXPECT_EQ(v, 52u);
    std::memcpy(&v, b->Block() + 12, 4);
    EXPECT_EQ(v, 40u);
    std::memcpy(&v, b->Block() + 16, 4);
    EXPECT_EQ(v, 3u);
    std::memcpy(&v, b->Block() + 20, 4);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(b->Block()[26], 32);
    b->FreePixels();
    EXPECT_EQ(b->Block(), nullptr);
    EXPECT_EQ(b->ChangeCounter(), 2);
}

TEST(ImageBitmap, LockRefusesRowsThatNoLongerFitTheBlock) {
    TBitmap b;
    b.SetWidth(2);
    b.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    ASSERT_NE(b.LockPixels(0, &row, &stride), nullptr);
    b.SetWidth(100);  // the block made for 2 x 2 cannot hold these rows
    EXPECT_EQ(b.LockPixels(1, &row, &stride), nullptr);
    EXPECT_EQ(row, nullptr);
}

TEST(ImageBitmap, CopyFromKeepsPixelsSizeAndFormat) {
    TBitmap src;
    src.SetFormat(k_BitmapFormat24bpp);
    src.SetWidth(2);
    src.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    for (int32_t y = 0; y < 2; ++y) {
        src.LockPixels(y, &row, &stride);
        for (int i = 0; i < 6; ++i) row[i] = uint8_t(10 * y + i);
    }
    TBitmap copy;
    copy.CopyFrom(&src);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetFormat(), k_BitmapFormat24bpp);
    ASSERT_NE(copy.Block(), src.Block());
    copy.LockPixels(1, &row, &stride);
    EXPECT_EQ(stride, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[i], 10 + i);
}

TEST(ImageBitmap, AttachRefusesABlockShorterThanItsRows) {
    auto* block = static_cast<uint8_t*>(KNL_ALLOC(52 + 4 * 4, true));
    Bitmap_WriteHeader(block, 52 + 16, 4, 4, 32);  // announces 64 bytes of rows, holds 16
    TBitmap b;
    b.AttachPixels(block, 52 + 16);
    EXPECT_EQ(b.Block(), nullptr);
    EXPECT_EQ(b.GetWidth(), 0);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    EXPECT_NE(b.LockPixels(0, &row, &stride), nullptr);  // empty: a fresh block of no rows
    EXPECT_EQ(row, nullptr);
}

TEST(ImageBitmap, LoaderHandsOutOneFrameCopy) {
    const std::vector<uint32_t> px = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u, 1u, 2u};
    BitmapLoader loader(px.data(), 3, 2);
    EXPECT_FALSE(loader.IsMultiFrame());
    EXPECT_EQ(loader.GetFrameCount(), 1);
    EXPECT_EQ(loader.CreateFrameBitmap(1), nullptr);
    EXPECT_EQ(loader.CreateFrameBitmap(-1), nullptr);
    std::unique_ptr<IBitmap> frame(loader.CreateFrameBitmap(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetFormat(), 7);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    frame->LockPixels(1, &row, &stride);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::memcmp(row, px.data() + 3, 12), 0);
}

TEST(ImageBitmap32, ColourConstructorKeepsRedInTheFirstByte) {
    CBitmap32 b(0, -3, 0x123456u);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    // The pixels are red first, as decoded images and texture read-backs are.
    EXPECT_EQ(pixel(b, 0, 0), 0xFF123456u);
    int32_t size = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b.GetBits(&size));
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[2], 0x12);
}

TEST(ImageBitmap32, TwentyFourBitSourceBecomesOpaque) {
    TBitmap src;
    src.SetFormat(k_BitmapFormat24bpp);
    src.SetWidth(2);
    src.SetHeight(1);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    src.LockPixels(0, &row, &stride);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(row, bytes, 6);
    CBitmap32 b(&src, false, false, false);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(pixel(b, 0, 0), 0xFF030201u);
    EXPECT_EQ(pixel(b, 1, 0), 0xFF060504u);

    // The direct path takes format 7 only.
    CBitmap32 direct(&src, false, false, true);
    EXPECT_FALSE(direct.IsValid());
    // A 1-bit bitmap with pixels: its copy keeps the 1-bit rows (the header records the real
    // bit count), which the 24/32-bit constructor refuses instead of reading 32-bit rows.
    TBitmap one_bit;
    one_bit.SetFormat(k_BitmapFormat1bpp);
    one_bit.SetWidth(8);
    one_bit.SetHeight(1);
    ASSERT_NE(one_bit.LockPixels(0, &row, &stride), nullptr);
    CBitmap32 converted(&one_bit, false, false, false);
    EXPECT_FALSE(converted.IsValid());
    EXPECT_EQ(converted.ToTBitmap(), nullptr);
}

TEST(ImageBitmap32, BackgroundRemovalBleedsAndKeepsIsolatedKeyPixels) {
    const uint32_t M = opaque(0xFF00FFu), R = opaque(0x0000FFu);
    // Row 0: red, magenta, magenta, magenta; the last row starts with magenta (the key).
    const std::vector<uint32_t> words = {R, M, M, M,
                                         M, M, M, M,
                                         M, M, M, M};
    auto src = bitmap32_from(words, 4, 3);
    CBitmap32 b;
    b.InitFromTBitmap(src.get(), true, false);
    EXPECT_EQ(pixel(b, 0, 0), R);
    EXPECT_EQ(pixel(b, 1, 0), 0x0000FFu) << "beside an opaque pixel: its colour, alpha 0";
    EXPECT_EQ(pixel(b, 0, 1), 0x0000FFu) << "below the opaque pixel";
    EXPECT_EQ(pixel(b, 3, 2), 0xFF00FFu) << "surrounded by transparency: keeps the key colour";
}

TEST(ImageBitmap32, SmoothingTakesAlphaFromNeighboursOfTransparentPixels) {
    const uint32_t M = opaque(0xFF00FFu), W = opaque(0xFFFFFFu);
    const std::vector<uint32_t> words = {W, W, W,
                                         W, M, W,
                                         M, W, W};
    auto src = bitmap32_from(words, 3, 3);
    CBitmap32 b;
    b.InitFromTBitmap(src.get(), true, true);
    // (0,0) touches the transparent (1,1) only: 255 - 32. (1,2) touches both: 255 - 64.
    EXPECT_EQ(pixel(b, 0, 0) >> 24, 223u);
    EXPECT_EQ(pixel(b, 1, 2) >> 24, 191u);
    EXPECT_EQ(pixel(b, 2, 0) >> 24, 223u);
    EXPECT_EQ(pixel(b, 1, 1) >> 24, 0u);
}

TEST(ImageBitmap32, ResizeSamplesNearestPixels) {
    std::vector<uint32_t> words(16);
    for (uint32_t i = 0; i < 16; ++i) words[i] = opaque(i);
    CBitmap32 b = cbitmap_from(words, 4, 4);
    b.Resize(2, 2);
    ASSERT_EQ(b.GetWidth(), 2);
    int32_t size = 0;
    b.GetBits(&size);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(pixel(b, 0, 0), opaque(0));
    EXPECT_EQ(pixel(b, 1, 0), opaque(2));
    EXPECT_EQ(pixel(b, 0, 1), opaque(8));
    EXPECT_EQ(pixel(b, 1, 1), opaque(10));
}

TEST(ImageBitmap32, CropInsideAndOutside) {
    std::vector<uint32_t> words(12);
    for (uint32_t i = 0; i < 12; ++i) words[i] = opaque(i);
    CBitmap32 src = cbitmap_from(words, 4, 3);
    CBitmap32 part(src, 1, 1, 3, 2);
    ASSERT_TRUE(part.IsValid());
    EXPECT_EQ(pixel(part, 0, 0), opaque(5));
    EXPECT_EQ(pixel(part, 2, 1), opaque(11));
    struct Case { int32_t x, y, w, h; };
    for (const Case& c : {Case{2, 0, 3, 1}, Case{0, 2, 1, 2}, Case{-1, 0, 2, 2}, Case{0, -1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        EXPECT_FALSE(CBitmap32(src, c.x, c.y, c.w, c.h).IsValid());
    }
}

TEST(ImageBitmap32, OpaqueBoundsAlphaMaskAndBackToTBitmap) {
    std::vector<uint32_t> words(12, 0x00FFFFFFu);
    words[1 * 4 + 1] = opaque(0x102030u);
    words[2 * 4 + 2] = opaque(0x405060u);
    CBitmap32 b = cbitmap_from(words, 4, 3);
    BitmapBounds box = b.GetOpaqueBounds();
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 2);
    EXPECT_EQ(box.bottom, 2);
    BitmapBounds none = cbitmap_from(std::vector<uint32_t>(6, 0), 3, 2).GetOpaqueBounds();
    EXPECT_EQ(none.left, 2);
    EXPECT_EQ(none.top, 1);
    EXPECT_EQ(none.right, 0);
    EXPECT_EQ(none.bottom, 0);

    // The mask is smaller: only the overlap changes; alpha = min(alpha, mean of the mask bytes).
    CBitmap32 mask = cbitmap_from({opaque(0x000000u), opaque(0x0A141Eu), opaque(0xFFFFFFu), opaque(0x303030u)}, 2, 2);
    b.SetAlphaFromBitmap(mask);
    EXPECT_EQ(pixel(b, 1, 1) >> 24, 0x30u);
    EXPECT_EQ(pixel(b, 2, 2) >> 24, 0xFFu);

    std::unique_ptr<TBitmap> back(b.ToTBitmap());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFormat(), 7);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    back->LockPixels(1, &row, &stride);
    EXPECT_EQ(row[4], 0x30);  // byte 0 of pixel (1, 1)
    EXPECT_EQ(row[6], 0x10);
    EXPECT_EQ(row[7], 0x30);
}

TEST(ImageBitmap32, CopyAndAssignAreDeep) {
    CBitmap32 a(2, 2, 0x0000FFu);
    CBitmap32 b(a);
    CBitmap32 c;
    c = a;
    int32_t size = 0;
    a.GetBits(&size)[0] = 0;
    EXPECT_EQ(pixel(b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(c, 0, 0), 0xFF0000FFu);
    CBitmap32 invalid;
    CBitmap32 d(invalid);
    EXPECT_FALSE(d.IsValid());
}

}  // namespace
