// Tests of the built-in image table and the CPU mip chain.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/gfx/image/embedded_images.h"
#include "engine/gfx/image/mip_chain.h"

namespace {

uint32_t u32_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(ImageBuiltin, TableHoldsSeventeenImagesOfTheirKinds) {
    const uint8_t* table = EmbeddedImage_BuiltinTable();
    EmbeddedImage_SetTable(table);
    ASSERT_EQ(u32_at(table), k_EmbeddedImageCount);
    for (uint32_t n = 0; n < k_EmbeddedImageCount; ++n) {
        SCOPED_TRACE(n);
        const uint8_t* blob = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(EmbeddedImage_Get(n, &blob, &size));
        EXPECT_EQ(blob, table + u32_at(table + 8 + 8 * n));
        if (n < 15) {
            EXPECT_EQ(size, 16400u);
            EXPECT_EQ(std::memcmp(blob, "RAW ", 4), 0);
            EXPECT_EQ(u32_at(blob + 4), 64u);
            EXPECT_EQ(u32_at(blob + 8), 64u);
            EXPECT_EQ(u32_at(blob + 12), 0u);
        } else if (n == 15) {
            EXPECT_EQ(size, 131088u);
            EXPECT_EQ(u32_at(blob + 4), 256u);
            EXPECT_EQ(u32_at(blob + 8), 128u);
        } else {
            const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
            EXPECT_EQ(std::memcmp(blob, png, 8), 0);
        }
    }
    const uint8_t* blob = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(EmbeddedImage_Get(k_EmbeddedImageCount, &blob, &size));
}

TEST(ImageBuiltin, ShapesAreWhiteWithTheShapeInAlpha) {
    EmbeddedImage_SetTable(EmbeddedImage_BuiltinTable());
    for (uint32_t n = 1; n <= 14; ++n) {
        SCOPED_TRACE(n);
        const uint8_t* blob = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(EmbeddedImage_Get(n, &blob, &size));
        const uint8_t* px = blob + 16;
        int opaque = 0, clear = 0;
        double sum = 0, sx = 0, sy = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            sum += px[i * 4 + 3];
            sx += px[i * 4 + 3] * ((i % 64) + 0.5);
            sy += px[i * 4 + 3] * ((i / 64) + 0.5);
            ASSERT_EQ(px[i * 4], 255);
            ASSERT_EQ(px[i * 4 + 1], 255);
            ASSERT_EQ(px[i * 4 + 2], 255);
            opaque += px[i * 4 + 3] == 255;
            clear += px[i * 4 + 3] == 0;
        }
        if (n == 1) {
            EXPECT_EQ(opaque, 64 * 64) << "the pixel shape covers the whole square";
        } else {
            EXPECT_GT(clear, 0) << "a shape leaves some of the square empty";
            ASSERT_GT(sum, 0);
            EXPECT_NEAR(sx / sum, 32.0, 4.0) << "and is centred";
            EXPECT_NEAR(sy / sum, 32.0, 4.0);
        }
    }
}

TEST(ImageBuiltin, DebugFontSheetHasGlyphsInTheirCells) {
    EmbeddedImage_SetTable(EmbeddedImage_BuiltinTable());
    const uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(EmbeddedImage_Get(k_EmbeddedDebugFontImage, &blob, &size));
    auto covered = [&](int code) {
        int count = 0;
        int cx = (code % 16) * 16, cy = (code / 16) * 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) count += blob[16 + ((cy + y) * 256 + cx + x) * 4 + 3] != 0;
        return count;
    };
    EXPECT_EQ(covered(' '), 0);
    EXPECT_EQ(covered(1), 0);
    EXPECT_GT(covered('@'), 40);
    EXPECT_GT(covered('A'), 40);
    EXPECT_EQ(covered('.'), 16) << "a 2 x 2 dot doubled";
}

TEST(ImageBuiltin, IsBuiltinCoversTheImagesOnly) {
    const uint8_t* table = EmbeddedImage_BuiltinTable();
    EmbeddedImage_SetTable(table);
    const uint8_t* last = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(EmbeddedImage_Get(16, &last, &size));
    EXPECT_TRUE(EmbeddedImage_IsBuiltin(last));
    EXPECT_TRUE(EmbeddedImage_IsBuiltin(last + size - 1));
    EXPECT_TRUE(EmbeddedImage_IsBuiltin(table));
    EXPECT_FALSE(EmbeddedImage_IsBuiltin(table - 1));
    EXPECT_FALSE(EmbeddedImage_IsBuiltin(last + size));
    std::vector<uint8_t> elsewhere(4);
    EXPECT_FALSE(EmbeddedImage_IsBuiltin(elsewhere.data()));
}

