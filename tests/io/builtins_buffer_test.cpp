// The buffer built-ins called by name through the registry, as compiled code calls them: their
// order, the table's slots, the exact messages, copies, digests, Base64, zlib, files and the
// vertex-buffer rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ibuffer.h"
#include "engine/core/reference.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/vertex_format.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/script/builtin_registry.h"
#include "tests/io/io_test_support.h"

using io_test::Val;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int k_fixed = 0, k_grow = 1, k_wrap = 2, k_fast = 3;
constexpr int k_u8 = 1, k_s8 = 2, k_u16 = 3, k_s32 = 6, k_string = 11;

using BuiltinsBuffer = io_test::BufferCalls;

// The asynchronous rows, which their own area supplies, keep their places in the group.
TEST_F(BuiltinsBuffer, AsynchronousRowsFollowThePartialLoad)
{
    EXPECT_EQ(Builtin_IndexOf("buffer_save_async"), Builtin_IndexOf("buffer_load_partial") + 1);
    EXPECT_EQ(Builtin_IndexOf("buffer_async_group_option"), Builtin_IndexOf("buffer_save_async") + 4);
}

TEST_F(BuiltinsBuffer, HandlesTakeTheLowestSlotAndTheTableDoubles)
{
    const Val first = Create(4, k_fixed, 1);
    ASSERT_TRUE(first.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(first.v.v64), k_RefBuffer);
    EXPECT_EQ(first.Index(), 0);
    EXPECT_EQ(Buffer_Capacity(), 32);
    for (int i = 1; i < 32; ++i) ASSERT_EQ(Create(1, k_grow, 1).Index(), i);
    EXPECT_EQ(Buffer_Capacity(), 32);
    EXPECT_EQ(Create(1, k_grow, 1).Index(), 32);
    EXPECT_EQ(Buffer_Capacity(), 64);
    Call("buffer_delete", {Val::Ref(k_RefBuffer, 3)});
    EXPECT_FALSE(Call("buffer_exists", {3}).Num());
    EXPECT_EQ(Create(1, k_grow, 1).Index(), 3);
    int32_t highest = 0, capacity = 0;
    EXPECT_EQ(Buffer_Count(&highest, &capacity), 33);
    EXPECT_EQ(highest, 32);
    EXPECT_EQ(capacity, 64);
    // An empty slot is ignored by buffer_delete.
    Call("buffer_delete", {40});
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(BuiltinsBuffer, CreationRefusesBadArguments)
{
    const struct {
        int size, type, alignment;
        const char* message;
    } cases[] = {
        {8, k_fixed, 0, "buffer_create: Illegal alignment size 0"},
        {8, k_fixed, 1025, "buffer_create: Illegal alignment size 1025"},
        {-1, k_fixed, 1, "buffer_create: Illegal size -1"},
        {8, 7, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        capture.errors.clear();
        EXPECT_EQ(Create(c.size, c.type, c.alignment).Num(), -1);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0], c.message);
        EXPECT_EQ(Buffer_Count(nullptr, nullptr), 0);
    }
    // No slot stayed reserved: the next buffer takes slot 0.
    EXPECT_EQ(Create(8, k_fixed, 1024).Index(), 0);
    EXPECT_EQ(Num("buffer_get_alignment", {0}), 1);
    EXPECT_EQ(Num("buffer_get_type", {0}), k_fixed);
}

