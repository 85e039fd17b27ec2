// The fixture game of the text library: its three shaders at the asset indices the library
// takes them from, a described font, small fonts whose descriptions a test writes, the
// library's scripts and their start-up code, run through the real start-up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"

#include "tests/support/scenario/scenario.h"

namespace folio_fixture {

// The options of a scenario over the fixture: its manifest and the game's table. files are
// written beside the data file (description files of the fonts fCase0 to fCase5); with
// colours_first the colour table's start-up code runs before the library's.
// With real_layout the library's own generator lays texts out and the game's standard text
// shader draws them; otherwise a stand-in layout, driven by fx_plan_* globals, makes models.
scenario::Options Options(const std::map<std::string, std::string>& files = {}, bool colours_first = false,
                          bool real_layout = false);
// What the fixture's text object does in its Draw event (nothing when empty); Options resets it.
std::function<void()>& DrawEvent();

// The soak: one frame that makes a model (an owner of a vertex buffer) nobody keeps and runs
// the clean-up. StartSoak sets the stand-in layout's plan; LiveVertexBuffers asks for a full
// collection, lets the clean-up visit every registration and answers how many are left.
void StartSoak(scenario::Scenario& s);
void SoakFrame(scenario::Scenario& s, int n);
int LiveVertexBuffers(scenario::Scenario& s);

// A call by name that must succeed (a failure is reported and gives undefined).
knl::Value Call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args = {});
// target.name(args...), through the fixture's fx_call_method.
knl::Value CallMethod(scenario::Scenario& s, const knl::Value& target, const std::string& name,
                      const std::vector<knl::Value>& args = {});
// A global that must be readable.
knl::Value Global(scenario::Scenario& s, const std::string& name);
// A struct's member by name.
knl::Value Member(scenario::Scenario& s, const knl::Value& target, const std::string& name);

} // namespace folio_fixture
