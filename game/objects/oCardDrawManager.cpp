// oCardDrawManager: draws every card of the board. Cards are left out of the engine's draw pass;
// each frame the manager gathers them afresh, sorts them back to front and runs the draw event of
// those near the view centre, so a card far away is neither drawn nor has its display state
// advanced. The reach grows by 0.15 view widths for every whole 70 of camera distance.
#include <vector>

#include "engine/core/instance.h"
#include "engine/object/instance_commands.h"
#include "engine/script/array_ops.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"};

// function(a, b) { return b.depth - a.depth; } over the cards' positions in `depths`: the
// deepest card first. The sort truncates the difference, so cards less than 1 apart in depth
// come in no fixed order (the array sort's own merge keeps them as the walk found them).
int deeper_first(const RValue* a, const RValue* b, void* context)
{
    const auto& depths = *static_cast<const std::vector<double>*>(context);
    RValue difference;
    value_from_real(&difference, depths[size_t(b->real)] - depths[size_t(a->real)]);
    difference.flags = 0;
    return RValue_ToInt32(&difference);
}

} // namespace

KNL_EVENT(oCardDrawManager, Draw, 0)
{
    // var cards = [], i = 0;
    // while (i < instance_number(oCard)) { array_push(cards, instance_find(oCard, i)); i += 1; }
    // array_sort(cards, function(a, b) { return b.depth - a.depth; });
    // array_foreach(cards, function(card) { with (card) { ... if (d < r) event_perform(ev_draw, 0); } });
    // Nothing in the gathering loop makes or ends an instance, so the count and the cards found
    // are those of one moment: they are taken in one walk. The sort is the array sort itself,
    // run over the cards' positions with their depths read once, and the walk draws each card
    // through a with block of its own, as the method would.
    const int32_t object = knl_asset::object::oCard;
    const int32_t count = Command_InstanceNumber(object);
    std::vector<CInstance*> found;
    Command_InstanceFindAll(f.self_instance(), f.other_instance(), object, &found);
    if (found.size() > size_t(count)) found.resize(size_t(count));
    // instance_find answers noone past the instances it finds, and the sort's comparison then
    // reads noone's depth: the error the script would raise.
    if (size_t(count) > found.size() && count >= 2) (void)Value(Value(-4)[depth]);
    std::vector<double> depths(found.size());
    Value order = Array({});
    for (size_t i = 0; i < found.size(); ++i) {
        depths[i] = double(found[i]->m_depth);
        order[int(i)] = double(i);
    }
    ArrayOps_Sort(order.raw().arr, deeper_first, &depths);

    // Drawing a card never moves the camera, so the view's centre and reach are read once.
    const game::ViewReach reach = game::view_reach_now(f);
    for (size_t i = 0; i < found.size(); ++i) {
        const size_t at = size_t(order.at(int(i)).real());
        With(Value::Ref(k_RefInstance, found[at]->m_id), [&] { game::draw_within(f, reach); });
    }
}