TEST_F(BuiltinsBuffer, BadHandlesAreReportedNeverFollowed)
{
    const Val b = Create(4, k_fixed, 1);
    Call("buffer_delete", {b});
    const struct {
        Val handle;
        const char* message;
    } cases[] = {
        {Val::Ref(k_RefBuffer, 40), "buffer_write argument 1 invalid reference to (buffer) - requested 40 max is 32"},
        {Val::Ref(k_RefBuffer, 31), "Illegal Buffer Index 31"},
        {-1, "buffer_write argument 1 invalid reference to (buffer) - requested -1 max is 32"},
        {b, "Illegal Buffer Index 0"},
        {Val::Ref(k_RefSurface, 0), "buffer_write argument 1 incorrect type (surface) expecting a buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        capture.errors.clear();
        EXPECT_EQ(Num("buffer_write", {c.handle, k_u8, 1}), -1);
        ASSERT_FALSE(capture.errors.empty());
        EXPECT_EQ(capture.errors[0], c.message);
    }
    // Missing arguments read as undefined and are reported, not read past the caller's values.
    capture.errors.clear();
    EXPECT_EQ(Num("buffer_write"), -1);
    EXPECT_FALSE(capture.errors.empty());
}

TEST_F(BuiltinsBuffer, ReadingOutsideTheBufferAnswersZeroOnTheConsole)
{
    const Val b = Create(2, k_fixed, 1);
    EXPECT_EQ(Num("buffer_write", {b, k_u8, 200}), 0);
    EXPECT_EQ(Num("buffer_write", {b, k_s32, 1}), -2);
    EXPECT_EQ(Num("buffer_seek", {b, 0, 0}), 0);
    EXPECT_EQ(Num("buffer_read", {b, k_u8}), 200);
    EXPECT_EQ(Num("buffer_read", {b, k_u16}), 0);
    EXPECT_EQ(capture.console, "Attempting to read from outside the buffer, returning 0\n");
    EXPECT_TRUE(capture.errors.empty());
    // A fast buffer asked for another type gives 0 without a word.
    const Val f = Create(2, k_fast, 1);
    capture.console.clear();
    EXPECT_EQ(Num("buffer_read", {f, k_s8}), 0);
    EXPECT_EQ(Num("buffer_write", {f, k_s8, 1}), -4);
    EXPECT_EQ(capture.console, "");
    // Peek outside answers undefined.
    EXPECT_TRUE(Call("buffer_peek", {b, 1, k_u16}).v.Is(RValueKind::Undefined));
    Call("buffer_poke", {b, 1, k_u8, 7});
    EXPECT_EQ(Num("buffer_peek", {b, 1, k_u8}), 7);
    EXPECT_EQ(Num("buffer_tell", {b}), 1);
    EXPECT_EQ(Num("buffer_get_size", {b}), 2);
    EXPECT_EQ(Num("buffer_sizeof", {k_s32}), 4);
    const Val address = Call("buffer_get_address", {b});
    ASSERT_TRUE(address.v.Is(RValueKind::Ptr));
    EXPECT_EQ(address.v.ptr, Get(b)->m_data);
}

// The entry points compiled scripts and engine code call without the built-in table.
TEST_F(BuiltinsBuffer, DirectWritesCheckTheHandle)
{
    const Val b = Create(2, k_fixed, 1);
    const Val value = 0x0102;
    EXPECT_EQ(Buffer_WriteChecked(b.Index(), k_u16, &value.v), 0);
    EXPECT_EQ(Buffer_WriteChecked(b.Index(), k_u16, &value.v), -2);
    EXPECT_EQ(BytesOf(b, 0, 2), (Bytes{2, 1}));
    const uint8_t bytes[3] = {7, 8, 9};
    const Val g = Create(0, k_grow, 1);
    EXPECT_EQ(Buffer_AppendBytes(g.Index(), bytes, 3), 0);
    EXPECT_EQ(BytesOf(g, 0, 3), (Bytes{7, 8, 9}));
    EXPECT_TRUE(capture.errors.empty());
    EXPECT_EQ(Buffer_WriteChecked(9, k_u8, &value.v), -1);
    EXPECT_EQ(capture.LastError(), "Illegal Buffer Index 9");
    EXPECT_EQ(Buffer_AppendBytes(-1, bytes, 3), -1);
    EXPECT_EQ(capture.LastError(), "Illegal Buffer Index -1");
}

TEST_F(BuiltinsBuffer, BufferInUseCannotBeDeleted)
{
    const Val b = Create(4, k_grow, 1);
    Get(b)->m_users = 1;
    Call("buffer_delete", {b});
    EXPECT_EQ(capture.LastError(), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_TRUE(Call("buffer_exists", {b}).Num());
    Get(b)->m_users = 0;
    Call("buffer_delete", {b});
    EXPECT_FALSE(Call("buffer_exists", {b}).Num());
}

TEST_F(BuiltinsBuffer, ExistsTypeAndAlignmentNeverReport)
{
    const Val b = Create(4, k_wrap, 3);
    const struct {
        Val value;
        bool exists;
    } cases[] = {
        {b, true}, {0, true}, {"0", true}, {Val::Ref(k_RefSurface, 0), false}, {Val(), false}, {1, false},
        {"buffer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.Text());
        EXPECT_EQ(Call("buffer_exists", {c.value}).Num(), c.exists ? 1 : 0);
    }
    EXPECT_EQ(Num("buffer_get_type", {b}), k_wrap);
    EXPECT_EQ(Num("buffer_get_alignment", {b}), 4);
    EXPECT_EQ(Num("buffer_get_type", {Val()}), -1);
    EXPECT_EQ(Num("buffer_get_alignment", {5}), -1);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(BuiltinsBuffer, UsedSizeCanOnlyBeRaised)
{
    const Val b = Create(10, k_fixed, 1);
    Call("buffer_write", {b, k_s32, 1});
    Call("buffer_set_used_size", {b, 2});
    EXPECT_EQ(Get(b)->m_used, 4);
    Call("buffer_set_used_size", {b, 50});
    EXPECT_EQ(Get(b)->m_used, 10);
    Call("buffer_set_used_size", {b, -1});
    EXPECT_EQ(capture.LastError(), "Illegal size passed to buffer_set_used_size -1");
}

TEST_F(BuiltinsBuffer, CopyStride)
{
    const Val source = Create(8, k_fixed, 1);
    for (int i = 0; i < 8; ++i) Call("buffer_poke", {source, i, k_u8, 10 + i});
    const Val grow = Create(0, k_grow, 1);
    // Two items of three bytes, source stride 4, destination stride 5, at offset 1.
    EXPECT_EQ(Num("buffer_copy_stride", {source, 0, 3, 4, 2, grow, 1, 5}), 0);
    EXPECT_EQ(Get(grow)->m_size, 9);
    EXPECT_EQ(BytesOf(grow, 0, 9), (Bytes{0, 10, 11, 12, 0, 0, 14, 15, 16}));
    EXPECT_EQ(Get(grow)->m_used, 9);
    // Negative offsets count from the end; a wrap destination wraps the addresses.
    const Val wrap = Create(4, k_wrap, 1);
    Call("buffer_copy_stride", {source, -2, 2, 0, 3, wrap, -1, 2});
    EXPECT_EQ(BytesOf(wrap, 0, 4), (Bytes{17, 16, 17, 16}));
    // Outside a fixed destination the copy stops where it is, keeping what it copied; a
    // stride times a count far past 2^31 is no trouble.
    const Val fixed = Create(5, k_fixed, 1);
    Call("buffer_copy_stride", {source, 0, 2, 1, 3, fixed, 0, 2147483647});
    EXPECT_EQ(BytesOf(fixed, 0, 5), (Bytes{10, 11, 0, 0, 0}));
    EXPECT_TRUE(capture.errors.empty());

    const struct {
        std::vector<Val> args;
        const char* message;
    } faults[] = {
        {{7, 0, 1, 1, 1, grow, 0, 1}, "Illegal Source Buffer Index 7"},
        {{source, 0, -1, 1, 1, grow, 0, 1}, "Size cannot be a negative number"},
        {{source, 0, 1, 1, -1, grow, 0, 1}, "Count cannot be a negative number"},
        {{source, 0, 1, 1, 1, 9, 0, 1}, "Illegal Destination Buffer Index 9"},
        {{source, 0, 1, 1, 1, source, 0, 1}, "Source and Destination buffers can't be the same"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.message);
        capture.errors.clear();
        EXPECT_EQ(Num("buffer_copy_stride", f.args), 0);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0], f.message);
    }
}

TEST_F(BuiltinsBuffer, CopyChecksBothBuffers)
{
    const Val a = Create(4, k_fixed, 1);
    const Val b = Create(0, k_grow, 1);
    Call("buffer_write", {a, k_s32, 0x04030201});
    EXPECT_EQ(Num("buffer_copy", {a, 1, 2, b, 0}), 0);
    EXPECT_EQ(BytesOf(b, 0, 2), (Bytes{2, 3}));
    Call("buffer_copy", {5, 0, 1, b, 0});
    EXPECT_EQ(capture.LastError(), "Illegal Source Buffer Index 5");
    Call("buffer_copy", {a, 0, 1, 6, 0});
    EXPECT_EQ(capture.LastError(), "Illegal Destination Buffer Index 6");
    Call("buffer_copy", {a, 0, 1, a, 0});
    EXPECT_EQ(capture.LastError(), "Source and Destination buffers can't be the same");
}

TEST_F(BuiltinsBuffer, DigestsAndBase64)
{
    const Val b = Create(3, k_fixed, 1);
    Call("buffer_write", {b, 13, "abc"});
    EXPECT_EQ(Num("buffer_crc32", {b, 0, 3}), 3403398717.0);
    EXPECT_EQ(Call("buffer_md5", {b, 0, -1}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Call("buffer_sha1", {b, 0, -1}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Call("buffer_base64_encode", {b, 0, -1}).Text(), "YWJj");
    // The decoded length is estimated from the last group: three bytes, of which one decodes.
    const Val decoded = Call("buffer_base64_decode", {"QU JD"});
    ASSERT_GE(decoded.Index(), 0);
    EXPECT_EQ(Get(decoded)->m_size, 3);
    EXPECT_EQ(BytesOf(decoded, 0, 3), (Bytes{0x41, 0, 0}));
    EXPECT_EQ(Num("buffer_get_type", {decoded}), k_grow);
    // Nothing to decode: no buffer.
    const int32_t before = Buffer_Count(nullptr, nullptr);
    EXPECT_EQ(Num("buffer_base64_decode", {""}), -1);
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), before);
    Call("buffer_base64_decode_ext", {b, "QkM=", 1});
    EXPECT_EQ(BytesOf(b, 0, 3), (Bytes{'a', 'B', 'C'}));
    // A fill puts the value at every aligned offset.
    const Val f = Create(8, k_fixed, 4);
    Call("buffer_fill", {f, 0, k_u16, 0x0101, 8});
    EXPECT_EQ(BytesOf(f, 0, 8), (Bytes{1, 1, 0, 0, 1, 1, 0, 0}));
}

TEST_F(BuiltinsBuffer, CompressedWrapBufferComesBackAsAWrapBuffer)
{
    const Val wrap = Create(64, k_wrap, 8);
    for (int i = 0; i < 16; ++i) Call("buffer_write", {wrap, k_s32, i * 1000});
    const Val packed = Call("buffer_compress", {wrap, 0, -1});
    ASSERT_GE(packed.Index(), 0);
    EXPECT_EQ(Num("buffer_get_type", {packed}), k_wrap);
    EXPECT_EQ(Num("buffer_get_alignment", {packed}), 8);
    EXPECT_EQ(Num("buffer_peek", {packed, 0, k_u8}), 0x78);
    const Val inflated = Call("buffer_decompress", {packed});
    ASSERT_GE(inflated.Index(), 0);
    EXPECT_EQ(Num("buffer_get_type", {inflated}), k_wrap);
    // The padding after the eighth value was never written: 60 bytes are used.
    EXPECT_EQ(Get(wrap)->m_used, 60);
    EXPECT_EQ(Get(inflated)->m_used, 60);
    EXPECT_EQ(BytesOf(inflated, 0, 60), BytesOf(wrap, 0, 60));
    // A fast buffer's copy keeps its type too.
    const Val fast = Create(4, k_fast, 1);
    EXPECT_EQ(Num("buffer_compress", {fast, 0, -1}), -1);  // nothing written: an empty used range
    Call("buffer_write", {fast, k_u8, 9});
    const Val fast_packed2 = Call("buffer_compress", {fast, 0, -1});
    EXPECT_EQ(Num("buffer_get_type", {fast_packed2}), k_fast);
    EXPECT_EQ(Get(fast_packed2)->m_position, Get(fast_packed2)->m_size);
    // What is no zlib stream gives -1 and a console line.
    capture.console.clear();
    EXPECT_EQ(Num("buffer_decompress", {wrap}), -1);
    EXPECT_EQ(capture.console.rfind("inflate failed with error:-3 ", 0), 0u) << capture.console;
    Call("buffer_compress", {40, 0, -1});
    EXPECT_EQ(capture.LastError(), "Error in buffer_compress(): Illegal Buffer Index");
    Call("buffer_decompress", {40});
    EXPECT_EQ(capture.LastError(), "Error in buffer_decompress(): Illegal Buffer Index");
}

// The game's save pattern: a fixed buffer exactly as long as the text and its zero, saved,
// loaded and read back; and an empty file that loads and reads 0.
TEST_F(BuiltinsBuffer, SaveLoadPattern)
{
    io_test::ScratchFiles files;
    const std::string text = R"({"day":3,"cards":["wood","stone"]})";
    const Val b = Create(int(text.size()) + 1, k_fixed, 1);
    EXPECT_EQ(Num("buffer_write", {b, k_string, text.c_str()}), 0);
    EXPECT_EQ(Num("buffer_save", {b, "slot1.save"}), 0);
    Bytes expected(text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(files.Read(files.save / "slot1.save"), expected);
    Call("buffer_delete", {b});

    const Val loaded = Call("buffer_load", {"slot1.save"});
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Num("buffer_get_type", {loaded}), k_grow);
    EXPECT_EQ(Call("buffer_read", {loaded, k_string}).Text(), text);

    files.Write(files.save / "empty.save", {});
    const Val empty = Call("buffer_load", {"empty.save"});
    ASSERT_GE(empty.Index(), 0);
    capture.console.clear();
    EXPECT_EQ(Num("buffer_read", {empty, k_string}), 0);
    EXPECT_EQ(capture.console, "Attempting to read from outside the buffer, returning 0\n");
    EXPECT_TRUE(capture.errors.empty());

    // A missing file: -1, the console line, and no buffer left behind.
    const int32_t before = Buffer_Count(nullptr, nullptr);
    capture.console.clear();
    EXPECT_EQ(Num("buffer_load", {"missing.save"}), -1);
    EXPECT_EQ(capture.console, "ERROR!!! :: Failed to open file: missing.save for buffer_load()\n");
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), before);

    // Partial loads and saves of ranges.
    const Val part = Create(4, k_fixed, 1);
    Call("buffer_load_partial", {part, "slot1.save", 2, 3, 1});
    EXPECT_EQ(BytesOf(part, 0, 4), (Bytes{0, 'd', 'a', 'y'}));
    Call("buffer_save_ext", {part, "part.save", 1, 2});
    EXPECT_EQ(files.Read(files.save / "part.save"), (Bytes{'d', 'a'}));
    Call("buffer_load_ext", {part, "part.save", 2});
    EXPECT_EQ(BytesOf(part, 0, 4), (Bytes{0, 'd', 'd', 'a'}));
}

