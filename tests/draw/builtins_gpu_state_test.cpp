// The GPU-state, light and stack rows of the 3-D group, called by name through the registry:
// blend presets and equations, fog, colour writes, sampler stages, argument-count messages,
// lights and the state stack.
#include <cmath>

#include "engine/draw/draw_state.h"
#include "engine/gfx/gpu_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "tests/draw/builtins_draw_fixture.h"

using namespace builtins_draw_test;

namespace {

using gfx::RenderStates;

class GpuStateTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Graphics3D_RegisterBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Graphics3D);
        gfx::RenderStateManager& rs = RenderStates();
        while (rs.StackDepth() > 0) rs.PopState(false);
        rs.Reset();
        rs.SetRenderState(gfx::k_rs_blendop, 0);
        rs.SetRenderState(gfx::k_rs_blendopalpha, 0);
        gfx::GpuLight_Reset();
        Draw_SetDepthRaw(0);
        Errors().clear();
        m_capture.ClearConsole();
    }
    uint32_t State(int index) { return RenderStates().GetRenderState(index); }
};

TEST_F(GpuStateTest, BlendPresetsReadBackAsTheirFactorPairs)
{
    // The equation is not looked at: preset 5 reads back as 1 and preset 4 as none.
    struct Case {
        int preset;
        uint32_t src, dest, equation;
        double reads;
    };
    const Case cases[] = {{0, 5, 6, 0, 0},  {1, 5, 2, 0, 1},  {2, 5, 4, 0, 2}, {3, 1, 4, 0, 3},
                          {4, 2, 2, 3, -1}, {5, 5, 2, 2, 1},  {77, 5, 6, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        RenderStates().SetRenderState(gfx::k_rs_sepalphaenable, 1);
        EXPECT_EQ(Num("gpu_set_blendmode", {c.preset}), -1);
        EXPECT_EQ(State(gfx::k_rs_srcblend), c.src);
        EXPECT_EQ(State(gfx::k_rs_srcblendalpha), c.src);
        EXPECT_EQ(State(gfx::k_rs_destblend), c.dest);
        EXPECT_EQ(State(gfx::k_rs_destblendalpha), c.dest);
        EXPECT_EQ(State(gfx::k_rs_blendop), c.equation);
        EXPECT_EQ(State(gfx::k_rs_blendopalpha), c.equation);
        EXPECT_EQ(State(gfx::k_rs_sepalphaenable), 0u);
        EXPECT_EQ(Num("gpu_get_blendmode"), c.reads);
    }
    Call("gpu_set_blendmode_ext", {2, 2});
    EXPECT_EQ(Num("gpu_get_blendmode"), -1);
    // Separate alpha factors that differ from the colour ones match no preset.
    Call("gpu_set_blendmode_ext_sepalpha", {Val::Array({5, 2, 5, 6})});
    EXPECT_EQ(State(gfx::k_rs_sepalphaenable), 1u);
    EXPECT_EQ(Call("gpu_get_blendmode_ext_sepalpha").Nums(), (std::vector<double>{5, 2, 5, 6}));
    EXPECT_EQ(Num("gpu_get_blendmode"), -1);
    Call("gpu_set_blendmode_ext", {Val::Array({7, 8})});
    EXPECT_EQ(Call("gpu_get_blendmode_ext").Nums(), (std::vector<double>{7, 8}));
    EXPECT_EQ(Num("gpu_get_blendmode_destalpha"), 8);
    EXPECT_EQ(State(gfx::k_rs_sepalphaenable), 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, BlendEquationsAreMappedToTheirStoredValues)
{
    const double stored[][2] = {{1, 0}, {2, 4}, {3, 1}, {4, 3}, {5, 2}, {0, 0}, {6, 0}, {-1, 0}};
    for (const auto& c : stored) {
        SCOPED_TRACE(c[0]);
        Call("gpu_set_blendequation", {c[0]});
        EXPECT_EQ(Num("gpu_get_blendequation"), c[1]);
        EXPECT_EQ(Call("gpu_get_blendequation_sepalpha").Nums(), (std::vector<double>{c[1], c[1]}));
    }
    Call("gpu_set_blendequation_sepalpha", {2, 3});
    EXPECT_EQ(Call("gpu_get_blendequation_sepalpha").Nums(), (std::vector<double>{4, 1}));
    EXPECT_EQ(State(gfx::k_rs_sepalphaenable), 1u);
}

TEST_F(GpuStateTest, FogSetsColourAndRangeOnlyWhenEnabling)
{
    Call("gpu_set_fog", {Val::Bool(false), 255, 0, 100});
    EXPECT_EQ(Call("gpu_get_fog").Nums(), (std::vector<double>{0, 0, 0, 1}));
    Call("gpu_set_fog", {Val::Bool(true), 255, 10, 20});
    EXPECT_EQ(Call("gpu_get_fog").Nums(), (std::vector<double>{1, 4278190335.0, 10, 20}));
    Call("gpu_set_fog", {Val::Array({0, 65280, 1, 2})});
    EXPECT_EQ(Call("gpu_get_fog").Nums(), (std::vector<double>{0, 4278190335.0, 10, 20}));
    Call("gpu_set_fog", {Val::Array({1, 65280, 1.5, 2})});
    EXPECT_EQ(Call("gpu_get_fog").Nums(), (std::vector<double>{1, 4278255360.0, 1.5, 2}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, ColourWritesAndDepth)
{
    Call("gpu_set_colourwriteenable", {1, 0, Val::Bool(true), 0});
    EXPECT_EQ(State(gfx::k_rs_colorwriteenable), 5u);
    EXPECT_EQ(Call("gpu_get_colorwriteenable").Nums(), (std::vector<double>{1, 0, 1, 0}));
    Call("gpu_set_colorwriteenable", {Val::Array({0, 1, 0, 1})});
    EXPECT_EQ(Call("gpu_get_colourwriteenable").Nums(), (std::vector<double>{0, 1, 0, 1}));
    // gpu_set_depth stores its argument unchanged, past the layers' clamp.
    Call("gpu_set_depth", {20000.5});
    EXPECT_EQ(Num("gpu_get_depth"), 20000.5);
    EXPECT_EQ(Draw_GetDepth(), 20000.5f);
}

TEST_F(GpuStateTest, SamplerSettersReachAllStagesOrOne)
{
    Call("gpu_set_texfilter", {Val::Bool(false)});
    for (int s = 0; s < gfx::k_sampler_count; ++s) {
        EXPECT_EQ(RenderStates().GetSamplerState(s, gfx::k_ss_magfilter), 0u) << s;
        EXPECT_EQ(RenderStates().GetSamplerState(s, gfx::k_ss_minfilter), 0u) << s;
    }
    Call("gpu_set_tex_filter_ext", {3, Val::Bool(true)});
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {3}), 1);
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {2}), 0);
    EXPECT_EQ(Num("gpu_get_texfilter"), 0);
    Call("gpu_set_texrepeat", {Val::Bool(true)});
    EXPECT_EQ(RenderStates().GetSamplerState(7, gfx::k_ss_addressv), 0u);
    EXPECT_EQ(Num("gpu_get_tex_repeat"), 1);
    Call("gpu_set_texrepeat_ext", {5, Val::Bool(false)});
    EXPECT_EQ(Num("gpu_get_texrepeat_ext", {5}), 0);
    EXPECT_EQ(Num("gpu_get_texrepeat_ext", {4}), 1);
    // Float states keep their float; stages above 7 and below 0 are ignored by the _ext setters.
    Call("gpu_set_tex_mip_bias", {0.5});
    EXPECT_EQ(Num("gpu_get_tex_mip_bias_ext", {6}), 0.5);
    Call("gpu_set_tex_max_mip_ext", {2, 3.25});
    EXPECT_EQ(Num("gpu_get_tex_max_mip_ext", {2}), 3.25);
    EXPECT_EQ(Num("gpu_get_tex_max_mip"), 16);
    Call("gpu_set_tex_mip_filter_ext", {9, 2});
    Call("gpu_set_tex_mip_filter_ext", {-1, 2});
    for (int s = 0; s < gfx::k_sampler_count; ++s) EXPECT_EQ(RenderStates().GetSamplerState(s, gfx::k_ss_mipfilter), 1u);
    // Stage getters past 7: 0 for filter and repeat, -1 for the others.
    EXPECT_EQ(Num("gpu_get_tex_filter_ext", {8}), 0);
    EXPECT_EQ(Num("gpu_get_tex_repeat_ext", {8}), 0);
    EXPECT_EQ(Num("gpu_get_tex_mip_enable_ext", {8}), -1);
    EXPECT_EQ(Num("gpu_get_tex_min_mip_ext", {12}), -1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, MaxAnisotropyOutsideOneToSixteenIsRefusedWithALine)
{
    for (int bad : {0, 17, -3}) {
        SCOPED_TRACE(bad);
        m_capture.ClearConsole();
        EXPECT_EQ(Num("gpu_set_tex_max_aniso", {bad}), -1);
        EXPECT_EQ(m_capture.Console(), "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        EXPECT_EQ(Num("gpu_get_tex_max_aniso"), 16);
    }
    Call("gpu_set_tex_max_aniso_ext", {4, 0});
    EXPECT_EQ(Num("gpu_get_tex_max_aniso_ext", {4}), 16);
    Call("gpu_set_tex_max_aniso_ext", {4, 8});
    EXPECT_EQ(Num("gpu_get_tex_max_aniso_ext", {4}), 8);
    EXPECT_EQ(Num("gpu_get_tex_max_aniso"), 16);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, WrongArgumentCountsRaiseTheirMessagesAndChangeNothing)
{
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const Case cases[] = {
        {"gpu_get_blendenable", {1}, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_texfilter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_mip_bias", {0}, "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_tex_max_aniso_ext", {0, 1}, "gpu_get_texmaxaniso_ext() - should take stage index"},
        {"gpu_set_blendenable", {}, "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0c" "alse parameter)"},
        {"gpu_set_zfunc", {1, 2}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_alphatestref", {}, "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
        {"gpu_set_fog", {1, 2, 3}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {Val::Array({1, 2, 3})}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_fog", {7}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext", {1, 2, 3}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", {Val::Array({1, 2})}, "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendequation_sepalpha", {1}, "gpu_set_blendequation() - should be passed two parameters"},
        {"gpu_set_colorwriteenable", {1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_texfilter_ext", {1}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_tex_max_aniso_ext", {1}, "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_set_tex_mip_enable", {}, "gpu_set_texmipenable() - should be passed a single parameter"},
        {"gpu_set_depth", {}, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
    };
    gfx::RenderStateManager before = RenderStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Errors().clear();
        Call(c.name, c.args);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], c.message);
    }
    for (int i = 0; i < gfx::k_render_state_count; ++i) EXPECT_EQ(State(i), before.GetRenderState(i)) << i;
}

TEST_F(GpuStateTest, LightsKeepTheirTableAndReadBack)
{
    Call("draw_light_define_direction", {0, 0, 0, 2, 16777215});
    const std::vector<double> light = Call("draw_light_get", {0}).Nums();
    EXPECT_EQ(light, (std::vector<double>{0, 0, -0.0, -0.0, -1, 1, 4294967295.0}));
    ASSERT_EQ(light.size(), 7u);
    EXPECT_TRUE(std::signbit(light[2]) && std::signbit(light[3])) << "the negated zero components stay negative";
    Call("draw_light_enable", {0, Val::Bool(true)});
    EXPECT_EQ(Call("draw_light_get", {0}).Nums()[0], 1);

    // A direction is normalised; a point light keeps position and range; colours round-trip.
    Call("draw_light_define_direction", {1, 3, 0, 4, 0x204080});
    EXPECT_EQ(Call("draw_light_get", {1}).Nums(),
              (std::vector<double>{0, 0, double(-0.6f), -0.0, double(-0.8f), 1, double(0xFF204080u)}));
    Call("draw_light_define_point", {7, 10, 20, 30, 400, 0x0000FF});
    EXPECT_EQ(Call("draw_light_get", {7}).Nums(), (std::vector<double>{0, 1, 10, 20, 30, 400, double(0xFF0000FFu)}));

    Call("draw_light_define_ambient", {0x123456});
    EXPECT_EQ(Num("draw_light_get_ambient"), double(0x123456));
    Call("draw_set_lighting", {Val::Bool(true)});
    EXPECT_EQ(Num("draw_get_lighting"), 1);
    EXPECT_EQ(State(gfx::k_rs_lighting), 1u);
    EXPECT_TRUE(Errors().empty());

    const std::pair<const char*, std::vector<Val>> out_of_range[] = {
        {"draw_light_define_direction", {8, 0, 0, 1, 0}},
        {"draw_light_define_point", {-1, 0, 0, 0, 1, 0}},
        {"draw_light_enable", {8, 1}},
    };
    for (const auto& [name, args] : out_of_range) {
        SCOPED_TRACE(name);
        Errors().clear();
        Call(name, args);
        EXPECT_EQ(LastError(), "Light index out of range - must be between 0 and 7 (inclusive)");
    }
    Errors().clear();
    Call("draw_light_get", {8});
    EXPECT_EQ(LastError(), "draw_light_get() - light index out of range");
    EXPECT_EQ(Call("draw_light_get", {7}).Nums()[1], 1) << "refused calls changed nothing";
}

TEST_F(GpuStateTest, StateStackRestoresAndAPopBelowTheBottomKeepsDrawingStates)
{
    Call("gpu_set_blendmode", {1});
    Call("gpu_push_state");
    Call("gpu_set_blendenable", {Val::Bool(false)});
    Call("gpu_set_colourwriteenable", {0, 0, 0, 0});
    Call("gpu_pop_state");
    EXPECT_EQ(Num("gpu_get_blendenable"), 1);
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
    EXPECT_EQ(Call("gpu_get_colourwriteenable").Nums(), (std::vector<double>{1, 1, 1, 1}));
    // One pop too many: the line, and blending and colour writes stay as they are.
    m_capture.ClearConsole();
    EXPECT_EQ(Num("gpu_pop_state"), -1);
    EXPECT_EQ(m_capture.Console(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(Num("gpu_get_blendenable"), 1);
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
    EXPECT_EQ(Call("gpu_get_colourwriteenable").Nums(), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
