// The player bot's heals beyond the heal spell: the chef witch's honeyed treats (a gem fruit and a
// ninth honey cooked in her cauldron, then eaten by a hurt witch card for two hit points, with no
// silversage or reagents spent), the lands a terrain recycler turns into the heals' reagents, and
// the recycler's slot, which it keeps once it holds it.
#pragma once

#include <string>

#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace bot::heals {

// The heals' moves, in their order; whether one was made: a building or village found with its
// production switched off is switched on again; a heal's material (or, while an enemy stands, a
// fireball) buried in a pile of other cards is taken out of it; then, for the chef only, a hurt witch eats a treat (a
// familiar, once the witch is whole and more than one treat lies ready), and a free witch card
// (an idle familiar first) cooks the next treat.
bool Moves(scenario_player::Player& p, road::Hands& h);

// Where a trade slot (the trader's or the hub's) offers reagents while the heal is known and the
// board holds fewer than the heals' store of them (HealsReagents), before the late road (which
// keeps a store of its own, road::Stock): one purchase with Shift and a click, which the chests'
// stardrops pay for too. Whether a move was made.
bool LayInReagents(scenario_player::Player& p, road::Hands& h);

// The reagents the heals keep on the board before the late road once the heal is known.
int HealsReagents(scenario_player::Player& p);

// How many cards of a key the heals keep from the Sell button: eight silversage once the heal can
// be cast (all of it once the south is open), the reagents laid in for the heals (HealsReagents),
// and the chef's ingredients and treats (0 for any other key).
int Reserve(scenario_player::Player& p, const std::string& key);

// The rank of a blueprint among those built, given the rank it has otherwise: the chef's cauldron
// comes right after the herbalist once a treat's ingredients lie on the board.
int BuildRank(scenario_player::Player& p, const std::string& blueprint, int rank);

// Whether the chef's cauldron is still to be built while a treat's ingredients lie on the board:
// its three crystals are then kept out of the mana extractor.
bool CauldronWaits(scenario_player::Player& p);

// Whether a witch's job (put_the_witch_to_work's "raise <product>") raises one of the heals'
// makers: the herbalist, the terrain recycler, the chef's cauldron.
bool RaisesAHealsMaker(const std::string& job);

// Whether a building works outside any village slot and is never put into one (the cauldron).
bool Unslotted(const std::string& key);

// How many lands are kept from the Sell button for the terrain recycler: while the heal is known,
// every two of them are a heal's reagent.
int LandsKept(scenario_player::Player& p, bool heal_known);

// Whether a terrain recycler holds a slot that the road's room-making would hand back to an
// alchemist laid aside for it (and sell the recycler): the heals' reagents come before a second
// alchemist's potions, so no room is made while nothing but alchemists waits.
bool RecyclerKeepsItsSlot(scenario_player::Player& p);

// Whether a carry between the two cards can show both in the window at once, the view centred
// between them: a drag wants both its ends in sight, and on a board of two widenings the bought
// reagents may lie thousands of units from the heal's blueprint.
bool WithinReach(scenario_player::Player& p, double a, double b);

// The view panned with the direction keys until the board point shows near the window's middle
// (the view's own pan stops as soon as a point is in sight, at its edge, where a drag from it to
// a card half a window away leaves the window).
void CentreOn(scenario_player::Player& p, double x, double y);

// The view centred between the two cards (CentreOn) unless both already show.
void CentreBetween(scenario_player::Player& p, double a, double b);

// How far the cards lying on the card reach below it: a pile needs that much room under its
// bottom card wherever it is put down.
double ReachBelow(scenario_player::Player& p, const scenario_player::Card& c);

// The card (with what lies on it) carried toward the card `near` in hops, each from one free spot
// in sight to another, until the two are within reach of one carry; whether they are. A hop that
// gets no nearer ends it.
bool BringWithinReach(scenario_player::Player& p, double id, double near);

// The board point of a card's production switch (a slotted building's, a village's), where a
// press switches its production on or off.
void SwitchAt(scenario_player::Player& p, double id, double* x, double* y);

// A line a day for a trace of a lost run: each herbalist, terrain recycler and cauldron, whether
// it stands in a slot, what lies on it and its work's timer.
void Trace(scenario_player::Player& p);

} // namespace bot::heals
