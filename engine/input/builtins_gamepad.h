// The gamepad group's built-ins and the registrar that loads the controller mapping database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Supplies the 30 rows of the gamepad group.
void Gamepad_SupplyBuiltins();
// The gamepad registrar: empties the mapping database and loads it again from the gamepad
// system's own mappings, "gamecontrollerdb.txt" (save area, else bundle) and the environment
// variable SDL_GAMECONTROLLERCONFIG.
void Gamepad_RegisterBuiltins();
// Adds the system's mapping strings to the database with their GUIDs in the database's form
// and their platform taken as this one. They are parsed when the database is first read (the
// system gives several hundred, and a game played without a pad never reads them).
void GamepadMappingDB_AddSystemMappings(std::vector<std::string> mappings);
