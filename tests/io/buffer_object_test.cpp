// The buffer object: alignment, growth, wrapping, seeking, the value layout of every data type,
// peek and poke, the fast variant, resizing, binary16, raw byte moves and the value stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/core/ref_array.h"
#include "engine/io/buffer.h"
#include "tests/io/io_test_support.h"

using io_test::Val;
using T = BufferDataType;

namespace {

int Write(IBuffer& b, T type, const Val& value) { return b.Write(type, &value.v); }

Val Read(IBuffer& b, T type, int* code = nullptr)
{
    Val out;
    const int rc = b.Read(type, &out.v);
    if (code != nullptr) *code = rc;
    return out;
}

void Poke(IBuffer& b, int offset, T type, const Val& value) { b.Poke(offset, type, &value.v); }

std::vector<uint8_t> bytes_of(const IBuffer& b, int from, int count)
{
    return std::vector<uint8_t>(b.m_data + from, b.m_data + from + count);
}

TEST(BufferObject, AlignmentMovesEveryValueToAnAlignedOffset)
{
    Buffer_Standard b(16, BufferType::Fixed, 4);
    ASSERT_EQ(Write(b, T::U8, 7), 0);
    ASSERT_EQ(Write(b, T::S32, -2), 0);
    EXPECT_EQ(bytes_of(b, 0, 8), (std::vector<uint8_t>{7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b.m_used, 8);
    EXPECT_EQ(b.m_position, 8);
    // Reading back aligns the same way.
    b.Seek(0, 0);
    EXPECT_EQ(Read(b, T::U8).Num(), 7);
    EXPECT_EQ(Read(b, T::S32).Num(), -2);
}

TEST(BufferObject, EffectiveAlignment)
{
    const std::pair<int, int> cases[] = {{0, 1},   {1, 1},     {2, 2},   {3, 4}, {100, 128},
                                         {511, 512}, {512, 1}, {600, 128}, {1024, 1}};
    for (auto [asked, effective] : cases) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(Buffer_EffectiveAlignment(asked), effective);
        Buffer_Standard b(8, BufferType::Fixed, asked);
        EXPECT_EQ(b.m_alignment, effective);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_data) % uintptr_t(effective), 0u);
    }
}

TEST(BufferObject, GrowBufferDoublesUntilTheValueFits)
{
    struct Case {
        int size, position;
        T type;
        Val value;
        int grown;
    };
    const Case cases[] = {
        {0, 0, T::U8, 1, 4},
        {0, 0, T::Text, "0123456789", 16},
        {5, 5, T::F64, 1.5, 20},  // 5 -> 10 -> 20
        {4, 0, T::U32, 9, 4},     // fits: no growth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grown);
        Buffer_Standard b(c.size, BufferType::Grow, 1);
        b.Seek(0, c.position);
        ASSERT_EQ(Write(b, c.type, c.value), 0);
        EXPECT_EQ(b.m_size, c.grown);
    }
    // Bytes between the old end and a position beyond it read as zero.
    Buffer_Standard b(2, BufferType::Grow, 1);
    b.Seek(0, 6);
    ASSERT_EQ(Write(b, T::U8, 0xAB), 0);
    EXPECT_EQ(bytes_of(b, 0, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xAB, 0}));
    EXPECT_EQ(b.m_used, 7);
}

// Growth is worked out in 64 bits: doubling stops at the largest size, and a value that
// cannot fit below it fails without growing anything.
TEST(BufferObject, GrowthNeverPassesTheLargestSize)
{
    const int64_t max = INT32_MAX;
    const struct {
        int64_t size, needed, grown;
    } cases[] = {
        {0, 1, 4},          {4, 5, 8},         {1 << 30, (1 << 30) + 1, max},
        {0x60000000, 0x70000000, max}, {100, max, max}, {100, max + 1, -1}, {max, max + 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needed);
        EXPECT_EQ(Buffer_GrowSize(c.size, c.needed), c.grown);
    }
    // A grow buffer positioned near the end of the 32-bit range answers -2, writes nothing and
    // allocates nothing.
    Buffer_Standard b(8, BufferType::Grow, 1);
    EXPECT_EQ(b.Seek(0, INT32_MAX - 3), INT32_MAX - 3);
    EXPECT_EQ(Write(b, T::F64, 1.0), -2);
    EXPECT_EQ(b.m_size, 8);
    EXPECT_EQ(b.m_used, 0);
    // An aligned position past INT32_MAX stays within the range too.
    Buffer_Standard aligned(8, BufferType::Fixed, 8);
    aligned.Seek(0, INT32_MAX);
    EXPECT_EQ(Write(aligned, T::U8, 1), -2);
    EXPECT_EQ(aligned.m_position, INT32_MAX);
    EXPECT_EQ(aligned.Seek(1, INT32_MAX), INT32_MAX);
}

