// The GPU-state, light and texture-flush built-ins of the 3-D group: thin adapters that check
// argument counts with their exact messages and call the typed operations of gfx/gpu_state.h.
// (gpu_get_state and gpu_set_state read and write data-structure maps and live with them.)
#include <cstdint>
#include <initializer_list>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/gpu_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"
#include "engine/script/builtin_rows.h"

namespace {

using gfx::RenderStates;

void real(RValue& r, double d) { value_from_real(&r, d); }
void boolean(RValue& r, bool b) { value_from_bool(&r, b ? 1 : 0); }
double render_state(int index) { return double(RenderStates().GetRenderState(index)); }
// The stage argument of an _ext setter; a negative stage is out of range like one above 7 (it
// must not read as "every stage").
int32_t stage_of(RValue* args)
{
    const int32_t stage = QJGI32(args, 0);
    return stage < 0 ? gfx::k_sampler_count : stage;
}

// ---- getters: no arguments, or exactly one stage ----

// Raises message unless the call has exactly want arguments.
bool count_is(int argc, int want, const char* message)
{
    if (argc == want) return true;
    RaiseError("%s", message);
    return false;
}

// A getter of one render state compared with zero.
template <int Index>
void enabled_getter(RValue& r, int argc, const char* message)
{
    if (count_is(argc, 0, message)) boolean(r, RenderStates().GetRenderState(Index) != 0);
}

void F_GetBlendEnable(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    enabled_getter<gfx::k_rs_blendenable>(r, n, "gpu_get_blendenable() - shouldn't take any arguments");
}
void F_GetZTestEnable(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    enabled_getter<gfx::k_rs_ztestenable>(r, n, "gpu_get_ztestenable() - shouldn't take any arguments");
}
void F_GetZWriteEnable(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    enabled_getter<gfx::k_rs_zwriteenable>(r, n, "gpu_get_zwriteenable() - shouldn't take any arguments");
}
void F_GetAlphaTestEnable(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    enabled_getter<gfx::k_rs_alphatestenable>(r, n, "gpu_get_alphatestenable() - shouldn't take any arguments");
}

// A getter of one render state's value.
template <int Index>
void value_getter(RValue& r, int argc, const char* message)
{
    if (count_is(argc, 0, message)) real(r, render_state(Index));
}

void F_GetZFunc(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_zfunc>(r, n, "gpu_get_zfunc() - shouldn't take any arguments");
}
void F_GetCullMode(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_cullmode>(r, n, "gpu_get_cullmode() - shouldn't take any arguments");
}
void F_GetBlendSrc(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_srcblend>(r, n, "gpu_get_blendmode_src() - shouldn't take any arguments");
}
void F_GetBlendDest(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_destblend>(r, n, "gpu_get_blendmode_dest() - shouldn't take any arguments");
}
void F_GetBlendSrcAlpha(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_srcblendalpha>(r, n, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments");
}
void F_GetBlendDestAlpha(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_destblendalpha>(r, n, "gpu_get_blendmode_destalpha() - shouldn't take any arguments");
}
void F_GetBlendEquation(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_blendop>(r, n, "gpu_get_blendequation() - shouldn't take any arguments");
}
void F_GetAlphaTestRef(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    value_getter<gfx::k_rs_alphatestref>(r, n, "gpu_get_alphatestref() - shouldn't take any arguments");
}

void F_GetBlendMode(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_blendmode() - shouldn't take any arguments")) real(r, gfx::GpuState_GetBlendMode());
}

// An array of render states.
void states_array(RValue& r, std::initializer_list<int> indices)
{
    double values[4];
    int32_t count = 0;
    for (int index : indices) values[count++] = render_state(index);
    Array_CreateFromReals(&r, count, values);
}

void F_GetBlendModeExt(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments"))
        states_array(r, {gfx::k_rs_srcblend, gfx::k_rs_destblend});
}

void F_GetBlendModeExtSepAlpha(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"))
        states_array(r, {gfx::k_rs_srcblend, gfx::k_rs_destblend, gfx::k_rs_srcblendalpha, gfx::k_rs_destblendalpha});
}

void F_GetBlendEquationSepAlpha(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_blendequation_sepalpha() - shouldn't take any arguments"))
        states_array(r, {gfx::k_rs_blendop, gfx::k_rs_blendopalpha});
}

void F_GetColourWriteEnable(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (!count_is(n, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t mask = RenderStates().GetRenderState(gfx::k_rs_colorwriteenable);
    const double values[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)};
    Array_CreateFromReals(&r, 4, values);
}

void F_GetDepth(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_depth() - shouldn't take any arguments")) real(r, Draw_GetDepth());
}

void F_GetFog(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const double values[4] = {
        RenderStates().GetRenderState(gfx::k_rs_fogenable) != 0 ? 1.0 : 0.0, render_state(gfx::k_rs_fogcolor),
        double(gfx::BitsFloat(RenderStates().GetRenderState(gfx::k_rs_fogstart))),
        double(gfx::BitsFloat(RenderStates().GetRenderState(gfx::k_rs_fogend)))};
    Array_CreateFromReals(&r, 4, values);
}

// Sampler getters: the plain form reads stage 0 and takes no argument; the _ext form takes the
// stage. Filter and repeat answer whether the state has its "on" value.
struct SamplerGetter {
    int state;
    double fallback;
    const char* plain_message;
    const char* ext_message;
};

void sampler_value(RValue& r, const SamplerGetter& g, int32_t stage)
{
    real(r, gfx::GpuState_GetSampler(stage, g.state, g.fallback));
}

template <const SamplerGetter& G>
void F_SamplerPlain(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, G.plain_message)) sampler_value(r, G, 0);
}
template <const SamplerGetter& G>
void F_SamplerExt(RValue& r, CInstance*, CInstance*, int n, RValue* args)
{
    if (count_is(n, 1, G.ext_message)) sampler_value(r, G, QJGI32(args, 0));
}

constexpr SamplerGetter k_mip_filter{gfx::k_ss_mipfilter, -1, "gpu_get_texmipfilter() - shouldn't take any arguments",
                                     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter k_mip_bias{gfx::k_ss_mipbias, -1, "gpu_get_texmipbias() - shouldn't take any parameters",
                                   "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter k_min_mip{gfx::k_ss_mipmip, -1, "gpu_get_texminmip() - shouldn't take any parameters",
                                  "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter k_max_mip{gfx::k_ss_maxmip, -1, "gpu_get_texmaxmip() - shouldn't take any parameters",
                                  "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerGetter k_max_aniso{gfx::k_ss_maxaniso, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                    "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter k_mip_enable{gfx::k_ss_mipenable, -1, "gpu_get_texmipenable() - shouldn't take any parameters",
                                     "gpu_get_texmipenable_ext() - should take stage index"};

// Filter and repeat: a bool of the stage's state against its "on" value; 0 past stage 7.
void flag_of_stage(RValue& r, int32_t stage, int state, uint32_t on)
{
    if (stage < 0 || stage >= gfx::k_sampler_count) {
        real(r, 0);
        return;
    }
    boolean(r, RenderStates().GetSamplerState(stage, state) == on);
}

void F_GetTexFilter(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_texfilter() - shouldn't take any arguments")) flag_of_stage(r, 0, gfx::k_ss_magfilter, 1);
}
void F_GetTexFilterExt(RValue& r, CInstance*, CInstance*, int n, RValue* args)
{
    if (count_is(n, 1, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"))
        flag_of_stage(r, QJGI32(args, 0), gfx::k_ss_magfilter, 1);
}
void F_GetTexRepeat(RValue& r, CInstance*, CInstance*, int n, RValue*)
{
    if (count_is(n, 0, "gpu_get_texrepeat() - shouldn't take any arguments")) flag_of_stage(r, 0, gfx::k_ss_addressu, 0);
}
void F_GetTexRepeatExt(RValue& r, CInstance*, CInstance*, int n, RValue* args)
{
    if (count_is(n, 1, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"))
        flag_of_stage(r, QJGI32(args, 0), gfx::k_ss_addressu, 0);
}

// ---- setters: each answers -1 ----

// Checks the count (the result is -1 either way).
bool setter(RValue& r, int argc, int want, const char* message)
{
    real(r, -1);
    return count_is(argc, want, message);
}

// In the messages below "true\false" keeps the two characters of its source: \f is a form feed.
template <int Index>
void render_setter(RValue& r, int argc, RValue* args, const char* message)
{
    if (setter(r, argc, 1, message)) RenderStates().SetRenderState(Index, uint32_t(QJGI32(args, 0)));
}

void F_SetBlendEnable(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_blendenable>(
        r, n, a, "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)");
}
void F_SetZTestEnable(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_ztestenable>(
        r, n, a, "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)");
}
void F_SetZWriteEnable(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_zwriteenable>(
        r, n, a, "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)");
}
void F_SetZFunc(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_zfunc>(r, n, a, "gpu_set_zfunc() - should be passed a single parameter");
}
void F_SetCullMode(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_cullmode>(r, n, a, "gpu_set_cullmode() - should be passed a single parameter");
}
void F_SetAlphaTestRef(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    render_setter<gfx::k_rs_alphatestref>(
        r, n, a,
        "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)");
}

void F_SetAlphaTestEnable(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1,
               "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"))
        RenderStates().SetRenderState(gfx::k_rs_alphatestenable, QJGB(a, 0) ? 1 : 0);
}

void F_SetDepth(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"))
        Draw_SetDepthRaw(QJGF(a, 0));
}

// The arguments of a setter that takes `want` values or one array of them: the values to read
// (the array's items or the arguments), or null after raising the right message.
RValue* values_of(int argc, RValue* args, int want, const char* count_message, const char* array_message)
{
    if (argc == want) return args;
    if (argc != 1) {
        RaiseError("%s", count_message);
        return nullptr;
    }
    if (Array_GetLength(&args[0]) != want) {
        RaiseError("%s", array_message);
        return nullptr;
    }
    return args[0].arr->m_items;
}

void F_SetFog(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    real(r, -1);
    RValue* v = values_of(n, a, 4, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                          "gpu_set_fog() - invalid array (must be 4 values)");
    if (v) gfx::GpuState_SetFog(QJGI32(v, 0) != 0, uint32_t(QJGI32(v, 1)), QJGF(v, 2), QJGF(v, 3));
}

void F_SetBlendMode(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, "gpu_set_blendmode() - should be passed a single parameter"))
        gfx::GpuState_SetBlendMode(QJGI32(a, 0));
}

void F_SetBlendModeExt(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    real(r, -1);
    RValue* v = values_of(n, a, 2, "gpu_set_blendmode_ext() - should be passed two parameters",
                          "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (v) gfx::GpuState_SetBlendModeExt(uint32_t(QJGI32(v, 0)), uint32_t(QJGI32(v, 1)));
}

void F_SetBlendModeExtSepAlpha(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    real(r, -1);
    RValue* v = values_of(n, a, 4, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                          "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (v)
        gfx::GpuState_SetBlendModeExtSepAlpha(uint32_t(QJGI32(v, 0)), uint32_t(QJGI32(v, 1)), uint32_t(QJGI32(v, 2)),
                                              uint32_t(QJGI32(v, 3)));
}

void F_SetBlendEquation(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, "gpu_set_blendequation() - should be passed a single parameter"))
        gfx::GpuState_SetBlendEquation(QJGI32(a, 0));
}

void F_SetBlendEquationSepAlpha(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 2, "gpu_set_blendequation() - should be passed two parameters"))
        gfx::GpuState_SetBlendEquationSepAlpha(QJGI32(a, 0), QJGI32(a, 1));
}

void F_SetColourWriteEnable(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    real(r, -1);
    RValue* v = values_of(n, a, 4, "gpu_set_colourwriteenable() - should be passed four parameters",
                          "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (v) gfx::GpuState_SetColourWriteEnable(QJGI32(v, 0) != 0, QJGI32(v, 1) != 0, QJGI32(v, 2) != 0, QJGI32(v, 3) != 0);
}

void F_SetTexFilter(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, "gpu_set_texfilter() - should be passed a single parameter")) gfx::GpuState_SetTexFilter(-1, QJGB(a, 0));
}
void F_SetTexFilterExt(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 2, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"))
        gfx::GpuState_SetTexFilter(stage_of(a), QJGB(a, 1));
}
void F_SetTexRepeat(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, "gpu_set_texrepeat() - should be passed a single parameter")) gfx::GpuState_SetTexRepeat(-1, QJGB(a, 0));
}
void F_SetTexRepeatExt(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 2, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"))
        gfx::GpuState_SetTexRepeat(stage_of(a), QJGB(a, 1));
}

