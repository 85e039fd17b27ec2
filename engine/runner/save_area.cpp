// The save area under the XDG data directory, and whole files of the running game in it and in
// the program area.
#include "engine/runner/save_area.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/console.h"
#include "engine/core/file_write.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/launch.h"

namespace {
bool g_directory_reported = false;

std::string component(const char* name) {
    std::string out = name != nullptr ? name : "";
    for (char& c : out)
        if (c == '/') c = '_';
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}

bool regular_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool load(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

std::string bundle_directory() {
    const std::optional<std::string>& game = Launch_GameFile();
    if (!game || game->empty()) return "./";
    std::string dir = std::filesystem::path(*game).parent_path().string();
    return dir.empty() ? "./" : dir + "/";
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
    std::string directory = SaveArea_Directory(GameData().header.project_name);
    if (!g_directory_reported) {
        g_directory_reported = true;
        StartupTraceConsole().Output("SavePrePend = %s\n", directory.c_str());
    }
    return directory;
}

void SaveArea_ResetPrefix() { g_directory_reported = false; }

bool SaveArea_ResolvePath(const char* name, std::string* path) {
    return Path_JoinInside(SaveArea_GameDirectory(), name, path);
}

bool SaveArea_FileExists(const char* name) {
    std::string path;
    return SaveArea_ResolvePath(name, &path) && regular_file(path);
}

bool SaveArea_LoadFile(const char* name, std::vector<uint8_t>* bytes) {
    std::string path;
    return SaveArea_ResolvePath(name, &path) && load(path, bytes);
}

bool SaveArea_WriteFile(const char* name, const void* bytes, size_t length) {
    std::string path;
    if (!SaveArea_ResolvePath(name, &path)) return false;
    if (!SaveArea_Create(std::filesystem::path(path).parent_path().string())) return false;
    // In one step: a crash or a kill mid-write leaves the file that was there.
    return File_WriteWhole(path, bytes, length);
}

bool BundleArea_FileExists(const char* name) {
    std::string path;
    return Path_JoinInside(bundle_directory(), name, &path) && regular_file(path);
}

bool BundleArea_LoadFile(const char* name, std::vector<uint8_t>* bytes) {
    std::string path;
    return Path_JoinInside(bundle_directory(), name, &path) && load(path, bytes);
}
