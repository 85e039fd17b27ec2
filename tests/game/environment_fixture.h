// Helpers of the environment tests: decorations made in the running board room, the draw
// manager's list gathered again, the view centre, and a camera held still.
#pragma once

#include "engine/script/knl/knl.h"
#include "tests/game/board_room.h"

namespace environment_fixture {

// A new instance of the object on the layer "Environment"; its id.
knl::Value MakeDecoration(scenario::Scenario& s, int object, double x, double y);
// Empties the draw manager's list, so that its next draw gathers every decoration there is now.
void RebuildList(scenario::Scenario& s);
// Removes every mist (the rooms place some of their own).
void ClearMists(scenario::Scenario& s);

struct Centre {
    double x = 0, y = 0;
};
// The board point at the centre of view 0, as the manager measures from it.
Centre ViewCentre(scenario::Scenario& s);

// The board room with the camera's step and the playable space's step replaced by nothing, so
// the view, the camera distance and the playable area stay as the test sets them.
board_room::Setup HeldCamera(int room = 1);

} // namespace environment_fixture
