// Helpers of the village and wall tests: instances of the board room read by id, listed in the
// order they were made, and the cards made since a point.
#pragma once

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace villages_fixture {

// A variable of the instance; it must be readable.
knl::Value Get(scenario::Scenario& s, const knl::Value& instance, const char* name);
double Num(scenario::Scenario& s, const knl::Value& instance, const char* name);
bool Exists(scenario::Scenario& s, const knl::Value& instance);
// Every instance of the object, oldest (lowest id) first.
std::vector<knl::Value> All(scenario::Scenario& s, int object);
// The newest card's id (0 without cards), and the keys of the cards made after it, oldest first,
// with their x when asked.
double LastCard(scenario::Scenario& s);
std::vector<std::string> KeysAfter(scenario::Scenario& s, double since, std::vector<double>* xs = nullptr);

} // namespace villages_fixture
