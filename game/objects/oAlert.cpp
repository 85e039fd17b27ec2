// oAlert: the alarm flash, a sprite stretched over the whole GUI area whose opacity other objects
// raise by writing image_alpha and which then fades. It lights itself while the end of the day
// runs and the witch has been hurt. It has no sprite of its own, so only its GUI drawing shows.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, image_alpha{"image_alpha"}, image_index{"image_index"}, alphaRate{"alphaRate"};
Var view_camera{"view_camera"}, witchDamageTaken{"witchDamageTaken"};

Fn instance_exists{"instance_exists"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};

constexpr double k_lit = 0.85;

} // namespace

KNL_EVENT(oAlert, Create, 0)
{
    f[alphaRate] = 0.035;
    f[image_alpha] = 0;
}

// The fade is not clamped: its last step may leave a small negative opacity, which draws nothing.
KNL_EVENT(oAlert, Step, 0)
{
    if (instance_exists(knl_asset::object::oEndOfDay).truthy() && global[witchDamageTaken] > 0) f[image_alpha] = k_lit;
    if (f[image_alpha] > 0) f[image_alpha] = f[image_alpha] - f[alphaRate];
    f[x] = camera_get_view_x(f[view_camera][0]);
    f[y] = camera_get_view_y(f[view_camera][0]);
}

// Ten units to spare on every side of the GUI area. A faded-out flash (opacity 0 or below) is
// not drawn at all rather than handing a negative opacity to the drawing.
KNL_EVENT(oAlert, Draw, 64)
{
    if (!(f[image_alpha] > 0)) return;
    const Value w = display_get_gui_width();
    const Value h = display_get_gui_height();
    draw_sprite_stretched_ext(knl_asset::sprite::sAlertFlash, f[image_index], -10, -10, w + 20, h + 20, c_white,
                              f[image_alpha]);
}