// A vertex buffer of three 2-D positions (8 bytes a vertex) built through the vertex builder.
class BuiltinsBufferVertices : public io_test::BufferCalls {
protected:
    void SetUp() override
    {
        io_test::BufferCalls::SetUp();
        ASSERT_TRUE(VertexFormat_Begin(0));
        VertexFormat_AddPosition();
        m_format = VertexFormat_End();
        ASSERT_GE(m_format, 0);
        m_vb = VertexBuffer_Create(64);
        Vertex_Begin(m_vb, m_format);
        for (int i = 0; i < 3; ++i) Vertex_Position(m_vb, float(i), float(-i));
        Vertex_End(m_vb);
        ASSERT_EQ(VertexBuffer_Get(m_vb)->vertex_count, 3u);
    }
    void TearDown() override
    {
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        io_test::BufferCalls::TearDown();
    }
    Val Vb() const { return Val::Ref(k_RefVertexBuffer, m_vb); }
    // The vertex bytes as the vertex buffer holds them.
    Bytes VertexBytes(int first, int count) const
    {
        const VertexBuffer* vb = VertexBuffer_Get(m_vb);
        return Bytes(vb->data + first * 8, vb->data + (first + count) * 8);
    }
    int32_t m_format = -1;
    int32_t m_vb = -1;
};

