// The render-state manager's dirty tracking and stack, the cache's value tables and object rebuilds.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "tests/gfx/gfx_test_support.h"
#include "tests/gfx/recording_device.h"

using namespace gfx;
using namespace platform::gpu;

namespace {

GRTexture* FakeTexture(int n) { return reinterpret_cast<GRTexture*>(uintptr_t(0x1000 * n)); }

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_rs.Reset();
        StateCache().Release();
        StateCache().SetDevice(&m_device);
        StateCache().Init();
        m_rs.Flush();
        StateCache().Apply(true);
        m_device.ClearLog();
    }
    void TearDown() override {
        // States 0, 36 and 37 survive a reset; hand zeros on so the next test starts clean.
        for (int i : {0, int(k_rs_blendop), int(k_rs_blendopalpha)}) m_rs.SetRenderState(i, 0);
        m_rs.FlushDirty();
        StateCache().Release();
        StateCache().SetDevice(nullptr);
        RenderStates().Reset();
    }
    RenderStateManager& m_rs = RenderStates();
    gfx_test::RecordingDevice m_device;
    gfx_test::Capture m_capture;
};

}  // namespace

TEST_F(RenderStateTest, ResetGivesTheStartValues) {
    const uint32_t expect[k_render_state_count] = {0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f),
                                                   FloatBits(1.0f), 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFF,
                                                   0xFFFFFFFF, 0, 5, 6, 0, 0};
    for (int i = 0; i < k_render_state_count; ++i) EXPECT_EQ(m_rs.GetRenderState(i), expect[i]) << "state " << i;
    const uint32_t sampler[k_sampler_state_count] = {1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2};
    for (int s = 0; s < k_sampler_count; ++s)
        for (int j = 0; j < k_sampler_state_count; ++j) EXPECT_EQ(m_rs.GetSamplerState(s, j), sampler[j]);
    EXPECT_EQ(m_rs.GetRenderState(38), 0u);
    EXPECT_EQ(m_rs.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(m_rs.GetSamplerState(0, 10), 0u);
    EXPECT_TRUE(Graphics_GetTextureInterpolation());
}

TEST_F(RenderStateTest, ResetKeepsStatesZeroAndBlendEquationsAsTheyWere) {
    m_rs.SetRenderState(0, 7);
    m_rs.SetRenderState(k_rs_blendop, 2);
    m_rs.SetRenderState(k_rs_zfunc, 2);
    m_rs.FlushDirty();
    m_rs.SetRenderState(k_rs_blendopalpha, 3);  // current only, never sent
    m_rs.Reset();
    EXPECT_EQ(m_rs.GetRenderState(0), 7u);
    EXPECT_EQ(m_rs.GetRenderState(k_rs_blendop), 2u);
    EXPECT_EQ(m_rs.GetRenderState(k_rs_blendopalpha), 0u);  // back to what was sent
    EXPECT_EQ(m_rs.GetRenderState(k_rs_zfunc), 4u);
    EXPECT_NE(m_rs.PendingWord(), 0u);
}

TEST_F(RenderStateTest, DirtyBitsFollowTheSentValue) {
    EXPECT_EQ(m_rs.PendingWord(), 0u);
    m_rs.SetRenderState(k_rs_cullmode, 0);  // unchanged
    EXPECT_EQ(m_rs.PendingWord(), 0u);
    m_rs.SetRenderState(k_rs_cullmode, 2);
    EXPECT_EQ(m_rs.RenderDirtyMask(), uint64_t(1) << k_rs_cullmode);
    EXPECT_EQ(m_rs.PendingWord(), uint64_t(1) << k_rs_cullmode);
    m_rs.SetRenderState(k_rs_cullmode, 0);  // back to the sent value
    EXPECT_EQ(m_rs.PendingWord(), 0u);
    m_rs.FlushDirty();
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.rasters.empty()) << "nothing changed, nothing rebuilt";

    m_rs.SetSamplerState(7, k_ss_maxaniso, 4);  // bit 78: bit 14 of the second word
    EXPECT_EQ(m_rs.SamplerDirtyWord(1), uint64_t(1) << 14);
    EXPECT_EQ(m_rs.PendingWord(), 1u);
    m_rs.SetSamplerState(7, k_ss_maxaniso, 16);
    EXPECT_EQ(m_rs.SamplerDirtyWord(1), 0u);
    EXPECT_EQ(m_rs.PendingWord(), 0u);
    m_rs.SetSamplerState(8, 0, 5);  // ignored
    m_rs.SetSamplerState(0, 10, 5);
    EXPECT_EQ(m_rs.PendingWord(), 0u);
}

