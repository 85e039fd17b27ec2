// What the scenario tests share: a game of the fixture's code from a manifest's text, and the
// lines of a log that start with a prefix.
#pragma once

#include <string>
#include <vector>

#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"

namespace fixture {

inline scenario::Options game(const std::string& manifest)
{
    scenario::Options o;
    o.manifest_text = manifest;
    o.game = &k_knl_game;
    return o;
}

inline std::vector<std::string> lines_starting(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace fixture
