// The default game as kilnary has it: the data file beside kilnary with its tables, font and
// controller files, the maker's page and its tutorial clips, bound to the game's table of compiled functions, and
// no-op stand-ins for the object events and room code that no game source defines yet (scripts stay unbound, so a call of one
// that is missing fails by name).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scenario/scenario.h"

namespace scenario {

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void ShippedGameNoCode(CInstance*, CInstance*) {}

// `directory` holds kilnary and its data.win; `game` is the table of kilnary's code.
inline Options ShippedGame(const std::string& directory, const CompiledGameTables& game)
{
    Options o;
    o.data_file = directory + "/data.win";
    for (const auto& e : std::filesystem::directory_iterator(directory)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (ext == ".csv" || ext == ".qj" || ext == ".dat" || ext == ".html" || name == "sdl2.txt") o.files[name] = ReadWholeFile(e.path());
    }
    // The tutorial clips, which the game opens from the folder "videos" below its own.
    if (std::filesystem::is_directory(directory + "/videos"))
        for (const auto& e : std::filesystem::directory_iterator(directory + "/videos"))
            if (e.path().extension() == ".webm") o.files["videos/" + e.path().filename().string()] = ReadWholeFile(e.path());
    o.game = &game;
    for (int i = 0; i < game.row_count; ++i) {
        const CompiledFunctionRow& row = game.rows[i];
        if (row.name && !row.function && std::string(row.name).rfind("knl_Script_", 0) != 0)
            o.rows.push_back({row.name, reinterpret_cast<KnlFunction>(&ShippedGameNoCode)});
    }
    return o;
}

} // namespace scenario
