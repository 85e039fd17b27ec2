// Script file menu_helpers, the menu drawing functions: the header banner and title of a menu
// screen, a sprite drawn through the animated highlight shader or the liquid shader (each with a
// create function that looks the uniforms up once, in the caller's Create event), and whether a
// save slot of the save-slot screen's page has its file.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var currentPage{"currentPage"}, uvs{"uvs"}, draw{"draw"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var doodleIntensity{"doodleIntensity"}, doodleFPS{"doodleFPS"}, doodleCurrentTime{"doodleCurrentTime"};
Var liquidWaveSize{"liquidWaveSize"}, liquidSpeed{"liquidSpeed"}, liquidIntensity{"liquidIntensity"};
Var liquidCurrentTime{"liquidCurrentTime"}, liquidTexture{"liquidTexture"};

Fn file_exists{"file_exists"};
Fn draw_sprite{"draw_sprite"};
Fn draw_sprite_ext{"draw_sprite_ext"};
Fn string{"string"};
Fn set_font_string{"set_font_string"};
Fn folio{"folio"};
Fn shader_get_uniform{"shader_get_uniform"};
Fn shader_set{"shader_set"};
Fn shader_reset{"shader_reset"};
Fn shader_set_uniform_f{"shader_set_uniform_f"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Fn get_timer{"get_timer"};

const Value k_highlight_shader = knl_asset::shader::shHighlight;
const Value k_liquid_shader = knl_asset::shader::shLiquid;

// Both shaders run on seconds since the program started, read at every draw: every instance
// shares one phase, through rooms and pauses.
Value shader_time() { return get_timer() / 1000000; }

} // namespace

// function menu_save_select_exists(position): whether the file of that slot of the page in
// currentPage exists ("savedgame" + (page x 3 + position + 1) + ".save"); false for a page or a
// position outside 0 to 2.
KNL_SCRIPT(menu_save_select_exists)
{
    const Value position = f.arg(0);
    const Value page = f[currentPage];
    for (int p = 0; p < 3; ++p) {
        if (page != p) continue;
        for (int r = 0; r < 3; ++r)
            if (position == r && file_exists("savedgame" + std::to_string(p * 3 + r + 1) + ".save").truthy())
                return f.ret(true);
    }
    return f.ret(false);
}

// function menu_draw_header(title): the banner, then the title over it, white, its left edge at
// x 45 and its middle at y 80, in the language's large font.
KNL_SCRIPT(menu_draw_header)
{
    draw_sprite(knl_asset::sprite::sMenuHeader, 0, 0, 81);
    const Value text = Value("[c_white][fa_middle][fa_left][") + set_font_string(knl_asset::font::fLarge) + "]" +
                       string(f.arg(0));
    folio(text)[draw](45, 80);
    return f.ret();
}

// function menu_highlight_animate_create(): the highlight shader's uniforms, kept by the caller.
KNL_SCRIPT(menu_highlight_animate_create)
{
    f[doodleIntensity] = shader_get_uniform(k_highlight_shader, "Intensity");
    f[doodleFPS] = shader_get_uniform(k_highlight_shader, "FPS");
    f[doodleCurrentTime] = shader_get_uniform(k_highlight_shader, "time");
    return f.ret();
}

// function menu_highlight_animate(sprite, x, y, xscale, yscale): the sprite with the caller's
// frame, angle, blend and alpha, wobbling through the highlight shader.
KNL_SCRIPT(menu_highlight_animate)
{
    shader_set(k_highlight_shader);
    shader_set_uniform_f(f[doodleIntensity], 0.4);
    shader_set_uniform_f(f[doodleFPS], 5);
    shader_set_uniform_f(f[doodleCurrentTime], shader_time());
    draw_sprite_ext(f.arg(0), f[image_index], f.arg(1), f.arg(2), f.arg(3), f.arg(4), f[image_angle], f[image_blend],
                    f[image_alpha]);
    shader_reset();
    return f.ret();
}

// function liquid_shader_create(): the liquid shader's uniforms, kept by the caller.
KNL_SCRIPT(liquid_shader_create)
{
    f[liquidWaveSize] = shader_get_uniform(k_liquid_shader, "WaveSize");
    f[liquidSpeed] = shader_get_uniform(k_liquid_shader, "Speed");
    f[liquidIntensity] = shader_get_uniform(k_liquid_shader, "Intensity");
    f[liquidCurrentTime] = shader_get_uniform(k_liquid_shader, "time");
    f[liquidTexture] = shader_get_uniform(k_liquid_shader, "Texture");
    return f.ret();
}

// function liquid_shader(sprite, x, y, xscale, yscale, colour = -1, alpha = 1): frame 0 of the
// sprite, unrotated, with a wave running through it; the frame's edges on its texture page are
// left in the caller's uvs.
KNL_SCRIPT(liquid_shader)
{
    const Value sprite = f.arg(0);
    Value colour = f.arg(5), alpha = f.arg(6);
    if (colour.is_undefined()) colour = -1;
    if (alpha.is_undefined()) alpha = 1;
    shader_set(k_liquid_shader);
    f[uvs] = sprite_get_uvs(sprite, 0);
    const Value edges = f[uvs];
    shader_set_uniform_f(f[liquidTexture], edges.at(0), edges.at(1), edges.at(2), edges.at(3));
    shader_set_uniform_f(f[liquidWaveSize], 0.2);
    shader_set_uniform_f(f[liquidSpeed], 5);
    shader_set_uniform_f(f[liquidIntensity], 0.35);
    shader_set_uniform_f(f[liquidCurrentTime], shader_time());
    draw_sprite_ext(sprite, 0, f.arg(1), f.arg(2), f.arg(3), f.arg(4), 0, colour, alpha);
    shader_reset();
    return f.ret();
}