TEST_F(RenderStateTest, FlushDirtyRebuildsOnlyTheObjectsItFeeds) {
    struct Case {
        int state;
        uint32_t value;
        size_t blends, depths, rasters;
        uint32_t flag;
    } cases[] = {
        {k_rs_srcblend, 2, 1, 0, 0, k_cache_blend},
        {k_rs_colorwriteenable, 3, 1, 0, 0, k_cache_blend},
        {k_rs_ztestenable, 1, 0, 1, 0, k_cache_depth_stencil},
        {k_rs_stencilref, 9, 0, 1, 0, k_cache_depth_stencil},
        {k_rs_fillmode, 2, 0, 0, 1, k_cache_rasterizer},
        {k_rs_cullmode, 1, 0, 0, 1, k_cache_rasterizer},
        {k_rs_fogcolor, 0xFF, 0, 0, 0, k_cache_pixel},
        {k_rs_fogstart, FloatBits(2.0f), 0, 0, 0, k_cache_lighting_fog},
        {k_rs_fogenable, 1, 0, 0, 0, k_cache_pixel | k_cache_lighting_fog},
        {k_rs_alphatestfunc, 3, 0, 0, 0, 0},
        {k_rs_sepalphaenable, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_device.ClearLog();
        m_rs.SetRenderState(c.state, c.value);
        m_rs.FlushDirty();
        EXPECT_EQ(StateCache().Flags(), c.flag);
        StateCache().Apply(true);
        EXPECT_EQ(m_device.blends.size(), c.blends);
        EXPECT_EQ(m_device.depths.size(), c.depths);
        EXPECT_EQ(m_device.rasters.size(), c.rasters);
        EXPECT_EQ(StateCache().Flags(), 0u);
    }
    EXPECT_EQ(m_device.last_stencil_ref, 9u);
}

TEST_F(RenderStateTest, BuiltInBuffersAnotherProgramTookAreBoundAgainAndRebuiltOnlyWhenDirty) {
    const uint32_t all = k_cache_matrices | k_cache_pixel | k_cache_lighting_fog | k_cache_lights;
    const std::vector<std::pair<int, int>> slots = {{int(ShaderStage::Vertex), 0},
                                                    {int(ShaderStage::Vertex), 1},
                                                    {int(ShaderStage::Vertex), 2},
                                                    {int(ShaderStage::Pixel), 0}};
    // A built-in draw made all four buffers; then a native shader drew, which leaves them alone.
    StateCache().MarkDirty(all);
    StateCache().Apply(true);
    m_device.ClearLog();
    StateCache().MarkUnbound(all);
    StateCache().Apply(false);
    EXPECT_TRUE(m_device.constant_binds.empty());
    // The next built-in draw binds all four again and uploads none of them.
    StateCache().Apply(true);
    EXPECT_EQ(m_device.constant_binds, slots);
    EXPECT_TRUE(m_device.constant_data.empty());
    m_device.ClearLog();
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.constant_binds.empty()) << "bound once";
    // A buffer whose values changed meanwhile is rebuilt as well.
    StateCache().MarkUnbound(all);
    StateCache().MarkDirty(k_cache_lights);
    StateCache().Apply(true);
    EXPECT_EQ(m_device.constant_binds, slots);
    ASSERT_EQ(m_device.constant_data.size(), 1u);
    EXPECT_EQ(m_device.constant_data[0].size(), size_t(k_light_constants_size));
}

