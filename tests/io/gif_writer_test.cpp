// GIF recording: the fixed palette, the quantiser, and whole files read back with giflib's
// decoder (frame count, looping block on every frame, delays, background fill, palettes).
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/gif_writer.h"

namespace {

std::vector<std::string> g_errors;
void capture(const char* message) { g_errors.push_back(message); }

struct Reader {
    const uint8_t* data;
    size_t size, pos = 0;
};
int read_bytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    const size_t n = std::min(size_t(count), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

// A decoded GIF; null file when the bytes do not decode.
struct Decoded {
    GifFileType* file = nullptr;
    Reader reader{nullptr, 0};
    explicit Decoded(const std::vector<uint8_t>& bytes) : reader{bytes.data(), bytes.size()}
    {
        int error = 0;
        file = DGifOpen(&reader, read_bytes, &error);
        if (file != nullptr && DGifSlurp(file) != GIF_OK) {
            DGifCloseFile(file, &error);
            file = nullptr;
        }
    }
    ~Decoded()
    {
        int error = 0;
        if (file) DGifCloseFile(file, &error);
    }
};

std::vector<uint8_t> buffer_bytes(int32_t index)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return {};
    return std::vector<uint8_t>(b->m_data, b->m_data + b->m_used);
}

std::vector<uint32_t> filled(int32_t w, int32_t h, uint32_t rgba)
{
    return std::vector<uint32_t>(size_t(w) * size_t(h), rgba);
}

bool has_loop_block(const SavedImage& image)
{
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& e = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
            std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1 &&
            data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_errors.clear();
        SetRaiseErrorHandler(capture);
    }
    void TearDown() override
    {
        SetRaiseErrorHandler(nullptr);
        Gif_FreeAll();
        Buffer_FreeAll();
    }
};

TEST(GifPalette, FixedIndicesAndEntries)
{
    struct Case {
        uint8_t r, g, b;
        int index;
    } cases[] = {{255, 0, 0, 224}, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 255, 0, 28}, {0, 0, 255, 3},
                 {31, 32, 63, 4}, {32, 31, 64, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Gif_FixedIndex(c.r, c.g, c.b), c.index);
    }
    EXPECT_EQ(Gif_FixedEntry(224), (std::array<uint8_t, 3>{239, 15, 31}));
    EXPECT_EQ(Gif_FixedEntry(255), (std::array<uint8_t, 3>{239, 239, 223}));
    EXPECT_EQ(Gif_FixedEntry(0), (std::array<uint8_t, 3>{15, 15, 31}));
}

TEST_F(GifWriterTest, ThreeFramesDecodeWithLoopDelayAndBackground)
{
    const int32_t gif = Gif_Open(24, 24, 0xFFFFFF);
    ASSERT_GE(gif, 0);
    // A red source smaller than the GIF: the rest of the frame keeps the background index.
    const auto red = filled(16, 24, 0xFF0000FFu);
    EXPECT_EQ(Gif_AddPixels(gif, red.data(), 16, 24, 7, 0, 0, false), 0);
    // Offset 8 to the right: the first 8 columns come from the source's columns 8 to 15.
    EXPECT_EQ(Gif_AddPixels(gif, red.data(), 16, 24, 8, 8, 0, false), 0);
    // A quantised frame of two colours.
    std::vector<uint32_t> halves(24 * 24);
    for (size_t p = 0; p < halves.size(); ++p) halves[p] = (p % 24) < 12 ? 0xFF00C800u : 0xFF3010A0u;
    EXPECT_EQ(Gif_AddPixels(gif, halves.data(), 24, 24, 9, 0, 0, true), 0);
    const int32_t buffer = Gif_SaveBuffer(gif);
    ASSERT_GE(buffer, 0);
    EXPECT_FALSE(Gif_IsOpen(gif));

    const std::vector<uint8_t> bytes = buffer_bytes(buffer);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    Decoded d(bytes);
    ASSERT_NE(d.file, nullptr);
    EXPECT_EQ(d.file->SWidth, 24);
    EXPECT_EQ(d.file->SHeight, 24);
    EXPECT_EQ(d.file->SBackGroundColor, 255);
    ASSERT_EQ(d.file->ImageCount, 3);
    const int delays[] = {7, 8, 9};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SavedImage& image = d.file->SavedImages[i];
        EXPECT_TRUE(has_loop_block(image));
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(d.file, i, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, delays[i]);
        EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
        EXPECT_EQ(image.ImageDesc.ColorMap->ColorCount, 256);
    }
    const SavedImage& first = d.file->SavedImages[0];
    EXPECT_EQ(first.RasterBits[0], 224);
    EXPECT_EQ(first.RasterBits[15], 224);
    EXPECT_EQ(first.RasterBits[16], 255);
    EXPECT_EQ(first.RasterBits[23 * 24 + 23], 255);
    const GifColorType c = first.ImageDesc.ColorMap->Colors[224];
    EXPECT_EQ((std::array<int, 3>{c.Red, c.Green, c.Blue}), (std::array<int, 3>{239, 15, 31}));
    const SavedImage& second = d.file->SavedImages[1];
    EXPECT_EQ(second.RasterBits[7], 224);
    EXPECT_EQ(second.RasterBits[8], 255);

    // The quantised frame maps each half onto a palette entry close to its colour.
    const SavedImage& third = d.file->SavedImages[2];
    const GifColorType left = third.ImageDesc.ColorMap->Colors[third.RasterBits[0]];
    const GifColorType right = third.ImageDesc.ColorMap->Colors[third.RasterBits[23]];
    EXPECT_LE(std::abs(left.Red - 0x00) + std::abs(left.Green - 0xC8) + std::abs(left.Blue - 0x00), 6);
    EXPECT_LE(std::abs(right.Red - 0xA0) + std::abs(right.Green - 0x10) + std::abs(right.Blue - 0x30), 6);
}

