// The player bot's road for the phoenix witch: her familiar is a phoenix (three hit points, a blow
// of two) that leaves an egg when it falls and hatches from it whole, so it is the one who fights,
// over and over, while she keeps her own hit points for the nights. These moves keep the phoenix
// and its egg free to work, arm the phoenix with the swords she cannot take up herself, and win
// over the first faerie city with flames of friendship, which stops its fighter's nightly blow.
#pragma once

#include <string>
#include <vector>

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

// Whether the phoenix witch's next spell is bought before the day's other work (as the middle
// road's, midroad::SpellDue): while the Second Waypoint's blueprint is not learned, a blueprint on its way
// lies open in the pool, and the potions pay the next price. The bot buys spells last in its
// order, and her days are full: the witch building First Waypoint after First Waypoint, the
// phoenix fighting, the treats and the hearth. Seed 3's run bought its last spell on day 21 and
// held twenty potions on day 31, its temple's blueprint never learned.
bool SpellDue(scenario_player::Player& p);

// How many of a product the phoenix witch wants standing at once (0: no more than the bot's own
// count): the flames of friendship the hostile city still asks for, and treats: one for the
// phoenix's hit points once the phoenix flame is known, a few once the soul link stands.
int Wanted(scenario_player::Player& p, const std::string& product);

// Whether the phoenix witch spends materials (a recipe's `inputs`, its blueprint first) on the
// product now: a flame of friendship only while a hostile city asks for more of them, and never a
// flame of trade or of war (each takes a heal's reagent; the glem the one brings back buys nothing
// on her road, and the other burns a city a point at a time where her phoenix burns it two or
// three); a treat only while the soul link stands; and once the phoenix flame is known, a
// fireball from the witch's own blueprint only while reagents are plenty.
bool Spares(scenario_player::Player& p, const std::string& product, const std::vector<std::string>& inputs);

// A treat fed to the phoenix while the soul link stands and the witch is two hit points down:
// the link heals her by the treat's two as well, for two embers where a heal asks for two
// silversage and a reagent.
bool Treat(scenario_player::Player& p, road::Hands& h);

// Whether the phoenix witch builds the product once the road's end is near, when the bot builds
// nothing but fireballs otherwise: her treats, which are her heals through the soul link, and the
// soul link itself.
bool BuildsLate(scenario_player::Player& p, const std::string& product);

// Whether the witch herself is put to work on a blueprint: not on the phoenix flame's, which the
// game lets only the phoenix cast (one board kept her on it, refused, half of every day).
bool WitchCasts(scenario_player::Player& p, const std::string& blueprint);

// Whether a building lying loose is carried into a village slot: not the soul link, which works
// wherever it lies.
bool Slotted(scenario_player::Player& p, const std::string& key);

} // namespace bot::phoenix
