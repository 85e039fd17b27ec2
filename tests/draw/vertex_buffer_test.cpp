// Script vertex buffers through their built-ins: the vertex builder's checks and order warning,
// growth, closing, freezing, submission checks, ranges and chunking, the fast bindings, updates
// in place and filling from byte buffers, with read-back of what they draw.
#include "tests/draw/builtins_draw_fixture.h"

#include <cstring>
#include <functional>

#include "engine/gfx/batcher.h"
#include "engine/gfx/vertex_format.h"

using namespace builtins_draw_test;
using draw_test::k_black;
using draw_test::k_green;
using draw_test::k_red;

namespace {

class VertexBufferTest : public DrawBuiltinsTest {
protected:
    // A format of position (2 floats) then colour: 12 bytes.
    int32_t PosColour()
    {
        VertexFormat_Begin(0);
        VertexFormat_AddPosition();
        VertexFormat_AddColour();
        return VertexFormat_End();
    }
    // Position 3d, colour, texcoord: 24 bytes.
    int32_t Pos3ColourUv()
    {
        VertexFormat_Begin(0);
        VertexFormat_AddPosition3d();
        VertexFormat_AddColour();
        VertexFormat_AddTexcoord();
        return VertexFormat_End();
    }
    Val Format(int32_t id) { return Val::Ref(k_RefVertexFormat, id); }
    Val NewBuffer(int32_t size = 256) { return Call("vertex_create_buffer_ext", {size}); }

    // Calls that must fail, each raising its message last: with the built-in named per call,
    // or one built-in for every row.
    struct ErrorCall {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    struct ErrorArgs {
        std::vector<Val> args;
        const char* message;
    };
    void ExpectError(const char* name, const std::vector<Val>& args, const char* message)
    {
        SCOPED_TRACE(message);
        Errors().clear();
        Call(name, args);
        EXPECT_EQ(LastError(), message);
    }
    void ExpectErrors(const std::vector<ErrorCall>& calls)
    {
        for (const ErrorCall& c : calls) ExpectError(c.name, c.args, c.message);
    }
    void ExpectErrors(const char* name, const std::vector<ErrorArgs>& calls)
    {
        for (const ErrorArgs& c : calls) ExpectError(name, c.args, c.message);
    }