TEST_F(GifWriterTest, QuantisedFramesNeedAtLeast503Pixels)
{
    struct Case {
        int32_t w, h;
        bool refused;
    } cases[] = {{502, 1, true}, {503, 1, false}, {2, 251, true}, {1, 503, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * c.h);
        g_errors.clear();
        const int32_t gif = Gif_Open(c.w, c.h, -1);
        const auto pixels = filled(c.w, c.h, 0xFF808080u);
        EXPECT_EQ(Gif_AddPixels(gif, pixels.data(), c.w, c.h, 0, 0, 0, true), 0);
        // One fixed-palette frame after it: a refused frame leaves nothing behind.
        EXPECT_EQ(Gif_AddPixels(gif, pixels.data(), c.w, c.h, 0, 0, 0, false), 0);
        const std::vector<uint8_t> bytes = buffer_bytes(Gif_SaveBuffer(gif));
        Decoded d(bytes);
        ASSERT_NE(d.file, nullptr);
        if (c.refused) {
            EXPECT_EQ(g_errors, std::vector<std::string>{"Gif too small"});
            EXPECT_EQ(d.file->ImageCount, 1);
        } else {
            EXPECT_TRUE(g_errors.empty());
            EXPECT_EQ(d.file->ImageCount, 2);
        }
    }
}

TEST_F(GifWriterTest, BadIndicesAreRefusedAndSlotsReused)
{
    const auto pixels = filled(4, 4, 0);
    EXPECT_EQ(Gif_AddPixels(-1, pixels.data(), 4, 4, 0, 0, 0, false), -1);
    EXPECT_EQ(Gif_AddPixels(3, pixels.data(), 4, 4, 0, 0, 0, false), -1);
    EXPECT_EQ(Gif_SaveBuffer(0), -1);
    EXPECT_EQ(Gif_Save(5, "x.gif"), -1);
    EXPECT_EQ(Gif_Open(0, 4, -1), -1);
    EXPECT_EQ(Gif_Open(4, 70000, -1), -1);
    const int32_t a = Gif_Open(4, 4, -1);
    const int32_t b = Gif_Open(4, 4, -1);
    EXPECT_NE(a, b);
    const int32_t buffer = Gif_SaveBuffer(a);
    EXPECT_GE(buffer, 0);
    EXPECT_EQ(Gif_Open(4, 4, -1), a);
    EXPECT_TRUE(g_errors.empty());
}

TEST(NeuQuant, ReservedEntriesAndLearningTowardsThePixels)
{
    NeuQuant fresh;
    EXPECT_EQ(fresh.Entry(0), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(fresh.Entry(1), (std::array<double, 3>{255, 255, 255}));
    EXPECT_DOUBLE_EQ(fresh.Entry(255)[0], 252 * 255.0 / 253);

    // Four solid colours: each maps back to a palette colour within a few levels of itself,
    // and the first sampled pixel becomes the background entry.
    const uint32_t colours[] = {0xFF1020E0u, 0xFF20E010u, 0xFFE01020u, 0xFF707070u};
    std::vector<uint32_t> pixels(4000);
    for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = colours[(p / 7) % 4];
    NeuQuant q;
    q.Learn(pixels.data(), int32_t(pixels.size()));
    const uint32_t first = pixels[0];
    EXPECT_EQ(q.Entry(2), (std::array<double, 3>{double((first >> 16) & 0xFF), double((first >> 8) & 0xFF),
                                                  double(first & 0xFF)}));
    q.BuildIndex();
    for (uint32_t c : colours) {
        SCOPED_TRACE(c);
        const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        const auto found = q.Colour(q.Map(b, g, r));
        EXPECT_LE(std::abs(found[0] - r) + std::abs(found[1] - g) + std::abs(found[2] - b), 6);
    }
    // The colour map is sorted by green.
    for (int k = 1; k < 256; ++k) EXPECT_LE(q.Colour(k - 1)[1], q.Colour(k)[1]);
}

}  // namespace
