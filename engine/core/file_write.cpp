// Crash-consistent whole-file writes: a temporary file beside the target, flushed, renamed.
#include "engine/core/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

std::atomic<unsigned> g_counter{0};

bool fail(std::string* error, const std::string& what, int code)
{
    if (error != nullptr) *error = what + ": " + std::strerror(code);
    return false;
}

bool write_all(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += done;
        n -= size_t(done);
    }
    return true;
}

// Removes the temporary files of this target that processes no longer running left behind (a
// process killed mid-write cannot remove its own).
void remove_stale_temporaries(int directory_fd, const std::string& temp_prefix)
{
    const int fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (std::strncmp(n, temp_prefix.c_str(), temp_prefix.size()) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(n + temp_prefix.size(), &end, 10);
        if (end == nullptr || *end != '-' || pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) stale.emplace_back(n);
    }
    for (const std::string& n : stale) ::unlinkat(::dirfd(dir), n.c_str(), 0);
    ::closedir(dir);
}

}  // namespace

bool File_WriteWholeAt(int directory_fd, const char* name, const void* data, size_t size, std::string* error)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return fail(error, std::string("cannot write \"") + (name ? name : "") + "\"", EINVAL);
    const std::string temp_prefix = "." + std::string(name) + ".tmp-";
    remove_stale_temporaries(directory_fd, temp_prefix);

    // O_EXCL: never reuse a name that exists, whoever made it.
    const std::string prefix = temp_prefix + std::to_string(::getpid()) + "-";
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + std::to_string(g_counter.fetch_add(1));
        fd = ::openat(directory_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return fail(error, std::string("cannot create a file beside \"") + name + "\"", errno);
    }
    if (fd < 0) return fail(error, std::string("cannot create a file beside \"") + name + "\"", EEXIST);

    // A file that replaces a plain file keeps its permissions.
    struct stat old;
    if (::fstatat(directory_fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    bool ok = write_all(fd, static_cast<const unsigned char*>(data), data != nullptr ? size : 0);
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
        ::unlinkat(directory_fd, temp.c_str(), 0);
        return fail(error, std::string("cannot write \"") + name + "\"", code);
    }
    if (::renameat(directory_fd, temp.c_str(), directory_fd, name) != 0) {
        code = errno;
        ::unlinkat(directory_fd, temp.c_str(), 0);
        return fail(error, std::string("cannot replace \"") + name + "\"", code);
    }
    // The rename's directory entry reaches the disk too; a file system that cannot flush a
    // directory has nothing to flush.
    ::fsync(directory_fd);
    return true;
}

bool File_WriteWhole(const std::string& path, const void* data, size_t size, std::string* error)
{
    if (path.empty() || path.back() == '/') return fail(error, "cannot write \"" + path + "\"", EISDIR);
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(error, "cannot open the directory of \"" + path + "\"", errno);
    const bool ok = File_WriteWholeAt(dir, name.c_str(), data, size, error);
    ::close(dir);
    return ok;
}

int File_RenameNoReplaceAt(int from_dir, const char* from_name, int to_dir, const char* to_name)
{
    if (::syscall(SYS_renameat2, from_dir, from_name, to_dir, to_name, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the no-replace rename: a hard link refuses an existing target
    // just as well; then the old name goes.
    if (::linkat(from_dir, from_name, to_dir, to_name, 0) != 0) return -1;
    if (::unlinkat(from_dir, from_name, 0) != 0) {
        const int code = errno;
        ::unlinkat(to_dir, to_name, 0);
        errno = code;
        return -1;
    }
    return 0;
}