    // An axis-aligned quad as two triangles in colour c.
    void Quad(const Val& vb, float x0, float y0, float x1, float y1, uint32_t c)
    {
        const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
        for (int i = 0; i < 6; ++i) {
            Call("vertex_position", {vb, xs[i], ys[i]});
            Call("vertex_colour", {vb, c, 1});
        }
    }
    std::pair<int, int64_t> Drawn(const std::function<void()>& f)
    {
        Batch_Flush();
        const int v0 = Batch_Stats().vertices;
        const int64_t a0 = Batch_Stats().alloc_calls;
        f();
        Batch_Flush();
        return {Batch_Stats().vertices - v0, Batch_Stats().alloc_calls - a0};
    }
};

TEST_F(VertexBufferTest, BuilderMessagesInTheirOrder)
{
    const int32_t fmt = PosColour();
    const Val vb = NewBuffer();
    ExpectErrors({
        {"vertex_position", {vb, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {Val::Ref(k_RefVertexBuffer, 40), 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {vb, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
    });
    Call("vertex_begin", {vb, Format(fmt)});
    Errors().clear();
    Call("vertex_texcoord", {vb, 0, 0});
    EXPECT_EQ(LastError(), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    Call("vertex_position", {vb, 1, 2});
    Call("vertex_position", {vb, 3, 4});
    EXPECT_EQ(LastError(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    Call("vertex_float2", {vb, 1, 2});  // searched by type alone: the written position again
    EXPECT_EQ(LastError(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    Call("vertex_end", {vb});
    EXPECT_EQ(LastError(), "Must finish writing vertex before end.");
    Call("vertex_argb", {vb, double(0x80FF0000u)});
    Errors().clear();
    Call("vertex_end", {vb});
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("vertex_get_number", {vb}), 1);
    const VertexBuffer* b = VertexBuffer_Get(vb.Index());
    float xy[2];
    uint32_t colour;
    std::memcpy(xy, b->data, 8);
    std::memcpy(&colour, b->data + 8, 4);
    EXPECT_EQ(xy[0], 1);
    EXPECT_EQ(xy[1], 2);
    EXPECT_EQ(colour, 0x80FF0000u);
}

TEST_F(VertexBufferTest, OutOfOrderElementsWarnOnceAndLandAtTheirOffsets)
{
    const Val vb = NewBuffer();
    Call("vertex_begin", {vb, Format(PosColour())});
    Call("vertex_colour", {vb, 0x0000FF, 0.5});
    Call("vertex_position", {vb, 5, 6});
    Call("vertex_end", {vb});
    EXPECT_TRUE(Errors().empty()) << LastError();
    const std::string warning =
        "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in same order as "
        "format declaration\n";
    EXPECT_EQ(m_capture.Console(), warning);
    const VertexBuffer* b = VertexBuffer_Get(vb.Index());
    float xy[2];
    uint32_t colour;
    std::memcpy(xy, b->data, 8);
    std::memcpy(&colour, b->data + 8, 4);
    EXPECT_EQ(xy[0], 5);
    EXPECT_EQ(colour, 0x7F0000FFu);  // alpha 0.5 x 255 truncated
}

TEST_F(VertexBufferTest, ColourAlphaIsTruncatedAndKeptInRange)
{
    EXPECT_EQ(Vertex_ColourValue(0xAB123456u, 1.0f), 0xFF123456u);
    EXPECT_EQ(Vertex_ColourValue(0x123456u, 1.01f), 0xFF123456u);
    EXPECT_EQ(Vertex_ColourValue(0x123456u, -0.5f), 0x00123456u);
    EXPECT_EQ(Vertex_ColourValue(0x123456u, 0.999f), 0xFE123456u);
}

TEST_F(VertexBufferTest, GrowthByHalfPlusAVertex)
{
    EXPECT_EQ(Num("vertex_get_buffer_size", {NewBuffer(10)}), 256);
    EXPECT_EQ(Num("vertex_get_buffer_size", {Call("vertex_create_buffer")}), 32768);
    const Val vb = NewBuffer(256);
    Call("vertex_begin", {vb, Format(Pos3ColourUv())});
    for (int i = 0; i < 1000; ++i) {
        Call("vertex_position_3d", {vb, i, 0, 0});
        Call("vertex_colour", {vb, 0xFFFFFF, 1});
        Call("vertex_texcoord", {vb, 0, 0});
    }
    Call("vertex_end", {vb});
    EXPECT_EQ(Num("vertex_get_number", {vb}), 1000);
    EXPECT_EQ(Num("vertex_get_buffer_size", {vb}), 26238);
    float x;
    std::memcpy(&x, VertexBuffer_Get(vb.Index())->data + 999 * 24, 4);
    EXPECT_EQ(x, 999);
}

TEST_F(VertexBufferTest, DrawsAndFrozenDrawsTheSame)
{
    const int32_t fmt = PosColour();
    const Val vb = NewBuffer();
    Call("vertex_begin", {vb, Format(fmt)});
    Quad(vb, 2, 2, 12, 12, 0x0000FF);
    Call("vertex_end", {vb});
    Call("vertex_submit", {vb, k_prim_triangle_list, -1});
    EXPECT_EQ(Pixel(6, 6), k_red);
    EXPECT_EQ(Pixel(14, 6), k_black);
    EXPECT_EQ(Num("vertex_freeze", {vb}), 0);
    EXPECT_TRUE(VertexBuffer_Get(vb.Index())->frozen);
    EXPECT_EQ(VertexBuffer_Get(vb.Index())->data, nullptr);
    gfx::Matrix world = gfx::Matrix_Identity();
    world.m[12] = 20;
    gfx::Matrix_Set(gfx::k_matrix_world, world);
    const auto [vertices, allocs] = Drawn([&] { Call("vertex_submit", {vb, k_prim_triangle_list, -1}); });
    gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
    EXPECT_EQ(allocs, 0) << "a frozen buffer skips the batch";
    EXPECT_EQ(Pixel(26, 6), k_red);
    EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(VertexBufferTest, FreezeRefusals)
{
    const Val vb = NewBuffer();
    Call("vertex_begin", {vb, Format(PosColour())});
    EXPECT_EQ(Num("vertex_freeze", {vb}), -1);
    EXPECT_EQ(LastError(), "vertex_freeze: must end the vertex builder first");
    Quad(vb, 0, 0, 1, 1, 0);
    Call("vertex_end", {vb});
    EXPECT_EQ(Num("vertex_freeze", {vb}), 0);
    ExpectErrors({
        {"vertex_freeze", {vb}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_freeze", {}, "vertex_freeze: Illegal argument count"},
        {"vertex_position", {vb, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_begin", {vb, Format(PosColour())}, "Illegal vertex buffer specified"},
        {"vertex_end", {vb}, "Illegal vertex buffer specified."},
        {"vertex_submit", {vb, k_prim_triangle_fan, -1}, "vertex_submit: Primitive type error."},
    });
}

TEST_F(VertexBufferTest, SubmitChecks)
{
    const int32_t fmt = PosColour();
    const Val vb = NewBuffer();
    ExpectErrors({
        {"vertex_submit", {vb, 4}, "vertex_submit: Illegal argument count"},
        {"vertex_submit", {Val::Ref(k_RefVertexBuffer, 31), 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit", {vb, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_submit_ext", {vb, 4, -1, -1, 3}, "vertex_submit_ext: offset cannot be a negative number!"},
        {"vertex_submit_ext", {vb, 4, -1, 0, 3}, "vertex_submit_ext: Must finish with vertex_end() before submitting."},
    });
    Call("vertex_begin", {vb, Format(fmt)});
    Quad(vb, 0, 0, 4, 4, 0x00FF00);
    Call("vertex_end", {vb});
    for (int type : {0, 7}) {
        Errors().clear();
        Call("vertex_submit", {vb, type, -1});
        EXPECT_EQ(LastError(), "vertex_submit: Primitive type error.");
    }
    Errors().clear();
    Call("vertex_submit", {vb, k_prim_triangle_list, 12345});
    EXPECT_EQ(LastError(), "vertex_submit: trying to use a texture that does not exist");
    // A fan is fine while the buffer is not frozen.
    Errors().clear();
    Call("vertex_submit", {vb, k_prim_triangle_fan, -1});
    EXPECT_TRUE(Errors().empty()) << LastError();
    // Without a shader a format needs position and colour.
    VertexFormat_Begin(0);
    VertexFormat_AddPosition();
    const int32_t bare = VertexFormat_End();
    const Val plain = NewBuffer();
    Call("vertex_begin", {plain, Format(bare)});
    Call("vertex_position", {plain, 1, 1});
    Call("vertex_end", {plain});
    Call("vertex_submit", {plain, k_prim_point_list, -1});
    EXPECT_EQ(LastError(),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
              "and colour)");
    Call("vertex_delete_buffer", {plain});
    Errors().clear();
    Call("vertex_delete_buffer", {plain});
    EXPECT_EQ(LastError(), "vertex_delete_buffer: Invalid vertex buffer specified");
    VertexBuffer_Submit(500, 4, -1, 0, -1);
    EXPECT_EQ(LastError(), "Vertex Submit being passed an invalid buffer index");
}

TEST_F(VertexBufferTest, RangesAreCutToTheBuffer)
{
    const Val vb = NewBuffer();
    Call("vertex_begin", {vb, Format(PosColour())});
    for (int i = 0; i < 50; ++i) {
        Call("vertex_position", {vb, i, 0});
        Call("vertex_colour", {vb, 0xFFFFFF, 1});
    }
    Call("vertex_end", {vb});
    EXPECT_EQ(Drawn([&] { Call("vertex_submit_ext", {vb, k_prim_point_list, -1, 10, 100}); }).first, 40);
    EXPECT_EQ(Drawn([&] { Call("vertex_submit_ext", {vb, k_prim_point_list, -1, 45, -1}); }).first, 5);
    EXPECT_EQ(Drawn([&] { Call("vertex_submit_ext", {vb, k_prim_point_list, -1, 60, 5}); }).first, 0);
    EXPECT_EQ(Drawn([&] { Call("vertex_submit", {vb, k_prim_point_list, -1}); }).first, 50);
}

TEST_F(VertexBufferTest, LargeListsGoInChunksOfWholePrimitives)
{
    const int32_t fmt = PosColour();
    const int32_t index = VertexBuffer_Create(256);
    VertexBuffer_Begin(index, fmt);
    const float zero[2] = {0, 0};
    const uint32_t white = 0xFFFFFFFFu;
    for (int i = 0; i < 20000; ++i) {
        VertexBuffer_WriteElement(index, k_usage_position, 2, zero, "test", false);
        VertexBuffer_WriteElement(index, k_usage_colour, 5, &white, "test", false);
    }
    VertexBuffer_End(index);
    const Val vb = Val::Ref(k_RefVertexBuffer, index);
    const auto [vertices, allocs] = Drawn([&] { Call("vertex_submit", {vb, k_prim_triangle_list, -1}); });
    EXPECT_EQ(vertices, 20000);
    EXPECT_EQ(allocs, 2);  // 16383 (16384 rounded down to whole triangles) and 3617
    EXPECT_GE(Batch_Stats().largest_batch, 16383);
    m_capture.ClearConsole();
    EXPECT_EQ(Drawn([&] { Call("vertex_submit", {vb, k_prim_triangle_strip, -1}); }).first, 0);
    EXPECT_EQ(m_capture.Console(), "vertex_submit()::size exceeds maximum allowable size\n");
    EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(VertexBufferTest, FastBindingAppendsInCallOrder)
{
    const Val vb = NewBuffer();
    VertexBuffer_SelectBuiltins(false);
    Call("vertex_begin", {vb, Format(PosColour())});
    Call("vertex_position", {vb, 1, 2});
    Call("vertex_position", {vb, 3, 4});  // no check: the vertex is now misaligned
    Call("vertex_colour", {vb, 0xFF, 1});
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("vertex_get_number", {vb}), 1);
    const VertexBuffer* b = VertexBuffer_Get(vb.Index());
    EXPECT_EQ(b->write_offset, 20u);
    float second[2];
    std::memcpy(second, b->data + 8, 8);
    EXPECT_EQ(second[0], 3);
    // The fast freeze answers -1 for an invalid buffer instead of raising.
    EXPECT_EQ(Num("vertex_freeze", {Val::Ref(k_RefVertexBuffer, 30)}), -1);
    EXPECT_TRUE(Errors().empty());
    VertexBuffer_SelectBuiltins(true);
    Call("vertex_position", {vb, 1});
    EXPECT_EQ(LastError(), "VERTEX BUILDER: Illegal argument count");
}

TEST_F(VertexBufferTest, DirectFormsWriteFastAndIgnoreUnknownBuffers)
{
    const int32_t fmt = PosColour();
    const int32_t index = VertexBuffer_Create(64);
    Vertex_Begin(index, fmt);
    Vertex_Position(index, 7, 8);
    Vertex_Colour(index, 0x00FF00, 1);
    Vertex_Position(99, 1, 1);
    Vertex_Texcoord(-3, 1, 1);
    Vertex_End(index);
    EXPECT_EQ(VertexBuffer_Get(index)->vertex_count, 1u);
    EXPECT_EQ(VertexBuffer_Get(index)->finished_format, fmt);
    Vertex_End(77);
    EXPECT_EQ(LastError(), "Illegal vertex buffer specified.");
}

TEST_F(VertexBufferTest, UpdatesFromVertexBuffers)
{
    const int32_t fmt = PosColour();
    const Val a = NewBuffer(), b = NewBuffer(), other = NewBuffer();
    Call("vertex_begin", {a, Format(fmt)});
    Quad(a, 0, 0, 10, 10, 0x0000FF);
    Call("vertex_end", {a});
    Call("vertex_update_buffer_from_vertex", {b, 2, a, 3, 2});
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("vertex_get_number", {b}), 4);
    EXPECT_EQ(VertexBuffer_Get(b.Index())->finished_format, fmt);
    EXPECT_EQ(std::memcmp(VertexBuffer_Get(b.Index())->data + 24, VertexBuffer_Get(a.Index())->data + 36, 24), 0);

    Call("vertex_begin", {other, Format(Pos3ColourUv())});
    Call("vertex_position_3d", {other, 0, 0, 0});
    Call("vertex_colour", {other, 0, 1});
    Call("vertex_texcoord", {other, 0, 0});
    Call("vertex_end", {other});
    ExpectErrors("vertex_update_buffer_from_vertex", {
        {{b, 0}, "vertex_update_buffer_from_vertex: Illegal argument count"},
        {{Val::Ref(k_RefVertexBuffer, 60), 0, a}, "vertex_update_buffer_from_vertex: destination vertex buffer index is out of range"},
        {{b, -1, a}, "vertex_update_buffer_from_buffer: destination vertex must be a positive number"},
        {{b, 0, Val::Ref(k_RefVertexBuffer, 60)}, "vertex_update_buffer_from_vertex: source vertex buffer index is out of range"},
        {{b, 0, b}, "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer"},
        {{b, 0, other}, "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex format"},
        {{b, 0, a, -2}, "vertex_update_buffer_from_buffer: source vertex must be a positive number"},
    });
    Call("vertex_freeze", {a});
    Errors().clear();
    Call("vertex_update_buffer_from_vertex", {b, 0, a});
    EXPECT_EQ(LastError(), "vertex_update_buffer_from_vertex: source vertex buffer cannot be frozen");
}

class ByteBufferTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        s_bytes.clear();
        ScriptByteBuffer_SetLookup([](int32_t index, ScriptByteBuffer* out) {
            if (index != 3) return false;
            out->data = s_bytes.data();
            out->size = out->used = int32_t(s_bytes.size());
            out->type = s_type;
            return true;
        });
    }
    void TearDown() override
    {
        ScriptByteBuffer_SetLookup(nullptr);
        VertexBufferTest::TearDown();
    }
    // Appends one (position, colour) vertex to the byte buffer.
    void Put(float x, float y, uint32_t c)
    {
        const size_t at = s_bytes.size();
        s_bytes.resize(at + 12);
        std::memcpy(&s_bytes[at], &x, 4);
        std::memcpy(&s_bytes[at + 4], &y, 4);
        std::memcpy(&s_bytes[at + 8], &c, 4);
    }
    Val Bytes() { return Val::Ref(k_RefBuffer, 3); }
    static inline std::vector<uint8_t> s_bytes;
    static inline int32_t s_type = 0;
};

TEST_F(ByteBufferTest, CreatedFromAByteBufferAndDrawn)
{
    const int32_t fmt = PosColour();
    const std::pair<int, int> corners[] = {{30, 30}, {40, 30}, {40, 40}, {30, 30}, {40, 40}, {30, 40}};
    for (auto [x, y] : corners) Put(float(x), float(y), k_green);
    const Val vb = Call("vertex_create_buffer_from_buffer", {Bytes(), Format(fmt)});
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("vertex_get_number", {vb}), 6);
    EXPECT_EQ(Num("vertex_get_buffer_size", {vb}), 72);
    Call("vertex_submit", {vb, k_prim_triangle_list, -1});
    EXPECT_EQ(Pixel(35, 35), k_green);

    const Val ext = Call("vertex_create_buffer_from_buffer_ext", {Bytes(), Format(fmt), 12, 2});
    EXPECT_EQ(Num("vertex_get_number", {ext}), 2);
    EXPECT_EQ(Num("vertex_get_buffer_size", {ext}), 24);
    EXPECT_EQ(std::memcmp(VertexBuffer_Get(ext.Index())->data, s_bytes.data() + 12, 24), 0);
    // More vertices than the buffer holds: the rest stays zero rather than reading past it.
    const Val past = Call("vertex_create_buffer_from_buffer_ext", {Bytes(), Format(fmt), 60, 4});
    EXPECT_EQ(Num("vertex_get_number", {past}), 4);
    EXPECT_EQ(VertexBuffer_Get(past.Index())->data[20], 0);

    Call("vertex_create_buffer_from_buffer", {Val::Ref(k_RefBuffer, 8), Format(fmt)});
    EXPECT_EQ(LastError(), "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    Call("vertex_create_buffer_from_buffer_ext", {Bytes(), Format(0x1000999), 0, 1});
    EXPECT_EQ(LastError(), "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    Call("vertex_create_buffer_from_buffer", {Bytes()});
    EXPECT_EQ(LastError(), "vertex_create_buffer_from_buffer: Illegal argument count");
}

TEST_F(ByteBufferTest, UpdatesAlignedToElements)
{
    const int32_t fmt = PosColour();
    for (int i = 0; i < 4; ++i) Put(float(i), 0, 0xFFFFFFFFu);
    const Val vb = NewBuffer();
    Call("vertex_begin", {vb, Format(fmt)});
    Call("vertex_position", {vb, 0, 0});
    Call("vertex_colour", {vb, 0, 1});
    Call("vertex_end", {vb});
    ExpectErrors("vertex_update_buffer_from_buffer", {
        {{vb, 0}, "vertex_update_buffer_from_buffer: Illegal argument count"},
        {{Val::Ref(k_RefVertexBuffer, 50), 0, Bytes()}, "vertex_update_buffer_from_buffer: Vertex Buffer index is out of range"},
        {{vb, -4, Bytes()}, "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
        {{vb, 0, Val::Ref(k_RefBuffer, 9)}, "vertex_update_buffer_from_buffer: specified buffer doesn't exists"},
        {{vb, 0, Bytes(), -1}, "vertex_update_buffer_from_buffer: source offset must be a positive number"},
        {{vb, 2, Bytes()}, "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element"},
        {{vb, 0, Bytes(), 0, 6}, "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"},
    });
    // Two vertices from byte 12 land at vertex 1: the buffer grows to three vertices.
    Errors().clear();
    Call("vertex_update_buffer_from_buffer", {vb, 12, Bytes(), 12, 24});
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("vertex_get_number", {vb}), 3);
    EXPECT_EQ(std::memcmp(VertexBuffer_Get(vb.Index())->data + 12, s_bytes.data() + 12, 24), 0);
    // Just the colour of vertex 0 (offset 8, 4 bytes).
    Call("vertex_update_buffer_from_buffer", {vb, 8, Bytes(), 8, 4});
    EXPECT_TRUE(Errors().empty()) << LastError();
    Call("vertex_freeze", {vb});
    Call("vertex_update_buffer_from_buffer", {vb, 0, Bytes()});
    EXPECT_EQ(LastError(), "vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
    const Val never = NewBuffer();
    Call("vertex_update_buffer_from_buffer", {never, 0, Bytes()});
    EXPECT_EQ(LastError(), "vertex_update_buffer_from_buffer: unknown vertex buffer format");
}

TEST_F(VertexBufferTest, DeletedSlotsAreReused)
{
    const Val a = NewBuffer(), b = NewBuffer();
    EXPECT_EQ(b.Index(), a.Index() + 1);
    EXPECT_EQ(Num("vertex_delete_buffer", {a}), -1);
    EXPECT_EQ(NewBuffer().Index(), a.Index());
    EXPECT_EQ(Num("vertex_get_number", {Val::Ref(k_RefVertexBuffer, 20)}), 0);
    EXPECT_EQ(LastError(), "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(Num("vertex_get_buffer_size", {Val::Ref(k_RefVertexBuffer, 20)}), -1);
    EXPECT_EQ(LastError(), "Vertex Buffer index is out of range");
    EXPECT_EQ(Num("vertex_create_buffer", {1}), -1);
    EXPECT_EQ(LastError(), "vertex_create_buffer: Illegal argument count");
}

}  // namespace
