// Pixel tests of the OpenGL 3.3 device on a surfaceless EGL context: clears, winding, depth, read-back rows.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gpu/gl33/gl33_device.h"

using namespace platform::gpu;

namespace {

constexpr int k_w = 64, k_h = 32;

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};

const char* k_vs = R"(#version 330 core
in vec3 in_pos;
in vec4 in_colour;
out vec4 v_colour;
void main() { gl_Position = vec4(in_pos, 1.0); v_colour = in_colour; }
)";
const char* k_ps = R"(#version 330 core
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour; }
)";

class Gl33DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_dev = CreateGl33HeadlessDevice(&error);
        if (!m_dev) GTEST_SKIP() << "no headless GL context: " << error;
        m_target = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
        ASSERT_TRUE(m_target);
        m_dev->SetRenderTarget(m_target);
        m_dev->SetViewport({0, 0, k_w, k_h, 0, 1});
        m_dev->SetScissor({0, 0, k_w, k_h});
        ProgramDesc pd;
        pd.vertex_source = k_vs;
        pd.pixel_source = k_ps;
        pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
        pd.stride = sizeof(Vertex);
        m_program = m_dev->CreateProgram(pd, &error);
        ASSERT_TRUE(m_program) << error;
        m_dev->BindProgram(m_program);
        m_vb = m_dev->CreateBuffer(BufferKind::Vertex, sizeof(Vertex) * 64, nullptr);
        m_dev->BindVertexBuffer(m_vb);
        SetStates(CullMode::None, false, Comparison::Less);
    }

    void SetStates(CullMode cull, bool depth, Comparison func) {
        RasterizerDesc rd;
        rd.cull = cull;
        m_dev->BindRasterizerState(m_dev->CreateRasterizerState(rd));
        DepthStencilDesc dd;
        dd.depth_enable = depth;
        dd.depth_func = func;
        m_dev->BindDepthStencilState(m_dev->CreateDepthStencilState(dd), 0);
        const float factor[4] = {};
        m_dev->BindBlendState(m_dev->CreateBlendState(BlendDesc{}), factor, 0xFFFFFFFF);
    }

    void DrawTriangles(const std::vector<Vertex>& v) {
        m_dev->UpdateBuffer(m_vb, 0, v.data(), uint32_t(v.size() * sizeof(Vertex)));
        m_dev->Draw(Primitive::TriangleList, 0, int(v.size()));
    }

    std::array<uint8_t, 4> Pixel(int x, int y) {
        std::array<uint8_t, 4> px{};
        EXPECT_TRUE(m_dev->ReadTexture(m_target, x, y, 1, 1, px.data()));
        return px;
    }

    void ClearBlack(float depth = 1.0f) {
        const float black[4] = {0, 0, 0, 1};
        m_dev->Clear(k_clear_colour | k_clear_depth | k_clear_stencil, black, depth, 0);
    }

    std::unique_ptr<IDevice> m_dev;
    TextureHandle m_target;
    ProgramHandle m_program;
    BufferHandle m_vb;
};

using Px = std::array<uint8_t, 4>;
const Px k_black{0, 0, 0, 255}, k_red{255, 0, 0, 255}, k_green{0, 255, 0, 255};

// Left half: clockwise on screen (y down). Right half: counter-clockwise on screen.
std::vector<Vertex> TwoWindings(float z) {
    return {{-0.9f, 0.9f, z, {255, 0, 0, 255}},  {-0.1f, 0.9f, z, {255, 0, 0, 255}},
            {-0.5f, -0.9f, z, {255, 0, 0, 255}}, {0.1f, 0.9f, z, {0, 255, 0, 255}},
            {0.5f, -0.9f, z, {0, 255, 0, 255}},  {0.9f, 0.9f, z, {0, 255, 0, 255}}};
}

std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, Px c) {
    Vertex a{x0, y0, z, {c[0], c[1], c[2], c[3]}}, b{x1, y0, z, {c[0], c[1], c[2], c[3]}};
    Vertex d{x1, y1, z, {c[0], c[1], c[2], c[3]}}, e{x0, y1, z, {c[0], c[1], c[2], c[3]}};
    return {a, b, d, a, d, e};
}

}  // namespace

TEST_F(Gl33DeviceTest, ClearFillsWholeTargetWithExactBytesDespiteScissor) {
    EXPECT_TRUE(m_dev->Info().top_left_origin) << "clip control missing: " << m_dev->Info().renderer;
    m_dev->SetScissor({0, 0, 4, 4});
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    m_dev->Clear(k_clear_colour, colour, 1.0f, 0);
    std::vector<uint8_t> all(size_t(k_w) * k_h * 4);
    ASSERT_TRUE(m_dev->ReadTexture(m_target, 0, 0, k_w, k_h, all.data()));
    for (int i = 0; i < k_w * k_h; ++i) {
        ASSERT_EQ(all[i * 4 + 0], 51) << i;
        ASSERT_EQ(all[i * 4 + 1], 102) << i;
        ASSERT_EQ(all[i * 4 + 2], 153) << i;
        ASSERT_EQ(all[i * 4 + 3], 255) << i;
    }
}

