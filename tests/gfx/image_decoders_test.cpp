// Tests of the DDS, GIF and JPEG decoders, their header readers and background jobs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/console.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/gfx/image/image_jobs.h"
#include "tests/support/image_encoders.h"

namespace {

// ---- fixtures made with the libraries' encoders ----

std::vector<uint8_t> make_gif(int w, int h, const std::vector<uint8_t>& indices, int transparent) {
    std::vector<uint8_t> gif = testimage::EncodeGif(w, h, indices, transparent);
    EXPECT_FALSE(gif.empty());
    return gif;
}

std::vector<uint8_t> make_jpeg(int w, int h, int components, const std::vector<uint8_t>& samples) {
    return testimage::EncodeJpeg(w, h, components, samples);
}

std::vector<uint8_t> make_dds(const char* fourcc, uint32_t flags, uint32_t dxgi, int w, int h, size_t data_bytes) {
    const bool dx10 = std::strcmp(fourcc, "DX10") == 0;
    std::vector<uint8_t> out((dx10 ? 148 : 128) + data_bytes, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(12, uint32_t(h));
    put(16, uint32_t(w));
    put(76, 32);
    put(80, flags);
    std::memcpy(out.data() + 84, fourcc, 4);
    if (dx10) put(128, dxgi);
    for (size_t i = 0; i < data_bytes; ++i) out[out.size() - data_bytes + i] = uint8_t(i);
    return out;
}

// Captures the debug console for one test.
struct ConsoleCapture {
    std::string text;
    ConsoleCapture() {
        DebugConsole().SetCapture(&text);
        DebugConsole().SetEcho(false);
    }
    ~ConsoleCapture() {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
    }
};

// ---- DDS ----

TEST(ImageDDS, HeaderReaderTable) {
    struct Case { const char* name; std::vector<uint8_t> blob; bool ok; int32_t format; };
    std::vector<uint8_t> bad_size = make_dds("DXT5", 4, 0, 8, 4, 0);
    bad_size[4] = 100;
    std::vector<uint8_t> bad_pf = make_dds("DXT5", 4, 0, 8, 4, 0);
    bad_pf[76] = 24;
    std::vector<uint8_t> shorter = make_dds("DXT5", 4, 0, 8, 4, 0);
    shorter.resize(100);
    const Case cases[] = {
        {"DXT5", make_dds("DXT5", 4, 0, 8, 4, 32), true, k_DDSFormatBC3},
        {"DX10 BC7", make_dds("DX10", 4, 98, 8, 4, 32), true, k_DDSFormatBC7},
        {"DX10 other DXGI", make_dds("DX10", 4, 71, 8, 4, 32), false, 0},
        {"DXT1", make_dds("DXT1", 4, 0, 8, 4, 32), false, 0},
        {"flags beyond fourcc", make_dds("DXT5", 4 | 0x40, 0, 8, 4, 32), false, 0},
        {"header size", bad_size, false, 0},
        {"pixel format size", bad_pf, false, 0},
        {"short", shorter, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0, h = 0, f = 0;
        EXPECT_EQ(DDS_GetInfo(c.blob.data(), uint32_t(c.blob.size()), &w, &h, &f), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, 8);
            EXPECT_EQ(h, 4);
            EXPECT_EQ(f, c.format);
        }
    }
}

TEST(ImageDDS, ReadPixelsCopiesTheDataAndRefusesShortBlobs) {
    for (const char* code : {"DXT5", "DX10"}) {
        SCOPED_TRACE(code);
        std::vector<uint8_t> blob = make_dds(code, 4, 98, 8, 4, 32);
        int32_t w = 8, h = 4;
        uint8_t* data = DDS_ReadPixels(blob.data(), uint32_t(blob.size()), &w, &h);
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(data[i], i);
        DDS_FreePixels(data);
        // One byte short of width x height.
        EXPECT_EQ(DDS_ReadPixels(blob.data(), uint32_t(blob.size() - 1), &w, &h), nullptr);
        int32_t big = 1 << 20;
        EXPECT_EQ(DDS_ReadPixels(blob.data(), uint32_t(blob.size()), &big, &big), nullptr);
    }
}

// ---- GIF ----

TEST(ImageGIF, DecodesColoursAndTransparentIndexWithBleed) {
    // 3 x 3: a transparent (index 3) ring around... the centre transparent, the rest opaque.
    const std::vector<uint8_t> idx = {0, 0, 1,
                                      0, 3, 1,
                                      2, 2, 1};
    std::vector<uint8_t> gif = make_gif(3, 3, idx, 3);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GIF_GetInfo(gif.data(), uint32_t(gif.size()), &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);

    uint8_t* px = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 1, false);
    ASSERT_NE(px, nullptr);
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(std::memcmp(px, red, 4), 0);
    EXPECT_EQ(px[4 * 4 + 3], 0) << "the transparent index gives alpha 0";
    EXPECT_EQ(px[4 * 4 + 0], 200) << "without bleed the map colour stays";
    GIF_FreePixels(px);

    px = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 1, true);
    ASSERT_NE(px, nullptr);
    // Neighbours: 3 red, 3 green, 2 blue -> means 95, 95, 63.
    EXPECT_EQ(px[16], 255 * 3 / 8);
    EXPECT_EQ(px[17], 255 * 3 / 8);
    EXPECT_EQ(px[18], 255 * 2 / 8);
    EXPECT_EQ(px[19], 0);
    GIF_FreePixels(px);
}