TEST_F(RenderStateTest, MatricesSetAndPutBackAreBoundWithoutBeingWrittenAgain) {
    StateCache().MarkDirty(k_cache_matrices);
    StateCache().Apply(true);
    const Matrix saved = Matrix_Get(k_matrix_world);
    Matrix moved = saved;
    moved.m[12] += 40;
    // Moved: the buffer takes the new matrices, the world among them.
    Matrix_Set(k_matrix_world, moved);
    m_device.ClearLog();
    StateCache().Apply(true);
    ASSERT_EQ(m_device.constant_data.size(), 1u);
    ASSERT_EQ(m_device.constant_data[0].size(), size_t(k_matrix_constants_size));
    EXPECT_EQ(std::memcmp(m_device.constant_data[0].data(), moved.m, 64), 0);
    // Put back twice over: the second time the buffer holds them already and is only bound.
    Matrix_Set(k_matrix_world, saved);
    StateCache().Apply(true);
    Matrix_Set(k_matrix_world, moved);
    Matrix_Set(k_matrix_world, saved);
    m_device.ClearLog();
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.constant_data.empty());
    EXPECT_EQ(m_device.constant_binds, (std::vector<std::pair<int, int>>{{int(ShaderStage::Vertex), 0}}));
}

TEST_F(RenderStateTest, ValueTablesMapEngineValuesToDeviceEnums) {
    struct Case {
        uint32_t v;
        BlendFactor colour, alpha;
    } blend[] = {{0, BlendFactor::Zero, BlendFactor::Zero},  {1, BlendFactor::Zero, BlendFactor::Zero},
                 {2, BlendFactor::One, BlendFactor::One},     {3, BlendFactor::SrcColor, BlendFactor::SrcAlpha},
                 {4, BlendFactor::InvSrcColor, BlendFactor::InvSrcAlpha},
                 {5, BlendFactor::SrcAlpha, BlendFactor::SrcAlpha},
                 {6, BlendFactor::InvSrcAlpha, BlendFactor::InvSrcAlpha},
                 {7, BlendFactor::DestAlpha, BlendFactor::DestAlpha},
                 {8, BlendFactor::InvDestAlpha, BlendFactor::InvDestAlpha},
                 {9, BlendFactor::DestColor, BlendFactor::DestAlpha},
                 {10, BlendFactor::InvDestColor, BlendFactor::InvDestAlpha},
                 {11, BlendFactor::SrcAlphaSat, BlendFactor::SrcAlphaSat},
                 {12, BlendFactor::Zero, BlendFactor::Zero},  {13, BlendFactor::Zero, BlendFactor::Zero},
                 {14, BlendFactor::BlendFactor, BlendFactor::BlendFactor},
                 {15, BlendFactor::InvBlendFactor, BlendFactor::InvBlendFactor},
                 {16, BlendFactor::Zero, BlendFactor::Zero}};
    for (const Case& c : blend) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(MapColourBlendFactor(c.v), c.colour);
        EXPECT_EQ(MapAlphaBlendFactor(c.v), c.alpha);
    }
    const BlendOp ops[] = {BlendOp::Add, BlendOp::RevSubtract, BlendOp::Subtract, BlendOp::Min, BlendOp::Max, BlendOp::Add};
    for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(MapBlendEquation(v), ops[v]) << v;
    EXPECT_EQ(MapComparison(0), Comparison::Always);
    for (uint32_t v = 1; v <= 7; ++v) EXPECT_EQ(uint32_t(MapComparison(v)), v);
    EXPECT_EQ(MapComparison(9), Comparison::Always);
    EXPECT_EQ(MapStencilOp(1), StencilOp::Keep);
    for (uint32_t v = 2; v <= 8; ++v) EXPECT_EQ(uint32_t(MapStencilOp(v)), v);
    EXPECT_EQ(MapStencilOp(9), StencilOp::Keep);
    const FillMode fills[] = {FillMode::Solid, FillMode::Wireframe, FillMode::Wireframe, FillMode::Solid};
    for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(MapFillMode(v), fills[v]);
    const CullMode culls[] = {CullMode::None, CullMode::Front, CullMode::Back, CullMode::None};
    for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(MapCullMode(v), culls[v]);
    EXPECT_EQ(MapAddress(0), TextureAddress::Wrap);
    EXPECT_EQ(MapAddress(1), TextureAddress::Clamp);
    struct F {
        uint32_t mag, min, mip, filter;
    } filters[] = {{1, 1, 1, 0x15}, {0, 0, 0, 0}, {1, 0, 0, 0x4}, {0, 1, 0, 0x10}, {0, 0, 1, 0x1},
                   {0, 0, 2, k_filter_anisotropic}, {1, 1, 2, k_filter_anisotropic}, {2, 2, 0, 0}};
    for (const F& f : filters) EXPECT_EQ(MapSamplerFilter(f.mag, f.min, f.mip), f.filter) << f.mag << f.min << f.mip;
}

