// Range operations of buffers: copies with growth and wrapping, fills, the used and whole-size
// ranges of encodings and digests, zlib, and files in a scratch save area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/io/buffer.h"
#include "tests/io/io_test_support.h"

using io_test::Val;
using T = BufferDataType;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const IBuffer& b) { return Bytes(b.m_data, b.m_data + b.m_size); }

void set_bytes(IBuffer& b, const Bytes& bytes)
{
    std::memcpy(b.m_data, bytes.data(), bytes.size());
    b.m_used = int32_t(bytes.size());
}

TEST(BufferRange, CopyBytesClampsGrowsAndWraps)
{
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        BufferType type;
        int size;
        int source_offset, count, destination_offset;
        bool source_wraps;
        int answer;
        Bytes after;
        int used;
    };
    const Case cases[] = {
        {"plain", BufferType::Fixed, 6, 1, 3, 2, false, 5, {0, 0, 2, 3, 4, 0}, 5},
        {"cut at the end", BufferType::Fixed, 4, 0, -1, 2, false, 4, {0, 0, 1, 2}, 4},
        {"offset past the end", BufferType::Fixed, 4, 0, 2, 4, false, -1, {0, 0, 0, 0}, 0},
        {"negative destination counts as 0", BufferType::Fixed, 3, 0, 2, -7, false, 2, {1, 2, 0}, 2},
        {"source offset clamped", BufferType::Fixed, 3, 9, 2, 0, false, 1, {6, 0, 0}, 1},
        {"grow exactly", BufferType::Grow, 2, 0, 3, 3, false, 6, {0, 0, 0, 1, 2, 3}, 6},
        {"destination wraps", BufferType::Wrap, 4, 0, 3, 3, false, 2, {2, 3, 0, 1}, 4},
        {"source wraps", BufferType::Fixed, 4, 4, 4, 0, true, 4, {5, 6, 1, 2}, 4},
        {"source offset wraps from below", BufferType::Fixed, 2, -1, 2, 0, true, 2, {6, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_Standard b(c.size, c.type, 1);
        const bool grow = Buffer_MayGrow(b);
        EXPECT_EQ(IBuffer_CopyBytes(&b, src, 6, c.source_offset, c.count, c.destination_offset, grow, b.IsWrap(),
                                    c.source_wraps),
                  c.answer);
        EXPECT_EQ(bytes_of(b), c.after);
        EXPECT_EQ(b.m_used, c.used);
    }
    // Nothing to copy from or into.
    Buffer_Standard empty(0, BufferType::Fixed, 1);
    EXPECT_EQ(IBuffer_CopyBytes(&empty, src, 6, 0, 2, 0, false, false, false), -1);
    EXPECT_EQ(IBuffer_CopyBytes(&empty, src, 0, 0, 2, 0, true, false, false), -1);
    EXPECT_EQ(IBuffer_CopyBytes(nullptr, src, 6, 0, 2, 0, true, false, false), -1);
    // The same rules on plain memory.
    uint8_t memory[4] = {};
    EXPECT_EQ(IBuffer_CopyBytesToMemory(memory, 4, src, 6, 4, 3, 3, true, true), 2);
    EXPECT_EQ(Bytes(memory, memory + 4), (Bytes{6, 1, 0, 5}));
}

TEST(BufferRange, CopyToReadsTheWholeBlockOfTheSource)
{
    Buffer_Standard source(6, BufferType::Fixed, 1);
    set_bytes(source, {1, 2, 3, 4, 5, 6});
    source.m_used = 4;
    Buffer_Standard grow(0, BufferType::Grow, 1);
    // A negative count means the source's size, not its used size.
    source.CopyTo(0, -1, &grow, 1);
    EXPECT_EQ(bytes_of(grow), (Bytes{0, 1, 2, 3, 4, 5, 6}));
    // Nothing when the offset lies at or past the used size.
    Buffer_Standard fixed(4, BufferType::Fixed, 1);
    source.CopyTo(4, 2, &fixed, 0);
    EXPECT_EQ(fixed.m_used, 0);
    source.CopyTo(2, 2, &fixed, 0);
    EXPECT_EQ(bytes_of(fixed), (Bytes{3, 4, 0, 0}));
}

TEST(BufferRange, FillTilesAlignedValuesWithZeroGaps)
{
    struct Case {
        const char* what;
        BufferType type;
        int size, alignment;
        int offset, count;
        T data_type;
        Val value;
        int stride;
        Bytes after;
        int used;
    };
    const Case cases[] = {
        {"alignment 1 tiles", BufferType::Fixed, 6, 1, 0, -1, T::U16, 0x0201, -1, {1, 2, 1, 2, 1, 2}, 6},
        {"aligned values, zero gaps", BufferType::Fixed, 8, 4, 0, -1, T::U8, 7, -1, {7, 0, 0, 0, 7, 0, 0, 0}, 8},
        {"unaligned start begins with a gap", BufferType::Fixed, 8, 4, 2, 6, T::U16, 0x0909, -1,
         {0xAA, 0xAA, 0, 0, 9, 9, 0, 0}, 8},
        {"a value that no longer fits ends in a gap", BufferType::Fixed, 10, 8, 0, 10, T::U32, -1, -1,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 10},
        {"the rest shorter than a value", BufferType::Fixed, 10, 1, 0, 10, T::U32, -1, -1,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 10},
        {"stride", BufferType::Fixed, 8, 1, 1, 7, T::U8, 5, 3, {0xAA, 5, 0, 0, 5, 0, 0, 5}, 8},
        {"stride caps the value", BufferType::Fixed, 4, 1, 0, 4, T::U32, 0x04030201, 2, {1, 2, 1, 2}, 4},
        {"count cut at the end", BufferType::Fixed, 4, 1, 2, 99, T::U8, 3, -1, {0xAA, 0xAA, 3, 3}, 4},
        {"wrap continues at 0", BufferType::Wrap, 4, 1, 3, 3, T::U8, 4, -1, {4, 4, 0xAA, 4}, 4},
        {"string with its zero", BufferType::Fixed, 6, 1, 0, 6, T::String, "ab", -1, {'a', 'b', 0, 'a', 'b', 0}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_Standard b(c.size, c.type, c.alignment);
        std::memset(b.m_data, 0xAA, size_t(c.size));
        b.Fill(c.offset, c.count, c.data_type, &c.value.v, c.stride, true);
        EXPECT_EQ(bytes_of(b), c.after);
        EXPECT_EQ(b.m_used, c.used);
    }
    // Without zero gaps the bytes between stay; outside the block or unknown types change nothing.
    Buffer_Standard b(8, BufferType::Fixed, 4);
    std::memset(b.m_data, 0xAA, 8);
    const Val seven = 7;
    b.Fill(0, -1, T::U8, &seven.v, -1, false);
    EXPECT_EQ(bytes_of(b), (Bytes{7, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA}));
    b.Fill(8, -1, T::U8, &seven.v, -1, true);
    b.Fill(-1, -1, T::U8, &seven.v, -1, true);
    b.Fill(0, -1, T(77), &seven.v, -1, true);
    const Val empty = "";
    b.Fill(0, -1, T::Text, &empty.v, -1, true);
    EXPECT_EQ(bytes_of(b), (Bytes{7, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA}));
}

TEST(BufferRange, EncodingReadsTheUsedRangeAndDigestsTheWholeBlock)
{
    Buffer_Standard b(8, BufferType::Fixed, 1);
    set_bytes(b, {'a', 'b', 'c'});
    Val out;
    b.Base64Encode(&out.v, 0, -1);
    EXPECT_EQ(out.Text(), "YWJj");
    b.Base64Encode(&out.v, 1, 99);
    EXPECT_EQ(out.Text(), "YmM=");
    b.Base64Encode(&out.v, -5, 1);
    EXPECT_EQ(out.Text(), "YQ==");
    b.Crc32(&out.v, 0, 3);
    EXPECT_EQ(out.Num(), 3403398717.0);
    b.Md5(&out.v, 0, 3);
    EXPECT_EQ(out.Text(), "900150983cd24fb0d6963f7d28e17f72");
    // Digests read the whole block, used or not: "abc" and five zeros.
    b.Sha1(&out.v, 0, -1);
    Buffer_Standard same(8, BufferType::Fixed, 1);
    std::memcpy(same.m_data, "abc", 3);
    Val expected;
    same.Sha1(&expected.v, 0, 8);
    EXPECT_EQ(out.Text(), expected.Text());
    // A wrap buffer's range continues at 0: "cab" from offset 2.
    Buffer_Standard w(3, BufferType::Wrap, 1);
    set_bytes(w, {'a', 'b', 'c'});
    w.Md5(&out.v, 2, 3);
    Buffer_Standard cab(3, BufferType::Fixed, 1);
    set_bytes(cab, {'c', 'a', 'b'});
    cab.Md5(&expected.v, 0, -1);
    EXPECT_EQ(out.Text(), expected.Text());
    // Several times round.
    w.Crc32(&out.v, 0, 6);
    Buffer_Standard twice(6, BufferType::Fixed, 1);
    set_bytes(twice, {'a', 'b', 'c', 'a', 'b', 'c'});
    twice.Crc32(&expected.v, 0, -1);
    EXPECT_EQ(out.Num(), expected.Num());
    // Empty ranges: no bytes digested; MD5 of a buffer of size 0 leaves the value alone.
    Buffer_Standard none(0, BufferType::Grow, 1);
    out = Val("kept");
    none.Md5(&out.v, 0, -1);
    EXPECT_EQ(out.Text(), "kept");
    none.Sha1(&out.v, 0, -1);
    EXPECT_EQ(out.Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    none.Crc32(&out.v, 0, -1);
    EXPECT_EQ(out.Num(), 4294967295.0);
    none.Base64Encode(&out.v, 0, -1);
    EXPECT_EQ(out.Text(), "");
}

TEST(BufferRange, Base64DecodeFillsTheEstimateAndGrows)
{
    Buffer_Standard g;
    // The estimate counts 3 bytes; decoding stops at the space after one byte.
    ASSERT_TRUE(g.Base64Decode("QU JD", 0, -1));
    EXPECT_EQ(bytes_of(g), (Bytes{0x41, 0, 0}));
    EXPECT_EQ(g.m_used, 3);
    Buffer_Standard w(4, BufferType::Wrap, 1);
    ASSERT_TRUE(w.Base64Decode("QUJD", 3, -1));
    EXPECT_EQ(bytes_of(w), (Bytes{'B', 'C', 0, 'A'}));
    EXPECT_FALSE(w.Base64Decode("", 0, -1));
}

TEST(BufferRange, CompressThenDecompressGivesTheSameBytes)
{
    Buffer_Standard b(3000, BufferType::Fixed, 1);
    for (int i = 0; i < 3000; ++i) b.m_data[i] = uint8_t((i * i) >> 3);
    b.m_used = 2500;
    int32_t packed_length = 0;
    uint8_t* packed = b.Compress(0, -1, &packed_length);
    ASSERT_NE(packed, nullptr);
    ASSERT_GT(packed_length, 0);
    EXPECT_EQ(packed[0], 0x78);  // a zlib stream header
    Buffer_Standard z(packed, packed_length, BufferType::Fixed, 1, true);
    z.m_used = packed_length;
    int32_t length = 0;
    uint8_t* inflated = z.Decompress(&length);
    ASSERT_NE(inflated, nullptr);
    ASSERT_EQ(length, 2500);
    EXPECT_EQ(std::memcmp(inflated, b.m_data, 2500), 0);
    MemoryManager_Free(inflated);
    // A range: offset and count cut at the used size; an empty range gives nothing.
    uint8_t* part = b.Compress(2400, 1000, &packed_length);
    ASSERT_NE(part, nullptr);
    MemoryManager_Free(part);
    Buffer_Standard none(4, BufferType::Fixed, 1);
    EXPECT_EQ(none.Compress(0, -1, &packed_length), nullptr);
    EXPECT_EQ(packed_length, 0);
}

TEST(BufferRange, DecompressingWhatIsNoZlibStreamFailsOnTheConsole)
{
    io_test::Capture capture;
    Buffer_Standard b(8, BufferType::Fixed, 1);
    set_bytes(b, {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'});
    int32_t length = 7;
    EXPECT_EQ(b.Decompress(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(capture.console, "inflate failed with error:-3 incorrect header check\n");
    // A stream cut short fails too, rather than waiting for more.
    Buffer_Standard whole(64, BufferType::Fixed, 1);
    whole.m_used = 64;
    int32_t n = 0;
    uint8_t* packed = whole.Compress(0, -1, &n);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard cut(packed, n - 3, BufferType::Fixed, 1, true);
    cut.m_used = n - 3;
    capture.console.clear();
    EXPECT_EQ(cut.Decompress(&length), nullptr);
    EXPECT_EQ(capture.console.rfind("inflate failed with error:-5", 0), 0u) << capture.console;
}

TEST(BufferRange, FilesHoldExactlyTheSavedRange)
{
    io_test::ScratchFiles files;
    Buffer_Standard b(10, BufferType::Fixed, 1);
    set_bytes(b, {'s', 'a', 'v', 'e', 'd'});
    ASSERT_TRUE(b.SaveToFile("whole.bin", 0, -1));
    EXPECT_EQ(files.Read(files.save / "whole.bin"), (Bytes{'s', 'a', 'v', 'e', 'd'}));
    ASSERT_TRUE(b.SaveToFile("part.bin", 1, 3));
    EXPECT_EQ(files.Read(files.save / "part.bin"), (Bytes{'a', 'v', 'e'}));
    // An empty used range makes an empty file.
    Buffer_Standard empty;
    ASSERT_TRUE(empty.SaveToFile("empty.bin", 0, -1));
    EXPECT_TRUE(std::filesystem::exists(files.save / "empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(files.save / "empty.bin"), 0u);

    // Loading into an empty grow buffer gives exactly the file.
    Buffer_Standard loaded;
    ASSERT_TRUE(loaded.LoadFromFile("whole.bin", 0, -1, 0));
    EXPECT_EQ(bytes_of(loaded), (Bytes{'s', 'a', 'v', 'e', 'd'}));
    EXPECT_EQ(loaded.m_used, 5);
    // Part of a file at an offset of a fixed buffer, cut at its end; a wrap buffer continues at 0.
    Buffer_Standard fixed(4, BufferType::Fixed, 1);
    ASSERT_TRUE(fixed.LoadFromFile("whole.bin", 1, -1, 2));
    EXPECT_EQ(bytes_of(fixed), (Bytes{0, 0, 'a', 'v'}));
    Buffer_Standard wrap(4, BufferType::Wrap, 1);
    ASSERT_TRUE(wrap.LoadFromFile("whole.bin", 0, 3, 6));
    EXPECT_EQ(bytes_of(wrap), (Bytes{'v', 0, 's', 'a'}));
    // An empty file loads (nothing copied); missing files, web addresses and refused names do not.
    Buffer_Standard none;
    EXPECT_TRUE(none.LoadFromFile("empty.bin", 0, -1, 0));
    EXPECT_EQ(none.m_size, 0);
    EXPECT_FALSE(none.LoadFromFile("missing.bin", 0, -1, 0));
    EXPECT_FALSE(none.LoadFromFile("http://example.com/whole.bin", 0, -1, 0));
    // The program area answers for files the save area does not have.
    files.Write(files.bundle / "shipped.bin", {9, 8});
    ASSERT_TRUE(none.LoadFromFile("shipped.bin", 0, -1, 0));
    EXPECT_EQ(bytes_of(none), (Bytes{9, 8}));
}

}  // namespace
