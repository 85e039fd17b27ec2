// Device calls for several targets, mip levels, reflection and input layouts, on GL and null.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/gl33/gl33_device.h"

using namespace platform::gpu;

namespace {

std::unique_ptr<IDevice> MakeGl() {
    std::string error;
    return CreateGl33HeadlessDevice(&error);
}

TEST(GpuTargets, TwoColourTargetsReceiveTheirOwnOutputs) {
    auto dev = MakeGl();
    if (!dev) GTEST_SKIP() << "no headless GL context";
    TextureDesc d{8, 8, TextureFormat::Rgba8, true};
    TextureHandle a = dev->CreateTexture(d, nullptr), b = dev->CreateTexture(d, nullptr);
    ASSERT_TRUE(a && b);
    const TextureHandle colour[4] = {a, b, {}, {}};
    dev->SetRenderTargets(colour, a);
    dev->SetViewport({0, 0, 8, 8, 0, 1});
    dev->SetScissor({0, 0, 8, 8});
    ProgramDesc pd;
    pd.vertex_source = "#version 330 core\nlayout(location = 0) in vec2 in_POSITION;\n"
                       "void main() { gl_Position = vec4(in_POSITION, 0.5, 1.0); }\n";
    pd.pixel_source = "#version 330 core\nlayout(location = 0) out vec4 o0;\nlayout(location = 1) out vec4 o1;\n"
                      "void main() { o0 = vec4(1, 0, 0, 1); o1 = vec4(0, 0, 1, 1); }\n";
    std::string error;
    ProgramHandle p = dev->CreateProgram(pd, &error);
    ASSERT_TRUE(p) << error;
    ProgramReflection r;
    ASSERT_TRUE(dev->ReflectProgram(p, &r));
    ASSERT_EQ(r.attributes.size(), 1u);
    EXPECT_EQ(r.attributes[0].name, "in_POSITION");
    EXPECT_EQ(r.attributes[0].location, 0);
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    BufferHandle vb = dev->CreateBuffer(BufferKind::Vertex, sizeof quad, quad);
    const LayoutElement e{0, AttributeType::Float, 2, 0};
    InputLayoutHandle layout = dev->CreateInputLayout(&e, 1, 8);
    ASSERT_TRUE(layout);
    dev->BindVertexBuffer(vb);
    dev->BindInputLayout(layout);
    dev->BindProgram(p);
    dev->BindRasterizerState(dev->CreateRasterizerState(RasterizerDesc{}));
    dev->BindDepthStencilState(dev->CreateDepthStencilState(DepthStencilDesc{}), 0);
    const float factor[4] = {};
    dev->BindBlendState(dev->CreateBlendState(BlendDesc{}), factor, ~0u);
    dev->Draw(Primitive::TriangleStrip, 0, 4);
    uint8_t pa[4], pb[4];
    ASSERT_TRUE(dev->ReadTexture(a, 3, 3, 1, 1, pa));
    ASSERT_TRUE(dev->ReadTexture(b, 3, 3, 1, 1, pb));
    EXPECT_EQ(pa[0], 255);
    EXPECT_EQ(pa[2], 0);
    EXPECT_EQ(pb[0], 0);
    EXPECT_EQ(pb[2], 255);
}

TEST(GpuTargets, ReflectionSeesBlocksLooseUniformsAndSamplers) {
    auto dev = MakeGl();
    if (!dev) GTEST_SKIP() << "no headless GL context";
    ProgramDesc pd;
    pd.vertex_source = "#version 330 core\nin vec3 in_POSITION;\nin vec4 in_COLOR1;\nuniform mat4 u_m;\n"
                       "out vec4 c;\nvoid main() { gl_Position = u_m * vec4(in_POSITION, 1.0); c = in_COLOR1; }\n";
    pd.pixel_source = "#version 330 core\nlayout(std140) uniform Block { float a; vec4 b; };\nuniform float u_f[2];\n"
                      "uniform sampler2D s_main;\nuniform sampler2D tex3;\nin vec4 c;\nout vec4 o;\n"
                      "void main() { o = c * a + b + u_f[1] + texture(s_main, vec2(0)) + texture(tex3, vec2(0)); }\n";
    std::string error;
    ProgramHandle p = dev->CreateProgram(pd, &error);
    ASSERT_TRUE(p) << error;
    ProgramReflection r;
    ASSERT_TRUE(dev->ReflectProgram(p, &r));
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].name, "Block");
    EXPECT_EQ(r.blocks[0].size, 32);
    EXPECT_GE(r.blocks[0].slot, 8);
    bool saw_b = false, saw_m = false, saw_f = false;
    for (const ProgramReflection::Variable& v : r.variables) {
        if (v.name == "b") {
            saw_b = true;
            EXPECT_EQ(v.block, 0);
            EXPECT_EQ(v.offset, 16);
        } else if (v.name == "u_m") {
            saw_m = true;
            EXPECT_EQ(v.block, -1);
            EXPECT_EQ(v.kind, 5);
            EXPECT_EQ(v.size, 64);
        } else if (v.name == "u_f") {
            saw_f = true;
            EXPECT_EQ(v.array_elements, 2);
            EXPECT_EQ(v.size, 20);  // one register, then the last element's 4 bytes
        }
    }
    EXPECT_TRUE(saw_b && saw_m && saw_f);
    EXPECT_EQ(r.globals_size, 64 + 32);
    ASSERT_EQ(r.samplers.size(), 2u);
    for (const ProgramReflection::Sampler& s : r.samplers) EXPECT_EQ(s.unit, s.name == "tex3" ? 3 : 0);
}

