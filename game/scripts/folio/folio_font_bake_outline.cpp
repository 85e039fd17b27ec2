// Script file folio_font_bake_outline: an outlined copy of a font, baked through the outline
// shader with room for the outline on every side of each glyph.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_bake_outline{"folio_font_bake_outline"};
Fn folio_font_bake_shader{"folio_font_bake_shader"};
Fn folio_error{"__folio_error"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn shader_set{"shader_set"};
Fn shader_reset{"shader_reset"};
Fn shader_current{"shader_current"};
Fn shader_get_uniform{"shader_get_uniform"};
Fn shader_set_uniform_i{"shader_set_uniform_i"};
Fn shader_set_uniform_f{"shader_set_uniform_f"};
Fn colour_get_red{"colour_get_red"};
Fn colour_get_green{"colour_get_green"};
Fn colour_get_blue{"colour_get_blue"};
Var v_self{"folio_font_bake_outline"}, v_colours{"__folio_colours"};

constexpr double k_outline_shader = 0;
} // namespace

KNL_SCRIPT(folio_font_bake_outline)
{
    const Value thickness = f.arg(2), samples = f.arg(3);
    Value colour = f.arg(4);
    if (colour.is_string()) {
        const Value found = ds_map_find_value(global[v_colours].get(), colour);
        if (found.is_undefined()) folio_error("Colour \"", colour, "\" not recognised");
        colour = found;
    }
    // The uniforms stay with the shader until the baking sets it again for its draw.
    shader_set(k_outline_shader);
    shader_set_uniform_i(shader_get_uniform(shader_current(), "u_iOutlineSize"), thickness);
    shader_set_uniform_i(shader_get_uniform(shader_current(), "u_iOutlineSamples"), samples);
    shader_set_uniform_f(shader_get_uniform(shader_current(), "u_vOutlineColor"), colour_get_red(colour) / 255.0,
                         colour_get_green(colour) / 255.0, colour_get_blue(colour) / 255.0);
    shader_reset();
    folio_font_bake_shader(f.arg(0), f.arg(1), k_outline_shader, 2, thickness, thickness, thickness, thickness,
                           thickness, f.arg(5));
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_bake_outline)
{
    global[v_self] = Bind(folio_font_bake_outline.method(), f.self());
}
