// Generating the game's C++ view of the manifest: asset constants and the table of compiled
// functions, so the data file and the game code cannot drift apart.
#pragma once

#include <string>

namespace datapack {

struct Manifest;

// Texts of the three generated files.
std::string generate_assets_header(const Manifest& manifest);
std::string generate_functions_header();
std::string generate_functions_source(const Manifest& manifest);

// Writes knl_assets.h, knl_functions.h and knl_functions.cpp into dir, leaving a file alone
// when its text is unchanged (so builds do not recompile for nothing).
bool write_generated_code(const Manifest& manifest, const std::string& dir, std::string* error);

} // namespace datapack
