// oPausedVignette: darkens the screen's edges while the day clock stands still (daySpeed 0),
// shown at once when it stops and fading out over three steps when it runs again; hidden while
// a screen has taken the player's control or the HUD is hidden. The board room's data places it.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var alphaRate{"alphaRate"}, alphaMax{"alphaMax"}, image_alpha{"image_alpha"}, image_index{"image_index"};
Var depth{"depth"}, daySpeed{"daySpeed"}, playerPaused{"playerPaused"}, devHideHUD{"devHideHUD"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};

} // namespace

KNL_EVENT(oPausedVignette, Create, 0)
{
    f[alphaRate] = 0.09;
    f[alphaMax] = 0.25;
    f[image_alpha] = 0;
    f[depth] = 9999;
}

// The alpha follows the clock; it may end a step below 0, which draws nothing.
KNL_EVENT(oPausedVignette, Step, 0)
{
    if (global[daySpeed] == 0) f[image_alpha] = Value(f[alphaMax]);
    else if (f[image_alpha] > 0) f[image_alpha] -= f[alphaRate];
    if (Value(global[playerPaused]).truthy()) f[image_alpha] = 0;
}

KNL_EVENT(oPausedVignette, Draw, 74)
{
    if (Value(global[playerPaused]).truthy() || Value(global[devHideHUD]).truthy()) return;
    const Value width = display_get_gui_width(), height = display_get_gui_height();
    draw_sprite_stretched_ext(knl_asset::sprite::sVignette, f[image_index], 0, 0, width, height, c_white, f[image_alpha]);
    draw_sprite_stretched_ext(knl_asset::sprite::sVignetteBorder, f[image_index], -6, -6, width + 11, height + 11, c_white,
                              f[image_alpha] * 3);
}
