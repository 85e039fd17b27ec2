#include "game/scripts/utilities/view_reach.h"

#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, view_camera{"view_camera"};
Var view_width{"view_width"}, view_height{"view_height"}, camDistTarget{"camDistTarget"};

Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn point_distance{"point_distance"};
Fn event_perform{"event_perform"};
Fn floor_{"floor"};
Fn abs_{"abs"};

const Value k_camera = knl_asset::object::oCamera;

} // namespace

void game::draw_within_view_reach(Frame& f)
{
    const Value camera = f[view_camera][0];
    const Value cx = camera_get_view_x(camera) + k_camera[view_width] * 0.5;
    const Value cy = camera_get_view_y(camera) + k_camera[view_height] * 0.5;
    const Value d = point_distance(f[x], f[y], cx, cy);
    const Value r = k_camera[view_width] * 0.15 * floor_(abs_(k_camera[camDistTarget]) * 0.014285714285714285);
    if (d < r) event_perform(ev_draw, 0);
}
