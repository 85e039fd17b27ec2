// The fixture game of the game-utility scripts: stand-ins for the objects the scripts act on
// (oCamera, oFamiliarTracker, oCard, oWall, oHaze) at the game's own object indices, an arc
// drawer, two sounds, and a script that runs another with an instance as self. Its manifest
// lists the game's utility scripts and their global-script initialisers, whose code comes from
// the game's table.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scenario/scenario.h"

namespace utilities_fixture {

struct Shape {
    int32_t room_width = 1920;
    int32_t room_height = 1080;
    bool views = true;           // view 0 shows the whole room
    bool familiar_tracker = true;  // an oFamiliarTracker in the room
};

// The options of a scenario over the fixture: its manifest, the game's table and the rows of
// the fixture's own code.
scenario::Options Options(const Shape& shape = {});

// The game's utility scripts, in the manifest's order (each file's scripts in source order).
const std::vector<std::string>& GameScripts();

// Object indices of the fixture (the stand-ins have the game's).
int32_t ArcObject();
int32_t SoundBeep();
int32_t SoundSong();

} // namespace utilities_fixture
