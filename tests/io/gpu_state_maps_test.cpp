// gpu_get_state and gpu_set_state: the keyed GPU states into a ds_map and back, each sampler
// stage with its own value, and the keys and indices they refuse.
#include <gtest/gtest.h>

#include "engine/gfx/render_state.h"
#include "tests/io/ds_fixture.h"

namespace {

using dstest::Val;
using gfx::RenderStates;

class GpuStateMaps : public dstest::DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        GpuStateMaps_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Graphics3D);
        RenderStates().Reset();
    }
    void TearDown() override
    {
        RenderStates().Reset();
        DsTest::TearDown();
    }
    double Find(const Val& map, const char* key) { return Call("ds_map_find_value", {map, key}).Num(); }
};

TEST_F(GpuStateMaps, AMapHoldsEveryKeyedStateAndRestoresThem)
{
    gfx::RenderStateManager& rs = RenderStates();
    rs.SetRenderState(gfx::k_rs_fogstart, gfx::FloatBits(2.5f));
    rs.SetRenderState(gfx::k_rs_fogcolor, 0xFF00FF00u);
    rs.SetSamplerState(3, gfx::k_ss_magfilter, 0);
    rs.SetSamplerState(6, gfx::k_ss_mipbias, gfx::FloatBits(-1.5f));
    const Val map = Call("gpu_get_state");
    ASSERT_TRUE(Errors().empty());
    // 18 render states and 10 sampler states for each of 8 stages.
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 18 + 80);
    EXPECT_EQ(Find(map, "fogstart"), 2.5);
    EXPECT_EQ(Find(map, "fogend"), 1.0);
    EXPECT_EQ(Find(map, "fogcolor"), double(0xFF00FF00u));
    EXPECT_EQ(Find(map, "blendenable"), 1);
    EXPECT_EQ(Find(map, "magfilter3"), 0);
    EXPECT_EQ(Find(map, "magfilter2"), 1);
    EXPECT_EQ(Find(map, "mipbias6"), -1.5);
    EXPECT_EQ(Find(map, "maxmip0"), 16);
    for (const char* absent : {"blendop", "blendopalpha", "lighting", "magfilter8"})
        EXPECT_FALSE(Call("ds_map_exists", {map, absent}).Num()) << absent;

    rs.SetRenderState(gfx::k_rs_fogstart, gfx::FloatBits(9.0f));
    rs.SetRenderState(gfx::k_rs_blendenable, 0);
    rs.SetRenderState(gfx::k_rs_fogcolor, 7);
    rs.SetSamplerState(3, gfx::k_ss_magfilter, 1);
    rs.SetSamplerState(6, gfx::k_ss_mipbias, 0);
    rs.SetSamplerState(0, gfx::k_ss_magfilter, 0);
    Call("gpu_set_state", {map});
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(gfx::BitsFloat(rs.GetRenderState(gfx::k_rs_fogstart)), 2.5f);
    EXPECT_EQ(rs.GetRenderState(gfx::k_rs_blendenable), 1u);
    EXPECT_EQ(rs.GetRenderState(gfx::k_rs_fogcolor), 0xFF00FF00u);
    EXPECT_EQ(rs.GetSamplerState(3, gfx::k_ss_magfilter), 0u);
    EXPECT_EQ(rs.GetSamplerState(0, gfx::k_ss_magfilter), 1u);
    EXPECT_EQ(gfx::BitsFloat(rs.GetSamplerState(6, gfx::k_ss_mipbias)), -1.5f);
}

TEST_F(GpuStateMaps, KeysThatNameNoStateAreIgnored)
{
    const Val map = Call("ds_map_create");
    for (const char* key : {"magfilter9", "fog", "magfilter", "minfilter1x", "cullmode"})
        Call("ds_map_add", {map, key, 2});
    Call("ds_map_add", {map, 5, 2});  // a number key names nothing
    Call("gpu_set_state", {map});
    EXPECT_TRUE(Errors().empty());
    gfx::RenderStateManager fresh;
    for (int i = 0; i < gfx::k_render_state_count; ++i)
        if (i != gfx::k_rs_cullmode) {
            EXPECT_EQ(RenderStates().GetRenderState(i), fresh.GetRenderState(i)) << i;
        }
    EXPECT_EQ(RenderStates().GetRenderState(gfx::k_rs_cullmode), 2u);
    for (int s = 0; s < gfx::k_sampler_count; ++s) {
        EXPECT_EQ(RenderStates().GetSamplerState(s, gfx::k_ss_magfilter), 1u) << s;
        EXPECT_EQ(RenderStates().GetSamplerState(s, gfx::k_ss_minfilter), 1u) << s;
    }
}

TEST_F(GpuStateMaps, RefusedCallsRaiseTheirMessages)
{
    ExpectErrors({
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {Val(1), Val(2)}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {Val(40)}, "gpu_set_state() - ds_map index is invalid"},
    });
    const Val map = Call("gpu_get_state");
    Call("ds_map_destroy", {map});
    Errors().clear();
    Call("gpu_set_state", {map});
    EXPECT_EQ(LastError(), "gpu_set_state() - ds_map index is invalid");
}

}  // namespace
