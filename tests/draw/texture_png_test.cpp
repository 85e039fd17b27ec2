// Tests of PNG texture pages, format recognition, halving and the global texture scale.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/gfx/image/image_jobs.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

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

// Resets the global scale after each test that changes it.
struct ScaleGuard {
    ~ScaleGuard() { Texture_SetGlobalScale(1); }
};

std::vector<uint8_t> picture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int i = 0; i < w * h; ++i) {
        px[size_t(i) * 4] = uint8_t(i * 7);
        px[size_t(i) * 4 + 1] = uint8_t(i * 13 + 5);
        px[size_t(i) * 4 + 2] = uint8_t(255 - i);
        px[size_t(i) * 4 + 3] = uint8_t(i * 31);
    }
    return px;
}

std::vector<uint8_t> png_of(const std::vector<uint8_t>& px, int w, int h, datapack::PngOptions opt = {}) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(datapack::encode_png(px.data(), w, h, &out, opt));
    return out;
}

// Decodes through the kept reader and copies the result out.
std::vector<uint8_t> decode_png(const std::vector<uint8_t>& blob, int32_t* w, int32_t* h, bool scale = false) {
    uint8_t* px = PNG_DecodeToRGBA(blob.data(), uint32_t(blob.size()), w, h, scale);
    std::vector<uint8_t> out;
    if (px != nullptr) out.assign(px, px + size_t(*w) * size_t(*h) * 4);
    PNG_ReleaseDecoder();
    return out;
}

