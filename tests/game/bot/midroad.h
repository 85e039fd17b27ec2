// The player bot's middle road: the moves of the days between the first villages and the late
// road (road.h), which give the road's buildings a working slot as soon as they can work and keep
// the board clear of cards that only crowd it. Free functions on the player's hands, called in the
// bot's order of moves.
#pragma once

#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace bot::midroad {

using road::Hands;

// Whether capri horns are still wanted: the two Third Waypoints of the Ancient Waypoint take two
// Second Waypoints each, and each of those a horn, which the capri pen makes from a capri (the
// pen keeps its capri, so one makes them all). Only while the Second Waypoint's blueprint is
// known or lies on the board.
bool HornsWanted(scenario_player::Player& p, Hands& h);

// A building the road needs working given a slot where it works: the capri pen while a capri is
// on the board and horns are wanted, and a first waypoint while no capri has been found and no
// waypoint stands in a slot (only a slotted waypoint lifts the explore cards to the level whose
// finds hold the capri). A village of makers that holds what works anywhere (a waypoint, a
// familiar home) while a bottle village, where makers make nothing, has a free slot has it moved
// there whenever a maker waits for a slot, and the road's building takes the freed slot at once.
// Where neither frees a slot, an alchemist while another works (or a second crystal quarry over
// a store of crystals) is laid aside for it. On the bot's own day-sixty boards the capri pen lay
// in a corner with three capri beside it for thirty days while a bottle village's five slots
// stood empty.
bool SeatTheRoad(scenario_player::Player& p, Hands& h);

// An explore card bought below the explore level (before a waypoint stood in a slot) sold while
// the capri is still to be found: no card is bought while one lies on the board, and only the
// first level's finds hold the capri (the first of them always does).
bool FreshExploreCard(scenario_player::Player& p, Hands& h);

// A scarce material of the road (a gem heart or shard, a capri or its horn, a moondrop, the
// umbral mana, void salts and cores, a sword or a shield) that lies in a pile of other cards with
// no blueprint or building under it is dug out: what lies on it is put apart, then the card
// itself, so that it lies alone where a recipe's move finds it. On today's seed-12 board the
// Third Waypoint's blueprint, both Second Waypoints and the gem heart lay ready for eleven days
// while the heart was buried under a crystal and a meadow on a ruins.
bool UnburyMaterials(scenario_player::Player& p, Hands& h);

} // namespace bot::midroad