TEST(BufferObject, WrapBufferContinuesAtTheStartKeepingThePhase)
{
    Buffer_Standard b(10, BufferType::Wrap, 4);
    b.Seek(0, 8);
    ASSERT_EQ(Write(b, T::S32, 0x04030201), 0);
    EXPECT_EQ(bytes_of(b, 8, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(bytes_of(b, 0, 2), (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(b.m_position, 2);
    EXPECT_EQ(b.m_wrap_phase, 2);
    EXPECT_EQ(b.m_used, 10);
    // Stream position 12 is aligned: the next value lands at offset 2.
    ASSERT_EQ(Write(b, T::S32, 0x08070605), 0);
    EXPECT_EQ(bytes_of(b, 2, 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    // Reading the stream back from offset 8 gives both values.
    b.Seek(0, 8);
    EXPECT_EQ(Read(b, T::S32).Num(), 0x04030201);
    EXPECT_EQ(Read(b, T::S32).Num(), 0x08070605);
    // A one-byte value at the last offset leaves the position at the size; a multi-byte one
    // ending there leaves it at 0.
    Buffer_Standard w(4, BufferType::Wrap, 1);
    w.Seek(0, 3);
    ASSERT_EQ(Write(w, T::U8, 0x55), 0);
    EXPECT_EQ(w.m_position, 4);
    ASSERT_EQ(Write(w, T::U8, 0x66), 0);
    EXPECT_EQ(w.m_data[0], 0x66);
    w.Seek(0, 2);
    ASSERT_EQ(Write(w, T::U16, 0x7777), 0);
    EXPECT_EQ(w.m_position, 0);
}

TEST(BufferObject, FixedBufferRefusesWhatDoesNotFit)
{
    Buffer_Standard b(8, BufferType::Fixed, 1);
    b.Seek(0, 6);
    EXPECT_EQ(Write(b, T::S32, -1), -2);
    EXPECT_EQ(bytes_of(b, 6, 2), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(b.m_position, 6);
    EXPECT_EQ(b.m_used, 0);
    // With alignment 4 the position moves to 8 first and stays there.
    Buffer_Standard aligned(8, BufferType::Fixed, 4);
    aligned.Seek(0, 6);
    EXPECT_EQ(Write(aligned, T::U8, 1), -2);
    EXPECT_EQ(aligned.m_position, 8);
    // A vertex-buffer type behaves as fixed.
    Buffer_Standard vbuffer(2, BufferType::VBuffer, 1);
    EXPECT_EQ(Write(vbuffer, T::S32, 1), -2);
    // Unknown data types.
    EXPECT_EQ(Write(b, T(0), 1), -1);
    EXPECT_EQ(Write(b, T(14), 1), -1);
}

TEST(BufferObject, Seek)
{
    Buffer_Standard b(10, BufferType::Fixed, 1);
    const struct {
        int base, offset, position;
    } cases[] = {{2, 3, 7}, {2, 20, 0}, {2, -4, 10}, {0, -5, 0}, {0, 50, 50}, {1, -100, 0}, {1, 5, 5}, {7, 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base * 100 + c.offset);
        EXPECT_EQ(b.Seek(c.base, c.offset), c.position);
        EXPECT_EQ(b.m_position, c.position);
    }
    // Past the end of a fixed buffer the next read fails with -3.
    b.Seek(0, 50);
    int rc = 0;
    EXPECT_EQ(Read(b, T::U8, &rc).Num(), -3);
    EXPECT_EQ(rc, -1);
    // A wrap buffer's relative seeks turn round the block both ways, moving the phase.
    Buffer_Standard w(10, BufferType::Wrap, 4);
    EXPECT_EQ(w.Seek(1, 23), 3);
    EXPECT_EQ(w.m_wrap_phase, 0);  // two turns of 10 bytes: 20 mod 4
    EXPECT_EQ(w.Seek(1, 10), 3);
    EXPECT_EQ(w.m_wrap_phase, 2);
    EXPECT_EQ(w.Seek(1, -4), 9);
    EXPECT_EQ(w.m_wrap_phase, 0);
    EXPECT_EQ(w.Seek(1, INT32_MAX), int32_t((9 + int64_t(INT32_MAX)) % 10));
    EXPECT_EQ(w.Seek(0, 4), 4);
    EXPECT_EQ(w.m_wrap_phase, 0);
}

TEST(BufferObject, EveryDataTypeKeepsItsLayoutAndKind)
{
    struct Case {
        T type;
        Val written;
        std::vector<uint8_t> bytes;
        RValueKind kind;
        double read;
    };
    const Case cases[] = {
        {T::U8, 300, {44}, RValueKind::Int32, 44},
        {T::S8, -2, {0xFE}, RValueKind::Int32, -2},
        {T::U16, 65535, {0xFF, 0xFF}, RValueKind::Int32, 65535},
        {T::S16, -2, {0xFE, 0xFF}, RValueKind::Int32, -2},
        {T::U32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, RValueKind::Int64, 4294967295.0},
        {T::S32, -70000, {0x90, 0xEE, 0xFE, 0xFF}, RValueKind::Int32, -70000},
        {T::F16, 1.0, {0x00, 0x3C}, RValueKind::Number, 1.0},
        {T::F32, 0.5, {0, 0, 0, 0x3F}, RValueKind::Number, 0.5},
        {T::F64, 2.0, {0, 0, 0, 0, 0, 0, 0, 0x40}, RValueKind::Number, 2.0},
        {T::Bool, 1, {1}, RValueKind::Int32, 1},
        {T::U64, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, RValueKind::Int64, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Buffer_Standard b(16, BufferType::Fixed, 1);
        ASSERT_EQ(Write(b, c.type, c.written), 0);
        EXPECT_EQ(b.m_used, int(c.bytes.size()));
        EXPECT_EQ(bytes_of(b, 0, int(c.bytes.size())), c.bytes);
        EXPECT_EQ(Buffer_SizeOfType(int(c.type)), int(c.bytes.size()));
        b.Seek(0, 0);
        const Val back = Read(b, c.type);
        EXPECT_EQ(back.v.Kind(), c.kind);
        EXPECT_EQ(back.Num(), c.read);
    }
    // A bool byte of 2 reads as 2.
    Buffer_Standard b(4, BufferType::Fixed, 1);
    b.m_data[0] = 2;
    EXPECT_EQ(Read(b, T::Bool).Num(), 2);
    EXPECT_EQ(Buffer_SizeOfType(11), 0);
    EXPECT_EQ(Buffer_SizeOfType(13), 0);
    EXPECT_EQ(Buffer_SizeOfType(99), 0);
}

TEST(BufferObject, StringsAndTexts)
{
    Buffer_Standard b(7, BufferType::Fixed, 1);
    ASSERT_EQ(Write(b, T::String, "abc"), 0);
    ASSERT_EQ(Write(b, T::Text, "abc"), 0);
    EXPECT_EQ(bytes_of(b, 0, 7), (std::vector<uint8_t>{'a', 'b', 'c', 0, 'a', 'b', 'c'}));
    b.Seek(0, 0);
    EXPECT_EQ(Read(b, T::String).Text(), "abc");
    EXPECT_EQ(b.m_position, 4);
    // A text with no zero after it ends at the block; the position goes one past the end.
    EXPECT_EQ(Read(b, T::Text).Text(), "abc");
    EXPECT_EQ(b.m_position, 8);
    // A string that does not fit is not written at all.
    EXPECT_EQ(Write(b, T::String, "x"), -2);
    Buffer_Standard small(3, BufferType::Fixed, 1);
    EXPECT_EQ(Write(small, T::String, "abc"), -2);
    EXPECT_EQ(small.m_used, 0);
}

TEST(BufferObject, PeekAndPokeUseAbsoluteOffsets)
{
    Buffer_Standard b(8, BufferType::Fixed, 4);
    b.Seek(0, 3);
    Poke(b, 1, T::U16, 0x1234);
    EXPECT_EQ(bytes_of(b, 1, 2), (std::vector<uint8_t>{0x34, 0x12}));  // no alignment step
    EXPECT_EQ(b.m_position, 3);
    EXPECT_EQ(b.m_used, 3);
    Val out = 5;
    b.Peek(1, T::U16, &out.v);
    EXPECT_EQ(out.Num(), 0x1234);
    // The last offset cannot hold two bytes: peek leaves the preset, poke writes nothing.
    out = Val("preset");
    b.Peek(7, T::U16, &out.v);
    EXPECT_EQ(out.Text(), "preset");
    Poke(b, 7, T::U16, 0xFFFF);
    EXPECT_EQ(b.m_data[7], 0);
    Poke(b, -1, T::U8, 1);
    b.Peek(-1, T::U8, &out.v);
    EXPECT_EQ(out.Text(), "preset");
    b.Peek(0, T(42), &out.v);
    EXPECT_EQ(out.Num(), 0);
    // A wrap buffer reduces the offset and continues at 0.
    Buffer_Standard w(6, BufferType::Wrap, 1);
    Poke(w, 17, T::U32, 0x04030201);
    EXPECT_EQ(bytes_of(w, 0, 6), (std::vector<uint8_t>{2, 3, 4, 0, 0, 1}));
    EXPECT_EQ(w.m_used, 6);
    w.Peek(5, T::U32, &out.v);
    EXPECT_EQ(out.Num(), 0x04030201);
    // Poke never grows a grow buffer.
    Buffer_Standard g(2, BufferType::Grow, 1);
    Poke(g, 1, T::U32, 1);
    EXPECT_EQ(g.m_size, 2);
    EXPECT_EQ(g.m_used, 0);
}

TEST(BufferObject, FastBufferTakesUnsignedBytesOnly)
{
    Buffer_Fast f(2, 8);
    EXPECT_EQ(Write(f, T::S8, 1), -4);
    EXPECT_EQ(Write(f, T::U8, 257), 0);
    EXPECT_EQ(Write(f, T::U8, 2), 0);
    EXPECT_EQ(Write(f, T::U8, 3), -2);
    EXPECT_EQ(f.m_used, 2);
    f.Seek(0, 0);
    const Val first = Read(f, T::U8);
    EXPECT_EQ(first.v.Kind(), RValueKind::Number);  // a number, not an integer value
    EXPECT_EQ(first.Num(), 1);
    int rc = 0;
    EXPECT_EQ(Read(f, T::S16, &rc).Num(), 0);
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(f.m_position, 1);  // no alignment
    Read(f, T::U8);
    Read(f, T::U8, &rc);
    EXPECT_EQ(rc, -2);
    Val out;
    f.Peek(1, T::U8, &out.v);
    EXPECT_EQ(out.Num(), 2);
    f.Peek(2, T::U8, &out.v);
    EXPECT_EQ(out.Num(), 0);
    Buffer_Fast g(4, 1);
    Poke(g, 2, T::U8, 9);
    EXPECT_EQ(g.m_used, 3);
    Poke(g, 4, T::U8, 9);
    Poke(g, 0, T::U16, 9);
    EXPECT_EQ(bytes_of(g, 0, 4), (std::vector<uint8_t>{0, 0, 9, 0}));
}

TEST(BufferObject, WrapBufferOfSizeZeroStaysAsItIs)
{
    Buffer_Standard w(0, BufferType::Wrap, 1);
    EXPECT_EQ(Write(w, T::U8, 1), -2);
    int rc = 0;
    EXPECT_EQ(Read(w, T::U8, &rc).Num(), -3);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(w.Seek(0, 5), 5);
    EXPECT_EQ(w.m_position, 0);
    Poke(w, 0, T::U8, 1);
    const Val one = 1;
    w.Fill(0, -1, T::U8, &one.v, -1, true);
    EXPECT_EQ(w.m_used, 0);
}

TEST(BufferObject, ResizeKeepsWhatFitsAndResetsAPositionOutside)
{
    Buffer_Standard b(60, BufferType::Fixed, 1);
    for (int i = 0; i < 60; ++i) b.m_data[i] = uint8_t(i);
    b.m_used = 55;
    b.Seek(0, 50);
    b.m_wrap_phase = 3;
    EXPECT_EQ(b.Resize(40), 40);
    EXPECT_EQ(b.m_position, 0);
    EXPECT_EQ(b.m_wrap_phase, 0);
    EXPECT_EQ(b.m_size, 40);
    EXPECT_EQ(b.m_data[39], 39);
    EXPECT_EQ(b.Resize(44), 40);
    EXPECT_EQ(bytes_of(b, 38, 6), (std::vector<uint8_t>{38, 39, 0, 0, 0, 0}));
    EXPECT_EQ(b.Resize(-5), 0);
    EXPECT_EQ(b.m_size, 0);
}

TEST(BufferObject, FloatToHalf)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, uint16_t> cases[] = {
        {1.0, 0x3C00},        {-2.5, 0xC100},          {65504, 0x7BFF},   {65520, 0x7C00},
        {70000, 0x7C00},      {1 + std::ldexp(1, -11), 0x3C01}, {std::ldexp(1, -30), 0x0000},
        {nan, 0x7E00},        {-nan, 0xFE00},          {-0.0, 0x8000},    {std::ldexp(1, -24), 0x0001},
        {std::ldexp(1, -14), 0x0400}, {1e300, 0x7C00}, {-1e300, 0xFC00},
        {std::ldexp(3, -25), 0x0001},  // subnormals truncate
    };
    for (auto [number, half] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(FloatToHalf(number), half);
    }
    const std::pair<uint16_t, float> widened[] = {
        {0x3C00, 1.0f}, {0xC100, -2.5f}, {0x0001, std::ldexp(1.0f, -24)}, {0x03FF, 1023 * std::ldexp(1.0f, -24)},
        {0x7BFF, 65504.0f}, {0x7C00, INFINITY}, {0xFC00, -INFINITY},
    };
    for (auto [half, number] : widened) {
        SCOPED_TRACE(half);
        EXPECT_EQ(HalfToFloat(half), number);
    }
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(BufferObject, RawBytes)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // A grow buffer grows to exactly what is needed.
    Buffer_Standard g(2, BufferType::Grow, 8);
    g.Seek(0, 1);
    EXPECT_EQ(g.WriteBytes(bytes, 3, 2), 6);
    EXPECT_EQ(g.m_size, 7);
    EXPECT_EQ(g.m_position, 7);
    EXPECT_EQ(g.m_used, 7);
    // A wrap buffer continues at the start.
    Buffer_Standard w(4, BufferType::Wrap, 1);
    w.Seek(0, 3);
    EXPECT_EQ(w.WriteBytes(bytes, 1, 3), 3);
    EXPECT_EQ(bytes_of(w, 0, 4), (std::vector<uint8_t>{2, 3, 0, 1}));
    EXPECT_EQ(w.m_used, 4);
    uint8_t back[5] = {};
    w.Seek(0, 3);
    EXPECT_EQ(w.ReadBytes(back, 5, 1), 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{1, 2, 3, 0, 1}));
    // A fixed buffer cuts at the end.
    Buffer_Standard f(4, BufferType::Fixed, 1);
    f.Seek(0, 2);
    EXPECT_EQ(f.WriteBytes(bytes, 6, 1), 2);
    EXPECT_EQ(f.WriteBytes(bytes, 1, 1), 0);
    EXPECT_EQ(f.m_used, 4);
    // Appending: a grow buffer doubles or takes what is needed, whichever is more.
    Buffer_Standard a(4, BufferType::Grow, 1);
    a.Seek(0, 3);
    EXPECT_EQ(a.AppendBytes(1, bytes, 2), 0);
    EXPECT_EQ(a.m_size, 8);
    EXPECT_EQ(a.AppendBytes(1, bytes, 6), 0);
    EXPECT_EQ(a.m_size, 16);
    EXPECT_EQ(a.AppendBytes(2, bytes, 1), -4);
    EXPECT_EQ(f.AppendBytes(1, bytes, 1), -2);
    // Huge item counts are worked out in 64 bits and cut, not wrapped.
    Buffer_Standard h(4, BufferType::Fixed, 1);
    EXPECT_EQ(h.WriteBytes(bytes, INT32_MAX, INT32_MAX), 4);
}

// The value stream of saves and the debugger runs through a real buffer: kinds, arrays and
// the 32-bit integers a standard buffer reads back.
TEST(BufferObject, ValueStreamRoundTrip)
{
    Thread_MarkMain();
    RValue array{};
    array.arr = RefArray_Create();
    array.kind = uint32_t(RValueKind::Array);
    array.flags = 0;
    RefArray_EnsureLength(array.arr, 4);
    value_from_real(&array.arr->m_items[0], -3.5);
    RValue_InitString(&array.arr->m_items[1], "text");
    value_from_int64(&array.arr->m_items[2], 0x123456789LL);
    array.arr->m_items[3].kind = uint32_t(RValueKind::Int32);
    array.arr->m_items[3].v32 = -9;

    Buffer_Standard b(0, BufferType::Grow, 1);
    Value_WriteToBuffer(&b, &array);
    b.Seek(0, 0);
    RValue back{};
    Value_ReadFromBuffer(&b, &back);
    ASSERT_EQ(back.Kind(), RValueKind::Array);
    ASSERT_EQ(back.arr->m_length, 4);
    EXPECT_EQ(back.arr->m_items[0].real, -3.5);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&back.arr->m_items[1]), "text");
    EXPECT_EQ(back.arr->m_items[2].v64, 0x123456789LL);
    EXPECT_EQ(back.arr->m_items[3].Kind(), RValueKind::Int32);
    EXPECT_EQ(back.arr->m_items[3].v32, -9);
    free_value(&back);
    free_value(&array);

    // The string helpers pass through the scratch value and leave it undefined.
    Buffer_Standard s(0, BufferType::Grow, 1);
    EXPECT_EQ(s.WriteString("saved"), 0);
    s.Seek(0, 0);
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "saved");
    FreeMemory(text);
    EXPECT_EQ(s.m_scratch.Kind(), RValueKind::Undefined);
}

}  // namespace
