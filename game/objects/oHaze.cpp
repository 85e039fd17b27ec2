// oHaze: the red haze round the void's strongholds (its nests, hives and empire, and its kings).
// It keeps itself on the card that made it, draws through the haze shader with time-driven
// uniforms, and goes once that card is gone. Its mask, at its scale, is ground cards may not
// enter.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var origin{"origin"}, depth{"depth"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var x{"x"}, y{"y"}, startY{"startY"}, key{"key"}, sprite_index{"sprite_index"}, image_index{"image_index"};
Var Power{"Power"}, Width{"Width"}, Speed{"Speed"}, CurrentTime{"CurrentTime"}, texture{"texture"}, uvs{"uvs"};
Fn shader_get_uniform{"shader_get_uniform"};
Fn shader_set{"shader_set"};
Fn shader_set_uniform_f{"shader_set_uniform_f"};
Fn shader_reset{"shader_reset"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn get_timer{"get_timer"};
Fn draw_self{"draw_self"};
const Value k_shader = knl_asset::shader::shHaze;
const Value k_bottom_right = knl_asset::object::oMapMarkerBottomRight;
} // namespace

// Create: the default size, a wider and flatter one below the board's first bottom edge, and the
// shader's uniform handles, fetched once. The creator sets origin (and may resize) afterwards.
KNL_EVENT(oHaze, Create, 0)
{
    f[origin] = -1;
    f[depth] = -1;
    f[image_yscale] = 4.5;
    if (f[y] > k_bottom_right[startY]) {
        f[image_xscale] = 2.3;
        f[image_yscale] = 2;
    }
    f[Power] = shader_get_uniform(k_shader, "Power");
    f[Width] = shader_get_uniform(k_shader, "Width");
    f[Speed] = shader_get_uniform(k_shader, "Speed");
    f[CurrentTime] = shader_get_uniform(k_shader, "time");
    f[texture] = shader_get_uniform(k_shader, "Texture");
}

// Draw: gone with its card; otherwise onto the card (a widened city haze 110 px lower, a king's
// never) and drawn through the shader. The haze moves only here, so its mask trails the card by
// up to one frame.
KNL_EVENT(oHaze, Draw, 0)
{
    const Value card = f[origin];
    if (!instance_exists(card).truthy()) {
        instance_destroy();
        return;
    }
    f[x] = card[x];
    f[y] = card[y];
    if (f[image_xscale] > 1 && card[key] != "cVoidKing2" && card[key] != "cSuperVoidKing2") f[y] = card[y] + 110;
    shader_set(k_shader);
    f[uvs] = sprite_get_uvs(f[sprite_index], f[image_index]);
    const Value frame = f[uvs];
    shader_set_uniform_f(f[texture], frame.at(0), frame.at(1), frame.at(2), frame.at(3));
    shader_set_uniform_f(f[Power], 0.01);
    shader_set_uniform_f(f[Width], 0.08);
    shader_set_uniform_f(f[Speed], 0.7);
    shader_set_uniform_f(f[CurrentTime], get_timer() / 1000000);
    draw_self();
    shader_reset();
}