TEST(GpuTargets, NullDeviceKeepsEveryMipLevel) {
    auto dev = CreateNullDevice();
    TextureDesc d;
    d.width = 4;
    d.height = 2;
    d.mip_levels = 3;
    TextureHandle t = dev->CreateTexture(d, nullptr);
    ASSERT_TRUE(t);
    const uint32_t level1[2] = {0x11223344u, 0x55667788u};
    dev->WriteTextureLevel(t, 1, 0, 0, 2, 1, level1);
    uint32_t back[2] = {};
    ASSERT_TRUE(dev->ReadTextureLevel(t, 1, back));
    EXPECT_EQ(std::memcmp(back, level1, sizeof back), 0);
    EXPECT_FALSE(dev->ReadTextureLevel(t, 3, back));
    // Compressed formats hold whole blocks and cannot be targets.
    TextureDesc bc{8, 8, TextureFormat::Bc1};
    EXPECT_TRUE(dev->CreateTexture(bc, nullptr));
    bc.render_target = true;
    EXPECT_FALSE(dev->CreateTexture(bc, nullptr));
    EXPECT_EQ(TextureLevelBytes(TextureFormat::Bc1, 8, 8), 32u);
    EXPECT_EQ(TextureLevelBytes(TextureFormat::Bc7, 5, 5), 64u);
}

// A clear of the null device's target reaches every pixel, whatever the count (odd sizes and
// one pixel included), leaves other targets alone and writes the colour clamped and rounded.
TEST(GpuTargets, NullDeviceClearFillsEveryPixelOfItsTarget) {
    auto dev = CreateNullDevice();
    TextureDesc other_desc{3, 3, TextureFormat::Rgba8};
    other_desc.render_target = true;
    TextureHandle other = dev->CreateTexture(other_desc, nullptr);
    ASSERT_TRUE(other);
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{64, 33}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TextureDesc d{w, h, TextureFormat::Rgba8};
        d.render_target = true;
        TextureHandle t = dev->CreateTexture(d, nullptr);
        ASSERT_TRUE(t);
        dev->SetRenderTarget(t);
        const float rgba[4] = {1.5f, 0.5f, -1.0f, 0.2f};
        dev->Clear(k_clear_colour, rgba, 1.0f, 0);
        std::vector<uint8_t> back(size_t(w) * size_t(h) * 4);
        ASSERT_TRUE(dev->ReadTextureLevel(t, 0, back.data()));
        for (size_t i = 0; i < back.size(); i += 4) {
            const uint8_t want[4] = {255, 128, 0, 51};
            ASSERT_EQ(std::memcmp(&back[i], want, 4), 0) << "pixel " << i / 4;
        }
    }
    std::vector<uint8_t> untouched(3 * 3 * 4, 0xAB);
    ASSERT_TRUE(dev->ReadTextureLevel(other, 0, untouched.data()));
    for (uint8_t b : untouched) ASSERT_EQ(b, 0);
}

