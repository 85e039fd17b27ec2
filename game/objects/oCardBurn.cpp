// oCardBurn: a destroyed card burning away. Its creator copies the card's key, art, colour, scale
// and height into it; each drawn frame it draws the art, and the name band unless the card had
// none, through the burn shader with the burn's progress, turns a little, and once the burn is
// complete it removes itself.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, z{"z"}, key{"key"}, sprite_{"sprite"}, color{"color"}, card_scale{"card_scale"};
Var image_index{"image_index"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var Value_{"Value"}, PosX{"PosX"}, PosY{"PosY"}, texture{"texture"};
Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, timer{"timer"}, timerRate{"timerRate"};
Var rotateSpd{"rotateSpd"}, uvs{"uvs"};

Fn shader_get_uniform{"shader_get_uniform"};
Fn shader_set{"shader_set"};
Fn shader_reset{"shader_reset"};
Fn shader_set_uniform_f{"shader_set_uniform_f"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Fn draw_sprite_ext{"draw_sprite_ext"};
Fn random_range{"random_range"};
Fn instance_destroy{"instance_destroy"};

const Value k_shader = knl_asset::shader::shBurn;

// One frame through the burn shader, burning from the point (px, py) of the frame.
void burn(Frame& f, const Value& spr, const Value& px, const Value& py, const Value& colour)
{
    shader_set(k_shader);
    f[uvs] = sprite_get_uvs(spr, f[image_index]);
    Value u = f[uvs];
    shader_set_uniform_f(f[texture], u[0], u[1], u[2], u[3]);
    shader_set_uniform_f(f[Value_], f[timer]);
    shader_set_uniform_f(f[PosX], px);
    shader_set_uniform_f(f[PosY], py);
    draw_sprite_ext(spr, f[image_index], f[x], f[y] - f[z], f[image_xscale] * f[card_scale],
                    f[image_yscale] * f[card_scale], f[image_angle], colour, f[image_alpha]);
    shader_reset();
}

} // namespace

KNL_EVENT(oCardBurn, Create, 0)
{
    f[Value_] = shader_get_uniform(k_shader, "Value");
    f[PosX] = shader_get_uniform(k_shader, "PosX");
    f[PosY] = shader_get_uniform(k_shader, "PosY");
    f[texture] = shader_get_uniform(k_shader, "Texture");
    f[burnXStart] = random_range(0.1, 0.3);
    f[burnYStart] = random_range(0.6, 0.8);
    f[timer] = 0;
    f[timerRate] = 0.02;
    f[rotateSpd] = random_range(-0.2, 0.2);
}

KNL_EVENT(oCardBurn, Draw, 0)
{
    burn(f, f[sprite_], f[burnXStart], f[burnYStart], f[image_blend]);
    // The name band always burns from its right-hand bottom corner.
    if (f[key] != "cWitch" && f[key] != "cCardPack") burn(f, knl_asset::sprite::sCardFrame, 0.95, 1, f[color]);
    f[image_angle] = f[image_angle] + f[rotateSpd];
    f[timer] = f[timer] + f[timerRate];
    if (f[timer] > 1) instance_destroy();
}