TEST(ImageGIF, NoTransparencyIsOpaqueAndTruncatedFilesAreRefused) {
    std::vector<uint8_t> idx(16);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i % 4);
    std::vector<uint8_t> gif = make_gif(4, 4, idx, -1);
    int32_t w = 0, h = 0;
    uint8_t* px = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 1, true);
    ASSERT_NE(px, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i * 4 + 3], 255);
    EXPECT_EQ(px[3 * 4 + 0], 200);
    GIF_FreePixels(px);

    ConsoleCapture capture;
    int refused = 0;
    // Every cut that loses image data must fail cleanly; the trailer byte alone may go.
    for (size_t cut = 0; cut + 1 < gif.size(); ++cut) {
        std::vector<uint8_t> part(gif.begin(), gif.begin() + long(cut));
        uint8_t* p = ReadGIF(part.data(), uint32_t(part.size()), &w, &h, 1, true);
        if (p == nullptr) ++refused;
        GIF_FreePixels(p);
    }
    EXPECT_GE(refused, int(gif.size()) - 3);
    EXPECT_NE(capture.text.find("ReadGIF :: a GIF error occured\n"), std::string::npos);
}

TEST(ImageGIF, InterlacedFramePutsEachStreamRowOnItsPass) {
    // The stream carries rows in pass order 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9; stream row k holds
    // index k % 4, so screen row order[k] must show colour k % 4.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<uint8_t> idx(10);
    for (int k = 0; k < 10; ++k) idx[size_t(k)] = uint8_t(k % 4);
    std::vector<uint8_t> gif = testimage::EncodeGif(1, 10, idx, -1, true);
    ASSERT_FALSE(gif.empty());
    int32_t w = 0, h = 0;
    uint8_t* px = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 1, false);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(h, 10);
    const uint8_t reds[4] = {255, 0, 0, 200};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(px[order[k] * 4 + 0], reds[k % 4]);
        EXPECT_EQ(px[order[k] * 4 + 3], 255);
    }
    GIF_FreePixels(px);
}

