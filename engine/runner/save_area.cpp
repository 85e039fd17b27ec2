// The save area under the XDG data directory.
#include "engine/runner/save_area.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/console.h"
#include "engine/datafile/game_data.h"

namespace {
bool g_directory_reported = false;

std::string component(const char* name) {
    std::string out = name != nullptr ? name : "";
    for (char& c : out)
        if (c == '/') c = '_';
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}
}  // namespace

std::string SaveArea_Directory(const char* project_name) {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = ".";
    }
    if (base.back() != '/') base += '/';
    return base + component(project_name) + "/";
}

bool SaveArea_Create(const std::string& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    return std::filesystem::is_directory(directory, ec);
}

std::string SaveArea_GameDirectory() {
    const char* project = GameData().header.project_name;
    std::string directory = SaveArea_Directory(project != nullptr ? project : "");
    // Start-up asks before the game file is read (the temporary directory is checked against
    // the save area), when there is no project name yet: the line waits for the name, so it
    // names the folder the game's files go to, as the file layer sees it (absolute).
    if (!g_directory_reported && project != nullptr && project[0] != '\0') {
        g_directory_reported = true;
        std::error_code ec;
        const std::filesystem::path shown = std::filesystem::absolute(directory, ec);
        StartupTraceConsole().Output("SavePrePend = %s\n", ec ? directory.c_str() : shown.lexically_normal().c_str());
    }
    return directory;
}

void SaveArea_ResetPrefix() { g_directory_reported = false; }
