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

// The save-area prefix of the running game: SaveArea_Directory of the data file's project
// name, computed once and cached ("SavePrePend = ..." on the start-up trace console); empty
// while the game has no project name, so that names stay relative to the working directory.
const std::string& SaveArea_Prefix();
// Forgets the cached prefix, so the next game computes its own.
void SaveArea_ResetPrefix();
// Maps a script's file name into the save area (Path_JoinInside): relative names land under
// the prefix, and nothing leads out of it. False refuses the name.
bool SaveArea_ResolveName(const char* name, std::string* path);
