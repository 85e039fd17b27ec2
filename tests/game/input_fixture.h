// The fixture game of the input library: the library's script files as the game lists them, the
// game's input manager (its begin step runs input_tick) in a small room, run through the real
// start-up by the scenario harness.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace input_fixture {

// The options of a scenario over the fixture; files are put among the game's included files.
scenario::Options Options(const std::map<std::string, std::string>& files = {});

// A call that must succeed (a failure is reported), and its value.
knl::Value Call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args = {});
// A call that must raise; its error text.
std::string ErrorOf(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args = {});
knl::Value Global(scenario::Scenario& s, const std::string& name);
// target.name, and array[index], read through the game's own built-ins.
knl::Value Member(scenario::Scenario& s, const knl::Value& target, const std::string& name);
knl::Value At(scenario::Scenario& s, const knl::Value& array, int index);
bool Contains(const std::vector<std::string>& log, const std::string& line);

} // namespace input_fixture
