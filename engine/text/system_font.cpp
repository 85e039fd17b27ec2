// The system font lookup over the Linux font folders, which keep their files in subfolders
// (truetype/dejavu/DejaVuSans.ttf): a name is matched against file names anywhere below them.
#include "engine/text/system_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> g_folders;

std::vector<std::string> default_folders() {
    std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/fonts");
    return folders;
}

bool acceptable(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strchr(name, '/') != nullptr) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The first regular file called file_name in folder or below it (unreadable folders skipped,
// links to folders not followed, so a loop of links cannot hold the search).
std::string find_below(const std::string& folder, const std::string& file_name) {
    std::error_code ec;
    const fs::path direct = fs::path(folder) / file_name;
    if (fs::is_regular_file(direct, ec)) return direct.string();
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return "";
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().filename() == file_name && it->is_regular_file(ec)) return it->path().string();
    }
    return "";
}

}  // namespace

std::string SystemFont_Find(const char* name) {
    if (!acceptable(name)) return "";
    const std::vector<std::string>& folders = g_folders ? *g_folders : (g_folders = default_folders(), *g_folders);
    for (const std::string& candidate : {std::string(name), std::string(name) + ".ttf"})
        for (const std::string& folder : folders)
            if (std::string path = find_below(folder, candidate); !path.empty()) return path;
    return "";
}

bool SystemFont_Exists(const char* name) { return !SystemFont_Find(name).empty(); }

bool SystemFont_Load(const char* name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const std::string path = SystemFont_Find(name);
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->insert(bytes->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) bytes->clear();
    return ok;
}

void SystemFont_SetFolders(std::vector<std::string> folders) { g_folders = std::move(folders); }
