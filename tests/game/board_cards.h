// A test fixture on the board room of the game as it ships (board_room.h) for tests of cards
// acting there: cards made by create_card from the shipped card table, their variables and the
// game's globals read and set by name, and the pointer moved to board points with its left button
// pressed and let go through the window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace board_cards {

class BoardCards : public ::testing::Test {
public:
    // The board room after its first frame, with the pointer moved once (the player's input source
    // follows the device used first).
    void SetUp() override;

    scenario::Scenario& s() { return *game; }
    // A variable of the instance, which must be readable; as a number; as text.
    knl::Value var(const knl::Value& instance, const char* name);
    double num(const knl::Value& instance, const char* name) { return var(instance, name).real(); }
    std::string text(const knl::Value& instance, const char* name) { return var(instance, name).text(); }
    void set(const knl::Value& instance, const char* name, const knl::Value& v);
    knl::Value global(const char* name);
    void set_global(const char* name, const knl::Value& v);
    bool exists(const knl::Value& instance);
    int count(int object);
    // The cards of the key, in instance order, and how many there are.
    std::vector<knl::Value> all_of(const std::string& key);
    int cards_of(const std::string& key) { return int(all_of(key).size()); }
    // create_card by name, made by the game manager: laid on `target` when one is given, leaping
    // to a free spot when `jump` is set, never drawn to a stack by itself; the card.
    knl::Value make(const char* key, double x, double y, const knl::Value& target = knl::Value(), bool jump = false);
    // The pointer onto a board point, seen by the camera's next draw.
    void point(double x, double y);
    // Takes hold of the card at (from_x, from_y), carries it to (to_x, to_y) over a few frames, and
    // lets go there.
    void drag(double from_x, double from_y, double to_x, double to_y);
    // The game's log (show_debug_message) since a mark: the lines holding the part.
    size_t mark() const { return game->log().size(); }
    int lines_since(size_t from, const std::string& part);

    std::unique_ptr<scenario::Scenario> game;
};

} // namespace board_cards