// A clear is carried out no later than the next use of the pixels, in the order of the calls:
// a write after a clear lands on the cleared image, a clear after a write covers it, and a
// rectangle read sees whatever came last.
TEST(GpuTargets, NullDeviceClearsAndWritesApplyInCallOrder) {
    auto dev = CreateNullDevice();
    TextureDesc d{4, 2, TextureFormat::Rgba8};
    d.render_target = true;
    TextureHandle t = dev->CreateTexture(d, nullptr);
    ASSERT_TRUE(t);
    dev->SetRenderTarget(t);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    const uint8_t r[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255}, w[4] = {9, 8, 7, 6};
    auto pixel_is = [&](int x, int y, const uint8_t want[4]) {
        uint8_t got[4] = {};
        if (!dev->ReadTexture(t, x, y, 1, 1, got)) return false;
        return std::memcmp(got, want, 4) == 0;
    };

    dev->Clear(k_clear_colour, red, 1.0f, 0);
    dev->WriteTexture(t, 1, 1, 1, 1, w);
    EXPECT_TRUE(pixel_is(0, 0, r));
    EXPECT_TRUE(pixel_is(1, 1, w));
    EXPECT_TRUE(pixel_is(3, 1, r));

    dev->Clear(k_clear_colour, blue, 1.0f, 0);
    EXPECT_TRUE(pixel_is(1, 1, b));
    dev->Clear(k_clear_colour, red, 1.0f, 0);
    dev->Clear(k_clear_depth, blue, 1.0f, 0);  // no colour: the red clear stands
    std::vector<uint8_t> whole(4 * 2 * 4);
    ASSERT_TRUE(dev->ReadTextureLevel(t, 0, whole.data()));
    for (size_t i = 0; i < whole.size(); i += 4) EXPECT_EQ(std::memcmp(&whole[i], r, 4), 0) << "pixel " << i / 4;
    // A failed read (out of the image) leaves the device as it was.
    uint8_t none[4] = {};
    EXPECT_FALSE(dev->ReadTexture(t, 3, 1, 2, 1, none));
    EXPECT_TRUE(pixel_is(3, 1, r));
}

// The null device compiles nothing, but its programs declare the vertex inputs their source
// names, so input layouts can be made for them and draws reach the device; blocks and
// function bodies are not read as inputs.
TEST(GpuTargets, NullDeviceProgramsDeclareTheirVertexInputs) {
    auto dev = CreateNullDevice();
    ProgramDesc desc;
    desc.vertex_source =
        "#version 330 core\n"
        "layout(std140) uniform vs_cb0 { mat4 m; };\n"
        "layout(location = 0) in vec3 in_POSITION;\n"
        "layout(location = 3) in vec2 in_TEXCOORD;\n"
        "in vec4 in_COLOR;\n"
        "out vec2 v_uv;\n"
        "void main() { vec4 in_x = vec4(in_POSITION, 1.0); v_uv = in_TEXCOORD; gl_Position = m * in_x; }\n";
    ProgramHandle p = dev->CreateProgram(desc, nullptr);
    ASSERT_TRUE(p);
    ProgramReflection r;
    ASSERT_TRUE(dev->ReflectProgram(p, &r));
    ASSERT_EQ(r.attributes.size(), 3u);
    const std::pair<const char*, int> expected[] = {{"in_POSITION", 0}, {"in_TEXCOORD", 3}, {"in_COLOR", 4}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(r.attributes[i].name, expected[i].first);
        EXPECT_EQ(r.attributes[i].location, expected[i].second);
    }
    EXPECT_TRUE(r.blocks.empty());
    dev->Release(p);
    EXPECT_FALSE(dev->ReflectProgram(p, &r));
}

}  // namespace
