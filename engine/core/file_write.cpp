// Crash-consistent whole-file writes: a temporary file beside the target, flushed, then renamed.
#include "engine/core/file_write.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<unsigned> g_counter{0};

bool fail(std::string* error, const std::string& what, int code) {
    if (error != nullptr) *error = what + ": " + std::strerror(code);
    return false;
}

bool write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += done;
        n -= size_t(done);
    }
    return true;
}

// Flushes the directory entry of the rename; a file system that cannot flush a directory
// has nothing to flush.
void sync_directory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Removes the temporary files that writes of this target in processes that no longer run
// left behind (a process killed mid-write cannot remove its own).
void remove_stale_temporaries(const std::string& directory, const std::string& temp_prefix_name,
                              const std::string& path_prefix) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (std::strncmp(n, temp_prefix_name.c_str(), temp_prefix_name.size()) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(n + temp_prefix_name.size(), &end, 10);
        if (end == nullptr || *end != '-' || pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) stale.emplace_back(n);
    }
    ::closedir(dir);
    for (const std::string& n : stale) ::unlink((path_prefix + n).c_str());
}

}  // namespace

bool File_WriteWhole(const std::string& path, const void* data, size_t size, std::string* error) {
    if (path.empty() || path.back() == '/') return fail(error, "cannot write \"" + path + "\"", EISDIR);
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string path_prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string temp_name = "." + name + ".tmp-";
    std::string prefix = path_prefix + temp_name + std::to_string(::getpid()) + "-";
    remove_stale_temporaries(directory, temp_name, path_prefix);

    // O_EXCL: never reuse a name that exists, whoever made it.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + std::to_string(g_counter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return fail(error, "cannot create a file beside \"" + path + "\"", errno);
    }
    if (fd < 0) return fail(error, "cannot create a file beside \"" + path + "\"", EEXIST);

    // A file that replaces a plain file keeps its permissions.
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    bool ok = write_all(fd, static_cast<const unsigned char*>(data), size);
    int code = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, "cannot write \"" + path + "\"", code);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        code = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot replace \"" + path + "\"", code);
    }
    sync_directory(directory);
    return true;
}

bool Path_JoinInside(const std::string& directory, const char* name, std::string* path) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    const std::string n(name);
    if (n.size() > 2048) return false;
    std::string base = directory.empty() ? "." : directory;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Every part must be a plain name: an empty, "." or ".." part is refused, wherever it
    // stands, before anything is looked at.
    for (size_t start = 0;;) {
        size_t end = n.find('/', start);
        const std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A link on the way may only lead to somewhere inside the directory.
    char* real_base = ::realpath(base.c_str(), nullptr);
    std::string inside = real_base != nullptr ? std::string(real_base) : std::string();
    std::free(real_base);
    for (size_t end = 0; end != std::string::npos;) {
        end = n.find('/', end + 1);
        std::string part = base + "/" + n.substr(0, end);
        struct stat st;
        if (::lstat(part.c_str(), &st) != 0) break;  // nothing further exists yet
        if (!S_ISLNK(st.st_mode)) continue;
        char* real = ::realpath(part.c_str(), nullptr);
        std::string target = real != nullptr ? std::string(real) : std::string();
        std::free(real);
        // A dangling link, or one that leads out, is not followed.
        if (inside.empty() || target.empty() ||
            (target != inside && target.compare(0, inside.size() + 1, inside + "/") != 0))
            return false;
    }
    *path = base + "/" + n;
    return true;
}