// Sampler setters of one state: the plain form sets all eight stages, the _ext form one.
struct SamplerSetter {
    int state;
    bool is_float;
    const char* plain_message;
    const char* ext_message;
};

void set_sampler(const SamplerSetter& s, int32_t stage, RValue* value)
{
    if (s.state == gfx::k_ss_maxaniso) {
        gfx::GpuState_SetMaxAniso(stage, QJGI32(value, 0));
        return;
    }
    const uint32_t bits = s.is_float ? gfx::FloatBits(QJGF(value, 0)) : uint32_t(QJGI32(value, 0));
    gfx::GpuState_SetSampler(stage, s.state, bits);
}

template <const SamplerSetter& S>
void F_SamplerSetPlain(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 1, S.plain_message)) set_sampler(S, -1, a);
}
template <const SamplerSetter& S>
void F_SamplerSetExt(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (setter(r, n, 2, S.ext_message)) set_sampler(S, stage_of(a), a + 1);
}

constexpr SamplerSetter k_set_mip_filter{gfx::k_ss_mipfilter, false, "gpu_set_texmipfilter() - should be passed a single parameter",
                                         "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
constexpr SamplerSetter k_set_mip_bias{gfx::k_ss_mipbias, true, "gpu_set_texmipbias() - should be passed a single parameter",
                                       "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
constexpr SamplerSetter k_set_min_mip{gfx::k_ss_mipmip, true, "gpu_set_texminmip() - should be passed a single parameter",
                                      "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
constexpr SamplerSetter k_set_max_mip{gfx::k_ss_maxmip, true, "gpu_set_texmaxmip() - should be passed a single parameter",
                                      "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
constexpr SamplerSetter k_set_max_aniso{gfx::k_ss_maxaniso, false, "gpu_set_texmaxaniso() - should be passed a single parameter",
                                        "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
constexpr SamplerSetter k_set_mip_enable{gfx::k_ss_mipenable, false, "gpu_set_texmipenable() - should be passed a single parameter",
                                         "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// ---- the state stack ----

void F_PushState(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    real(r, -1);
    RenderStates().PushState();
}

void F_PopState(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    real(r, -1);
    RenderStates().PopState(false);
}

// ---- lights ----

bool light_index_ok(bool ok)
{
    if (!ok) RaiseError("Light index out of range - must be between 0 and 7 (inclusive)");
    return ok;
}

void F_SetLighting(RValue&, CInstance*, CInstance*, int, RValue* a) { gfx::GpuLight_SetLighting(QJGB(a, 0)); }
void F_GetLighting(RValue& r, CInstance*, CInstance*, int, RValue*) { boolean(r, gfx::GpuLight_Lighting()); }
void F_LightDefineAmbient(RValue&, CInstance*, CInstance*, int, RValue* a) { gfx::GpuLight_SetAmbient(QJGU32(a, 0)); }
void F_LightGetAmbient(RValue& r, CInstance*, CInstance*, int, RValue*) { real(r, gfx::GpuLight_Ambient()); }

void F_LightDefineDirection(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    light_index_ok(gfx::GpuLight_DefineDirection(QJGI32(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGU32(a, 4)));
}

void F_LightDefinePoint(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    light_index_ok(
        gfx::GpuLight_DefinePoint(QJGI32(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGU32(a, 5)));
}

void F_LightEnable(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    light_index_ok(gfx::GpuLight_Enable(QJGI32(a, 0), QJGB(a, 1)));
}

void F_LightGet(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    if (!count_is(n, 1, "draw_light_get() - wrong number of arguments - should take light index")) return;
    const gfx::GpuLight* light = gfx::GpuLight_Get(QJGI32(a, 0));
    if (!light) {
        RaiseError("draw_light_get() - light index out of range");
        return;
    }
    const float* where = light->kind == 0 ? light->direction : light->position;
    const double values[7] = {double(light->enabled), double(light->kind), double(where[0]), double(where[1]),
                              double(where[2]),       double(where[3]),    gfx::GpuLight_Colour(*light)};
    Array_CreateFromReals(&r, 7, values);
}

// ---- flushes ----

void F_DrawTextureFlush(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    Batch_Flush();
    GRTexture_FlushAll(false);
    if (Surface_Hooks().debug_message) Surface_Hooks().debug_message(4, "Flushed all textures");
    real(r, 0);
}

const BuiltinSupply k_supplies[] = {
    {"draw_texture_flush", F_DrawTextureFlush},
    {"gpu_get_blendenable", F_GetBlendEnable},
    {"gpu_get_ztestenable", F_GetZTestEnable},
    {"gpu_get_zfunc", F_GetZFunc},
    {"gpu_get_zwriteenable", F_GetZWriteEnable},
    {"gpu_get_cullmode", F_GetCullMode},
    {"gpu_get_blendmode", F_GetBlendMode},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha},
    {"gpu_get_blendmode_src", F_GetBlendSrc},
    {"gpu_get_blendmode_dest", F_GetBlendDest},
    {"gpu_get_blendmode_srcalpha", F_GetBlendSrcAlpha},
    {"gpu_get_blendmode_destalpha", F_GetBlendDestAlpha},
    {"gpu_get_blendequation", F_GetBlendEquation},
    {"gpu_get_blendequation_sepalpha", F_GetBlendEquationSepAlpha},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable},
    {"gpu_get_colourwriteenable", F_GetColourWriteEnable},
    {"gpu_get_alphatestenable", F_GetAlphaTestEnable},
    {"gpu_get_alphatestref", F_GetAlphaTestRef},
    {"gpu_get_depth", F_GetDepth},
    {"gpu_get_fog", F_GetFog},
    {"gpu_get_texfilter", F_GetTexFilter},
    {"gpu_get_tex_filter", F_GetTexFilter},
    {"gpu_get_texfilter_ext", F_GetTexFilterExt},
    {"gpu_get_tex_filter_ext", F_GetTexFilterExt},
    {"gpu_get_texrepeat", F_GetTexRepeat},
    {"gpu_get_tex_repeat", F_GetTexRepeat},
    {"gpu_get_texrepeat_ext", F_GetTexRepeatExt},
    {"gpu_get_tex_repeat_ext", F_GetTexRepeatExt},
    {"gpu_get_tex_mip_filter", F_SamplerPlain<k_mip_filter>},
    {"gpu_get_tex_mip_filter_ext", F_SamplerExt<k_mip_filter>},
    {"gpu_get_tex_mip_bias", F_SamplerPlain<k_mip_bias>},
    {"gpu_get_tex_mip_bias_ext", F_SamplerExt<k_mip_bias>},
    {"gpu_get_tex_min_mip", F_SamplerPlain<k_min_mip>},
    {"gpu_get_tex_min_mip_ext", F_SamplerExt<k_min_mip>},
    {"gpu_get_tex_max_mip", F_SamplerPlain<k_max_mip>},
    {"gpu_get_tex_max_mip_ext", F_SamplerExt<k_max_mip>},
    {"gpu_get_tex_max_aniso", F_SamplerPlain<k_max_aniso>},
    {"gpu_get_tex_max_aniso_ext", F_SamplerExt<k_max_aniso>},
    {"gpu_get_tex_mip_enable", F_SamplerPlain<k_mip_enable>},
    {"gpu_get_tex_mip_enable_ext", F_SamplerExt<k_mip_enable>},
    {"gpu_set_blendenable", F_SetBlendEnable},
    {"gpu_set_ztestenable", F_SetZTestEnable},
    {"gpu_set_zwriteenable", F_SetZWriteEnable},
    {"gpu_set_zfunc", F_SetZFunc},
    {"gpu_set_cullmode", F_SetCullMode},
    {"gpu_set_alphatestenable", F_SetAlphaTestEnable},
    {"gpu_set_alphatestref", F_SetAlphaTestRef},
    {"gpu_set_depth", F_SetDepth},
    {"gpu_set_fog", F_SetFog},
    {"gpu_set_blendmode", F_SetBlendMode},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha},
    {"gpu_set_blendequation", F_SetBlendEquation},
    {"gpu_set_blendequation_sepalpha", F_SetBlendEquationSepAlpha},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable},
    {"gpu_set_colourwriteenable", F_SetColourWriteEnable},
    {"gpu_set_texfilter", F_SetTexFilter},
    {"gpu_set_tex_filter", F_SetTexFilter},
    {"gpu_set_texfilter_ext", F_SetTexFilterExt},
    {"gpu_set_tex_filter_ext", F_SetTexFilterExt},
    {"gpu_set_texrepeat", F_SetTexRepeat},
    {"gpu_set_tex_repeat", F_SetTexRepeat},
    {"gpu_set_texrepeat_ext", F_SetTexRepeatExt},
    {"gpu_set_tex_repeat_ext", F_SetTexRepeatExt},
    {"gpu_set_tex_mip_filter", F_SamplerSetPlain<k_set_mip_filter>},
    {"gpu_set_tex_mip_filter_ext", F_SamplerSetExt<k_set_mip_filter>},
    {"gpu_set_tex_mip_bias", F_SamplerSetPlain<k_set_mip_bias>},
    {"gpu_set_tex_mip_bias_ext", F_SamplerSetExt<k_set_mip_bias>},
    {"gpu_set_tex_min_mip", F_SamplerSetPlain<k_set_min_mip>},
    {"gpu_set_tex_min_mip_ext", F_SamplerSetExt<k_set_min_mip>},
    {"gpu_set_tex_max_mip", F_SamplerSetPlain<k_set_max_mip>},
    {"gpu_set_tex_max_mip_ext", F_SamplerSetExt<k_set_max_mip>},
    {"gpu_set_tex_max_aniso", F_SamplerSetPlain<k_set_max_aniso>},
    {"gpu_set_tex_max_aniso_ext", F_SamplerSetExt<k_set_max_aniso>},
    {"gpu_set_tex_mip_enable", F_SamplerSetPlain<k_set_mip_enable>},
    {"gpu_set_tex_mip_enable_ext", F_SamplerSetExt<k_set_mip_enable>},
    {"gpu_push_state", F_PushState},
    {"gpu_pop_state", F_PopState},
    {"draw_light_define_ambient", F_LightDefineAmbient},
    {"draw_light_define_direction", F_LightDefineDirection},
    {"draw_light_define_point", F_LightDefinePoint},
    {"draw_light_enable", F_LightEnable},
    {"draw_set_lighting", F_SetLighting},
    {"draw_light_get_ambient", F_LightGetAmbient},
    {"draw_light_get", F_LightGet},
    {"draw_get_lighting", F_GetLighting},
};

}  // namespace

void GpuState_ProvideBuiltins() { Builtin_SupplyAll(k_supplies); }
