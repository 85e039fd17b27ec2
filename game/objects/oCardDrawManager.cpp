// oCardDrawManager: draws every card of the board. Cards are left out of the engine's draw pass;
// each frame the manager gathers them afresh, sorts them back to front and runs the draw event of
// those near the view centre, so a card far away is neither drawn nor has its display state
// advanced. The reach grows by 0.15 view widths for every whole 70 of camera distance.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"}, x{"x"}, y{"y"}, view_camera{"view_camera"};
Var view_width{"view_width"}, view_height{"view_height"}, camDistTarget{"camDistTarget"};

Fn array_push{"array_push"};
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

const Value k_card = knl_asset::object::oCard;
const Value k_camera = knl_asset::object::oCamera;

// function(a, b) { return b.depth - a.depth; }: the deepest card first. The sort truncates the
// difference, so cards less than 1 apart in depth come in no fixed order.
KNL_METHOD(card_depth_order)
{
    const Value a = f.arg(0);
    const Value b = f.arg(1);
    return f.ret(b[depth] - a[depth]);
}

// function(card) { with (card) { ... if (d < r) event_perform(ev_draw, 0); } }: the distance is
// the card's board position, without its height.
KNL_METHOD(card_visit)
{
    With(f.arg(0), [&] {
        const Value camera = f[view_camera][0];
        const Value cx = camera_get_view_x(camera) + k_camera[view_width] * 0.5;
        const Value cy = camera_get_view_y(camera) + k_camera[view_height] * 0.5;
        const Value d = point_distance(f[x], f[y], cx, cy);
        const Value r = k_camera[view_width] * 0.15 *
                        builtin::floor(builtin::abs(k_camera[camDistTarget]) * 0.014285714285714285);
        if (d < r) event_perform(ev_draw, 0);
    });
    return f.ret();
}

} // namespace

KNL_EVENT(oCardDrawManager, Draw, 0)
{
    Value cards = Array({});
    Value i = 0;
    while (i < instance_number(k_card)) {
        array_push(cards, instance_find(k_card, i));
        i += 1;
    }
    array_sort(cards, Bind(Method(card_depth_order), f.self()));
    array_foreach(cards, Bind(Method(card_visit), f.self()));
}