TEST(ImageGIF, SizesPastThePixelLimitAreRefusedBeforeAnythingIsAllocated) {
    // A 65535 x 65535 logical screen: 17 GB of pixels claimed by a 7-byte descriptor.
    std::vector<uint8_t> huge_screen = make_gif(2, 2, {0, 1, 2, 3}, -1);
    huge_screen[6] = huge_screen[7] = huge_screen[8] = huge_screen[9] = 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    const Case cases[] = {
        {"frame descriptor of 54265 x 22356", testimage::HostileFrameGif(),
         "ReadGIF :: the frame of 54265 x 22356 pixels is larger than the limit of 67108864 pixels\n"},
        {"logical screen of 65535 x 65535", huge_screen,
         "ReadGIF :: the logical screen of 65535 x 65535 pixels is larger than the limit of 67108864 pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        int32_t w = -7, h = -7;
        EXPECT_EQ(ReadGIF(c.file.data(), uint32_t(c.file.size()), &w, &h, 1, true), nullptr);
        EXPECT_EQ(w, -7) << "a refused file leaves the sizes alone";
        EXPECT_NE(capture.text.find(c.message), std::string::npos) << capture.text;
        EXPECT_NE(capture.text.find("ReadGIF :: a GIF error occured\n"), std::string::npos);
    }
}

// ---- JPEG ----

TEST(ImageJPEG, GreyDecodesToOpaqueEqualChannels) {
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 2);
    std::vector<uint8_t> jpg = make_jpeg(16, 8, 1, grey);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(JPEG_GetInfo(jpg.data(), uint32_t(jpg.size()), &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    uint8_t* px = ReadJPEG(jpg.data(), uint32_t(jpg.size()), &w, &h);
    ASSERT_NE(px, nullptr);
    for (int i = 0; i < 16 * 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(px[i * 4], px[i * 4 + 1]);
        EXPECT_EQ(px[i * 4], px[i * 4 + 2]);
        EXPECT_EQ(px[i * 4 + 3], 255);
        EXPECT_NEAR(px[i * 4], grey[size_t(i)], 3);
    }
    JPEG_FreePixels(px);
}

TEST(ImageJPEG, ColourDecodesNearTheSource) {
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    std::vector<uint8_t> jpg = make_jpeg(8, 8, 3, rgb);
    int32_t w = 0, h = 0;
    uint8_t* px = ReadJPEG(jpg.data(), uint32_t(jpg.size()), &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_NEAR(px[0], 200, 3);
    EXPECT_NEAR(px[1], 40, 3);
    EXPECT_NEAR(px[2], 90, 3);
    EXPECT_EQ(px[3], 255);
    JPEG_FreePixels(px);
}

TEST(ImageJPEG, TruncatedAndGarbageInputEndsWithoutCrashing) {
    std::vector<uint8_t> grey(32 * 32, 128);
    std::vector<uint8_t> jpg = make_jpeg(32, 32, 1, grey);
    int32_t w = 0, h = 0;
    // A cut inside the header is refused; a cut inside the scan decodes what is there.
    for (size_t cut : {size_t(2), size_t(20), size_t(100), jpg.size() / 2, jpg.size() - 2}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(jpg.begin(), jpg.begin() + long(cut));
        uint8_t* px = ReadJPEG(part.data(), uint32_t(part.size()), &w, &h);
        if (cut < 100) {
            EXPECT_EQ(px, nullptr);
            EXPECT_FALSE(JPEG_GetInfo(part.data(), uint32_t(part.size()), &w, &h));
        } else if (px != nullptr) {
            EXPECT_EQ(w, 32);
            EXPECT_EQ(h, 32);
        }
        JPEG_FreePixels(px);
    }
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
    EXPECT_EQ(ReadJPEG(garbage.data(), uint32_t(garbage.size()), &w, &h), nullptr);
}

// ---- background jobs ----

struct Result {
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    bool flag = false;
    int calls = 0;
};

void on_gif(uint8_t* px, int32_t w, int32_t h, void* user) {
    auto* r = static_cast<Result*>(user);
    r->pixels = px;
    r->w = w;
    r->h = h;
    ++r->calls;
}
void on_jpeg(uint8_t* px, int32_t w, int32_t h, void* user, bool flag) {
    on_gif(px, w, h, user);
    static_cast<Result*>(user)->flag = flag;
}

int64_t threaded_submit(ImageJobFunction fn, void* record, int64_t) {
    std::thread worker(fn, record);
    worker.join();
    return 7;
}
int64_t refusing_submit(ImageJobFunction, void*, int64_t) { return -1; }

TEST(ImageJobs, AsyncDecodesReportPixelsOrFailure) {
    ImageJobs_SetSubmitter(threaded_submit);
    std::vector<uint8_t> gif = make_gif(2, 2, {0, 1, 2, 3}, -1);
    Result g;
    EXPECT_TRUE(ReadGIF_Async(gif.data(), uint32_t(gif.size()), on_gif, &g, 0, false));
    EXPECT_EQ(g.calls, 1);
    ASSERT_NE(g.pixels, nullptr);
    EXPECT_EQ(g.w, 2);
    GIF_FreePixels(g.pixels);

    std::vector<uint8_t> jpg = make_jpeg(8, 8, 1, std::vector<uint8_t>(64, 10));
    Result j;
    EXPECT_TRUE(ReadJPEG_Async(jpg.data(), 40, on_jpeg, &j, 0, true));  // cut inside the header
    EXPECT_EQ(j.calls, 1);
    EXPECT_EQ(j.pixels, nullptr);
    EXPECT_EQ(j.w, -1);
    EXPECT_EQ(j.h, -1);
    EXPECT_TRUE(j.flag);

    EXPECT_FALSE(ReadGIF_Async(nullptr, 10, on_gif, &g, 0, false));
    EXPECT_FALSE(ReadJPEG_Async(jpg.data(), uint32_t(jpg.size()), nullptr, &j, 0, false));
    ImageJobs_SetSubmitter(refusing_submit);
    EXPECT_FALSE(ReadJPEG_Async(jpg.data(), uint32_t(jpg.size()), on_jpeg, &j, 0, false));
    EXPECT_EQ(j.calls, 1);
    ImageJobs_SetSubmitter(nullptr);
}

}  // namespace