TEST(TexturePNG, ColourTypesDecodeToRGBA) {
    const int w = 5, h = 3;
    const std::vector<uint8_t> src = picture(w, h);
    struct Case {
        const char* name;
        datapack::PngOptions opt;
        bool keeps_alpha;
        bool grey;
    };
    const Case cases[] = {
        {"RGBA", {datapack::PngColour::RGBA, 8, false}, true, false},
        {"RGBA interlaced", {datapack::PngColour::RGBA, 8, true}, true, false},
        {"RGBA 16-bit", {datapack::PngColour::RGBA, 16, false}, true, false},
        {"RGB", {datapack::PngColour::RGB, 8, false}, false, false},
        {"RGB 16-bit", {datapack::PngColour::RGB, 16, false}, false, false},
        {"grey", {datapack::PngColour::Grey, 8, false}, false, true},
        {"grey 16-bit", {datapack::PngColour::Grey, 16, false}, false, true},
        {"grey with alpha", {datapack::PngColour::GreyAlpha, 8, false}, true, true},
        {"palette with transparency", {datapack::PngColour::Palette, 8, false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> blob = png_of(src, w, h, c.opt);
        int32_t dw = 0, dh = 0;
        std::vector<uint8_t> px = decode_png(blob, &dw, &dh);
        ASSERT_EQ(dw, w);
        ASSERT_EQ(dh, h);
        ASSERT_EQ(px.size(), src.size());
        for (int i = 0; i < w * h; ++i) {
            SCOPED_TRACE(i);
            const uint8_t* s = &src[size_t(i) * 4];
            const uint8_t* d = &px[size_t(i) * 4];
            if (c.grey) {
                EXPECT_EQ(d[0], s[0]);
                EXPECT_EQ(d[1], s[0]);
                EXPECT_EQ(d[2], s[0]);
            } else {
                EXPECT_EQ(std::memcmp(d, s, 3), 0);
            }
            EXPECT_EQ(d[3], c.keeps_alpha ? s[3] : 255);
        }
    }
}

TEST(TexturePNG, PaletteWithoutTransparencyIsOpaque) {
    std::vector<uint8_t> src = picture(4, 4);
    for (size_t i = 3; i < src.size(); i += 4) src[i] = 255;
    std::vector<uint8_t> blob = png_of(src, 4, 4, {datapack::PngColour::Palette, 8, false});
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px = decode_png(blob, &w, &h);
    ASSERT_EQ(px.size(), src.size());
    EXPECT_EQ(px, src);
}

TEST(TexturePNG, HeaderReaderAndRefusals) {
    std::vector<uint8_t> blob = png_of(picture(6, 2), 6, 2);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(PNG_GetInfo(blob.data(), uint32_t(blob.size()), &w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);

    ConsoleCapture capture;
    std::vector<uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    EXPECT_FALSE(PNG_GetInfo(not_png.data(), uint32_t(not_png.size()), &w, &h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(capture.text, "Not a PNG\n");
    capture.text.clear();
    EXPECT_EQ(PNG_DecodeToRGBA(not_png.data(), uint32_t(not_png.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);

    // Damage inside the image data: a CRC or inflate error from libpng.
    std::vector<uint8_t> damaged = blob;
    damaged[damaged.size() - 20] ^= 0xFF;
    capture.text.clear();
    EXPECT_EQ(PNG_DecodeToRGBA(damaged.data(), uint32_t(damaged.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(capture.text, "ReadPNG :: a PNG error occured\n");
    PNG_ReleaseDecoder();
}

TEST(TexturePNG, EveryTruncationThatLosesImageDataIsRefused) {
    ConsoleCapture capture;
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace);
        std::vector<uint8_t> blob = png_of(picture(9, 7), 9, 7, {datapack::PngColour::RGBA, 8, interlace});
        // The last 12 bytes are the IEND chunk, which the decoder never reads.
        for (size_t cut = 0; cut + 12 < blob.size(); ++cut) {
            int32_t w = 0, h = 0;
            ASSERT_EQ(PNG_DecodeToRGBA(blob.data(), uint32_t(cut), &w, &h, false), nullptr) << "cut " << cut;
            ASSERT_EQ(w, -1);
            PNG_ReleaseDecoder();
        }
    }
}

TEST(TexturePNG, KeptReaderIsReturnedUntilReleased) {
    std::vector<uint8_t> first = png_of(picture(2, 2), 2, 2);
    std::vector<uint8_t> second = png_of(picture(3, 1), 3, 1);
    int32_t w = 0, h = 0;
    uint8_t* a = PNG_DecodeToRGBA(first.data(), uint32_t(first.size()), &w, &h, false);
    ASSERT_NE(a, nullptr);
    uint8_t* b = PNG_DecodeToRGBA(second.data(), uint32_t(second.size()), &w, &h, false);
    EXPECT_EQ(b, a);
    EXPECT_EQ(w, 2);
    PNG_ReleaseDecoder();
    b = PNG_DecodeToRGBA(second.data(), uint32_t(second.size()), &w, &h, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w, 3);
    PNG_ReleaseDecoder();
    PNG_ReleaseDecoder();  // a second release is harmless
}

TEST(TexturePNG, GlobalScaleHalvesWhileBothSidesAllow) {
    ScaleGuard guard;
    struct Case { int scale, w, h, out_w, out_h; bool apply; };
    const Case cases[] = {
        {4, 256, 256, 64, 64, true},
        {4, 1, 256, 1, 256, true},
        {8, 6, 20, 1, 5, true},  // 6x20 -> 3x10 -> 1x5, then a side of 1 stops it
        {1, 16, 16, 16, 16, true},
        {4, 16, 16, 16, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << ": " << c.w << "x" << c.h);
        Texture_SetGlobalScale(c.scale);
        std::vector<uint8_t> blob = png_of(picture(c.w, c.h), c.w, c.h);
        int32_t w = 0, h = 0;
        decode_png(blob, &w, &h, c.apply);
        EXPECT_EQ(w, c.out_w);
        EXPECT_EQ(h, c.out_h);
    }
}

TEST(TexturePNG, HalvingAveragesBlocks) {
    // 2 x 2 -> 1 x 1 of truncated means.
    const std::vector<uint8_t> src = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 14, 24, 34, 255};
    uint8_t out[4] = {};
    Image_HalveRGBA(1, 1, out, 2, 2, src.data());
    const uint8_t expect[4] = {11, 21, 31, 94};
    EXPECT_EQ(std::memcmp(out, expect, 4), 0);
    // In place over a 4 x 2 image.
    std::vector<uint8_t> img(4 * 2 * 4);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 4);
    std::vector<uint8_t> copy = img;
    Image_HalveRGBA(2, 1, img.data(), 4, 2, img.data());
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(img[size_t(ch)], (copy[size_t(ch)] + copy[size_t(4 + ch)] + copy[size_t(16 + ch)] + copy[size_t(20 + ch)]) / 4);
        EXPECT_EQ(img[size_t(4 + ch)], (copy[size_t(8 + ch)] + copy[size_t(12 + ch)] + copy[size_t(24 + ch)] + copy[size_t(28 + ch)]) / 4);
    }
}

struct AsyncResult {
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    int calls = 0;
};
void on_png(uint8_t* px, int32_t w, int32_t h, void* user) {
    auto* r = static_cast<AsyncResult*>(user);
    r->w = w;
    r->h = h;
    ++r->calls;
    if (px != nullptr) r->px.assign(px, px + size_t(w) * size_t(h) * 4);
    Image_FreePixels(px);
}
int64_t deferred_submit(ImageJobFunction fn, void* record, int64_t token);
std::vector<std::pair<ImageJobFunction, void*>> g_queue;
int64_t deferred_submit(ImageJobFunction fn, void* record, int64_t) {
    g_queue.emplace_back(fn, record);
    return int64_t(g_queue.size());
}
int64_t refusing_submit(ImageJobFunction, void*, int64_t) { return -1; }

TEST(TexturePNG, AsyncJobDecodesScalesAndReportsFailure) {
    ScaleGuard guard;
    Texture_SetGlobalScale(2);
    ImageJobs_SetSubmitter(deferred_submit);
    std::vector<uint8_t> blob = png_of(picture(8, 4), 8, 4);
    AsyncResult ok, bad;
    EXPECT_TRUE(ReadPNG_Async(blob.data(), uint32_t(blob.size()), on_png, &ok, 3, true));
    EXPECT_TRUE(ReadPNG_Async(blob.data(), 40, on_png, &bad, 3, true));
    EXPECT_EQ(ok.calls, 0) << "nothing runs until the job manager runs the job";
    ConsoleCapture capture;
    for (auto& [fn, record] : g_queue) fn(record);
    g_queue.clear();
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.w, 4);
    EXPECT_EQ(ok.h, 2);
    EXPECT_EQ(ok.px.size(), 4u * 2u * 4u);
    EXPECT_EQ(bad.calls, 1);
    EXPECT_EQ(bad.w, -1);
    EXPECT_EQ(bad.h, -1);
    EXPECT_TRUE(bad.px.empty());

    EXPECT_FALSE(ReadPNG_Async(blob.data(), 0, on_png, &ok, 3, true));
    ImageJobs_SetSubmitter(refusing_submit);
    EXPECT_FALSE(ReadPNG_Async(blob.data(), uint32_t(blob.size()), on_png, &ok, 3, true));
    ImageJobs_SetSubmitter(nullptr);
}

TEST(TextureFormat, RecognisedByTheFirstBytes) {
    struct Case { std::vector<uint8_t> bytes; ImageFormat format; };
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G'}, ImageFormat::PNG},
        {{0xFF, 0xD8, 0xFF}, ImageFormat::JPEG},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::JPEG},
        {{'G', 'I', 'F', '8'}, ImageFormat::GIF},
        {{'D', 'D', 'S', ' '}, ImageFormat::DDS},
        {{'R', 'A', 'W', ' '}, ImageFormat::Raw},
        {{'f', 'i', 'o', 'q'}, ImageFormat::QOI},
        {{'2', 'z', 'o', 'q'}, ImageFormat::QOIBzip2},
        {{0x13, 0xAB, 0xA1, 0x5C}, ImageFormat::RawPixels},
        {{'q', 'o', 'i', 'f'}, ImageFormat::Unknown},
        {{0x89, 'P', 'N'}, ImageFormat::Unknown},
        {{}, ImageFormat::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case of " << c.bytes.size() << " bytes, format " << int(c.format));
        EXPECT_EQ(Image_DetectFormat(c.bytes.data(), uint32_t(c.bytes.size())), c.format);
    }
}

TEST(TextureFormat, RawHeaderIsCheckedAgainstItsPixels) {
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
    raw.resize(16 + 2 * 3 * 2);
    int32_t w = 0, h = 0;
    bool four = false;
    EXPECT_TRUE(RawImage_GetInfo(raw.data(), uint32_t(raw.size()), &w, &h, &four));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    EXPECT_TRUE(four);
    raw[12] = 0;  // now 32-bit pixels, which the blob does not hold
    EXPECT_FALSE(RawImage_GetInfo(raw.data(), uint32_t(raw.size()), &w, &h, &four));
}

}  // namespace
