// Tests of the QOI-style texture-page format: ops, encoder round trips and refused input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/qoi_decoder.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

// A "fioq" blob of width x height with the given op bytes.
std::vector<uint8_t> qoi_blob(uint16_t w, uint16_t h, const std::vector<uint8_t>& ops) {
    std::vector<uint8_t> b = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    for (uint8_t op : ops) b.push_back(op);
    return b;
}

struct Decoded {
    std::vector<uint32_t> px;
    int32_t w = -7, h = -7;
    bool ok = false;
};

Decoded decode(const std::vector<uint8_t>& blob) {
    Decoded d;
    uint8_t* p = ReadQOI(blob.data(), uint32_t(blob.size()), &d.w, &d.h);
    if (p == nullptr) return d;
    d.ok = true;
    d.px.resize(size_t(d.w) * size_t(d.h));
    std::memcpy(d.px.data(), p, d.px.size() * 4);
    Image_FreePixels(p);
    return d;
}

constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A picture with runs, small and large steps, alpha changes and repeats, so that every op
// kind of the encoder is used.
std::vector<uint8_t> test_picture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (y % 7 == 3) {  // a flat row: runs
                p[0] = 10; p[1] = 20; p[2] = 30; p[3] = 255;
            } else if (y % 5 == 1) {  // noise: colour ops and alpha changes
                seed = seed * 1103515245u + 12345u;
                p[0] = uint8_t(seed >> 16); p[1] = uint8_t(seed >> 8); p[2] = uint8_t(seed >> 24);
                p[3] = uint8_t((seed >> 4) & 1 ? 255 : seed >> 20);
            } else if (y % 5 == 2) {  // a palette of four colours: index ops
                static const uint8_t pal[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {1, 2, 3, 4}, {9, 9, 9, 9}};
                std::memcpy(p, pal[(x / 3) % 4], 4);
            } else {  // gradients: the difference ops
                p[0] = uint8_t(x * 3 + y); p[1] = uint8_t(x * 11); p[2] = uint8_t(y * 2 - x); p[3] = uint8_t(255 - (x % 3) * 5);
            }
        }
    }
    return px;
}

