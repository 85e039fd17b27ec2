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

// A building the road needs working given a slot where it works: a forge of the Ancient Waypoint
// (the armory, the blacksmith, the void workshop) while what it forges is still to come, the
// capri pen while a capri is on the board and horns are wanted, and a first waypoint while no
// capri has been found and no waypoint stands in a slot (only a slotted waypoint lifts the
// explore cards to the level whose finds hold the capri). A village of makers that holds what
// works anywhere (a waypoint, a familiar home) while a bottle village, where makers make nothing,
// has a free slot has it moved there whenever a maker waits for a slot, and the road's building
// takes the freed slot at once. Where neither frees a slot, an alchemist while another works (or
// a second crystal quarry over a store of crystals) is laid aside for it, and for a waypoint the
// capri pen once no horn is wanted, with the capri it keeps. On the bot's own
// day-sixty boards the capri pen lay in a corner with three capri beside it for thirty days while
// a bottle village's five slots stood empty.
bool SeatTheRoad(scenario_player::Player& p, Hands& h);

// An explore card bought below the explore level (before a waypoint stood in a slot) sold while
// the capri is still to be found: no card is bought while one lies on the board, and only the
// first level's finds hold the capri (the first of them always does).
bool FreshExploreCard(scenario_player::Player& p, Hands& h);

// An explore card that came down on another card (a pile of stardrops, say) put apart: no one
// works it there, and no other is bought while it lies on the board. On the bot's seed-9 board
// of day sixty the explore card lay on a pile of sixteen stardrops to day ninety, and the capri,
// which only explore finds bring, never came.
bool FreeTheExploreCard(scenario_player::Player& p, Hands& h);

// A quest that came down on another card carried off it with what lies on it: a quest works
// only from its own stack's bottom, and the card under it is blocked as well. On the bot's seed-9
// board a golden wonder quest lay on a slotted First Waypoint for thirty days with the
// stardrops fed to it, so that neither the quest nor the Second Waypoint, which takes that
// waypoint alone, was ever made, while seventeen horns piled up beside them.
bool LiftQuests(scenario_player::Player& p, Hands& h);

// A scarce material of the road (a gem heart or shard, a capri or its horn, a moondrop, the
// umbral mana, void salts and cores, a sword or a shield) that lies in a pile of other cards with
// no blueprint or building under it is dug out: what lies on it is put apart, then the card
// itself, so that it lies alone where a recipe's move finds it. On today's seed-12 board the
// Third Waypoint's blueprint, both Second Waypoints and the gem heart lay ready for eleven days
// while the heart was buried under a crystal and a meadow on a ruins.
bool UnburyMaterials(scenario_player::Player& p, Hands& h);

// The side of the board (-1 the left, 1 the right, 0 neither) whose wall a village slot lies so
// near, or beyond, that a card put down in it is pushed back onto the board, where it comes down
// on whatever lies there (the neighbouring slot's stack) instead of in the slot. A village's
// upgrades add slots on its right, and a village founded near the right wall grows past it.
int WallOf(scenario_player::Player& p, double slot);

// Whether a village slot lies below the board's floor (or so near it that a card put down in it
// is pushed back onto the board): a village founded at the bottom wall has its row of slots
// beyond it. On seed 2's board of day 125 a ruins village lying there held four such free
// slots, the first village the bot slotted into; 71 slot moves failed in seven days, the gem
// forge's among them, and with nine gem shards at hand no heart was made for the trade hub.
bool BelowTheFloor(scenario_player::Player& p, double slot);

// The free slot of a village furthest from the board's left wall of those a card put down in
// stays in (-1 when it has none): a village founded near a wall, or grown toward one by its
// upgrades, has slots at it. With `walled`, one at a wall when that is all the village has free
// (the village is then carried away from the wall, its buildings with it). Never one below the
// floor.
double FreeSlot(scenario_player::Player& p, double village, bool walled = false);

// A village whose slotted buildings lie at or beyond a wall (or below the floor) carried back onto
// open board until every slot of its row lies inside: the game pushes a building in such a slot
// back inside the wall, onto its neighbours', and a card let go on one comes down on whichever of
// them lies on top. Seed 13's forest village lay against the left wall from day 60 with its
// herbalist, alchemist and terrain recycler on one spot; each land carried to the recycler came
// down on the herbalist's silversage, no reagents were made, and the witch fell on day 78 with
// eight lands the recycler takes lying about. Whether a move was made.
bool BringVillagesOffTheWalls(scenario_player::Player& p, Hands& h);

// On a crowded board, the smallest loose pile of a common resource (stardrops, crystals, mana,
// potions, horns, dews, bones, the heals' materials, the road's salts, moondrops, shards and
// pages, embers) carried onto the biggest of its kind that still has room: a
// sale's or a building's new cards start piles of their own, and on the bot's seed-13 board of
// day seventy-three 263 stardrops lay in 39 piles and crystals in 12, a third of the board's
// spots, while builds and purchases failed for want of a free spot to put a card down. Only from
// 120 cards on: on a smaller board the moves it takes go before the witch's work of the day.
bool GatherPiles(scenario_player::Player& p, Hands& h);

// A pile of resources of more than one kind (a quarry's crystals come down
// on the nearest pile, a sale's stardrops too), or common goods on a land, is sorted a run at a
// time: the run of one kind on top goes onto a pile of its own kind with room, else apart. Seed
// 19's board of day 104 held horns and crystals piled on embers, and its board of day 120
// twenty-three crystals on a barrens, where no count of a kind's surplus saw them and no recipe's
// move found them.
bool SortMixedPiles(scenario_player::Player& p, Hands& h);

