// A texture the game asks to have ready (GRTexture_PrefetchAhead): made at once on a device
// where prefetching pays; on one where it does not (the null device), counted as made and
// reported ready at once, and decoded at its first use into the texture the prefetch would
// have made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "platform/gpu/gpu.h"

namespace {

// A stand-in image under the QOI magic: "fioq", u16 width, u16 height, u32 0, then width x
// height RGBA words; byte 8 set to 0xEE makes it give nothing. Decodes are counted.
int g_decodes = 0;
int g_ready_reports = 0;

std::vector<uint8_t> Blob(int w, int h, bool bad = false)
{
    std::vector<uint8_t> b = {'f', 'i', 'o', 'q', uint8_t(w), 0, uint8_t(h), 0, uint8_t(bad ? 0xEE : 0), 0, 0, 0};
    for (int i = 0; i < w * h * 4; ++i) b.push_back(uint8_t(17 * i + 3));
    return b;
}

bool StandInInfo(const uint8_t* b, uint32_t n, int32_t* w, int32_t* h)
{
    if (n < 12) return false;
    *w = b[4];
    *h = b[6];
    return true;
}

uint8_t* StandInDecode(const uint8_t* b, uint32_t n, int32_t* w, int32_t* h)
{
    ++g_decodes;
    int32_t iw = 0, ih = 0;
    if (!StandInInfo(b, n, &iw, &ih) || b[8] == 0xEE || n < 12 + uint32_t(iw * ih * 4)) return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(iw * ih * 4)));
    std::memcpy(out, b + 12, size_t(iw * ih * 4));
    *w = iw;
    *h = ih;
    return out;
}

struct DeviceCase {
    const char* name;
    bool gl;    // the headless OpenGL device; otherwise the null device
    bool owes;  // what the device says: prefetching does not pay there
};

class TexturePrefetchAheadTest : public ::testing::TestWithParam<DeviceCase> {
protected:
    void SetUp() override
    {
        const DeviceCase& c = GetParam();
        if (c.gl) {
            std::string error;
            if (!platform::gpu::CreateGl33HeadlessDevice(&error)) GTEST_SKIP() << "no headless GL context: " << error;
        }
        m_window.width = 32;
        m_window.height = 32;
        gfx::Window_SetState(&m_window);
        Gfx_InstallBackEndHooks();
        if (c.gl)
            gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateGl33HeadlessDevice(nullptr); }}});
        else
            gfx::Graphics_SetDeviceFactories({{false, [] { return platform::gpu::CreateNullDevice(); }}});
        ASSERT_TRUE(gfx::Graphics_Init(nullptr, 32, 32, 0));
        ASSERT_EQ(!gfx::Graphics_Device()->Info().prefetch_pays, c.owes);
        m_decoders = Texture_ImageDecoders();
        TextureImageDecoders d;
        d.qoi_info = StandInInfo;
        d.qoi_decode = StandInDecode;
        d.qoi_free = std::free;
        Texture_SetImageDecoders(d);
        m_hooks = Texture_PageHooks();
        TexturePageHooks hooks;
        hooks.notify_ready = [](int32_t) { ++g_ready_reports; };
        Texture_SetPageHooks(hooks);
        g_decodes = g_ready_reports = 0;
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        Texture_SetPageHooks(m_hooks);
        Texture_SetImageDecoders(m_decoders);
        gfx::Graphics_Shutdown();
        Texture_FreeAll();
        gfx::Gfx_Hooks() = gfx::GfxHooks{};
        gfx::Window_SetState(nullptr);
        gfx::RenderStates().Reset();
    }

    GRTexture* Make(const std::vector<uint8_t>& blob)
    {
        GRTextureInfo info;
        return GRTexture_CreateFromImage(blob.data(), uint32_t(blob.size()), &info, true);
    }
    static void SetMips(uint32_t on) { gfx::RenderStates().SetSamplerState(0, gfx::k_ss_mipenable, on); }

    gfx::WindowState m_window;
    TextureImageDecoders m_decoders;
    TexturePageHooks m_hooks;
};