// A large target's clear (on the software rasteriser a fill of the texture's rows rather than
// of the framebuffer's tiles, made when something next may touch a texture) leaves the bytes a
// small target's clear does, over every pixel, whatever the scissor and write mask; cleared
// twice in a row it holds the second clear; drawn on, copied and cleared again, it never shows
// stale pixels.
TEST_F(Gl33DeviceTest, ALargeTargetsClearLeavesTheBytesOfASmallTargetsClear) {
    constexpr int big_w = 640, big_h = 480;
    const TextureHandle big = m_dev->CreateTexture({big_w, big_h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle copy = m_dev->CreateTexture({big_w, big_h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(big && copy);
    auto read = [&](TextureHandle t, int w, int h) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        EXPECT_TRUE(m_dev->ReadTexture(t, 0, 0, w, h, px.data()));
        return px;
    };
    const float colours[][4] = {{0.2f, 0.4f, 0.6f, 1.0f}, {0.5f, 0.25f, 0.75f, 0.5f}, {1.5f / 255, 2.5f / 255, 0.998f, 0},
                                {-0.25f, 1.25f, 0.5f / 255, 127.5f / 255}};
    constexpr size_t count = sizeof colours / sizeof colours[0];
    for (size_t i = 0; i < count; ++i) {
        const float* c = colours[i];
        const float* before = colours[(i + 1) % count];
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
        m_dev->SetRenderTarget(m_target);
        m_dev->Clear(k_clear_colour, before, 1.0f, 0);
        const std::vector<uint8_t> small_before = read(m_target, 1, 1);
        m_dev->Clear(k_clear_colour, c, 1.0f, 0);
        const std::vector<uint8_t> small = read(m_target, 1, 1);
        // Another clear first (twice: the second finds it holds that clear), read back, then
        // cleared over before anything touches it.
        m_dev->SetRenderTarget(big);
        m_dev->Clear(k_clear_colour, before, 1.0f, 0);
        m_dev->Clear(k_clear_colour, before, 1.0f, 0);
        EXPECT_EQ(read(big, 1, 1), small_before) << "the clear before";
        m_dev->Clear(k_clear_colour, c, 1.0f, 0);
        m_dev->Clear(k_clear_colour, before, 1.0f, 0);
        m_dev->SetScissor({0, 0, 4, 4});
        const float factor[4] = {};
        BlendDesc masked;
        masked.write_mask = 1;
        m_dev->BindBlendState(m_dev->CreateBlendState(masked), factor, 0xFFFFFFFF);
        m_dev->Clear(k_clear_colour | k_clear_depth | k_clear_stencil, c, 1.0f, 0);
        SetStates(CullMode::None, false, Comparison::Less);
        m_dev->SetScissor({0, 0, big_w, big_h});
        m_dev->SetViewport({0, 0, big_w, big_h, 0, 1});
        const std::vector<uint8_t> all = read(big, big_w, big_h);
        int wrong = 0;
        for (size_t p = 0; p < all.size(); p += 4) wrong += std::memcmp(&all[p], small.data(), 4) != 0;
        EXPECT_EQ(wrong, 0) << "first pixel " << int(all[0]) << " " << int(all[1]) << " " << int(all[2]) << " "
                            << int(all[3]) << ", a small target's " << int(small[0]) << " " << int(small[1]) << " "
                            << int(small[2]) << " " << int(small[3]);
        // Drawn on, the same clear again covers the drawing; a copy of it holds the clear.
        DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, k_red));
        EXPECT_TRUE(m_dev->CopyTexture(copy, big));
        std::array<uint8_t, 4> px{};
        ASSERT_TRUE(m_dev->ReadTexture(copy, big_w - 1, big_h - 1, 1, 1, px.data()));
        EXPECT_EQ(px, k_red) << "a copy of the drawing";
        m_dev->Clear(k_clear_colour, c, 1.0f, 0);
        ASSERT_TRUE(m_dev->ReadTexture(big, big_w - 1, big_h - 1, 1, 1, px.data()));
        EXPECT_EQ(0, std::memcmp(px.data(), small.data(), 4)) << "cleared again over the drawing";
        EXPECT_TRUE(m_dev->CopyTexture(copy, big));
        ASSERT_TRUE(m_dev->ReadTexture(copy, 0, 0, 1, 1, px.data()));
        EXPECT_EQ(0, std::memcmp(px.data(), small.data(), 4)) << "a copy of the clear";
    }
    m_dev->SetRenderTarget(m_target);
    m_dev->SetViewport({0, 0, k_w, k_h, 0, 1});
}

// A new target without pixels reads back zero everywhere, made while a small scissor and a
// colour write mask are in force; they stay in force for the target bound before.
TEST_F(Gl33DeviceTest, NewTargetReadsBackZeroAndLeavesTheStateAsItWas) {
    ClearBlack();
    m_dev->SetScissor({0, 0, 4, 4});
    BlendDesc no_blue;
    no_blue.write_mask = 0xB;  // red, green and alpha
    const float factor[4] = {};
    m_dev->BindBlendState(m_dev->CreateBlendState(no_blue), factor, 0xFFFFFFFF);
    const TextureHandle fresh = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(fresh);
    std::vector<uint8_t> all(size_t(k_w) * k_h * 4, 0xAB);
    ASSERT_TRUE(m_dev->ReadTexture(fresh, 0, 0, k_w, k_h, all.data()));
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], 0) << i;
    DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, {255, 255, 255, 255}));
    EXPECT_EQ(Pixel(1, 1), (Px{255, 255, 0, 255})) << "the write mask still keeps blue out";
    EXPECT_EQ(Pixel(10, 10), k_black) << "the scissor still keeps the rest out";
    m_dev->Release(fresh);
}

