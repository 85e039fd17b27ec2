// The fixture game of the input library: the library's script files as the game lists them, the
// game's input manager (its begin step runs input_tick) in a small room, run through the real
// start-up by the scenario harness.
#pragma once

#include <map>
#include <string>

#include "tests/support/scenario/scenario.h"

namespace input_fixture {

// The options of a scenario over the fixture; files are put among the game's included files.
scenario::Options Options(const std::map<std::string, std::string>& files = {});

} // namespace input_fixture
