// Device textures on headless GL: every format round-trips, the CPU mip chain reaches the
// device, multisampled targets resolve, the render-target stack and its refusals, edge padding.
#include "tests/gfx/backend_fixture.h"

#include "engine/gfx/image/mip_chain.h"

using namespace gfx_test;
using platform::gpu::TextureFormat;

namespace {

using TextureTest = BackendTest;

std::vector<uint8_t> Pattern(TextureFormat f, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    uint32_t seed = 12345;
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = uint8_t(seed >> 16);
    }
    // Float formats get finite values, so nothing is canonicalised on the way.
    if (f == TextureFormat::R16F || f == TextureFormat::Rgba16F)
        for (size_t i = 0; i + 1 < bytes; i += 2) out[i + 1] = uint8_t(0x30 + (out[i + 1] & 0x0F));
    if (f == TextureFormat::R32F || f == TextureFormat::Rgba32F)
        for (size_t i = 0; i + 3 < bytes; i += 4) out[i + 3] = uint8_t(0x3E + (out[i + 3] & 1));
    return out;
}

TEST_F(TextureTest, EveryFormatReadsBackWhatWasUploaded) {
    platform::gpu::IDevice* dev = gfx::Graphics_Device();
    for (int kind : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}) {
        SCOPED_TRACE(kind);
        TextureFormat f;
        ASSERT_TRUE(GRTexture_DeviceFormat(kind, &f));
        GRTexture* t = GRTexture_Create(8, 8, 0, 0, kind);
        const size_t bytes = platform::gpu::TextureLevelBytes(f, 8, 8);
        const std::vector<uint8_t> pixels = Pattern(f, bytes);
        std::memcpy(t->pixelMemory, pixels.data(), bytes);
        GRTexture_EnsureDeviceTexture(t, false, 0, nullptr, 0, 0);
        ASSERT_NE(t->device, nullptr);
        EXPECT_EQ(t->device->desc.format, f);
        std::vector<uint8_t> back(bytes);
        ASSERT_TRUE(dev->ReadTextureLevel(t->device->texture, 0, back.data()));
        EXPECT_EQ(back, pixels);
        GRTexture_Free(t);
    }
    // Kinds without a device format never become resident; the failure is reported.
    GRTexture* unknown = GRTexture_Create(4, 4, 0, 0, 7);
    GRTexture_EnsureDeviceTexture(unknown, false, 0, nullptr, 0, 0);
    EXPECT_EQ(unknown->device, nullptr);
    EXPECT_EQ(m_boxes.size(), 1u);
    GRTexture_Free(unknown);
}

TEST_F(TextureTest, MipChainOfA256x1ImageHasNineExactLevels) {
    std::vector<uint32_t> src(256);
    for (int i = 0; i < 256; ++i) src[size_t(i)] = uint32_t(i) | uint32_t(255 - i) << 8 | uint32_t(i * 7 & 255) << 16 | 0xFF000000u;
    GRTexture* t = MakeRgba(256, 1, src);
    GRTexture_EnsureDeviceTexture(t, false, 1, nullptr, 0, 0);
    ASSERT_NE(t->device, nullptr);
    EXPECT_EQ(t->device->desc.mip_levels, 9);
    EXPECT_TRUE(t->device->state & k_dev_mips_built);
    std::vector<uint32_t> level = src;
    for (int l = 1; l < 9; ++l) {
        SCOPED_TRACE(l);
        std::vector<uint32_t> next(level.size() / 2);
        for (size_t i = 0; i < next.size(); ++i) {
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t a = (level[2 * i] >> (8 * c)) & 0xFF, b = (level[2 * i + 1] >> (8 * c)) & 0xFF;
                p |= ((a + b) / 2) << (8 * c);
            }
            next[i] = p;
        }
        level = next;
        std::vector<uint32_t> back(level.size());
        ASSERT_TRUE(gfx::Graphics_Device()->ReadTextureLevel(t->device->texture, l, back.data()));
        EXPECT_EQ(back, level);
    }
    // Mip mode 0 asks for a texture without a chain: it is made again.
    GRTexture_EnsureDeviceTexture(t, false, 0, nullptr, 0, 0);
    EXPECT_EQ(t->device->desc.mip_levels, 1);
}

