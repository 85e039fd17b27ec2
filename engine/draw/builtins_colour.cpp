// The colour built-ins: taking colours apart, building them from RGB and HSV and merging two,
// each under its "colour" and its "color" name.
#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/script/builtin_rows.h"
#include "engine/draw/colour.h"

namespace {

uint32_t ColourArg(RValue* args, int i) { return uint32_t(QJGI32(args, i)); }

void F_GetRed(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, ColourArg(a, 0) & 255); }
void F_GetGreen(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, (ColourArg(a, 0) >> 8) & 255); }
void F_GetBlue(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, (ColourArg(a, 0) >> 16) & 255); }

void F_GetHue(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Colour_ToHSV(ColourArg(a, 0)).hue); }
void F_GetSaturation(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&r, Colour_ToHSV(ColourArg(a, 0)).saturation);
}
void F_GetValue(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Colour_ToHSV(ColourArg(a, 0)).value); }

void F_MakeRGB(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // 32-bit integer arithmetic without clamping: an oversized channel spills into the next.
    const uint32_t v = uint32_t(QJGI32(a, 0)) + uint32_t(QJGI32(a, 1)) * 256u + uint32_t(QJGI32(a, 2)) * 65536u;
    value_from_real(&r, int32_t(v));
}

void F_MakeHSV(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const ColourHSV c = Colour_ClampHSV(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2));
    value_from_real(&r, Colour_FromHSV(c.hue, c.saturation, c.value));
}

void F_Merge(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&r, Colour_Merge(ColourArg(a, 0), ColourArg(a, 1), QJGF(a, 2)) & 0xFFFFFFu);
}

const BuiltinSupply k_supplies[] = {
    {"make_color_rgb", F_MakeRGB},         {"make_colour_rgb", F_MakeRGB},
    {"make_color_hsv", F_MakeHSV},         {"make_colour_hsv", F_MakeHSV},
    {"color_get_red", F_GetRed},           {"colour_get_red", F_GetRed},
    {"color_get_green", F_GetGreen},       {"colour_get_green", F_GetGreen},
    {"color_get_blue", F_GetBlue},         {"colour_get_blue", F_GetBlue},
    {"color_get_hue", F_GetHue},           {"colour_get_hue", F_GetHue},
    {"color_get_saturation", F_GetSaturation}, {"colour_get_saturation", F_GetSaturation},
    {"color_get_value", F_GetValue},       {"colour_get_value", F_GetValue},
    {"merge_color", F_Merge},              {"merge_colour", F_Merge},
};

}  // namespace

void Colour_ProvideBuiltins()
{
    Builtin_SupplyAll(k_supplies);
}

// The direct forms compiled scripts call.
int32_t Colour_GetRed(int32_t colour) { return colour & 255; }
int32_t Colour_GetGreen(int32_t colour) { return (colour >> 8) & 255; }
int32_t Colour_GetBlue(int32_t colour) { return (colour >> 16) & 255; }
int32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b)
{
    return int32_t(uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u);
}
