// Vertex formats: element layout, the builder's errors, ids, lookup, description and byte swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/gfx/vertex_format.h"
#include "tests/gfx/gfx_test_support.h"

namespace {

class VertexFormatTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (VertexFormat_Building()) VertexFormat_End();
        VertexFormat_FreeAll();
    }
    gfx_test::Capture m_capture;
};

TEST_F(VertexFormatTest, PositionColourTexcoordLayout) {
    ASSERT_TRUE(VertexFormat_Begin(0));
    VertexFormat_AddPosition();
    VertexFormat_AddColour();
    VertexFormat_AddTexcoord();
    const int32_t id = VertexFormat_End();
    EXPECT_EQ(id & 0xFF000000, k_vertex_format_custom);
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 20);
    EXPECT_EQ(f->usage_mask, 0x16u);
    EXPECT_EQ(f->bits, 7u);
    ASSERT_EQ(f->elements.size(), 3u);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    // Input elements: semantic indices count earlier elements of the same usage.
    ASSERT_EQ(f->input_elements.size(), 3u);
    EXPECT_EQ(f->input_elements[1].dxgi_format, 28);

    VertexFormatInfo info;
    ASSERT_TRUE(VertexFormat_GetInfo(id, &info));
    EXPECT_EQ(info.stride, 20);
    EXPECT_EQ(info.num_elements, 3);
    EXPECT_EQ(info.elements[2].usage, k_usage_texcoord);
    EXPECT_EQ(info.elements[2].size, 8);
    VertexFormat_Delete(uint32_t(id));
    EXPECT_FALSE(VertexFormat_GetInfo(id, &info));
    EXPECT_EQ(VertexFormat_Find(id), nullptr);
}

TEST_F(VertexFormatTest, IdsCountUpAndEqualFormatsCompareEqual) {
    int32_t ids[2];
    for (int32_t& id : ids) {
        VertexFormat_Begin(0);
        VertexFormat_AddPosition3d();
        VertexFormat_AddCustom(2, 5);  // blend weights are stored as texture coordinates
        VertexFormat_AddCustom(2, 4);
        id = VertexFormat_End();
    }
    EXPECT_EQ(ids[1], ids[0] + 1);
    const VertexFormat* a = VertexFormat_Find(ids[0]);
    const VertexFormat* b = VertexFormat_Find(ids[1]);
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_EQ(a->elements[1].usage, k_usage_texcoord);
    EXPECT_EQ(a->input_elements[2].semantic_index, 1);
}

TEST_F(VertexFormatTest, BuilderMisuseRaisesTheBuiltinsMessages) {
    struct Case {
        const char* message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"vertex_format_add_position(): haven't started a new format.", [] { VertexFormat_AddPosition(); }},
        {"vertex_format_add_colour(): haven't started a new format.", [] { VertexFormat_AddColour(); }},
        {"vertex_format_add_textcoord(): haven't started a new format.", [] { VertexFormat_AddTexcoord(); }},
        {"vertex_format_end(): Can't end format, you haven't started one yet.", [] { VertexFormat_End(); }},
        {"vertex_format_begin(): Illegal argument count", [] { VertexFormat_Begin(1); }},
        {"vertex_format_add_custom(): illegal types", [] { VertexFormat_AddCustom(7, 1); }},
        {"vertex_format_add_custom(): illegal usage", [] { VertexFormat_AddCustom(1, 15); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gfx_test::Capture::Errors().clear();
        c.call();
        ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
        EXPECT_EQ(gfx_test::Capture::Errors()[0], c.message);
    }
    VertexFormat_Begin(0);
    VertexFormat_AddNormal();
    gfx_test::Capture::Errors().clear();
    VertexFormat_Begin(0);
    ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
    EXPECT_EQ(gfx_test::Capture::Errors()[0],
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    for (int i = 1; i < 32; ++i) VertexFormat_AddNormal();
    gfx_test::Capture::Errors().clear();
    VertexFormat_AddNormal();
    ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
    EXPECT_EQ(gfx_test::Capture::Errors()[0], "vertex_format_add_normal(): Too many elements");
    const VertexFormat* f = VertexFormat_Find(VertexFormat_End());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, 32);
    EXPECT_EQ(f->stride, 32 * 12);
}

TEST_F(VertexFormatTest, ByteOrderSwapReversesEveryComponentAndWraps) {
    VertexFormat_Begin(0);
    VertexFormat_AddPosition();
    VertexFormat_AddColour();
    const VertexFormat* f = VertexFormat_Find(VertexFormat_End());
    uint8_t data[24];
    for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
    VertexData_SwapByteOrder(f, data, 2, 0, 24, false);
    const uint8_t want[12] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8};
    EXPECT_EQ(std::memcmp(data, want, 12), 0);
    EXPECT_EQ(data[12], 15);
    // Wrapping: a vertex starting at 20 of a 24-byte buffer continues at 0.
    for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
    VertexData_SwapByteOrder(f, data, 1, 20, 24, true);
    EXPECT_EQ(data[20], 23);
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[4], 7);
    EXPECT_EQ(data[8], 8);
    // Without wrapping the run is cut to what fits.
    for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
    VertexData_SwapByteOrder(f, data, 5, 12, 24, false);
    EXPECT_EQ(data[12], 15);
    EXPECT_EQ(data[0], 0);
}

}  // namespace