TEST_F(RenderStateTest, CacheDescriptionsCarryEveryMappedField) {
    const std::pair<int, uint32_t> states[] = {
        {k_rs_blendenable, 0}, {k_rs_srcblend, 3}, {k_rs_destblend, 9}, {k_rs_blendop, 4},
        {k_rs_srcblendalpha, 3}, {k_rs_destblendalpha, 10}, {k_rs_blendopalpha, 1}, {k_rs_colorwriteenable, 0x1A},
        {k_rs_ztestenable, 1}, {k_rs_zwriteenable, 0}, {k_rs_zfunc, 7}, {k_rs_stencilenable, 1},
        {k_rs_stencilfail, 3}, {k_rs_stencilzfail, 6}, {k_rs_stencilpass, 7}, {k_rs_stencilfunc, 3},
        {k_rs_stencilreadmask, 0x1F0}, {k_rs_stencilwritemask, 0x0F}, {k_rs_fillmode, 1}, {k_rs_cullmode, 2}};
    for (auto [i, v] : states) m_rs.SetRenderState(i, v);
    m_rs.FlushDirty();
    StateCache().Apply(true);
    ASSERT_EQ(m_device.blends.size(), 1u);
    const BlendDesc& b = m_device.blends[0];
    EXPECT_FALSE(b.enable);
    EXPECT_EQ(b.src, BlendFactor::SrcColor);
    EXPECT_EQ(b.dest, BlendFactor::DestColor);
    EXPECT_EQ(b.op, BlendOp::Max);
    EXPECT_EQ(b.src_alpha, BlendFactor::SrcAlpha);
    EXPECT_EQ(b.dest_alpha, BlendFactor::InvDestAlpha);
    EXPECT_EQ(b.op_alpha, BlendOp::RevSubtract);
    EXPECT_EQ(b.write_mask, 0xA);
    ASSERT_EQ(m_device.depths.size(), 1u);
    const DepthStencilDesc& d = m_device.depths[0];
    EXPECT_TRUE(d.depth_enable);
    EXPECT_FALSE(d.depth_write);
    EXPECT_EQ(d.depth_func, Comparison::GreaterEqual);
    EXPECT_TRUE(d.stencil_enable);
    EXPECT_EQ(d.stencil_read_mask, 0xF0);
    EXPECT_EQ(d.stencil_write_mask, 0x0F);
    const StencilFaceDesc face{StencilOp::Replace, StencilOp::Invert, StencilOp::Incr, Comparison::Equal};
    EXPECT_EQ(d.front, face);
    EXPECT_EQ(d.back, face);
    ASSERT_EQ(m_device.rasters.size(), 1u);
    EXPECT_EQ(m_device.rasters[0].fill, FillMode::Wireframe);
    EXPECT_EQ(m_device.rasters[0].cull, CullMode::Back);
    EXPECT_FALSE(m_device.rasters[0].front_ccw);
    EXPECT_TRUE(m_device.rasters[0].scissor);
    EXPECT_TRUE(m_device.rasters[0].depth_clip);
}

// A save inside a save (a clear while the application surface is drawn with blending off) must
// not hand the inner states to the outer restore: the blending the game set comes back.
TEST_F(RenderStateTest, NestedCacheSavesRestoreTheirOwnStates) {
    m_rs.SetRenderState(k_rs_blendenable, 1);
    m_rs.FlushDirty();
    StateCache().Apply(true);
    StateCache().Save();
    StateCache().SetRenderState(k_rs_blendenable, 0);
    StateCache().Save();
    StateCache().SetRenderState(k_rs_ztestenable, 1);
    StateCache().Restore();
    StateCache().Apply(true);
    ASSERT_FALSE(m_device.blends.empty());
    EXPECT_FALSE(m_device.blends.back().enable) << "the inner restore gives the outer block's state";
    EXPECT_FALSE(m_device.depths.back().depth_enable);
    StateCache().Restore();
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.blends.back().enable) << "the outer restore gives the state before both saves";
    EXPECT_FALSE(StateCache().WritesPixelsUnchanged());
}

