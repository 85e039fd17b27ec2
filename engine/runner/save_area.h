// Where a game keeps its saves: $XDG_DATA_HOME/<project name>/ (by default
// ~/.local/share/<project name>/), with "/" separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The save-area directory for a project name, ending in "/". The name comes from the game
// data file, so it is kept to one path component: "/" becomes "_" and an empty, "." or ".."
// name becomes "_". Falls back to the working directory's "./<name>/" when neither
// XDG_DATA_HOME nor HOME is set.
std::string SaveArea_Directory(const char* project_name);
// Creates the directory and its parents; false when it cannot be made.
bool SaveArea_Create(const std::string& directory);

// ---- whole files of the running game ----
// The loaded game's save area (SaveArea_Directory of its project name).
std::string SaveArea_GameDirectory();
// A file name inside the save area: relative, with no empty, "." or ".." component, so a
// script's name can never reach outside it. False refuses the name.
bool SaveArea_ResolvePath(const char* name, std::string* path);
bool SaveArea_FileExists(const char* name);
bool SaveArea_LoadFile(const char* name, std::vector<uint8_t>* bytes);
// Writes the bytes as the whole file, making the save area and the name's directories.
bool SaveArea_WriteFile(const char* name, const void* bytes, size_t length);
// The program area: the directory of the game data file, read only, with the same name rules.
bool BundleArea_FileExists(const char* name);
bool BundleArea_LoadFile(const char* name, std::vector<uint8_t>* bytes);
