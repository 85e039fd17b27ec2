// oBGBorder: the frame around the playing board, its sprite stretched between the two corner
// markers. It reads the markers every time it draws, so when the walls push a marker outward the
// border follows in that same frame's drawing.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var x{"x"}, y{"y"}, sprite_index{"sprite_index"}, image_index{"image_index"};
Fn draw_sprite_stretched{"draw_sprite_stretched"};
const Value k_top_left = knl_asset::object::oMapMarkerTopLeft;
const Value k_bottom_right = knl_asset::object::oMapMarkerBottomRight;
} // namespace

// Draw: a marker past the other one gives a negative width or height, passed on as it is; a
// stretched sprite of no width or height draws nothing, so the border then vanishes.
KNL_EVENT(oBGBorder, Draw, 0)
{
    const Value x1 = k_top_left[x];
    const Value y1 = k_top_left[y];
    const Value w = k_bottom_right[x] - x1;
    const Value h = k_bottom_right[y] - y1;
    draw_sprite_stretched(f[sprite_index], f[image_index], x1, y1, w, h);
}
