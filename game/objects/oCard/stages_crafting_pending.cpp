// oCard, Step: the parts of a completion that come with combat and the faerie cities, called in
// their places by the completion and doing nothing yet. Until they are written:
// - the herbalist, the terrain recycler, the village upgrade, the dark ritual and the faerie
//   city trade match their output cases (so they make no standard output) but make nothing;
// - a completed enemy recipe neither strikes nor beats the enemy;
// - a completed city recipe leaves the city as it was;
// - the acting card suffers no counter-strike, and a witch, familiar or spell spent by its
//   recipe stays on the board.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/crafting.h"

namespace crafting {

void herbalist(knl::Frame&, Completion&) {}
void terrain_recycler(knl::Frame&, Completion&) {}
void village_upgrade(knl::Frame&, Completion&) {}
void dark_ritual(knl::Frame&, Completion&) {}
void city_trade(knl::Frame&, Completion&) {}

void enemy_strike(knl::Frame&, Completion&) {}
void enemy_defeat(knl::Frame&, Completion&) {}
void city_actions(knl::Frame&, Completion&) {}
void aftermath(knl::Frame&, Completion&) {}

} // namespace crafting