// Start-up records the built-in table while its images are still being drawn on their thread,
// and every later start in the same process records it again. Images read on other threads
// meanwhile must always be found: a recording that clears the table before marking the
// built-in one as coming leaves a moment in which a reader finds no table at all.
TEST(ImageBuiltin, StartsRecordingTheTableAgainNeverLeaveReadersWithoutIt) {
    EmbeddedImage_UseBuiltinTable();  // the first start: in a fresh process the drawing begins here
    std::atomic<bool> stop{false};
    std::atomic<int64_t> reads{0}, misses{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const uint8_t* blob = nullptr;
                uint32_t size = 0;
                if (!EmbeddedImage_Get(k_EmbeddedDebugFontImage, &blob, &size) || size != 131088u ||
                    !EmbeddedImage_IsBuiltin(blob))
                    ++misses;
                ++reads;
            }
        });
    }
    // The later starts, while the readers go on.
    int64_t starts = 0;
    while (starts < 20000 || reads.load() < 20000) {
        EmbeddedImage_UseBuiltinTable();
        ++starts;
    }
    stop.store(true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(misses.load(), 0) << "of " << reads.load() << " reads during " << starts << " starts";
    const uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(EmbeddedImage_Get(k_EmbeddedDebugFontImage, &blob, &size));
    const uint8_t* table = EmbeddedImage_BuiltinTable();
    EXPECT_EQ(blob, table + u32_at(table + 8 + 8 * k_EmbeddedDebugFontImage)) << "the made table is the one read";
}

TEST(ImageMip, LevelCountFollowsTheLongerSideAndTheLimit) {
    struct Case { int32_t w, h, limit, levels; };
    const Case cases[] = {{256, 1, 0, 9}, {1, 1, 0, 1}, {5, 3, 0, 3}, {256, 256, 3, 4}, {256, 256, 20, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " limit " << c.limit);
        EXPECT_EQ(Mip_LevelCount(c.w, c.h, c.limit), c.levels);
    }
}

TEST(ImageMip, RowImageHalvesByPairsExactly) {
    std::vector<uint32_t> src(256);
    for (uint32_t i = 0; i < 256; ++i) src[i] = i | (255 - i) << 8 | (i * 7 & 255) << 16 | (i & 1 ? 255u : 0u) << 24;
    std::vector<MipLevel> chain = Mip_BuildChain(src.data(), 256, 1, Mip_LevelCount(256, 1, 0));
    ASSERT_EQ(chain.size(), 9u);
    for (size_t level = 1; level < chain.size(); ++level) {
        SCOPED_TRACE(level);
        const MipLevel& prev = chain[level - 1];
        const MipLevel& cur = chain[level];
        EXPECT_EQ(cur.width, 256 >> level);
        EXPECT_EQ(cur.height, 1);
        for (size_t i = 0; i < cur.pixels.size(); ++i) {
            for (int ch = 0; ch < 4; ++ch) {
                uint32_t a = prev.pixels[2 * i] >> (8 * ch) & 255, b = prev.pixels[2 * i + 1] >> (8 * ch) & 255;
                ASSERT_EQ(cur.pixels[i] >> (8 * ch) & 255, (a + b) / 2);
            }
        }
    }
    EXPECT_EQ(chain[1].pixels[0], 0u | 254u << 8 | 3u << 16 | 127u << 24);
}

TEST(ImageMip, SquareLevelsAverageBlocksAndTallImagesUsePairs) {
    const std::vector<uint32_t> src = {0x04040404u, 0x08080808u, 0x00000000u, 0xFFFFFFFFu,
                                       0x0C0C0C0Cu, 0x03030303u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::vector<MipLevel> chain = Mip_BuildChain(src.data(), 4, 2, 5);
    ASSERT_EQ(chain.size(), 3u) << "stops at 1 x 1 before the asked count";
    EXPECT_EQ(chain[1].width, 2);
    EXPECT_EQ(chain[1].height, 1);
    EXPECT_EQ(chain[1].pixels[0], 0x06060606u);  // (4 + 8 + 12 + 3) / 4
    EXPECT_EQ(chain[1].pixels[1], 0xBFBFBFBFu);  // (0 + 255 * 3) / 4
    EXPECT_EQ(chain[2].pixels[0], 0x62626262u);  // (6 + 191) / 2
    std::vector<MipLevel> capped = Mip_BuildChain(src.data(), 4, 2, 2);
    EXPECT_EQ(capped.size(), 2u);
}

}  // namespace
