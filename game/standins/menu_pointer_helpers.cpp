// Stand-in for four menu helpers until the menu helpers are written: the pointer's hit tests
// against an object on the GUI layer, the heads-up display and the familiar tracker, and the
// easing step smooth_approach.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"};
Var surfaceX1{"surfaceX1"}, surfaceX2{"surfaceX2"}, surfaceY2{"surfaceY2"};

Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn position_meeting{"position_meeting"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn instance_exists{"instance_exists"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sign{"sign"};

namespace builtin {
Fn abs{"abs"};
}

const Value k_hud = knl_asset::object::oHUD;
const Value k_familiar_tracker = knl_asset::object::oFamiliarTracker;
const Value k_hud_panel = knl_asset::sprite::sHUDPanel;
const Value k_tracker_entry = knl_asset::sprite::sTrackerEntry;

} // namespace

// function mouse_gui_col(target = id) {
//     return position_meeting(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), target);
// }
KNL_SCRIPT(mouse_gui_col)
{
    const Value target = f.argc() > 0 && !f.arg(0).is_undefined() ? f.arg(0) : Value(f[id]);
    return f.ret(position_meeting(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), target).truthy());
}

// The heads-up display's hit area: a panel the size of its sprite reaching left and up from
// the display's position.
KNL_SCRIPT(mouse_col_hud)
{
    if (!instance_exists(k_hud).truthy()) return f.ret(false);
    const Value w = sprite_get_width(k_hud_panel);
    const Value h = sprite_get_height(k_hud_panel);
    const Value right = k_hud[x], bottom = k_hud[y];
    return f.ret(point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), right - w * 1.05,
                                    bottom - h * 0.9, right, bottom)
                     .truthy());
}

// The familiar tracker's strip: one and a half entries high above its bottom edge.
KNL_SCRIPT(mouse_col_familiar_tracker)
{
    if (!instance_exists(k_familiar_tracker).truthy()) return f.ret(false);
    const Value h = sprite_get_height(k_tracker_entry);
    const Value bottom = k_familiar_tracker[surfaceY2];
    return f.ret(point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), k_familiar_tracker[surfaceX1],
                                    bottom - h * 1.5, k_familiar_tracker[surfaceX2], bottom)
                     .truthy());
}

// function smooth_approach(current, target, fraction) {
//     var d = target - current;
//     if (abs(d) < 0.0005) return target;
//     return current + abs(d) * sign(d) * fraction;
// }
// The comparison takes the engine's epsilon, so a difference below 0.00049 snaps.
KNL_SCRIPT(smooth_approach)
{
    const Value current = f.arg(0), target = f.arg(1), fraction = f.arg(2);
    const Value d = target - current;
    if (builtin::abs(d) < 0.0005) return f.ret(target);
    return f.ret(current + builtin::abs(d) * sign(d) * fraction);
}