// A copy onto a whole target is made only when something needs it, so each case copies the
// source (green with a red corner) onto the copy, then does something to one of them, then
// reads both: the copy must hold the source as it was when copied, and the source what was
// done to it.
TEST_F(Gl33DeviceTest, AWaitingCopyHoldsTheSourceAsItWasWhateverComesNext) {
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    const Px k_blue{0, 0, 255, 255};
    struct Case {
        const char* what;
        std::function<void(TextureHandle copy, TextureHandle source)> then;
        Px copy_at_0, copy_at_far, source_at_0;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TextureHandle, TextureHandle) {}, k_red, k_green, k_red},
        {"the source drawn into", [&](TextureHandle, TextureHandle source) {
             m_dev->SetRenderTarget(source);
             DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, k_blue));
         }, k_red, k_green, k_blue},
        {"the source cleared", [&](TextureHandle, TextureHandle source) {
             m_dev->SetRenderTarget(source);
             m_dev->Clear(k_clear_colour | k_clear_depth, blue, 1.0f, 0);
         }, k_red, k_green, k_blue},
        {"the source written", [&](TextureHandle, TextureHandle source) {
             const uint8_t px[4] = {0, 0, 255, 255};
             m_dev->WriteTexture(source, 0, 0, 1, 1, px);
         }, k_red, k_green, k_blue},
        {"the source copied over from the copy's first source", [&](TextureHandle, TextureHandle source) {
             const TextureHandle third = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
             m_dev->SetRenderTarget(third);
             m_dev->Clear(k_clear_colour, blue, 1.0f, 0);
             EXPECT_TRUE(m_dev->CopyTexture(source, third));
             m_dev->Release(third);
         }, k_red, k_green, k_blue},
        {"the copy drawn on in part", [&](TextureHandle copy, TextureHandle) {
             m_dev->SetRenderTarget(copy);
             DrawTriangles(Quad(0, 1, 1, 0, 0.5f, k_blue));  // the top right quarter
         }, k_red, k_green, k_red},
        {"the copy sampled into the first target", [&](TextureHandle copy, TextureHandle source) {
             m_dev->SetRenderTarget(source);
             m_dev->Clear(k_clear_colour, blue, 1.0f, 0);
             m_dev->SetRenderTarget(m_target);
             m_dev->BindTexture(0, copy);
             DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, k_green));  // the program ignores the texture
             m_dev->BindTexture(0, {});
         }, k_red, k_green, k_blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextureHandle source = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
        const TextureHandle copy = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
        ASSERT_TRUE(source && copy);
        m_dev->SetRenderTarget(source);
        m_dev->Clear(k_clear_colour | k_clear_depth, green, 1.0f, 0);
        DrawTriangles(Quad(-1, 1, -0.5f, 0.5f, 0.5f, k_red));  // the top left corner
        m_dev->SetRenderTarget(m_target);
        ASSERT_TRUE(m_dev->CopyTexture(copy, source));
        c.then(copy, source);
        m_dev->SetRenderTarget(m_target);
        Px px{};
        ASSERT_TRUE(m_dev->ReadTexture(copy, 0, 0, 1, 1, px.data()));
        EXPECT_EQ(px, c.copy_at_0) << "the copy's corner";
        ASSERT_TRUE(m_dev->ReadTexture(copy, 2, k_h - 2, 1, 1, px.data()));
        EXPECT_EQ(px, c.copy_at_far) << "the copy's bottom left";
        if (std::string(c.what) != "the copy drawn on in part") {
            ASSERT_TRUE(m_dev->ReadTexture(copy, k_w - 2, 1, 1, 1, px.data()));
            EXPECT_EQ(px, k_green) << "the copy's top right";
        } else {
            ASSERT_TRUE(m_dev->ReadTexture(copy, k_w - 2, 1, 1, 1, px.data()));
            EXPECT_EQ(px, k_blue) << "the copy's top right, drawn on";
        }
        ASSERT_TRUE(m_dev->ReadTexture(source, 0, 0, 1, 1, px.data()));
        EXPECT_EQ(px, c.source_at_0) << "the source's corner";
        m_dev->Release(copy);
        m_dev->Release(source);
    }
    // A source released while a copy of it waits leaves the copy its pixels.
    const TextureHandle source = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
    const TextureHandle copy = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
    m_dev->SetRenderTarget(source);
    m_dev->Clear(k_clear_colour, green, 1.0f, 0);
    m_dev->SetRenderTarget(m_target);
    ASSERT_TRUE(m_dev->CopyTexture(copy, source));
    m_dev->Release(source);
    Px px{};
    ASSERT_TRUE(m_dev->ReadTexture(copy, 0, 0, 1, 1, px.data()));
    EXPECT_EQ(px, k_green);
    m_dev->Release(copy);
}

