// The board fixture game: a 1920 x 1080 room (index 1) with the layer "Instances", the game
// manager (which loads the shipped text table and card table, or the card table given, and
// builds the card lists), an oPlayableSpace over the whole room, one each of oWall, oHaze,
// oNoLanding and oVillageOutline parked outside the room until a test moves them, and the pause
// menu oPause (closed), with the effect objects (and the puff sprite) a card's sparkle and burst make. Objects, the card-sized sprites (150 x 200), the card creation sounds and
// the chest's click sit at the game's own indices; the playable space and the markers use a
// one-pixel sprite, so their scale is the size they cover. Every script of the game is listed and
// runs the game's code; the card helpers' initialiser binds their globals.
#pragma once

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace board_fixture {

// The fixture with the shipped card table, or the table given; with `card_destroy`, oCard has a
// destroy event that runs it.
scenario::Options Options(const std::string& card_table = "", KnlFunction card_destroy = nullptr);

// Moves the first instance of the object so that it covers w x h pixels from (x, y) (the
// one-pixel sprite's objects; a card-sized object is scaled by w and h instead).
void Cover(scenario::Scenario& s, int object, double x, double y, double w, double h);

// create_card by name with its eight arguments, run by the global object (no card creates it)
// or, when `creator` is an instance, by that instance. An argument left undefined takes its
// default. Answers the new card: the last oCard made, or undefined when the call failed.
struct Create {
    std::string key{};
    double x = 960, y = 540;
    knl::Value animateJump = false;
    knl::Value autoStack{}, applyEffects{}, stackTarget{}, isDuplicate{};
    knl::Value creator{};
};
knl::Value CreateCard(scenario::Scenario& s, const Create& c);
// The same with the first argument as given (a list handle, a variable name).
knl::Value CreateCardFrom(scenario::Scenario& s, const knl::Value& key_or_list, const Create& c);

// A variable of an instance, which must be readable.
knl::Value Var(scenario::Scenario& s, const knl::Value& instance, const std::string& name);
// Number of oCard instances.
int Cards(scenario::Scenario& s);
// The audio calls logged since `mark`, each without its frame ("audio_play_sound(9, 0, 0) = 400001").
std::vector<std::string> AudioSince(const scenario::Scenario& s, size_t mark);

} // namespace board_fixture
