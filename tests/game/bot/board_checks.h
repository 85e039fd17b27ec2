// What must hold of the board at every new day of a bot's run, whatever the bot did: the stacks are
// chains, every card lies on the board with sane numbers, the game's counters agree with the cards
// they count, and a saved board comes back the same when it is loaded and saved again.
#pragma once

#include <string>

#include "tests/game/scenario_player.h"

namespace bot {

// The chain and place checks, read from the live board: no card names itself or a card above it
// as its card below, no two cards lie on one card, every stacked card lies near its place under
// the card below (no stack strung out across the board), every card lies inside the room, no card's
// place or timers are NaN, and the void shieldlings' counter equals the shieldlings on the board.
// Empty when all hold; otherwise one line per broken rule.
std::string BoardFaults(scenario_player::Player& p);

// Save and Quit from the pause menu, then the slot loaded from the title and saved again the
// moment its cards have settled (board_round_trip::LoadAndSaveAgain); the differences between the
// two slot files (empty when the board came back the same) and the cards seated in a slot before
// the save but not after the load, or the other way, or what kept the trip from finishing.
// The run goes on from the loaded board, at the normal speed of a loaded run.
std::string SaveLoadSaveFaults(scenario_player::Player& p);

} // namespace bot
