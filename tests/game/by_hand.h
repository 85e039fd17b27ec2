// What a player's hands do on the board of the game as it ships: cards carried with the pointer
// onto a stack or into a village's or a city's slot, and the frames run until what the player
// waits for has happened. Nothing here writes a card's crafting state.
#pragma once

#include <functional>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/board_cards.h"

namespace by_hand {

// The building slots of the village or city, slot 1 first, as its outline has made them.
std::vector<knl::Value> SlotsOf(board_cards::BoardCards& b, const knl::Value& owner);
// A press at one board point, the pointer carried to another over a few frames, held there until
// the carried card has caught up, and let go.
void Drag(board_cards::BoardCards& b, double from_x, double from_y, double to_x, double to_y);
// The card carried by the pointer from where it lies onto the top card of the target's stack.
void DragOnto(board_cards::BoardCards& b, const knl::Value& card, const knl::Value& target);
// The card carried by the pointer onto the slot.
void DragInto(board_cards::BoardCards& b, const knl::Value& card, const knl::Value& slot);
// Frames run one at a time until the condition holds, at most `limit`; whether it held.
bool RunUntil(board_cards::BoardCards& b, const std::function<bool()>& condition, int limit);

}  // namespace by_hand
