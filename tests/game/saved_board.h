// Save areas made for a test from one the recorded run to victory keeps: the same run, the same
// game-state record, but a board of the test's own cards, so that a test starts where a player
// who saved such a board would, by loading it from the title.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace saved_board {

// A card as its record saves it: placed on the board at (x, y) unless `fields` says otherwise.
// `fields` are record keys and their values as JSON texts ("\"stacked\"", "-1", "2.5").
struct SavedCard {
    std::string key;
    double x = 0, y = 0;
    std::map<std::string, std::string> fields;
};

// The save area kept under tests/game/<folder>/ with its first slot's board replaced: the saved
// cards of the keys in `keep` stay (every card of each), every other card goes, and `cards` are
// added, each record made from the saved record of a plain card with its own key, place and
// fields. `state` gives game-state record keys their JSON texts ("dayTimer": "0").
std::map<std::string, std::string> SaveAreaWith(const std::string& folder, const std::vector<std::string>& keep,
                                                const std::vector<SavedCard>& cards,
                                                const std::map<std::string, std::string>& state = {});

} // namespace saved_board
