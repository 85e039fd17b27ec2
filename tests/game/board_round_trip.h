// The round-trip check of a saved board: a slot file loaded the way a player loads it and saved
// again must hold the same cards, each with the same record (place, depth, state, the key of the
// card below, timers and every other saved value). A board that forks or loses a link on loading
// comes back with cards moved, restacked or cut loose, and the check names them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/game/scenario_player.h"

namespace board_round_trip {

// The card records of a slot file's text, each as its plain JSON text (keys in the file's order).
// A text that is no slot file gives none and sets *error.
std::vector<std::string> CardRecords(const std::string& slot_text, std::string* error = nullptr);

// What differs between the cards of two slot files' texts: each record of one that the other
// lacks, with the nearest record of the same key beside it and the fields that differ. Empty when
// both hold the same cards.
std::string BoardDifferences(const std::string& before, const std::string& after);

// The saved run of the first slot loaded from the title (Play, the used slot) and saved again at
// the end of the frame in which its cards have found their stacks and slots, before any rule of
// theirs has run; answers the slot file's text before and after. The save is made with the
// game's own save_game; the transition into the board holds play then, and save_game refuses
// while play is held, so the hold is let go around that one call.
struct Trip {
    std::string before, after;
    int frames = 0;  // the frames from the slot's click to the restore
};
// With `settle` the save waits that many frames more after the restore.
Trip LoadAndSaveAgain(scenario_player::Player& p, int settle = 0);

// A save area (names as scenario_player::DataHomeFiles gives them) booted, its first slot loaded
// and saved again (see LoadAndSaveAgain); the differences between the two slot files, or the
// failure to get there.
std::string RoundTrip(const std::map<std::string, std::string>& save_area);
// The same for the save area kept under tests/game/<folder>/.
std::string RoundTrip(const std::string& folder);
// The same for a kept save area whose board the load mends (stacks saved with two cards on one
// card): the board as the first load and save left it, loaded and saved once more.
std::string RoundTripOfTheMendedBoard(const std::string& folder);

} // namespace board_round_trip
