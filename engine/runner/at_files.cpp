// The "@" file step of the entry: moves "a@b@c.txt" to a/b/c.txt inside the working directory.
//
// The step stays inside the working directory. A name with a leading "@" would make an
// absolute path, and a ".." part would climb out; both are skipped with a console line, and
// so is a name whose directories already exist as something other than real directories
// (a symbolic link could lead anywhere).
#include "engine/runner/at_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/console.h"

namespace {
// The path buffer of the step; longer names are passed over.
constexpr size_t k_path_buffer = 2048;

bool is_real_directory(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode);
}
}  // namespace

const char* AtFiles_TargetPath(const char* name, bool* escapes, char* out, unsigned out_size) {
    *escapes = false;
    if (out_size == 0) return "";
    out[0] = '\0';
    size_t length = std::strlen(name);
    if (std::strchr(name, '@') == nullptr || length + 1 > k_path_buffer || length + 1 > out_size)
        return out;
    // Check every part between "@" signs before anything is created.
    const char* part = name;
    for (;;) {
        const char* end = std::strchr(part, '@');
        size_t n = end != nullptr ? size_t(end - part) : std::strlen(part);
        bool first = part == name;
        if ((first && n == 0) || (n == 2 && part[0] == '.' && part[1] == '.')) {
            *escapes = true;
            return out;
        }
        if (end == nullptr) break;
        part = end + 1;
    }
    for (size_t i = 0; i <= length; ++i) out[i] = name[i] == '@' ? '/' : name[i];
    return out;
}

int AtFiles_Unpack(const char* directory) {
    std::string base = directory != nullptr && directory[0] != '\0' ? directory : ".";
    if (base.back() != '/') base += '/';
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Hidden files are passed over, as are directories and anything not a plain file.
        if (name[0] == '.' || std::strchr(name, '@') == nullptr) continue;
        names.emplace_back(name);
    }
    closedir(dir);

    int moved = 0;
    char target[k_path_buffer];
    for (const std::string& name : names) {
        std::string from = base + name;
        struct stat st;
        if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A read-only file (no owner write permission) stays where it is.
        if ((st.st_mode & S_IWUSR) == 0) continue;
        bool escapes = false;
        AtFiles_TargetPath(name.c_str(), &escapes, target, sizeof target);
        if (escapes) {
            DebugConsole().Output("Skipping \"%s\": its @ parts would lead outside the working directory\n",
                                  name.c_str());
            continue;
        }
        if (target[0] == '\0') continue;
        // Create each directory on the way; an existing real directory is no error.
        bool confined = true;
        for (char* p = std::strchr(target, '/'); p != nullptr; p = std::strchr(p + 1, '/')) {
            *p = '\0';
            std::string sub = base + target;
            *p = '/';
            if (mkdir(sub.c_str(), 0777) != 0 && errno == EEXIST && !is_real_directory(sub)) {
                confined = false;
                break;
            }
        }
        if (!confined) {
            DebugConsole().Output("Skipping \"%s\": its @ parts would lead outside the working directory\n",
                                  name.c_str());
            continue;
        }
        if (std::rename(from.c_str(), (base + target).c_str()) == 0) ++moved;
    }
    return moved;
}