// Vertices written into mapped ranges as the batcher writes them: each batch appended past the
// one before (no draw made yet reads it, so the map need not wait), then the buffer written
// again from its start while draws from it are still pending, and a plain update appended after.
// Every draw shows the vertices it was given.
TEST_F(Gl33DeviceTest, MappedRangesAppendedAndRewrittenDrawTheirOwnVertices) {
    ClearBlack();
    const Px blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const uint32_t quad_bytes = 6 * sizeof(Vertex);
    const auto write = [&](uint32_t at, const std::vector<Vertex>& v) {
        uint8_t* p = m_dev->MapBuffer(m_vb, at, sizeof(Vertex) * 64 - at);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, v.data(), quad_bytes);
        m_dev->UnmapBuffer(m_vb, quad_bytes);
    };
    write(0, Quad(-0.9f, 0.9f, -0.5f, 0.5f, 0, k_red));
    m_dev->Draw(Primitive::TriangleList, 0, 6);
    write(quad_bytes, Quad(0.5f, 0.9f, 0.9f, 0.5f, 0, k_green));
    m_dev->Draw(Primitive::TriangleList, 6, 6);
    write(0, Quad(-0.2f, 0.9f, 0.2f, 0.5f, 0, blue));
    m_dev->Draw(Primitive::TriangleList, 0, 6);
    const std::vector<Vertex> bottom = Quad(-0.2f, -0.5f, 0.2f, -0.9f, 0, white);
    m_dev->UpdateBuffer(m_vb, quad_bytes, bottom.data(), quad_bytes);
    m_dev->Draw(Primitive::TriangleList, 6, 6);
    const auto at = [&](float cx, float cy) { return Pixel(int((cx + 1) * 0.5f * k_w), int((1 - cy) * 0.5f * k_h)); };
    EXPECT_EQ(at(-0.7f, 0.7f), k_red);
    EXPECT_EQ(at(0.7f, 0.7f), k_green);
    EXPECT_EQ(at(0.0f, 0.7f), blue);
    EXPECT_EQ(at(0.0f, -0.7f), white);
    EXPECT_EQ(at(0.0f, 0.0f), k_black);
}

TEST_F(Gl33DeviceTest, CullModesFollowClockwiseFrontFaces) {
    struct Case {
        CullMode cull;
        Px left, right;
    } cases[] = {{CullMode::None, k_red, k_green}, {CullMode::Back, k_red, k_black}, {CullMode::Front, k_black, k_green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cull));
        SetStates(c.cull, false, Comparison::Always);
        ClearBlack();
        DrawTriangles(TwoWindings(0.5f));
        EXPECT_EQ(Pixel(k_w / 4, k_h / 4), c.left);
        EXPECT_EQ(Pixel(3 * k_w / 4, k_h / 4), c.right);
    }
}

TEST_F(Gl33DeviceTest, TopOfClipSpaceIsFirstReadBackRowAndViewportCountsFromTop) {
    ClearBlack();
    DrawTriangles(Quad(-1, 1, 1, 0, 0.5f, k_red));  // upper half of clip space
    EXPECT_EQ(Pixel(5, 2), k_red);
    EXPECT_EQ(Pixel(5, k_h - 3), k_black);
    // A viewport at the bottom-right quadrant, given top-left based.
    ClearBlack();
    m_dev->SetViewport({k_w / 2, k_h / 2, k_w / 2, k_h / 2, 0, 1});
    m_dev->SetScissor({k_w / 2, k_h / 2, k_w, k_h});
    DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, k_green));
    EXPECT_EQ(Pixel(k_w - 2, k_h - 2), k_green);
    EXPECT_EQ(Pixel(k_w / 2 - 2, k_h / 2 - 2), k_black);
    EXPECT_EQ(Pixel(k_w - 2, 2), k_black);
}

