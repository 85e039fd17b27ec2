// oCardDrawManager: draws every card of the board. Cards are left out of the engine's draw pass;
// each frame the manager gathers them afresh, sorts them back to front and runs the draw event of
// those near the view centre, so a card far away is neither drawn nor has its display state
// advanced. The reach grows by 0.15 view widths for every whole 70 of camera distance.
#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"};

Fn array_push{"array_push"};
Fn array_sort{"array_sort"};
Fn array_foreach{"array_foreach"};
Fn instance_number{"instance_number"};
Fn instance_find{"instance_find"};
const Value k_card = knl_asset::object::oCard;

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
    With(f.arg(0), [&] { game::draw_within_view_reach(f); });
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