TEST_P(TexturePrefetchAheadTest, TheFirstUseFindsTheTextureThePrefetchWouldHaveMade)
{
    const bool owes = GetParam().owes;
    const std::vector<uint8_t> blob = Blob(4, 2);
    GRTexture* t = Make(blob);
    ASSERT_NE(t, nullptr);
    SetMips(1);
    GRTexture_PrefetchAhead(t);
    // Resident and reported ready at once on both devices; decoded only where it pays.
    EXPECT_NE(t->device, nullptr);
    EXPECT_EQ(g_ready_reports, 1);
    EXPECT_EQ(g_decodes, owes ? 0 : 1);
    GRTexture_PrefetchAhead(t);
    EXPECT_EQ(g_decodes, owes ? 0 : 1) << "a second prefetch makes nothing more";
    EXPECT_EQ(g_ready_reports, 1);

    // A use that takes the texture as it is, with the mip mode changed since: it finds the
    // prefetch's mip chain, decoded once, and no further report.
    SetMips(0);
    GRTexture_EnsureDeviceTexture(t, true, -1, nullptr, 0, 0);
    EXPECT_EQ(g_decodes, 1);
    EXPECT_EQ(g_ready_reports, 1);
    ASSERT_NE(t->device, nullptr);
    ASSERT_TRUE(t->device->texture);
    EXPECT_EQ(t->device->desc.mip_levels, 3);
    std::vector<uint8_t> back(4 * 2 * 4);
    ASSERT_TRUE(gfx::Graphics_Device()->ReadTextureLevel(t->device->texture, 0, back.data()));
    EXPECT_EQ(back, std::vector<uint8_t>(blob.begin() + 12, blob.end()));
}

TEST_P(TexturePrefetchAheadTest, UnloadingReportsTheTextureGoneAndAPrefetchMakesItAgain)
{
    const bool owes = GetParam().owes;
    const std::vector<uint8_t> blob = Blob(2, 2);
    GRTexture* t = Make(blob);
    GRTexture_PrefetchAhead(t);
    GRTexture_Unload(t);
    EXPECT_EQ(t->device, nullptr);
    EXPECT_EQ(g_ready_reports, 2);
    GRTexture_PrefetchAhead(t);
    EXPECT_NE(t->device, nullptr);
    EXPECT_EQ(g_ready_reports, 3);
    EXPECT_EQ(g_decodes, owes ? 0 : 2);
    // A lost device takes an owed record with it as it takes a made one: the next prefetch
    // reports the texture gone and made again.
    Texture_BumpDeviceGeneration();
    GRTexture_PrefetchAhead(t);
    EXPECT_EQ(g_ready_reports, 5);
    EXPECT_EQ(g_decodes, owes ? 0 : 3);
    GRTexture_Prefetch(t);
    ASSERT_TRUE(t->device && t->device->texture);
    EXPECT_EQ(g_decodes, owes ? 1 : 3);
}

TEST_P(TexturePrefetchAheadTest, AnImageThatGivesNothingIsNotReadyOnceItsDecodeIsTried)
{
    const bool owes = GetParam().owes;
    const std::vector<uint8_t> blob = Blob(2, 2, true);
    GRTexture* t = Make(blob);
    GRTexture_PrefetchAhead(t);
    // Where it pays the decode is tried at once; elsewhere at the first use, which then reports
    // the texture gone: both end with no texture and the white one standing in.
    EXPECT_EQ(t->device != nullptr, owes);
    GRTexture_Prefetch(t);
    EXPECT_EQ(t->device, nullptr);
    // The prefetch's try and the use's own, as where it pays.
    EXPECT_EQ(g_decodes, 2);
    EXPECT_EQ(g_ready_reports, owes ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, TexturePrefetchAheadTest,
                         ::testing::Values(DeviceCase{"OpenGL", true, false}, DeviceCase{"Null", false, true}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
