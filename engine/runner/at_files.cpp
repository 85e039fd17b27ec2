// The "@" file step of the entry: moves "a@b@c.txt" to a/b/c.txt inside the working directory.
//
// The step stays inside the working directory and loses nothing. A name with a leading "@"
// would make an absolute path, and a ".." part would climb out; both are skipped with a
// console line, and so is a name whose directories already exist as something other than
// real directories (a symbolic link could lead anywhere; a plain file is in the way). A file
// is never moved over one that exists, and every check runs before any directory is made,
// so a skipped name leaves no empty directories behind.
#include "engine/runner/at_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/file_write.h"

namespace {
// The path buffer of the step; longer names are passed over.
constexpr size_t k_path_buffer = 2048;

void skip(const std::string& name, const char* why) {
    DebugConsole().Output("Skipping \"%s\": %s\n", name.c_str(), why);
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
        // A trailing "@" names a directory and no file: nothing to move.
        if (end == nullptr && n == 0) return out;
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
            skip(name, "its @ parts would lead outside the working directory");
            continue;
        }
        if (target[0] == '\0') continue;
        // Every directory on the way must be a real directory or not exist yet.
        std::string why;
        for (char* p = std::strchr(target, '/'); p != nullptr && why.empty(); p = std::strchr(p + 1, '/')) {
            *p = '\0';
            std::string part = target;
            *p = '/';
            struct stat on_way;
            if (lstat((base + part).c_str(), &on_way) != 0 || S_ISDIR(on_way.st_mode)) continue;
            why = S_ISLNK(on_way.st_mode) ? "its @ parts would lead outside the working directory"
                                          : "\"" + part + "\" is a file, not a directory";
        }
        std::string to = base + target;
        struct stat existing;
        if (why.empty() && lstat(to.c_str(), &existing) == 0)
            why = "\"" + std::string(target) + "\" already exists and is not overwritten";
        if (!why.empty()) {
            skip(name, why.c_str());
            continue;
        }
        // Create each directory on the way; one made meanwhile is no error.
        bool made = true;
        for (char* p = std::strchr(target, '/'); p != nullptr && made; p = std::strchr(p + 1, '/')) {
            *p = '\0';
            std::string sub = base + target;
            *p = '/';
            made = mkdir(sub.c_str(), 0777) == 0 || errno == EEXIST;
        }
        if (made && File_RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0) {
            ++moved;
        } else if (errno == EEXIST) {
            skip(name, "its target appeared meanwhile and is not overwritten");
        }
    }
    return moved;
}
