// A player's hands on the board (see by_hand.h).
#include "tests/game/by_hand.h"

#include <algorithm>

#include "knl_assets.h"
#include "tests/game/board_room.h"

using board_room::Call;
using knl::Value;

namespace by_hand {

std::vector<Value> SlotsOf(board_cards::BoardCards& b, const Value& owner)
{
    const int slot_object = knl_asset::object::oVillageSlot;
    std::vector<Value> out;
    for (int i = 0; i < b.count(slot_object); ++i) {
        const Value slot = Call(b.s(), "instance_find", {Value(slot_object), Value(i)});
        if (b.num(slot, "originVillage") == owner.real()) out.push_back(slot);
    }
    std::sort(out.begin(), out.end(), [&](const Value& l, const Value& r) { return b.num(l, "slot") < b.num(r, "slot"); });
    return out;
}

void Drag(board_cards::BoardCards& b, double from_x, double from_y, double to_x, double to_y)
{
    b.point(from_x, from_y);
    b.s().mouse_button(1, true);
    b.s().step(1);
    for (int i = 1; i <= 6; ++i) b.point(from_x + (to_x - from_x) * i / 6, from_y + (to_y - from_y) * i / 6);
    // The carried card follows the pointer with a lag; the hand waits over the target until it
    // has caught up, as a player does before letting go between two close stacks.
    b.s().step(10);
    b.s().mouse_button(1, false);
    b.s().step(2);
}

void DragOnto(board_cards::BoardCards& b, const Value& card, const Value& target)
{
    const Value top = b.var(target, "cardTop");
    Drag(b, b.num(card, "x"), b.num(card, "y"), b.num(top, "x"), b.num(top, "y"));
}

void DragInto(board_cards::BoardCards& b, const Value& card, const Value& slot)
{
    Drag(b, b.num(card, "x"), b.num(card, "y"), b.num(slot, "x"), b.num(slot, "y"));
}

bool RunUntil(board_cards::BoardCards& b, const std::function<bool()>& condition, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (condition()) return true;
        b.s().step(1);
    }
    return condition();
}

}  // namespace by_hand
