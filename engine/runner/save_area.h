// Where a game keeps its saves: $XDG_DATA_HOME/<project name>/ (by default
// ~/.local/share/<project name>/), with "/" separators.
#pragma once

#include <string>

// The save-area directory for a project name, ending in "/". The name comes from the game
// data file, so it is kept to one path component: "/" becomes "_" and an empty, "." or ".."
// name becomes "_". Falls back to the working directory's "./<name>/" when neither
// XDG_DATA_HOME nor HOME is set.
std::string SaveArea_Directory(const char* project_name);
// Creates the directory and its parents; false when it cannot be made.
bool SaveArea_Create(const std::string& directory);

// The loaded game's save area (SaveArea_Directory of its project name); the first call of a
// game prints "SavePrePend = ..." on the start-up trace console.
std::string SaveArea_GameDirectory();
// A relaunch's next game prints its save area again.
void SaveArea_ResetPrefix();