TEST_F(TextureTest, MultisampledTargetResolvesWhenUsedAsATexture) {
    gfx::Graphics_SetAntialias(4);
    ASSERT_EQ(gfx::Graphics_GetAntialias(), 4) << "the GL device offers 4 samples";
    GRTexture* target = GRTexture_Create(16, 16, 0, k_create_render_target | k_create_depth, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    ASSERT_NE(target->device, nullptr);
    EXPECT_TRUE(target->device->state & k_dev_multisampled);
    gfx::Graphics_SetViewport(0, 0, 16, 16);
    gfx::Graphics_SetView2D(0, 0, 16, 16, 0);
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    // A triangle whose edge runs through pixel centres' neighbours: edge pixels are partly covered.
    auto* v = reinterpret_cast<V16*>(Batch_AllocVerts(k_prim_triangle_list, nullptr, k_format_colour, 3));
    v[0] = {0, 0, 0, 0xFFFFFFFFu}, v[1] = {16, 0, 0, 0xFFFFFFFFu}, v[2] = {0, 16, 0, 0xFFFFFFFFu};
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_TRUE(target->device->state & k_dev_resolve_pending);
    GRTexture_EnsureDeviceTexture(target, true, -1, nullptr, 0, 0);
    EXPECT_FALSE(target->device->state & k_dev_resolve_pending);
    std::vector<uint8_t> px = gfx::Graphics_ReadTexturePixels(target->device->texture, 0, 0, 16, 16);
    ASSERT_EQ(px.size(), 16u * 16 * 4);
    EXPECT_EQ(px[(2 * 16 + 2) * 4], 255);     // well inside
    EXPECT_EQ(px[(13 * 16 + 13) * 4], 0);     // well outside
    bool partial = false;
    for (int x = 0; x < 16; ++x) {
        const uint8_t r = px[size_t((15 - x) * 16 + x) * 4];
        partial = partial || (r > 0 && r < 255);
    }
    EXPECT_TRUE(partial) << "edge pixels along the diagonal are averaged";
    GRTexture_Free(target);
}

TEST_F(TextureTest, RenderTargetStackAndItsRefusals) {
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(RenderTarget_Push()) << i;
    EXPECT_FALSE(RenderTarget_Push());
    for (int i = 0; i < 8; ++i) RenderTarget_Pop();
    EXPECT_EQ(RenderTarget_TopIndex(), 0);

    GRTexture* surface = GRTexture_Create(8, 8, 0, k_create_render_target | k_create_depth, 6);
    GRTexture* other = MakeRgba(1, 1, {0xFF00FF00u});
    Graphics_SetTexture(0, other);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, surface));
    Graphics_SetTexture(0, surface);
    EXPECT_NE(m_capture.Console().find("Trying to set texture that is also bound as depth buffer - bailing...\n"),
              std::string::npos);
    EXPECT_EQ(GRTexture_StageTexture(0), other);
    GRTexture_Free(surface);
    ASSERT_EQ(Capture::Errors().size(), 1u);
    EXPECT_EQ(Capture::Errors()[0], "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    RenderTarget_Pop();
    // At the base entry the same binding goes through.
    Graphics_SetTexture(0, surface);
    EXPECT_EQ(GRTexture_StageTexture(0), surface);
    GRTexture_Free(surface);
    EXPECT_EQ(GRTexture_StageTexture(0), nullptr);
}

TEST_F(TextureTest, SurfaceDrawnIntoThenSampled) {
    GRTexture* surface = GRTexture_Create(8, 8, 0, k_create_render_target | k_create_depth, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, surface));
    gfx::Graphics_SetViewport(0, 0, 8, 8);
    Graphics_Clear(0xFF00FF00u, 1.0f, 3);
    RenderTarget_Pop();
    gfx::Graphics_SetViewport(0, 0, k_w, k_h);
    Quad24(surface, 0, 0, 8, 8);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
}

TEST_F(TextureTest, CopySurfacePadsTheEdgesOfASmallerImage) {
    GRTexture* t = GRTexture_Create(4, 4, 0, 0, 6);
    const uint32_t img[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    ASSERT_TRUE(Graphics::CopySurface(t, 3, 2, reinterpret_cast<const uint8_t*>(img), sizeof img, 6));
    const uint32_t* p = reinterpret_cast<const uint32_t*>(t->pixelMemory);
    const uint32_t want[16] = {1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], want[i]) << i;
    EXPECT_FALSE(Graphics::CopySurface(t, 3, 2, reinterpret_cast<const uint8_t*>(img), 8, 6));
    EXPECT_NE(m_capture.Console().find("does not have enough data"), std::string::npos);
    EXPECT_FALSE(Graphics::CopySurface(t, 3, 2, reinterpret_cast<const uint8_t*>(img), sizeof img, 12));
    GRTexture_Free(t);
}

TEST_F(TextureTest, ImageBlobsKeepTheirHeaderSizeAndDecodeOnFirstUse) {
    // A RAW blob: header words, then 2 x 1 RGBA pixels.
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t b : {10, 20, 30, 255, 40, 50, 60, 255}) raw.push_back(b);
    GRTextureInfo info;
    GRTexture* t = GRTexture_CreateFromImage(raw.data(), uint32_t(raw.size()), &info, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.format, 6);
    EXPECT_EQ(t->device, nullptr);
    GRTexture_Prefetch(t);
    ASSERT_NE(t->device, nullptr);
    std::vector<uint8_t> back(8);
    gfx::Graphics_Device()->ReadTextureLevel(t->device->texture, 0, back.data());
    EXPECT_EQ(0, std::memcmp(back.data(), raw.data() + 16, 8));
    GRTexture_Free(t);
    // A header promising more pixels than the blob holds makes no device texture.
    raw[4] = 200;
    t = GRTexture_CreateFromImage(raw.data(), uint32_t(raw.size()), &info, true);
    GRTexture_Prefetch(t);
    EXPECT_EQ(t->device, nullptr);
    GRTexture_Free(t);
    // A "DDS " blob whose header is refused gives a 1 x 1 RGBA8 object; unknown blobs none.
    const uint8_t dds[8] = {'D', 'D', 'S', ' ', 0, 0, 0, 0};
    t = GRTexture_CreateFromImage(dds, sizeof dds, &info, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->format, 6);
    GRTexture_Free(t);
    const uint8_t junk[8] = {'J', 'U', 'N', 'K'};
    EXPECT_EQ(GRTexture_CreateFromImage(junk, sizeof junk, &info, true), nullptr);
}

}  // namespace