TEST_F(BuiltinsBufferVertices, BuffersFromVertexBytes)
{
    const Val whole = Call("buffer_create_from_vertex_buffer", {Vb(), k_fixed, 1});
    ASSERT_GE(whole.Index(), 0);
    EXPECT_EQ(Get(whole)->m_size, 24);
    EXPECT_EQ(BytesOf(whole, 0, 24), VertexBytes(0, 3));
    // The _ext form cuts the count to the vertices after the start.
    const Val tail = Call("buffer_create_from_vertex_buffer_ext", {Vb(), k_grow, 1, 1, 99});
    ASSERT_GE(tail.Index(), 0);
    EXPECT_EQ(BytesOf(tail, 0, 16), VertexBytes(1, 2));
    // Copies into a buffer grow it from the destination offset.
    const Val into = Create(0, k_grow, 1);
    Call("buffer_copy_from_vertex_buffer", {Vb(), 2, 1, into, 4});
    EXPECT_EQ(Get(into)->m_size, 12);
    EXPECT_EQ(BytesOf(into, 4, 8), VertexBytes(2, 1));
    EXPECT_TRUE(capture.errors.empty());

    const struct {
        const char* name;
        std::vector<Val> args;
        const char* message;
    } faults[] = {
        {"buffer_create_from_vertex_buffer", {Val::Ref(k_RefVertexBuffer, 9), k_fixed, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {Vb(), k_fixed, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {Vb(), k_fixed, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {Vb(), k_fixed, 1, 3, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {Val::Ref(k_RefVertexBuffer, 9), 0, 1, into, 0},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {Vb(), -1, 1, into, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {Vb(), 0, 1, 20, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.message);
        capture.errors.clear();
        Call(f.name, f.args);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0], f.message);
    }
    // An empty vertex buffer.
    const int32_t empty = VertexBuffer_Create(16);
    capture.errors.clear();
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer", {Val::Ref(k_RefVertexBuffer, empty), k_fixed, 1}), -1);
    EXPECT_EQ(capture.LastError(), "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
}

}  // namespace
