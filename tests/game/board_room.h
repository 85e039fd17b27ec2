// The board room of the game as it ships: kilnary's data file started through the real
// start-up, the run state set up by name (game_init) and the game sent to room Main through a
// room transition that loads a saved game (so no starting pack lies on the board), where the
// camera, the pointer and the playable space run. Helpers read the camera's view and put the
// pointer on board points.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace board_room {

struct Setup {
    int32_t display_width = 1920;
    int32_t display_height = 1080;
    bool pixels = false;
    // Globals set before game_init runs and the board room starts (options, switches).
    std::vector<std::pair<std::string, knl::Value>> globals{};
    // The room to go to: Main (1) or the title room (2).
    int room = 1;
    // Functions of the test's own that replace the game's of the same name (a step held still).
    std::vector<CompiledFunctionRow> rows{};
    // Included files of the test's own that replace the shipped ones (a text table).
    std::map<std::string, std::string> files{};
    // When set, the default game built in the test's process from this manifest text (the
    // content's, changed by the test) in place of kilnary's data file.
    std::string manifest_text{};
};

// The game in the board room after its first frame there (Create, Room Start, one step and one
// draw); null, with a failed expectation, when it does not get there.
std::unique_ptr<scenario::Scenario> Board(const Setup& setup = {});

// Goes to the room by room_goto and steps the frames: the room changes at the end of the first,
// and the second is the room's first. The board room is entered through a room transition that
// carries a saved game (no starting pack), gone once the frames have run.
void GoTo(scenario::Scenario& s, int room, int frames = 2);

// Makes a room transition that has already reached its target room with the screen clear: it
// waits there `frames` steps (the room's code reads its loadSave meanwhile) and then ends itself
// as a finished transition does. Tests that enter a room by room_goto use it in place of the
// whole fade.
void ArriveBy(scenario::Scenario& s, const knl::Value& transition, int room, int frames = 0);

// A call that must succeed.
knl::Value Call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args = {});
// A variable of the camera, the pointer or another object's first instance.
double Number(scenario::Scenario& s, const std::string& object, const std::string& name);
void Set(scenario::Scenario& s, const std::string& object, const std::string& name, const knl::Value& v);

// View 0's top-left corner.
double ViewX(scenario::Scenario& s);
double ViewY(scenario::Scenario& s);

// The board room in a small window (640x360), its pixels kept or not, and the middle of view 0
// in room units.
std::unique_ptr<scenario::Scenario> SmallBoard(bool pixels, double& centre_x, double& centre_y);

// Where window pixels land in the GUI layer, measured by putting the pointer at two window
// positions (two frames run).
struct GuiMap {
    double x0, y0, sx, sy;
};
GuiMap Measure(scenario::Scenario& s);
// Puts the pointer on a GUI point (seen by the next frame).
void PointerAt(scenario::Scenario& s, const GuiMap& m, double gx, double gy);

} // namespace board_room
