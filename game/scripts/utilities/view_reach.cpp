#include "game/scripts/utilities/view_reach.h"

#include "engine/core/instance.h"
#include "engine/script/builtins_event.h"
#include "engine/script/maths.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, view_camera{"view_camera"};
Var view_width{"view_width"}, view_height{"view_height"}, camDistTarget{"camDistTarget"};

Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn floor_{"floor"};
Fn abs_{"abs"};

const Value k_camera = knl_asset::object::oCamera;

const game::ViewReach* g_drawing = nullptr;
uint64_t g_readings = 0;

} // namespace

const game::ViewReach* game::drawing_reach() { return g_drawing; }

game::ViewReach game::view_reach_now(Frame& f)
{
    const Value camera = f[view_camera][0];
    ViewReach out;
    out.pass = ++g_readings;
    out.cx = (camera_get_view_x(camera) + k_camera[view_width] * 0.5).real();
    out.cy = (camera_get_view_y(camera) + k_camera[view_height] * 0.5).real();
    out.reach =
        (k_camera[view_width] * 0.15 * floor_(abs_(k_camera[camDistTarget]) * 0.014285714285714285)).real();
    return out;
}

bool game::within_reach(Frame& f, const ViewReach& reach)
{
    // point_distance works in single precision, as the built-in does; an instance's position
    // is read from the instance itself.
    CInstance* self = Instance_OrNull(f.self_instance());
    const float px = self != nullptr ? self->m_x : float(Value(f[x]).real());
    const float py = self != nullptr ? self->m_y : float(Value(f[y]).real());
    const Value d = double(Math_PointDistance(px, py, float(reach.cx), float(reach.cy)));
    return d < Value(reach.reach);
}

void game::draw_within(Frame& f, const ViewReach& reach)
{
    if (!within_reach(f, reach)) return;
    const ViewReach* outer = g_drawing;
    g_drawing = &reach;
    try {
        Event_Perform(f.self_instance(), f.other_instance(), ev_draw, 0);
    } catch (...) {
        g_drawing = outer;
        throw;
    }
    g_drawing = outer;
}

void game::draw_within_view_reach(Frame& f) { draw_within(f, view_reach_now(f)); }
