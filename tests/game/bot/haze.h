// The player bot's carries past the haze: a carried card but a witch's stops at the edge of a haze
// (a city's, the void nest's) and at the walls, and is let go there on whatever lies nearest.
#pragma once

#include "tests/game/scenario_player.h"

namespace bot::haze {

// Whether the card `id`, carried with the cards on it straight to (x, y), keeps clear of every
// haze and wall on its way (the game lifts a carried stack whose foot meets one, and stops it
// there).
bool ClearWay(scenario_player::Player& p, double id, double x, double y);

// Where the straight way from the card `id` to the card `onto` meets a haze or a wall, the card is
// carried onto `onto` around it with the pointer held down, by one or two of the haze's corners
// that the view holds with both ends; whether it came down on the target's stack. A card whose
// way is clear, or that may lie in haze, or with no such way, is left where it lies.
bool AroundTheHaze(scenario_player::Player& p, double id, double onto);

// The card `id` laid on the card `onto` with the pointer: around the hazes in the way
// (AroundTheHaze), else straight with the view brought over both, and around them after a straight
// carry that stopped at one (the target may have been put apart from a crowd to the far side of
// one). Whether it came down on the target's stack.
bool StackOnto(scenario_player::Player& p, double id, double onto);

} // namespace bot::haze
