// The fixture game of the text library: its two text shaders at the asset indices the library
// takes them from, the library's scripts and its start-up as the game's global script, run
// through the real start-up.
#pragma once

#include "tests/support/scenario/scenario.h"

namespace folio_fixture {

// The options of a scenario over the fixture: its manifest and the game's table.
scenario::Options Options();

} // namespace folio_fixture