TEST(TextureQOI, OpTable) {
    const uint32_t start = rgba(0, 0, 0, 255);
    struct Case {
        const char* name;
        std::vector<uint8_t> ops;
        uint16_t w;
        std::vector<uint32_t> expect;  // the last pixels written, in order
    };
    const Case cases[] = {
        {"RUN 0x40 writes one", {0x40}, 1, {start}},
        {"COLOUR all channels", {0xFF, 1, 2, 3, 4}, 1, {rgba(1, 2, 3, 4)}},
        {"COLOUR 0xF0 repeats", {0xF8, 9, 0xF0}, 2, {rgba(9, 0, 0, 255), rgba(9, 0, 0, 255)}},
        {"DIFF 0xAA subtracts 2", {0xFF, 10, 10, 10, 10, 0xAA}, 2, {rgba(10, 10, 10, 10), rgba(8, 8, 8, 10)}},
        {"DIFF 0xBF subtracts 1", {0xBF}, 1, {rgba(255, 255, 255, 255)}},
        {"DIFF 0x95 adds 1", {0x95}, 1, {rgba(1, 1, 1, 255)}},
        {"DIFF 0x80 unchanged", {0x80}, 1, {start}},
        {"DIFF16", {0xCF, 0x7F}, 1, {rgba(15, 7, 255, 255)}},
        {"DIFF16 negative", {0xD0, 0x80}, 1, {rgba(240, 248, 0, 255)}},
        // V = 0xE7BDEF: every field is 01111 (+15); alpha 255 + 15 wraps to 14.
        {"DIFF24", {0xE7, 0xBD, 0xEF}, 1, {rgba(15, 15, 15, 14)}},
        {"INDEX after COLOUR", {0xF8, 7, 0xF8, 8, uint8_t((7 ^ 0 ^ 0 ^ 255) & 63)}, 3,
         {rgba(7, 0, 0, 255), rgba(8, 0, 0, 255), rgba(7, 0, 0, 255)}},
        {"INDEX of an empty slot", {0x00}, 1, {0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(qoi_blob(c.w, 1, c.ops));
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.px.size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(d.px[i], c.expect[i]) << "pixel " << i;
    }
}

// The op table read one byte at a time, channel by channel: what every stream must decode to.
// False when the stream ends before count pixels.
bool reference_decode(const std::vector<uint8_t>& ops, size_t count, std::vector<uint32_t>* out) {
    uint8_t index[64][4] = {};
    uint8_t px[4] = {0, 0, 0, 255};
    size_t pos = 0;
    auto byte = [&](uint8_t* v) {
        if (pos >= ops.size()) return false;
        *v = ops[pos++];
        return true;
    };
    auto field = [](uint32_t v, int bits) {
        const int half = 1 << (bits - 1);
        return int((v & ((1u << bits) - 1)) ^ uint32_t(half)) - half;
    };
    auto put = [&](size_t times) {
        for (size_t i = 0; i < times && out->size() < count; ++i) out->push_back(rgba(px[0], px[1], px[2], px[3]));
    };
    out->clear();
    while (out->size() < count) {
        uint8_t op = 0, n = 0, m = 0;
        if (!byte(&op)) return false;
        if (op < 0x40) {
            std::memcpy(px, index[op], 4);
            put(1);
            continue;
        }
        if (op < 0x80) {
            size_t times = (op & 0x1F) + 1u;
            if (op >= 0x60) {
                if (!byte(&n)) return false;
                times = ((size_t(op & 0x1F) << 8) | n) + 33u;
            }
            put(times);
            continue;
        }
        int step[4] = {0, 0, 0, 0};
        if (op < 0xC0) {
            step[0] = field(op >> 4, 2), step[1] = field(op >> 2, 2), step[2] = field(op, 2);
        } else if (op < 0xE0) {
            if (!byte(&n)) return false;
            step[0] = field(op, 5), step[1] = field(n >> 4, 4), step[2] = field(n, 4);
        } else if (op < 0xF0) {
            if (!byte(&n) || !byte(&m)) return false;
            const uint32_t v = uint32_t(op) << 16 | uint32_t(n) << 8 | m;
            step[0] = field(v >> 15, 5), step[1] = field(v >> 10, 5), step[2] = field(v >> 5, 5), step[3] = field(v, 5);
        } else {
            for (int c = 0; c < 4; ++c)
                if ((op & (8 >> c)) && !byte(&px[c])) return false;
        }
        for (int c = 0; c < 4; ++c) px[c] = uint8_t(px[c] + step[c]);
        std::memcpy(index[(px[0] ^ px[1] ^ px[2] ^ px[3]) & 63], px, 4);
        put(1);
    }
    return true;
}

// Every byte sequence is a stream of ops, so random bytes reach every op with every operand,
// runs that end in the middle of others and streams that stop short; each must decode as the
// op table says, and a stream that stops short must be refused.
TEST(TextureQOI, RandomStreamsDecodeAsTheOpTableSays) {
    uint32_t seed = 987654321u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    int refused = 0, decoded = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<uint8_t> ops(size_t(1 + round * 7 % 900));
        // Some rounds lean towards runs and index ops, as real pages do, some are all noise, and
        // some have no runs, so that one op makes one pixel and short streams run out.
        for (uint8_t& b : ops) {
            b = next();
            if (round % 3 == 0) b &= 0x7F;
            if (round % 3 == 2 && b >= 0x40 && b < 0x80) b |= 0x80;
        }
        const uint16_t w = uint16_t(1 + round % 61), h = uint16_t(1 + round % 17);
        std::vector<uint32_t> want;
        const bool ok = reference_decode(ops, size_t(w) * h, &want);
        Decoded d = decode(qoi_blob(w, h, ops));
        ASSERT_EQ(d.ok, ok);
        if (!ok) {
            ++refused;
            continue;
        }
        ++decoded;
        ASSERT_EQ(d.px.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(d.px[i], want[i]) << "pixel " << i;
    }
    // Both outcomes were reached, or the table above tests less than it seems to.
    EXPECT_GT(refused, 20);
    EXPECT_GT(decoded, 20);
}

TEST(TextureQOI, ColourZeroStoresThePreviousPixelInTheIndex) {
    // RUN does not store; COLOUR 0xF0 does, so index[(0^0^0^255)&63] then holds the start pixel.
    const uint8_t slot = (0 ^ 0 ^ 0 ^ 255) & 63;
    Decoded without = decode(qoi_blob(2, 1, {0x40, slot}));
    ASSERT_TRUE(without.ok);
    EXPECT_EQ(without.px[1], 0u);
    Decoded with = decode(qoi_blob(2, 1, {0xF0, slot}));
    ASSERT_TRUE(with.ok);
    EXPECT_EQ(with.px[1], rgba(0, 0, 0, 255));
}

TEST(TextureQOI, RunLengths) {
    struct Case { std::vector<uint8_t> ops; int count; };
    const Case cases[] = {{{0x5F}, 32}, {{0x60, 0x00}, 33}, {{0x7F, 0xFF}, 8224}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Exactly count pixels decodes; one more pixel than the run is refused as cut short.
        Decoded exact = decode(qoi_blob(uint16_t(c.count), 1, c.ops));
        ASSERT_TRUE(exact.ok);
        for (uint32_t p : exact.px) ASSERT_EQ(p, rgba(0, 0, 0, 255));
        EXPECT_FALSE(decode(qoi_blob(uint16_t(c.count + 1), 1, c.ops)).ok);
    }
    // A run past the last pixel only fills the image.
    Decoded clipped = decode(qoi_blob(3, 1, {0x5F}));
    ASSERT_TRUE(clipped.ok);
    EXPECT_EQ(clipped.px.size(), 3u);
}

TEST(TextureQOI, RefusedInput) {
    struct Case { const char* name; std::vector<uint8_t> blob; };
    std::vector<uint8_t> wrong_magic = qoi_blob(1, 1, {0x40});
    wrong_magic[0] = 'x';
    const Case cases[] = {
        {"shorter than the header", {'f', 'i', 'o', 'q', 1, 0, 1, 0, 0, 0, 0}},
        {"zero width", qoi_blob(0, 4, {0x40})},
        {"zero height", qoi_blob(4, 0, {0x40})},
        {"wrong magic", wrong_magic},
        {"no ops", qoi_blob(1, 1, {})},
        {"LONG RUN without its byte", qoi_blob(40, 1, {0x60})},
        {"DIFF16 without its byte", qoi_blob(1, 1, {0xC0})},
        {"DIFF24 cut", qoi_blob(1, 1, {0xE0, 0})},
        {"COLOUR cut", qoi_blob(1, 1, {0xFF, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.blob);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.w, -7) << "width and height stay as the caller set them";
        EXPECT_EQ(d.h, -7);
    }
}

TEST(TextureQOI, EncoderRoundTripsPlainAndBzip2) {
    struct Size { int w, h; };
    for (Size s : {Size{1, 1}, Size{37, 23}, Size{300, 2}, Size{9000, 1}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        std::vector<uint8_t> px = test_picture(s.w, s.h);
        if (s.h == 1) std::fill(px.begin(), px.end(), 0x42);  // one long run
        for (bool packed : {false, true}) {
            SCOPED_TRACE(packed ? "2zoq" : "fioq");
            std::vector<uint8_t> blob;
            ASSERT_TRUE(packed ? datapack::encode_qoi_bzip2(px.data(), s.w, s.h, &blob)
                               : datapack::encode_qoi(px.data(), s.w, s.h, &blob));
            EXPECT_EQ(Image_DetectFormat(blob.data(), uint32_t(blob.size())),
                      packed ? ImageFormat::QOIBzip2 : ImageFormat::QOI);
            int32_t iw = 0, ih = 0;
            ASSERT_TRUE(QOI_GetInfo(blob.data(), uint32_t(blob.size()), &iw, &ih));
            EXPECT_EQ(iw, s.w);
            EXPECT_EQ(ih, s.h);
            Decoded d = decode(blob);
            ASSERT_TRUE(d.ok);
            ASSERT_EQ(d.w, s.w);
            ASSERT_EQ(d.h, s.h);
            EXPECT_EQ(std::memcmp(d.px.data(), px.data(), px.size()), 0);
        }
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> px(4);
    EXPECT_FALSE(datapack::encode_qoi(px.data(), 0, 1, &out));
    EXPECT_FALSE(datapack::encode_qoi(px.data(), 70000, 1, &out));
    EXPECT_TRUE(out.empty());
}

TEST(TextureQOI, EveryTruncationIsRefused) {
    std::vector<uint8_t> px = test_picture(19, 11);
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "2zoq" : "fioq");
        std::vector<uint8_t> blob;
        ASSERT_TRUE(packed ? datapack::encode_qoi_bzip2(px.data(), 19, 11, &blob)
                           : datapack::encode_qoi(px.data(), 19, 11, &blob));
        for (size_t cut = 0; cut < blob.size(); ++cut) {
            std::vector<uint8_t> part(blob.begin(), blob.begin() + long(cut));
            ASSERT_FALSE(decode(part).ok) << "cut at " << cut;
        }
    }
}

TEST(TextureQOI, Bzip2InnerImageMustFitTheOuterHeader) {
    std::vector<uint8_t> px = test_picture(8, 8);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(datapack::encode_qoi_bzip2(px.data(), 8, 8, &blob));
    // Outer header says 4 x 4: the inner 8 x 8 image would not fit the output.
    std::vector<uint8_t> small = blob;
    small[4] = 4;
    small[6] = 4;
    EXPECT_FALSE(decode(small).ok);
    // A larger outer size is fine; the inner header gives the result's size.
    std::vector<uint8_t> large = blob;
    large[4] = 16;
    Decoded d = decode(large);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, 8);
    // A decompressed size too small for the stream is a bzip2 error; an absurd one is refused.
    std::vector<uint8_t> short_size = blob;
    short_size[8] = 20;
    short_size[9] = short_size[10] = short_size[11] = 0;
    EXPECT_FALSE(decode(short_size).ok);
    std::vector<uint8_t> huge = blob;
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_FALSE(decode(huge).ok);
    // A damaged stream.
    std::vector<uint8_t> damaged = blob;
    for (size_t i = 20; i < damaged.size(); i += 3) damaged[i] ^= 0x5A;
    EXPECT_FALSE(decode(damaged).ok);
    // A plain stream behind a "2zoq" magic is not bzip2.
    std::vector<uint8_t> plain;
    ASSERT_TRUE(datapack::encode_qoi(px.data(), 8, 8, &plain));
    std::memcpy(plain.data(), "2zoq", 4);
    EXPECT_FALSE(decode(plain).ok);
}

}  // namespace