TEST_F(Gl33DeviceTest, DepthTestUsesZeroToOneRangeAndViewportDepthRange) {
    SetStates(CullMode::None, true, Comparison::Less);
    ClearBlack();
    DrawTriangles(Quad(-1, 1, 1, -1, 0.8f, k_red));
    DrawTriangles(Quad(-1, 1, 0, -1, 0.2f, k_green));  // nearer: wins on the left
    DrawTriangles(Quad(0, 1, 1, -1, 0.9f, k_green));   // farther: loses on the right
    EXPECT_EQ(Pixel(k_w / 4, k_h / 2), k_green);
    EXPECT_EQ(Pixel(3 * k_w / 4, k_h / 2), k_red);

    // Cleared depth 0.5: z = 0.2 lands at 0.2 with range 0..1 and passes; with the viewport's
    // depth range 0.5..1 it lands at 0.6 and fails. A -1..1 mapping would get both wrong.
    struct Case {
        float min_depth, max_depth;
        Px expect;
    } cases[] = {{0.0f, 1.0f, k_green}, {0.5f, 1.0f, k_black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_depth);
        ClearBlack(0.5f);
        m_dev->SetViewport({0, 0, k_w, k_h, c.min_depth, c.max_depth});
        DrawTriangles(Quad(-1, 1, 1, -1, 0.2f, k_green));
        EXPECT_EQ(Pixel(k_w / 2, k_h / 2), c.expect);
    }
}

