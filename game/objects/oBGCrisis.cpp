// oBGCrisis: the void crisis tint over the whole board and far beyond it, faded in while the board
// is in a crisis and out again afterwards. A board entered mid-crisis, or through a room fade,
// shows it at full strength at once.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var image_alpha{"image_alpha"}, alphaTarget{"alphaTarget"}, alphaRate{"alphaRate"}, voidBG{"voidBG"};
Var x{"x"}, y{"y"}, sprite_index{"sprite_index"}, image_index{"image_index"}, image_blend{"image_blend"};
Fn instance_exists{"instance_exists"};
Fn approach{"approach"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
const Value k_transition = knl_asset::object::oRoomTransition;
const Value k_bottom_right = knl_asset::object::oMapMarkerBottomRight;
} // namespace

// Create: image_alpha = voidBG ? 1 : 0; alphaTarget = 0; alphaRate = 0.005;
KNL_EVENT(oBGCrisis, Create, 0)
{
    f[image_alpha] = 0;
    if (Value(global[voidBG]).truthy()) f[image_alpha] = 1;
    f[alphaTarget] = 0;
    f[alphaRate] = 0.005;
}

// Draw: the fade moves once a draw toward the crisis state, then the tint is stretched from 10000
// px before its own position to 10000 px past the board's bottom-right corner.
KNL_EVENT(oBGCrisis, Draw, 0)
{
    if (Value(global[voidBG]).truthy()) {
        f[alphaTarget] = 1;
        if (instance_exists(k_transition).truthy()) f[image_alpha] = 1;
    } else {
        f[alphaTarget] = 0;
    }
    if (f[image_alpha] != f[alphaTarget]) f[image_alpha] = approach(f[image_alpha], f[alphaTarget], f[alphaRate]);
    // Out of a crisis the tint is wholly clear and would leave every pixel as it was, yet a pass
    // over the whole window costs a renderer without a graphics card as much as the board under
    // it: it is drawn only while some of it shows.
    if (!(f[image_alpha] > 0)) return;
    const Value x1 = f[x] - 10000;
    const Value y1 = f[y] - 10000;
    const Value w = k_bottom_right[x] - x1 + 10000;
    const Value h = k_bottom_right[y] - y1 + 10000;
    draw_sprite_stretched_ext(f[sprite_index], f[image_index], x1, y1, w, h, f[image_blend], f[image_alpha]);
}
