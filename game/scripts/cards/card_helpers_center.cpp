// Script file card_helpers, placing a card at the centre: the free spot near the middle of the
// view where cards given outside crafting (at the end of the day, on victory) appear.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var view_camera{"view_camera"}, view_width{"view_width"}, view_height{"view_height"};
Var create_x{"create_x"}, create_y{"create_y"};

Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
namespace builtin {
Fn random{"random"};
}
Fn clamp{"clamp"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn place_empty{"place_empty"};

namespace object = knl_asset::object;

const Value k_camera = object::oCamera;

} // namespace

// function card_place_center() {
//     var cx = camera_get_view_x(view_camera[0]) + oCamera.view_width * 0.5;
//     var cy = camera_get_view_y(view_camera[0]) + oCamera.view_height * 0.4;
//     create_x = cx; create_y = cy;
//     for (var i = 0; i < 200; i++) {
//         var dir = random(360), factor = clamp(i * 0.05, 0.5, 5);
//         var nx = cx + lengthdir_x(220 * factor, dir), ny = cy + lengthdir_y(220 * factor, dir);
//         if (place_empty(nx, ny, oCard) && place_empty(nx, ny, oVillageOutline) && place_empty(nx, ny, oNoLanding)) {
//             create_x = nx; create_y = ny; break;
//         }
//     }
// }
// The third kind of board object kept clear of is the board's no-landing area.
KNL_SCRIPT(card_place_center)
{
    const Value camera = f[view_camera][0];
    const Value cx = camera_get_view_x(camera) + k_camera[view_width] * 0.5;
    const Value cy = camera_get_view_y(camera) + k_camera[view_height] * 0.4;
    f[create_x] = cx;
    f[create_y] = cy;
    for (Value i = 0; i < 200; ++i) {
        const Value dir = builtin::random(360);
        const Value factor = clamp(i * 0.05, 0.5, 5);
        const Value nx = cx + lengthdir_x(220 * factor, dir);
        const Value ny = cy + lengthdir_y(220 * factor, dir);
        if (place_empty(nx, ny, object::oCard).truthy() && place_empty(nx, ny, object::oVillageOutline).truthy() &&
            place_empty(nx, ny, object::oNoLanding).truthy()) {
            f[create_x] = nx;
            f[create_y] = ny;
            break;
        }
    }
    return f.ret();
}
