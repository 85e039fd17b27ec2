// The save area under the XDG data directory, and whole files of the running game in it and in
// the program area.
#include "engine/runner/save_area.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/datafile/game_data.h"
#include "engine/runner/launch.h"

namespace {
std::string component(const char* name) {
    std::string out = name != nullptr ? name : "";
    for (char& c : out)
        if (c == '/') c = '_';
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}

// name joined to directory when every component of name is a plain one.
bool resolve_under(const std::string& directory, const char* name, std::string* path) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    const std::string n(name);
    size_t start = 0;
    for (;;) {
        const size_t end = n.find('/', start);
        const std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    *path = directory + n;
    return true;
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

std::string SaveArea_GameDirectory() { return SaveArea_Directory(GameData().header.project_name); }

bool SaveArea_ResolvePath(const char* name, std::string* path) {
    return resolve_under(SaveArea_GameDirectory(), name, path);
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
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = length == 0 || std::fwrite(bytes, 1, length, f) == length;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool BundleArea_FileExists(const char* name) {
    std::string path;
    return resolve_under(bundle_directory(), name, &path) && regular_file(path);
}

bool BundleArea_LoadFile(const char* name, std::vector<uint8_t>* bytes) {
    std::string path;
    return resolve_under(bundle_directory(), name, &path) && load(path, bytes);
}