// A depth and stencil clear is owed until a draw tests depth: draws without the test and clears
// of colour alone come between, and other targets are drawn and cleared meanwhile, yet the
// testing draw meets the last depth cleared to, never an older clear or the depth an earlier
// testing draw wrote.
TEST_F(Gl33DeviceTest, ADepthClearHoldsForTheFirstDrawThatTestsDepthWhateverCameBetween) {
    const TextureHandle other = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(other);
    struct Case {
        const char* what;
        float cleared;  // the depth of the last clear
        Px expect;      // where a quad at depth 0.7 is drawn with the test "less"
    } cases[] = {{"cleared nearer than the quad: it fails", 0.5f, k_black},
                 {"cleared farther than the quad: it passes", 1.0f, k_red},
                 {"cleared nearer again after the depth it passed at", 0.5f, k_black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dev->SetRenderTarget(m_target);
        SetStates(CullMode::None, true, Comparison::Less);
        DrawTriangles(Quad(-1, 1, 1, -1, 0.9f, k_green));  // depth written before the clear
        ClearBlack(c.cleared);
        SetStates(CullMode::None, false, Comparison::Less);
        DrawTriangles(Quad(-1, 1, 0, -1, 0.3f, k_black));  // no test: the clear stays owed
        const float black[4] = {0, 0, 0, 1};
        m_dev->Clear(k_clear_colour, black, 0.0f, 0);  // colour alone: still owed, and unchanged
        m_dev->SetRenderTarget(other);
        const float blue[4] = {0, 0, 1, 1};
        m_dev->Clear(k_clear_colour | k_clear_depth | k_clear_stencil, blue, 0.0f, 0);
        m_dev->SetRenderTarget(m_target);
        SetStates(CullMode::None, true, Comparison::Less);
        DrawTriangles(Quad(-1, 1, 1, -1, 0.7f, k_red));
        EXPECT_EQ(Pixel(k_w / 4, k_h / 2), c.expect);
        EXPECT_EQ(Pixel(3 * k_w / 4, k_h / 2), c.expect);
    }
    m_dev->Release(other);
}

TEST_F(Gl33DeviceTest, GeometryBehindTheNearPlaneIsClipped) {
    SetStates(CullMode::None, false, Comparison::Always);
    ClearBlack();
    DrawTriangles(Quad(-1, 1, 0, -1, -0.1f, k_red));
    DrawTriangles(Quad(0, 1, 1, -1, 0.1f, k_red));
    EXPECT_EQ(Pixel(k_w / 4, k_h / 2), k_black);
    EXPECT_EQ(Pixel(3 * k_w / 4, k_h / 2), k_red);
}

TEST_F(Gl33DeviceTest, WrittenTextureRowsReadBackInPlaceAndStaleHandlesAreIgnored) {
    uint8_t px[2 * 2 * 4];
    for (int i = 0; i < 16; ++i) px[i] = uint8_t(i * 10);
    TextureHandle t = m_dev->CreateTexture({4, 4, TextureFormat::Rgba8, false}, nullptr);
    m_dev->WriteTexture(t, 1, 2, 2, 2, px);
    uint8_t back[4 * 4 * 4];
    ASSERT_TRUE(m_dev->ReadTexture(t, 0, 0, 4, 4, back));
    EXPECT_EQ(0, std::memcmp(&back[(2 * 4 + 1) * 4], px, 8));
    EXPECT_EQ(0, std::memcmp(&back[(3 * 4 + 1) * 4], px + 8, 8));
    EXPECT_EQ(back[0], 0);
    m_dev->Release(t);
    EXPECT_FALSE(m_dev->ReadTexture(t, 0, 0, 1, 1, back));
    TextureHandle t2 = m_dev->CreateTexture({4, 4, TextureFormat::Rgba8, false}, nullptr);
    EXPECT_EQ(t2.index, t.index);
    EXPECT_NE(t2.generation, t.generation);
    EXPECT_FALSE(m_dev->ReadTexture(t, 0, 0, 1, 1, back));
}

// A repeated clear or copy that would change nothing is left out; every write in between makes
// the next one count again. Each case ends with the pixel a real clear or copy would leave.
TEST_F(Gl33DeviceTest, RepeatedClearsAndCopiesNeverLeaveStalePixels) {
    const TextureHandle other = m_dev->CreateTexture({k_w, k_h, TextureFormat::Rgba8, true}, nullptr);
    ASSERT_TRUE(other);
    const float blue[4] = {0, 0, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    const Px k_blue{0, 0, 255, 255};
    struct Case {
        const char* what;
        std::function<void()> between;  // done after the first clear, before the same clear again
    };
    const std::vector<Case> clears = {
        {"nothing between", [] {}},
        {"a draw", [&] { DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, k_red)); }},
        {"written pixels", [&] {
             const uint8_t red[4] = {255, 0, 0, 255};
             m_dev->WriteTexture(m_target, 0, 0, 1, 1, red);
         }},
        {"a copy onto it", [&] {
             m_dev->SetRenderTarget(other);
             m_dev->Clear(k_clear_colour, black, 1.0f, 0);
             m_dev->SetRenderTarget(m_target);
             EXPECT_TRUE(m_dev->CopyTexture(m_target, other));
         }},
        {"a depth-only clear, then a draw that passes the depth test", [&] {
             m_dev->Clear(k_clear_depth, blue, 1.0f, 0);
             SetStates(CullMode::None, true, Comparison::Less);
             DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, k_red));
             SetStates(CullMode::None, false, Comparison::Less);
         }},
    };
    for (const Case& c : clears) {
        SCOPED_TRACE(c.what);
        m_dev->Clear(k_clear_colour | k_clear_depth, blue, 1.0f, 0);
        c.between();
        m_dev->Clear(k_clear_colour | k_clear_depth, blue, 1.0f, 0);
        EXPECT_EQ(Pixel(0, 0), k_blue);
    }
    // A colour clear asked for after one of depth alone is done.
    m_dev->Clear(k_clear_depth, blue, 1.0f, 0);
    DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, k_red));
    m_dev->Clear(k_clear_depth, blue, 1.0f, 0);
    m_dev->Clear(k_clear_colour | k_clear_depth, blue, 1.0f, 0);
    EXPECT_EQ(Pixel(0, 0), k_blue);

    // Copies: the target follows its source through every change of either side.
    m_dev->Clear(k_clear_colour, blue, 1.0f, 0);
    ASSERT_TRUE(m_dev->CopyTexture(other, m_target));
    ASSERT_TRUE(m_dev->CopyTexture(other, m_target));
    std::array<uint8_t, 4> px{};
    ASSERT_TRUE(m_dev->ReadTexture(other, 0, 0, 1, 1, px.data()));
    EXPECT_EQ(px, k_blue) << "copied";
    DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, k_green));  // the source changes
    ASSERT_TRUE(m_dev->CopyTexture(other, m_target));
    ASSERT_TRUE(m_dev->ReadTexture(other, 0, 0, 1, 1, px.data()));
    EXPECT_EQ(px, k_green) << "copied after the source was drawn into";
    m_dev->SetRenderTarget(other);
    m_dev->Clear(k_clear_colour, black, 1.0f, 0);  // the target changes
    m_dev->SetRenderTarget(m_target);
    ASSERT_TRUE(m_dev->CopyTexture(other, m_target));
    ASSERT_TRUE(m_dev->ReadTexture(other, 0, 0, 1, 1, px.data()));
    EXPECT_EQ(px, k_green) << "copied after the target was cleared";
    // Sizes that differ are not copied.
    const TextureHandle small = m_dev->CreateTexture({k_w / 2, k_h, TextureFormat::Rgba8, true}, nullptr);
    EXPECT_FALSE(m_dev->CopyTexture(small, m_target));
}

// A sample count is offered only when the driver gives exactly that count: one that rounds 2
// up to 4 (as the software renderer does) must not have 2 offered, or a 2x antialiased game
// pays for 4x. The driver is asked directly, on the device's own current context.
TEST_F(Gl33DeviceTest, OffersOnlySampleCountsTheDriverGivesExactly) {
    const int most = m_dev->MaxSamples(TextureFormat::Rgba8);
    bool any = false;
    for (int n = 2; n <= 16; ++n) {
        SCOPED_TRACE(n);
        GLint given = 0;
        if (n <= most) {
            GLuint rb = 0;
            glGenRenderbuffers(1, &rb);
            glBindRenderbuffer(GL_RENDERBUFFER, rb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, 8, 8);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given);
            glDeleteRenderbuffers(1, &rb);
        }
        const bool offered = m_dev->SupportsSamples(TextureFormat::Rgba8, n);
        if (offered) {
            EXPECT_EQ(given, n) << "an offered count is the count drawn with";
            any = true;
        }
        if (given != n) { EXPECT_FALSE(offered); }
    }
    EXPECT_EQ(any, most >= 2) << "a device that multisamples offers at least its own counts";
    EXPECT_FALSE(m_dev->SupportsSamples(TextureFormat::Bc1, 4)) << "compressed formats are no render targets";
}

