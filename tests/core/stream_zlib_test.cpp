// Tests of ZDecompressStream: round trips through zlib, and truncated or corrupt blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/core/console.h"
#include "engine/core/stream.h"

namespace {

std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// A mix of runs and noise: compresses, but not to nothing, so big inputs span many chunks.
std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(x >> 24);
    }
    return v;
}

// A block as the sprite loader meets it: a prefix, the length word, the zlib data, a suffix.
void write_block(CStream* s, const std::vector<uint8_t>& z, int32_t declared) {
    s->WriteInt32(declared);
    s->WriteBytes(z.data(), static_cast<int64_t>(z.size()));
}

std::vector<uint8_t> contents(const CStream& s) { return std::vector<uint8_t>(s.Data(), s.Data() + s.Size()); }

class ZStream : public ::testing::Test {
protected:
    void SetUp() override {
        DebugConsole().SetCapture(&log);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
    }
    std::string log;
};

TEST_F(ZStream, RoundTripsAtSeveralSizes) {
    for (size_t n : {size_t{1}, size_t{100}, size_t{16384}, size_t{16385}, size_t{300000}}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> plain = sample(n);
        std::vector<uint8_t> z = deflate_bytes(plain);
        CStream in(0);
        in.WriteInt32(0x55);  // something before the block
        write_block(&in, z, static_cast<int32_t>(z.size()));
        in.WriteInt32(0x66);  // and something after it
        in.Seek(4, 0);
        std::unique_ptr<CStream> out(ZDecompressStream(&in));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->Position(), 0);
        EXPECT_EQ(contents(*out), plain);
        // The input is left just past the block.
        EXPECT_EQ(in.ReadInt32(), 0x66);
    }
    EXPECT_NE(log.find("ZDecompressStream "), std::string::npos);
    EXPECT_NE(log.find("Done ZDecompressStream\n"), std::string::npos);
}

TEST_F(ZStream, EmptyPayloadInflatesToAnEmptyStream) {
    std::vector<uint8_t> z = deflate_bytes({});
    CStream in(0);
    write_block(&in, z, static_cast<int32_t>(z.size()));
    in.Seek(0, 0);
    std::unique_ptr<CStream> out(ZDecompressStream(&in));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Position(), 0);
    EXPECT_EQ(out->Size(), 0);
}

TEST_F(ZStream, ZeroLengthWordTakesTheWholeInputWordIncluded) {
    std::vector<uint8_t> z = deflate_bytes(sample(500));
    CStream in(0);
    write_block(&in, z, 0);
    in.Seek(0, 0);
    // The four zero bytes become the zlib header, which no zlib stream has: refused.
    std::unique_ptr<CStream> out(ZDecompressStream(&in));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_NE(log.find("ZDecompressStream 0\n"), std::string::npos);
    EXPECT_EQ(log.find("Done ZDecompressStream"), std::string::npos);
}

TEST_F(ZStream, TruncatedBlocksAreRefused) {
    std::vector<uint8_t> plain = sample(60000);
    std::vector<uint8_t> z = deflate_bytes(plain);
    for (size_t keep : {z.size() - 1, z.size() - 4, z.size() / 2, size_t{2}, size_t{1}}) {
        SCOPED_TRACE(keep);
        std::vector<uint8_t> cut(z.begin(), z.begin() + static_cast<long>(keep));
        // Both an honest length and one that claims the full size (more than the input has).
        for (int32_t declared : {static_cast<int32_t>(keep), static_cast<int32_t>(z.size())}) {
            CStream in(0);
            write_block(&in, cut, declared);
            in.Seek(0, 0);
            std::unique_ptr<CStream> out(ZDecompressStream(&in));
            EXPECT_EQ(out, nullptr);
            EXPECT_LE(in.Position(), in.Size());
        }
    }
}

TEST_F(ZStream, CorruptBlocksAreRefused) {
    std::vector<uint8_t> plain = sample(20000);
    std::vector<uint8_t> z = deflate_bytes(plain);
    struct Damage {
        const char* name;
        size_t at;
        uint8_t xor_with;
    };
    const Damage damages[] = {
        {"header", 0, 0xFF},
        {"header check", 1, 0x01},
        {"body", z.size() / 2, 0x5A},
        {"checksum", z.size() - 1, 0x01},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bad = z;
        bad[d.at] ^= d.xor_with;
        CStream in(0);
        write_block(&in, bad, static_cast<int32_t>(bad.size()));
        in.Seek(0, 0);
        std::unique_ptr<CStream> out(ZDecompressStream(&in));
        EXPECT_EQ(out, nullptr);
    }
    // Plain garbage, and an input with nothing at all.
    CStream garbage(0);
    garbage.WriteInt32(8);
    garbage.WriteBytes("notzlib!", 8);
    garbage.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&garbage), nullptr);
    CStream empty(0);
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
    EXPECT_EQ(ZDecompressStream(nullptr), nullptr);
}

}  // namespace
