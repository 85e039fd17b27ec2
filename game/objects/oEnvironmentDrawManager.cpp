// oEnvironmentDrawManager: draws the room's decorations. It gathers every parEnvironment instance
// once, sorted back to front, and each frame performs the draw event of those near enough to the
// view centre; the reach grows as the board camera zooms out. A decoration's sway, drift and
// removal live in its own draw event, so one out of reach is neither drawn nor updated.
#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var envs{"envs"}, depth{"depth"};

Fn array_push{"array_push"};
Fn array_length{"array_length"};
Fn array_sort{"array_sort"};
Fn array_foreach{"array_foreach"};
Fn instance_number{"instance_number"};
Fn instance_find{"instance_find"};
const Value k_decoration = knl_asset::object::parEnvironment;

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
    With(f.arg(0), [&] { game::draw_within_view_reach(f); });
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
