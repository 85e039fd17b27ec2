// The player bot's road for the phoenix witch: her familiar is a phoenix (three hit points, a blow
// of two) that leaves an egg when it falls and hatches from it whole, so it is the one who fights,
// over and over, while she keeps her own hit points for the nights. These moves keep the phoenix
// and its egg free to work, arm the phoenix with the swords she cannot take up herself, and win
// over the first faerie city with flames of friendship, which stops its fighter's nightly blow.
#pragma once

#include <string>

#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace bot::phoenix {

// Whether the run is the phoenix witch's.
bool Playing(scenario_player::Player& p);

// The phoenix's moves, in their order; whether one was made. Nothing for any other witch.
bool Moves(scenario_player::Player& p, road::Hands& h);

// The rank a spell (in the spell choice) or a blueprint (among those built) has for the phoenix
// witch, given the rank it has otherwise: the flames that befriend the first faerie city (with the
// flame of trade before them, which the flame of friendship needs known), then the phoenix
// barracks, which lets her phoenix burn the city down where no flame is known, come before the
// road.
int SpellRank(scenario_player::Player& p, const std::string& key, int rank);

// How many of a product the phoenix witch wants standing at once (0: no more than the bot's own
// count): the flames of friendship the hostile city still asks for.
int Wanted(scenario_player::Player& p, const std::string& product);

// Whether the phoenix witch spends materials on the product now: a flame of friendship only
// while a hostile city asks for more of them, and never a flame of trade or of war (each takes a
// heal's reagent; the glem the one brings back buys nothing on her road, and the other burns a
// city a point at a time where her phoenix burns it two or three).
bool Spares(scenario_player::Player& p, const std::string& product);

} // namespace bot::phoenix
