// Scenario files: a game, its set-up and a timeline of input and checks, run by the scenario
// runners (kilnary-scenario). The format is in README.md beside this file.
#pragma once

#include <iosfwd>
#include <string>

struct CompiledGameTables;

namespace scenario {

struct FileOptions {
    bool update_references = false;
    std::string output_directory;  // for failed comparisons; "" = the working directory
};

// Runs the scenario file with a game's code table (null: a game without code), printing the
// game's log, the audio calls and a line per check. Answers 0 when every check held, else 1
// (after naming the first failed frame, what was expected and what came).
int RunFile(const std::string& path, const CompiledGameTables* game, const FileOptions& options, std::ostream& out);

// A runner's main: [--update-references] [--output DIR] SCENARIO.json.
int Main(int argc, char** argv, const CompiledGameTables* game);

}  // namespace scenario
