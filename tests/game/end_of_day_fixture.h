// The night in the game as it ships: the board room of kilnary's own data file with a witch card,
// stand-in enemies the night counts, and helpers that end a day through the day clock, follow the
// night frame by frame and compare what a test writes with a golden text file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/board_room.h"

namespace night_fixture {

// The board with the clock free to run (no tutorial hold) and a witch card registered as the
// witch, of the hit points and armour given.
struct Night {
    std::unique_ptr<scenario::Scenario> s;
    knl::Value witch;
    scenario::Scenario& operator*() { return *s; }
    scenario::Scenario* operator->() { return s.get(); }
    explicit operator bool() const { return s != nullptr; }
};
Night Board(board_room::Setup setup = {}, double hp = 10, double armour = 0);

// A global's value; a global set.
knl::Value G(scenario::Scenario& s, const std::string& name);
void SetG(scenario::Scenario& s, const std::string& name, const knl::Value& v);
// An instance's variable (it must be readable); one set.
knl::Value V(scenario::Scenario& s, const knl::Value& instance, const std::string& name);
void SetV(scenario::Scenario& s, const knl::Value& instance, const std::string& name, const knl::Value& v);
int Count(scenario::Scenario& s, int object);
// The first instance of the object (noone, -4, when there is none).
knl::Value First(scenario::Scenario& s, int object);

// A card made by create_card face up and unstacked at (x, y): the newest oCard.
knl::Value NewCard(scenario::Scenario& s, const std::string& key, double x, double y);
// Puts the card into a slot of the village card (a slot object of its own, placed nowhere).
void InSlot(scenario::Scenario& s, const knl::Value& card, const knl::Value& village);
// Stand-in enemies for the night's count: blockers with the card variables that
// count_violent_enemies reads, listed as the enemies.
void Enemies(scenario::Scenario& s, int count);

// Ends the day through the day clock so that the night begins with `day` as the new day; answers
// the night's instance.
knl::Value Nightfall(scenario::Scenario& s, int day);

// One line a frame in which the night's step, its message's target or its hits change, and a last
// line when the night is gone: "frame step timer textAlpha hits armour hp". Runs at most
// `frames` frames.
std::vector<std::string> Trace(scenario::Scenario& s, const knl::Value& witch, int frames);

// The steps the night passes through until it is gone (at most `frames` frames).
std::vector<std::string> Steps(scenario::Scenario& s, int frames);

// The sounds started since the mark, by index.
std::vector<int> SoundsSince(const scenario::Scenario& s, size_t mark);

// Compares the lines with tests/golden/scenario/<name>; writes them instead when
// KILNARY_UPDATE_GOLDENS is set.
void MatchesGolden(const std::vector<std::string>& lines, const std::string& name);

} // namespace night_fixture
