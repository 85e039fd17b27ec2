// The player's way through the shipped game's screens, shared by the screen tour and the tests that
// look at one screen as a player meets it: the game started at a window size, the title, the menus'
// rows, the save slots and the board reached by keys, and a screen taken with the texts and
// sprites its frame drew.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"

namespace screen_walk {

// The game at one window size (the display's size: the window fits it), from the save area given.
std::unique_ptr<scenario::Scenario> Start(int width, int height, const std::map<std::string, std::string>& data_home,
                                           int seed = 3);

// The screen as the window shows it now, drawn afresh over a few frames: the frame and what it drew.
struct Screen {
    scenario::Image image;
    std::vector<screen_checks::DrawnText> texts;
    std::vector<screen_checks::DrawnSprite> sprites;
};
Screen Take(scenario_player::Player& p);

// The pointer at the window's corner, out of every screen's way.
void Park(scenario_player::Player& p);

// The title shown and taking input (its opening sequence over).
bool TitleReady(scenario_player::Player& p);

// The menu object's input delay run out.
bool Idle(scenario_player::Player& p, const std::string& object, int limit = 120);

// The title's entry of that name chosen with the arrow keys and Enter.
void TitleEntry(scenario_player::Player& p, const std::string& name);

// Escape on the board. The pause menu keeps a picture of the board taken as it opens: the frames
// are drawn while it is taken.
void PauseTheGame(scenario_player::Player& p);

// A row of a menu object chosen with the arrow keys.
void MenuRow(scenario_player::Player& p, const std::string& object, int row);

// The game started and its title waited out, the pointer out of the way. Drawing is off until a
// screen is taken.
void ToTheTitle(scenario_player::Player& p);

// Play on the title, and the save slots waited for until they take input.
void ToTheSlots(scenario_player::Player& p);

// A used slot chosen: the board room once its transition is over.
void IntoTheBoard(scenario_player::Player& p);

// The first save slot continued from the title with the keys: the board once its transition is
// over and thirty frames more.
void ContinueTheFirstSlot(scenario_player::Player& p);

// A spell bought the player's way, by potions, until the spell choice opens: each potion a press
// takes carried to the button bar's Spells button; then, should the rest of the price lie only in
// potions a press does not reach (one come down squarely on a building in its slot, where the
// building answers every press), Shift and a click on the button, which pays from the board.
// `dragged` counts the potions the carried stacks paid, `why` tells what was missing.
bool BuyASpell(scenario_player::Player& p, int* dragged, std::string* why);

}  // namespace screen_walk
