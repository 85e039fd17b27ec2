// Crash-consistent whole-file writes: a temporary file beside the target, flushed, renamed.
#include "engine/core/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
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

// How old an unlocked temporary must be before it counts as left behind although its process
// still seems to run: a writer locks its file at once after making it, so only a file made a
// moment ago can be unlocked and alive.
constexpr time_t k_stale_seconds = 10;

// The target a temporary's name belongs to (".<target>.tmp-<pid>-<n>") and its pid; false
// for any other name.
bool parse_temporary(const char* name, std::string* target, long* pid)
{
    if (name[0] != '.') return false;
    const char* mark = nullptr;
    for (const char* p = std::strstr(name, ".tmp-"); p != nullptr; p = std::strstr(p + 1, ".tmp-")) mark = p;
    if (mark == nullptr || mark == name) return false;
    char* end = nullptr;
    const long n = std::strtol(mark + 5, &end, 10);
    if (end == nullptr || *end != '-' || n <= 0) return false;
    const char* counter = end + 1;
    if (*counter == '\0') return false;
    for (const char* c = counter; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    target->assign(name + 1, size_t(mark - name - 1));
    *pid = n;
    return true;
}

// Whether the process runs: it exists and has not ended (a killed process its parent has not
// reaped yet still exists, as a zombie).
bool process_runs(long pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return true;
    text[n] = '\0';
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const char* close = std::strrchr(text, ')');
    if (close == nullptr || close[1] != ' ') return true;
    return close[2] != 'Z' && close[2] != 'X';
}

// A temporary nobody writes any more: no lock is held on it (a writer keeps one until its
// file is renamed, and the system drops it when the writer dies, however it dies), and either
// its process no longer runs or the file is older than a writer's first moment (between making
// its file and locking it). The process test alone does not do: a new process that got the
// dead writer's number answers as running.
bool is_stale(int directory_fd, const char* name, long pid)
{
    const int fd = ::openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool stale = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        stale = !process_runs(pid) || ::time(nullptr) - st.st_mtime > k_stale_seconds;
    ::close(fd);
    return stale;
}

// Removes the temporaries of the targets (all in one directory) that writers no longer running
// left behind: a process killed mid-write cannot remove its own. Names in skip are this
// process's own pending temporaries.
void remove_stale_temporaries(int directory_fd, const std::unordered_set<std::string>& targets,
                              const std::unordered_set<std::string>& skip = {})
{
    const int fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::pair<std::string, long>> candidates;
    std::string target;
    long pid = 0;
    while (dirent* e = ::readdir(dir)) {
        if (!parse_temporary(e->d_name, &target, &pid) || targets.count(target) == 0 || skip.count(e->d_name) != 0)
            continue;
        candidates.emplace_back(e->d_name, pid);
    }
    for (const auto& [name, owner] : candidates)
        if (is_stale(::dirfd(dir), name.c_str(), owner)) ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::closedir(dir);
}

std::string temp_prefix_of(const char* name) { return "." + std::string(name) + ".tmp-"; }

bool valid_name(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// Makes a new temporary for name in the directory, locked (see is_stale), with the target's
// permissions when it replaces a regular file. The descriptor, or -1 with *error set.
int create_temporary(int directory_fd, const char* name, std::string* temp, std::string* error)
{
    // O_EXCL: never reuse a name that exists, whoever made it.
    const std::string prefix = temp_prefix_of(name) + std::to_string(::getpid()) + "-";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *temp = prefix + std::to_string(g_counter.fetch_add(1));
        fd = ::openat(directory_fd, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            fail(error, std::string("cannot create a file beside \"") + name + "\"", errno);
            return -1;
        }
    }
    if (fd < 0) {
        fail(error, std::string("cannot create a file beside \"") + name + "\"", EEXIST);
        return -1;
    }
    // Held until the file is renamed (a cleaner that looks at it meanwhile holds it a moment).
    ::flock(fd, LOCK_EX);
    // A file that replaces a plain file keeps its permissions.
    struct stat old;
    if (::fstatat(directory_fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    return fd;
}

}  // namespace

bool File_WriteWholeAt(int directory_fd, const char* name, const void* data, size_t size, std::string* error)
{
    if (!valid_name(name)) return fail(error, std::string("cannot write \"") + (name ? name : "") + "\"", EINVAL);
    remove_stale_temporaries(directory_fd, {std::string(name)});

    std::string temp;
    const int fd = create_temporary(directory_fd, name, &temp, error);
    if (fd < 0) return false;
    bool ok = write_all(fd, static_cast<const unsigned char*>(data), data != nullptr ? size : 0);
    int code = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    // Renamed while still open, so the lock holds until the name is the target's: a cleaner
    // never sees this temporary unlocked.
    if (ok && ::renameat(directory_fd, temp.c_str(), directory_fd, name) != 0) {
        ::close(fd);
        code = errno;
        ::unlinkat(directory_fd, temp.c_str(), 0);
        return fail(error, std::string("cannot replace \"") + name + "\"", code);
    }
    if (!ok) {
        ::unlinkat(directory_fd, temp.c_str(), 0);
        ::close(fd);
        return fail(error, std::string("cannot write \"") + name + "\"", code);
    }
    ::close(fd);
    // The rename's directory entry reaches the disk too; a file system that cannot flush a
    // directory has nothing to flush.
    ::fsync(directory_fd);
    return true;
}

// ---- many files at once ----

FileWriteBatch::FileWriteBatch() = default;

FileWriteBatch::~FileWriteBatch()
{
    for (const Pending& p : m_pending) ::unlinkat(m_directories[size_t(p.directory)].fd, p.temp.c_str(), 0);
    for (const Directory& d : m_directories) ::close(d.fd);
}

bool FileWriteBatch::Add(int directory_fd, const char* name, const void* data, size_t size, std::string* error)
{
    if (!valid_name(name)) return fail(error, std::string("cannot write \"") + (name ? name : "") + "\"", EINVAL);
    struct stat where;
    if (::fstat(directory_fd, &where) != 0) return fail(error, std::string("cannot write \"") + name + "\"", errno);
    int index = -1;
    for (size_t i = 0; i < m_directories.size() && index < 0; ++i)
        if (m_directories[i].device == where.st_dev && m_directories[i].inode == where.st_ino) index = int(i);
    if (index < 0) {
        const int kept = ::fcntl(directory_fd, F_DUPFD_CLOEXEC, 0);
        if (kept < 0) return fail(error, std::string("cannot write \"") + name + "\"", errno);
        m_directories.push_back(Directory{kept, where.st_dev, where.st_ino});
        index = int(m_directories.size() - 1);
    }
    Directory& dir = m_directories[size_t(index)];
    std::string temp;
    const int fd = create_temporary(dir.fd, name, &temp, error);
    if (fd < 0) return false;
    const bool ok = write_all(fd, static_cast<const unsigned char*>(data), data != nullptr ? size : 0);
    const int code = errno;
    if (!ok) {
        ::unlinkat(dir.fd, temp.c_str(), 0);
        ::close(fd);
        return fail(error, std::string("cannot write \"") + name + "\"", code);
    }
    // Closed now (a batch may hold more files than a process may keep open). Unlocked, it is
    // still taken for a live writer's while it is young (see is_stale).
    ::close(fd);
    m_pending.push_back(Pending{index, name, temp});
    return true;
}

int FileWriteBatch::Commit(std::string* error)
{
    if (m_pending.empty()) return 0;
    int failed = 0;
    // One flush of each file system makes every temporary's bytes durable before any of them
    // takes its target's name; where that cannot be done, each file is flushed on its own.
    std::vector<dev_t> synced;
    bool each = false;
    for (const Directory& d : m_directories) {
        if (std::find(synced.begin(), synced.end(), d.device) != synced.end()) continue;
        synced.push_back(d.device);
        if (::syncfs(d.fd) != 0) each = true;
    }
    if (each) {
        for (const Pending& p : m_pending) {
            const int fd = ::openat(m_directories[size_t(p.directory)].fd, p.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            ::fsync(fd);
            ::close(fd);
        }
    }
    for (size_t i = 0; i < m_directories.size(); ++i) {
        std::unordered_set<std::string> targets, own;
        for (const Pending& p : m_pending) {
            if (p.directory != int(i)) continue;
            targets.insert(p.name);
            own.insert(p.temp);
        }
        remove_stale_temporaries(m_directories[i].fd, targets, own);
    }
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (const Pending& p : pending) {
        const int dir = m_directories[size_t(p.directory)].fd;
        if (::renameat(dir, p.temp.c_str(), dir, p.name.c_str()) == 0) continue;
        const int code = errno;
        ::unlinkat(dir, p.temp.c_str(), 0);
        if (failed++ == 0) fail(error, "cannot replace \"" + p.name + "\"", code);
    }
    // Each directory's new entries reach the disk once.
    for (const Directory& d : m_directories) ::fsync(d.fd);
    return failed;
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