// The device leaves out bindings that would change nothing. GL forgets a deleted texture's or
// buffer's bindings and may hand its name to the next one made, so what replaces a deleted
// object in the same place must still be bound and drawn from.
TEST_F(Gl33DeviceTest, WhatReplacesADeletedTextureOrBufferIsDrawnFrom) {
    std::string error;
    ProgramDesc pd;
    pd.vertex_source = k_vs;
    pd.pixel_source = R"(#version 330 core
uniform sampler2D tex;
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = texture(tex, vec2(0.5)) * v_colour; }
)";
    pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
    pd.stride = sizeof(Vertex);
    const ProgramHandle textured = m_dev->CreateProgram(pd, &error);
    ASSERT_TRUE(textured) << error;
    m_dev->BindProgram(textured);
    const SamplerHandle sampler = m_dev->CreateSampler(SamplerDesc{});
    m_dev->BindSamplers(0, 1, &sampler);
    const Px k_white{255, 255, 255, 255};
    const Px colours[3] = {k_red, k_green, Px{0, 0, 255, 255}};
    for (const Px& c : colours) {
        SCOPED_TRACE(int(c[0]) * 65536 + int(c[1]) * 256 + int(c[2]));
        const TextureHandle tex = m_dev->CreateTexture({1, 1, TextureFormat::Rgba8, false}, c.data());
        ASSERT_TRUE(tex);
        m_dev->BindTexture(0, tex);
        // A fresh vertex buffer in place of the one deleted after the last draw.
        const BufferHandle vb = m_dev->CreateBuffer(BufferKind::Vertex, sizeof(Vertex) * 6, nullptr);
        m_dev->BindVertexBuffer(vb);
        ClearBlack();
        const std::vector<Vertex> quad = Quad(-1, 1, 1, -1, 0.5f, k_white);
        m_dev->UpdateBuffer(vb, 0, quad.data(), uint32_t(quad.size() * sizeof(Vertex)));
        m_dev->Draw(Primitive::TriangleList, 0, int(quad.size()));
        EXPECT_EQ(Pixel(k_w / 2, k_h / 2), c);
        m_dev->Release(vb);
        m_dev->Release(tex);
    }
    m_dev->Release(sampler);
    m_dev->Release(textured);
}

namespace {

// A program that paints tint + weights[0] + weights[1] + weights[2] (red channel of each weight).
const char* k_ps_tinted = R"(#version 330 core
uniform vec4 tint;
uniform vec4 weights[3];
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = vec4((tint + weights[0] + weights[1] + weights[2]).rgb, 1.0) * v_colour; }
)";

// The offset of a loose uniform in the globals block, or -1.
int GlobalOffset(IDevice& dev, ProgramHandle program, const char* name) {
    ProgramReflection r;
    if (!dev.ReflectProgram(program, &r)) return -1;
    for (const ProgramReflection::Variable& v : r.variables)
        if (v.name == name && v.block == -1) return v.offset;
    return -1;
}

}  // namespace