TEST_F(RenderStateTest, SamplersRebuildOnlyForStagesWithATexture) {
    m_rs.SetSamplerState(2, k_ss_mipfilter, 2);
    m_rs.FlushDirty();
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.samplers.empty());
    // Binding a texture marks the stage; the value set earlier reaches the new object.
    m_rs.SetStageTexture(2, FakeTexture(1));
    StateCache().MarkStageBound(2);
    StateCache().Apply(true);
    ASSERT_EQ(m_device.samplers.size(), 1u);
    EXPECT_EQ(m_device.samplers[0].filter, k_filter_anisotropic);
    EXPECT_EQ(m_device.samplers[0].max_anisotropy, 16u);
    EXPECT_EQ(m_device.samplers[0].max_lod, 16.0f);
    EXPECT_EQ(m_device.samplers[0].address_w, TextureAddress::Clamp);
    ASSERT_EQ(m_device.bound_sampler_counts.size(), 1u);
    EXPECT_EQ(m_device.bound_sampler_counts[0], 3);  // stages 0..2 in one call
    // Marking the stage again with the same description (as each frame's texture binds do)
    // binds the sampler it has: no new object, none released.
    m_device.ClearLog();
    const int releases = m_device.releases;
    StateCache().MarkStageBound(2);
    StateCache().Apply(true);
    EXPECT_TRUE(m_device.samplers.empty());
    EXPECT_EQ(m_device.releases, releases);
    ASSERT_EQ(m_device.bound_sampler_counts.size(), 1u);
    EXPECT_EQ(m_device.bound_sampler_counts[0], 3);
    m_device.ClearLog();
    m_rs.SetSamplerState(2, k_ss_addressu, 0);
    m_rs.SetSamplerState(2, k_ss_mipbias, FloatBits(-1.5f));
    m_rs.FlushDirty();
    StateCache().Apply(true);
    ASSERT_EQ(m_device.samplers.size(), 1u);
    EXPECT_EQ(m_device.samplers[0].address_u, TextureAddress::Wrap);
    EXPECT_EQ(m_device.samplers[0].address_v, TextureAddress::Clamp);
    EXPECT_EQ(m_device.samplers[0].mip_bias, -1.5f);
    EXPECT_EQ(m_device.releases, releases + 1);  // the sampler made before is given back
}

TEST_F(RenderStateTest, StackHoldsThirtyOneBlocksAndWarnsBeyond) {
    for (int i = 1; i <= 31; ++i) {
        m_rs.SetRenderState(k_rs_alphatestref, i);
        m_rs.PushState();
    }
    EXPECT_EQ(m_rs.StackDepth(), 31);
    EXPECT_TRUE(m_capture.Console().empty());
    m_rs.SetRenderState(k_rs_alphatestref, 99);
    m_rs.PushState();
    EXPECT_EQ(m_capture.Console(), "GPU state stack has run out of space\n");
    EXPECT_EQ(m_rs.StackDepth(), 31);
    // The 32nd push went into an entry no pop reaches: the top is still the 31st push.
    EXPECT_EQ(m_rs.PeekPrevState(k_rs_alphatestref), 31u);
    m_rs.PopState(false);
    EXPECT_EQ(m_rs.GetRenderState(k_rs_alphatestref), 31u);
    while (m_rs.StackDepth() > 0) m_rs.PopState(false);
    EXPECT_EQ(m_rs.GetRenderState(k_rs_alphatestref), 1u);
}

