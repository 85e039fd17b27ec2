// oEnvironmentDrawManager: draws the room's decorations. It gathers every parEnvironment instance
// once, sorted back to front, and each frame performs the draw event of those near enough to the
// view centre; the reach grows as the board camera zooms out. A decoration's sway, drift and
// removal live in its own draw event, so one out of reach is neither drawn nor updated.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var envs{"envs"}, depth{"depth"}, x{"x"}, y{"y"}, view_camera{"view_camera"};
Var view_width{"view_width"}, view_height{"view_height"}, camDistTarget{"camDistTarget"};

Fn array_push{"array_push"};
Fn array_length{"array_length"};
Fn array_sort{"array_sort"};
Fn array_foreach{"array_foreach"};
Fn instance_number{"instance_number"};
Fn instance_find{"instance_find"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn point_distance{"point_distance"};
Fn event_perform{"event_perform"};

namespace builtin {
Fn floor{"floor"};
Fn abs{"abs"};
} // namespace builtin

const Value k_decoration = knl_asset::object::parEnvironment;
const Value k_camera = knl_asset::object::oCamera;

// function(a, b) { return b.depth - a.depth; }: farthest back first. The sort truncates the
// difference to a whole number, so depths less than 1 apart count as equal.
KNL_METHOD(environment_depth_order)
{
    const Value a = f.arg(0);
    const Value b = f.arg(1);
    return f.ret(b[depth] - a[depth]);
}

// function(e) { with (e) { ... if (d < r) event_perform(ev_draw, 0); } }: the reach is worked out
// afresh for every decoration, from the camera as it is now.
KNL_METHOD(environment_visit)
{
    With(f.arg(0), [&] {
        const Value camera = f[view_camera][0];
        const Value cx = camera_get_view_x(camera) + k_camera[view_width] * 0.5;
        const Value cy = camera_get_view_y(camera) + k_camera[view_height] * 0.5;
        const Value d = point_distance(f[x], f[y], cx, cy);
        const Value k = builtin::floor(builtin::abs(k_camera[camDistTarget]) * 0.014285714285714285);
        const Value r = k_camera[view_width] * 0.15 * k;
        if (d < r) event_perform(ev_draw, 0);
    });
    return f.ret();
}

} // namespace

// Create: envs = [];
KNL_EVENT(oEnvironmentDrawManager, Create, 0) { f[envs] = Array({}); }

// Draw: while the list is empty it is gathered again, so a room whose decorations come later
// is still dressed; once built it never changes.
KNL_EVENT(oEnvironmentDrawManager, Draw, 0)
{
    const Value order = Bind(Method(environment_depth_order), f.self());
    const Value visit = Bind(Method(environment_visit), f.self());
    // A list that is not an array (a stray write) is started afresh rather than pushed into.
    if (!Value(f[envs]).is_array()) f[envs] = Array({});
    if (array_length(f[envs]) == 0) {
        Value i = 0;
        while (i < instance_number(k_decoration)) {
            array_push(f[envs], instance_find(k_decoration, i));
            i += 1;
        }
        array_sort(f[envs], order);
    }
    array_foreach(f[envs], visit);
}