// Uniform values sent to a program stay with it: an upload that repeats what the program holds,
// in whole or in part, leaves the rest as it was, whichever program is bound meanwhile, and a
// program made after another is deleted (which may take its name) gets all its values.
TEST_F(Gl33DeviceTest, ProgramsKeepTheGlobalsSentThemWhicheverIsBound) {
    std::string error;
    ProgramDesc pd;
    pd.vertex_source = k_vs;
    pd.pixel_source = k_ps_tinted;
    pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
    pd.stride = sizeof(Vertex);
    ProgramHandle a = m_dev->CreateProgram(pd, &error);
    const ProgramHandle b = m_dev->CreateProgram(pd, &error);
    ASSERT_TRUE(a && b) << error;
    ProgramReflection r;
    ASSERT_TRUE(m_dev->ReflectProgram(a, &r));
    const int tint = GlobalOffset(*m_dev, a, "tint"), weights = GlobalOffset(*m_dev, a, "weights");
    ASSERT_GE(tint, 0);
    ASSERT_GE(weights, 0);
    ASSERT_EQ(GlobalOffset(*m_dev, b, "weights"), weights);
    struct Block {
        std::vector<float> f;
        explicit Block(int bytes) : f(size_t(bytes) / 4, 0.0f) {}
        void set(int offset, float r, float g, float b) {
            f[size_t(offset) / 4] = r;
            f[size_t(offset) / 4 + 1] = g;
            f[size_t(offset) / 4 + 2] = b;
        }
    };
    const Px k_blue{0, 0, 255, 255}, k_yellow{255, 255, 0, 255}, k_white{255, 255, 255, 255};
    auto draw_with = [&](ProgramHandle p) {
        m_dev->BindProgram(p);
        ClearBlack();
        DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, k_white));
        return Pixel(k_w / 2, k_h / 2);
    };
    auto upload = [&](ProgramHandle p, const Block& block) {
        m_dev->UploadProgramGlobals(p, block.f.data(), uint32_t(block.f.size() * 4));
    };
    Block red(r.globals_size), green(r.globals_size);
    red.set(tint, 1, 0, 0);
    green.set(weights + 16, 0, 1, 0);  // weights[1]
    upload(a, red);
    upload(b, green);
    m_dev->BindProgram(m_program);
    EXPECT_EQ(draw_with(a), k_red);
    EXPECT_EQ(draw_with(b), k_green);
    // The same block again while the other program is bound: both keep their values.
    upload(a, red);
    EXPECT_EQ(draw_with(b), k_green);
    EXPECT_EQ(draw_with(a), k_red);
    // One array element changed, the rest sent before: red tint plus a blue weights[2].
    Block red_blue = red;
    red_blue.set(weights + 32, 0, 0, 1);
    upload(a, red_blue);
    EXPECT_EQ(draw_with(a), (Px{255, 0, 255, 255}));
    // Back to the tint alone: the element set before is sent again as zero.
    upload(a, red);
    EXPECT_EQ(draw_with(a), k_red);
    upload(a, red_blue);
    EXPECT_EQ(draw_with(a), (Px{255, 0, 255, 255}));
    // A block of another length is sent whole.
    Block longer(r.globals_size + 16);
    longer.set(tint, 0, 0, 1);
    upload(b, longer);
    EXPECT_EQ(draw_with(b), k_blue);
    // The bound program deleted and another made: it holds nothing sent to the deleted one.
    m_dev->BindProgram(a);
    m_dev->Release(a);
    a = m_dev->CreateProgram(pd, &error);
    ASSERT_TRUE(a) << error;
    Block yellow(r.globals_size);
    yellow.set(weights, 1, 1, 0);
    upload(a, yellow);
    EXPECT_EQ(draw_with(a), k_yellow);
    upload(a, red_blue);
    EXPECT_EQ(draw_with(a), (Px{255, 0, 255, 255}));
    EXPECT_EQ(draw_with(b), k_blue);
    m_dev->Release(a);
    m_dev->Release(b);
}

// A constant buffer bound again to the binding point that holds it stays; one made after the
// bound one is deleted (which may take its name) is bound anew and drawn from.
TEST_F(Gl33DeviceTest, ConstantBufferBindingsFollowDeletedAndNewBuffers) {
    std::string error;
    ProgramDesc pd;
    pd.vertex_source = k_vs;
    pd.pixel_source = R"(#version 330 core
layout(std140) uniform ps_cb0 { vec4 paint; };
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = vec4(paint.rgb, 1.0) * v_colour; }
)";
    pd.attributes = {{"in_pos", AttributeType::Float, 3, 0}, {"in_colour", AttributeType::UByteNorm, 4, 12}};
    pd.stride = sizeof(Vertex);
    const ProgramHandle painted = m_dev->CreateProgram(pd, &error);
    ASSERT_TRUE(painted) << error;
    m_dev->BindProgram(painted);
    auto make = [&](float r, float g, float b) {
        const float paint[4] = {r, g, b, 1};
        return m_dev->CreateBuffer(BufferKind::Constant, sizeof paint, paint);
    };
    auto draw = [&] {
        ClearBlack();
        DrawTriangles(Quad(-1, 1, 1, -1, 0.5f, {255, 255, 255, 255}));
        return Pixel(k_w / 2, k_h / 2);
    };
    const BufferHandle red = make(1, 0, 0), green = make(0, 1, 0);
    ASSERT_TRUE(red && green);
    m_dev->BindConstantBuffer(ShaderStage::Pixel, 0, red);
    EXPECT_EQ(draw(), k_red);
    m_dev->BindConstantBuffer(ShaderStage::Pixel, 0, green);
    EXPECT_EQ(draw(), k_green);
    m_dev->BindConstantBuffer(ShaderStage::Pixel, 0, green);
    EXPECT_EQ(draw(), k_green);
    m_dev->Release(green);
    const BufferHandle blue = make(0, 0, 1);
    ASSERT_TRUE(blue);
    m_dev->BindConstantBuffer(ShaderStage::Pixel, 0, blue);
    EXPECT_EQ(draw(), (Px{0, 0, 255, 255}));
    m_dev->BindConstantBuffer(ShaderStage::Pixel, 0, red);
    EXPECT_EQ(draw(), k_red);
    m_dev->Release(blue);
    m_dev->Release(red);
    m_dev->Release(painted);
}