TEST_F(RenderStateTest, PopWithNothingPushedWarnsAndKeepsTheCurrentState) {
    // Entry 0 of a fresh manager was never saved (all zeros): reloading it would switch blending
    // and colour writes off, so that nothing drew afterwards. The pop keeps what is current.
    RenderStateManager fresh;
    fresh.SetStageTexture(1, FakeTexture(2));
    fresh.SetRenderState(k_rs_cullmode, 2);
    const uint64_t pending = fresh.PendingWord();
    fresh.PopState(true);
    EXPECT_EQ(m_capture.Console(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(fresh.StackDepth(), 0);
    EXPECT_EQ(fresh.GetRenderState(k_rs_blendenable), 1u);
    EXPECT_EQ(fresh.GetRenderState(k_rs_colorwriteenable), 15u);
    EXPECT_EQ(fresh.GetRenderState(k_rs_cullmode), 2u);
    EXPECT_EQ(fresh.GetSamplerState(3, k_ss_maxmip), 0x41800000u);
    EXPECT_EQ(fresh.StageTexture(1), FakeTexture(2));
    EXPECT_EQ(fresh.PendingWord(), pending);
    // Also after a push and its pop: the second pop changes nothing.
    fresh.PushState();
    fresh.SetRenderState(k_rs_cullmode, 1);
    fresh.PopState(false);
    fresh.SetRenderState(k_rs_zfunc, 7);
    fresh.PopState(false);
    EXPECT_EQ(fresh.GetRenderState(k_rs_cullmode), 2u);
    EXPECT_EQ(fresh.GetRenderState(k_rs_zfunc), 7u);
    m_capture.ClearConsole();
    EXPECT_EQ(fresh.PeekPrevState(1), 0u);
    EXPECT_EQ(m_capture.Console(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
}

TEST_F(RenderStateTest, PopRestoresTexturesOnlyWhenAsked) {
    m_rs.SetStageTexture(0, FakeTexture(1));
    m_rs.SetStageTexture(5, FakeTexture(2));
    m_rs.PushState();
    m_rs.PushState();
    m_rs.SetStageTexture(0, FakeTexture(3));
    m_rs.SetStageTexture(5, nullptr);
    m_rs.PopState(false);
    EXPECT_EQ(m_rs.StageTexture(0), FakeTexture(3));
    m_rs.ForgetTexture(FakeTexture(2));  // clears it in the used stack entry as well
    m_rs.PopState(true);
    EXPECT_EQ(m_rs.StageTexture(0), FakeTexture(1));
    EXPECT_EQ(m_rs.StageTexture(5), nullptr);
}

TEST_F(RenderStateTest, PopMarksOnlyValuesThatReallyChange) {
    m_rs.PushState();
    m_rs.SetRenderState(k_rs_cullmode, 2);
    m_rs.FlushDirty();
    m_rs.PopState(false);
    EXPECT_EQ(m_rs.RenderDirtyMask(), uint64_t(1) << k_rs_cullmode);
    EXPECT_EQ(m_rs.SamplerDirtyWord(0) | m_rs.SamplerDirtyWord(1), 0u);
}

TEST_F(RenderStateTest, BlendModesInterpolationLightingAndWrittenStates) {
    struct Case {
        int kind;
        uint32_t src, dest;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    m_rs.SetRenderState(k_rs_blendop, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Graphics_SetBlendMode(c.kind);
        EXPECT_EQ(m_rs.GetRenderState(k_rs_srcblend), c.src);
        EXPECT_EQ(m_rs.GetRenderState(k_rs_srcblendalpha), c.src);
        EXPECT_EQ(m_rs.GetRenderState(k_rs_destblend), c.dest);
        EXPECT_EQ(m_rs.GetRenderState(k_rs_destblendalpha), c.dest);
        EXPECT_EQ(m_rs.GetRenderState(k_rs_blendop), 3u);
    }
    m_rs.SetTextureInterpolation(false);
    EXPECT_FALSE(Graphics_GetTextureInterpolation());
    EXPECT_EQ(m_rs.GetSamplerState(7, k_ss_minfilter), 0u);
    Graphics_SetLighting(true);
    m_rs.FlushDirty();
    EXPECT_TRUE(StateCache().LightingEnabled());

    uint8_t bytes[37 * 4];
    EXPECT_EQ(m_rs.WriteRenderStates(bytes), 37);
    const uint8_t readmask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(&bytes[(k_rs_stencilreadmask - 1) * 4], readmask, 4));
    EXPECT_EQ(bytes[(k_rs_zfunc - 1) * 4], 4);
    EXPECT_EQ(bytes[(k_rs_colorwriteenable - 1) * 4], 15);
}

TEST_F(RenderStateTest, BuiltinConstantsFollowTheirLayouts) {
    m_rs.SetRenderState(k_rs_fogenable, 1);
    m_rs.SetRenderState(k_rs_fogcolor, 0x00FF8000);  // red 0, green 128, blue 255
    m_rs.SetRenderState(k_rs_fogstart, FloatBits(10.0f));
    m_rs.SetRenderState(k_rs_fogend, FloatBits(10.0f));  // not beyond the start: scale 1
    m_rs.SetRenderState(k_rs_alphatestenable, 1);
    m_rs.SetRenderState(k_rs_alphatestref, 51);
    m_rs.FlushDirty();
    uint8_t fog[k_lighting_fog_constants_size];
    StateCache().BuildLightingFogConstants(fog);
    float f[4];
    std::memcpy(f, fog, 16);
    EXPECT_EQ(fog[4], 1);
    EXPECT_EQ(f[2], 10.0f);
    EXPECT_EQ(f[3], 1.0f);
    m_rs.SetRenderState(k_rs_fogend, FloatBits(14.0f));
    m_rs.FlushDirty();
    StateCache().BuildLightingFogConstants(fog);
    std::memcpy(f, fog, 16);
    EXPECT_EQ(f[3], 0.25f);

    uint8_t px[k_pixel_constants_size];
    StateCache().BuildPixelConstants(px);
    float pf[8];
    std::memcpy(pf, px, 32);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(pf[1], 0.0f);
    EXPECT_EQ(pf[2], 128.0f / 255.0f);
    EXPECT_EQ(pf[3], 1.0f);
    EXPECT_EQ(px[16], 1);
    EXPECT_EQ(pf[5], 51.0f / 255.0f);

    StateCache().SetAmbientLight(0x0000FF);
    StateCache().SetDirectionalLight(1, 0, 0, 1, 0xFFFFFF);
    StateCache().SetPointLight(2, 5, 6, 7, 100, 0x00FF00);
    StateCache().EnableLight(2, true);
    StateCache().SetDirectionalLight(9, 1, 1, 1, 0);  // ignored
    uint8_t lights[k_light_constants_size];
    StateCache().BuildLightConstants(lights);
    float l[k_light_constants_size / 4];
    std::memcpy(l, lights, sizeof lights);
    EXPECT_EQ(l[0], 1.0f);
    EXPECT_EQ(l[3], 1.0f);
    // Directional slot 1 is defined but not enabled: the empty pattern.
    const float empty[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&l[4 + 8 * 1], empty, 32));
    // Point slot 2 (after 8 directional slots) is enabled; directional slot 2 stays empty.
    const float point[8] = {5, 6, 7, 100, 0, 1, 0, 1};
    EXPECT_EQ(0, std::memcmp(&l[4 + 64 + 8 * 2], point, 32));
    EXPECT_EQ(0, std::memcmp(&l[4 + 8 * 2], empty, 32));

    // A draw with a script shader keeps the built-in constants pending.
    m_device.ClearLog();
    StateCache().Apply(false);
    EXPECT_TRUE(m_device.constant_binds.empty());
    EXPECT_EQ(StateCache().Flags() & (k_cache_pixel | k_cache_lights | k_cache_lighting_fog),
              k_cache_pixel | k_cache_lights | k_cache_lighting_fog);
    StateCache().Apply(true);
    EXPECT_EQ(StateCache().Flags(), 0u);
    EXPECT_FALSE(m_device.constant_binds.empty());
}

TEST_F(RenderStateTest, RestoreBringsBackSavedDescriptionsAndMarksObjects) {
    StateCache().Save();
    m_rs.SetRenderState(k_rs_cullmode, 1);
    m_rs.SetRenderState(k_rs_lighting, 1);
    m_rs.FlushDirty();
    StateCache().Apply(true);
    EXPECT_TRUE(StateCache().LightingEnabled());
    StateCache().Restore();
    EXPECT_FALSE(StateCache().LightingEnabled());
    EXPECT_EQ(StateCache().Flags() & 0x3FFE, 0x3FFEu);
    m_device.ClearLog();
    StateCache().Apply(true);
    ASSERT_EQ(m_device.rasters.size(), 1u);
    EXPECT_EQ(m_device.rasters[0].cull, CullMode::None);
}
