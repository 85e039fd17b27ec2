// oCardDrawManager: draws every card of the board. Cards are left out of the engine's draw pass;
// each frame the manager gathers them afresh, sorts them back to front and runs the draw event of
// those near the view centre, so a card far away is neither drawn nor has its display state
// advanced. The reach grows by 0.15 view widths for every whole 70 of camera distance.
#include <vector>

#include "engine/core/instance.h"
#include "engine/object/instance_commands.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"};

Fn array_sort{"array_sort"};
Fn array_foreach{"array_foreach"};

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
    // var cards = [], i = 0;
    // while (i < instance_number(oCard)) { array_push(cards, instance_find(oCard, i)); i += 1; }
    // Nothing in that loop makes or ends an instance, so the count and the cards found are
    // those of one moment: they are taken in one walk rather than a walk per card.
    const int32_t object = knl_asset::object::oCard;
    const int32_t count = Command_InstanceNumber(object);
    std::vector<CInstance*> found;
    Command_InstanceFindAll(f.self_instance(), f.other_instance(), object, &found);
    Value cards = Array({});
    for (int32_t i = 0; i < count; ++i) {
        // instance_find answers noone past the instances it finds.
        cards[i] = size_t(i) < found.size() ? Value::Ref(k_RefInstance, found[size_t(i)]->m_id) : Value(-4);
    }
    array_sort(cards, Bind(Method(card_depth_order), f.self()));
    array_foreach(cards, Bind(Method(card_visit), f.self()));
}