// Whether a recipe that makes `product` from `inputs` (its first the card it is worked from)
// leaves the crystals a forge of the Ancient Waypoint (the void workshop, the blacksmith, the
// armory: a gem heart and five crystals each) still waits for: while one of them is still to be
// built for its arm, no other recipe takes a crystal from the five at hand, those lying loose or
// on a blueprint; and a forge whose arm lies on the board already takes its five only from beyond
// those of a forge whose arm does not (the chaos witch's blacksmith waits for swords she takes up
// herself, beside the Ancient Waypoint's). The mana extractor takes three at a time from two
// quarries' crystals, so that on seed 12's board of day 100 five never lay at hand together and
// the armory waited in the book to day 125, with four gem hearts, four umbral mana and the rest
// of the Ancient Waypoint's materials in store.
bool SparesTheForgesCrystals(scenario_player::Player& p, const std::string& product, const std::vector<std::string>& inputs);

// Whether a forge of the Ancient Waypoint's (the void workshop, the blacksmith, the armory) built
// from `inputs` leaves a gem heart for the trade hub while none stands, its blueprint learned or
// still to come: the hub sells gem shards five for ten stardrops, and the umbral mana the forges
// are for, so that its heart makes the forges' hearts, while no other card gives the Ancient
// Waypoint's blueprint but at random. On seed 5's board of day 103 the void workshop, its five
// crystals kept, took the one heart on the board, and the hub, learned days later, had none.
bool LeavesTheHubAHeart(scenario_player::Player& p, const std::string& product, const std::vector<std::string>& inputs);

// The spell choice's rank of a key that nothing else ranks (rank 0): a spell purchase offers three
// keys drawn from every blueprint whose prerequisites are learned, so each key learned that opens
// no new one leaves the road's next blueprint a better chance in the next offer, and each that
// opens several leaves it a worse one. Such a key is ranked below zero by how many keys it
// opens (the rites, of which an offer holds one at most, count as one). On the bot's own
// day-sixty boards a dozen keys the road never builds stood in the pool beside the Third
// Waypoint's blueprint, which came twenty days after its prerequisites were learned. The gem
// quarry's blueprint, which the road's table of depths does not reach (its shards become hearts
// at the forge), ranks with the road's first buildings; the dark ritual's, which consumes the
// village it stands in, ranks last.
int SpellRank(scenario_player::Player& p, const std::string& key, int rank);

// Whether the next purchase may offer a key on the road's way: a blueprint of the road's, or a
// prerequisite one still waits for, at any depth. Counted by the road's blueprints alone, seed
// 17's celestial witch of day 100, four Second Waypoints standing, waited for the Third
// Waypoint's blueprint with the nexus village's, its last prerequisite, open in a pool of
// seven, and bought her spells only at three prices' worth of potions.
bool RoadSpellOpen(scenario_player::Player& p);

// The gem hearts the road's buildings still to be built take beyond the hearts in store and the
// shards on the board (three to a heart): the trade hub's, the two Third Waypoints' and those of
// the forges whose arms are awaited.
int HeartsShort(scenario_player::Player& p);

// The potions the next spell still costs: the Spells button's price (its base, and a step for
// each few spells bought, as the settings' rate has it) less the credit it holds; -1 with no
// button on the board.
int SpellPrice(scenario_player::Player& p);

// Whether the potions lying loose pay the rest of the next spell's price (its price less what the
// Spells button holds in credit) and two more spells, so that the purchase goes before the day's
// tidying, the witch's work, the blueprints' assembly and the goods' purchases (right after the
// fights), which may sell the spellbook for stardrops move after move or fill the day: the bot buys
// spells last in its order, and on a board of day sixty twenty-six potions lay loose for three
// days while such sales went first, the Third Waypoint's blueprint waiting in the pool; seed 1's
// celestial witch of day 100, her road waiting for the void workshop's and the armory's
// blueprints, made her first payment on day 105 with sixteen potions loose on day 100 and sixty on
// day 102. One spell's worth while a blueprint of the road's, or a key one of them still waits
// for (the gem forge's, the magnet's, the spell archive's, the nexus village's on the way to the
// Third Waypoint's), lies open in the pool. Only once the Second Waypoint's blueprint is learned.
bool SpellDue(scenario_player::Player& p);

// Whether the witch may begin the Ancient Waypoint's raise now: its materials go onto its
// blueprint at any hour, but the raise takes most of a day's light (its recipe's time less the
// spells of advancement's share, counted in the day's own time, whatever the clock's speed), so
// the witch begins it only where what is left of the day holds all of it, with the clock at its
// fast speed (her wait for her work is of so many frames). Begun at dusk, the work ran on over the
// night, and the next morning's moves took its stack apart: on seed 5's board of day 115 the
// witch was put on the blueprint at nightfall on days 115 and 117, and the waypoint rose on day
// 118 with every material at hand from day 115.
bool LightForTheAncientWaypoint(scenario_player::Player& p);

// One line of the trace each morning: the potions on the board, the next spell's price, the
// pool's size, and the keys on the road's way to its blueprints not yet learned (those open marked).
void TraceSpells(scenario_player::Player& p);

// One line of the trace: the day, the keys offered, the one picked, and how many keys the pool
// held.
void TraceChoice(scenario_player::Player& p, const knl::Value& list, int pick);

} // namespace bot::midroad
