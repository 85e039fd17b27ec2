// MD5 and SHA-1 against the published test vectors and the system's md5sum and sha1sum, fed
// whole or in pieces; Base64 against RFC 4648 with the engine's decoder framing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/base64.h"
#include "engine/io/digest.h"
#include "tests/io/io_test_support.h"

namespace {

std::string md5_of(const std::string& text)
{
    Md5 c;
    Md5::Init(&c);
    Md5::Update(&c, text.data(), uint32_t(text.size()));
    Md5::Final(&c);
    return Md5_Text(c);
}

std::string sha1_of(const std::string& text)
{
    Sha1 c;
    Sha1::Init(&c);
    Sha1::Update(&c, text.data(), uint32_t(text.size()));
    EXPECT_EQ(Sha1::Final(&c), 1);
    return Sha1_Text(c);
}

TEST(Digest, Md5TestSuite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(md5_of(text), digest);
    }
}

TEST(Digest, Sha1Vectors)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [text, digest] : cases) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(sha1_of(text), digest);
    }
}

// Pieces of every size across block ends give the digest of the whole.
TEST(Digest, PiecesGiveTheSameDigest)
{
    std::string data;
    for (int i = 0; i < 1000; ++i) data += char(i * 7 + i / 13);
    const std::string md5 = md5_of(data), sha1 = sha1_of(data);
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        SCOPED_TRACE(piece);
        Md5 m;
        Sha1 s;
        Md5::Init(&m);
        Sha1::Init(&s);
        for (size_t at = 0; at < data.size(); at += piece) {
            const uint32_t n = uint32_t(std::min(piece, data.size() - at));
            Md5::Update(&m, data.data() + at, n);
            Sha1::Update(&s, data.data() + at, n);
        }
        Md5::Final(&m);
        ASSERT_EQ(Sha1::Final(&s), 1);
        EXPECT_EQ(Md5_Text(m), md5);
        EXPECT_EQ(Sha1_Text(s), sha1);
    }
}

// The same bytes through the system's tools.
TEST(Digest, AgreesWithMd5sumAndSha1sum)
{
    std::string data;
    for (int i = 0; i < 5000; ++i) data += char((i * 131) ^ (i >> 3));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kilnary_digest_" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << data;
    auto tool = [&](const char* name) {
        const std::string command = std::string(name) + " '" + file.string() + "'";
        FILE* p = ::popen(command.c_str(), "r");
        if (p == nullptr) return std::string();
        char line[128] = {};
        const bool got = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        return got ? std::string(line, std::strcspn(line, " ")) : std::string();
    };
    const std::string md5sum = tool("md5sum"), sha1sum = tool("sha1sum");
    std::filesystem::remove(file);
    if (md5sum.empty() || sha1sum.empty()) GTEST_SKIP() << "md5sum or sha1sum is not installed";
    EXPECT_EQ(md5_of(data), md5sum);
    EXPECT_EQ(sha1_of(data), sha1sum);
}

TEST(Digest, Sha1ContextAfterItsFinalStep)
{
    Sha1 c;
    Sha1::Init(&c);
    Sha1::Update(&c, "abc", 3);
    ASSERT_EQ(Sha1::Final(&c), 1);
    // Final again answers 1 and keeps the digest.
    ASSERT_EQ(Sha1::Final(&c), 1);
    EXPECT_EQ(Sha1_Text(c), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Feeding a computed context corrupts it.
    Sha1::Update(&c, "d", 1);
    EXPECT_TRUE(c.corrupted);
    EXPECT_EQ(Sha1::Final(&c), 0);
    // A message longer than 2^64 bits has no length field.
    Sha1::Init(&c);
    c.length_high = 0xFFFFFFFFu;
    c.length_low = 0xFFFFFFF8u;
    Sha1::Update(&c, "ab", 2);
    EXPECT_EQ(Sha1::Final(&c), 0);
}

std::string encode(const std::string& bytes)
{
    std::vector<char> out(bytes.size() * 4 / 3 + 4, '#');
    Base64_Encode(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), out.data(),
                  int32_t(out.size()));
    return out.data();
}

std::string decode(const char* text)
{
    const int32_t n = std::max(Base64_DecodedLength(text), 0);
    std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
    const int32_t written = Base64_Decode(text, n, out.data(), false);
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(written));
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(encode(bytes), text);
        EXPECT_EQ(decode(text), bytes);
    }
    // Every byte value survives the trip.
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(decode(encode(all).c_str()), all);
}

TEST(Base64, DecoderStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"QU JD", "A"},       // a space after a partial group of two: one byte
        {"QUJD\nQUJD", "ABC"},  // a line break ends the data
        {"QUJ-QUJD", "AB"},   // URL-safe characters are not in the alphabet
        {"QUJ_", "AB"},
        {"QUI=QUJD", "AB"},   // "=" ends it too
        {"Q", ""},            // a single leftover character gives nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> out(16, 0xEE);
        const int32_t n = Base64_Decode(c.text, 16, out.data(), false);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), size_t(n)), c.decoded);
        EXPECT_EQ(out[size_t(n)], 0xEE);  // no terminator asked for
    }
    // Capacity: the bytes beyond it are dropped, and a terminator is written only with room.
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Base64_Decode("QUJD", 2, out, true), 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{'A', 'B', 0xEE, 0xEE}));
    EXPECT_EQ(Base64_Decode("QUI=", 4, out, true), 2);
    EXPECT_EQ(out[2], 0);
}

TEST(Base64, DecodedLengthLooksAtTheLastGroup)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"", -3},       {"QUJD", 3},   {"QUI=", 2},     {"QQ==", 1},       {"QUI", 2},
        {"QUJDRE", 4},  {"QU JD", 3},  {"Q\nJDQUJD", 6}, {"QUJDQ", 3},
    };
    for (auto [text, length] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64_DecodedLength(text), length);
    }
}

TEST(Base64, EncoderReportsTooSmallAnOutput)
{
    io_test::Capture capture;
    char out[9];
    std::memset(out, '#', sizeof out);
    // "foobar" needs 8 characters and a terminator: a capacity of 8 is one short.
    Base64_Encode(reinterpret_cast<const uint8_t*>("foobar"), 6, out, 8);
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(capture.errors[0],
              "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer size 8\n");
    EXPECT_EQ(out[8], '#');
}

}  // namespace
