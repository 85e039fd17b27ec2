// Temporary and cache directories.
#include "engine/io/temp_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/path_routines.h"

namespace {

std::string g_temp;
std::string g_cache;

// A project name is one path component: a name that would lead elsewhere is not used.
bool usable_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string with_slash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string env_directory(const char* variable)
{
    const char* value = std::getenv(variable);
    // Only absolute directories: a relative one would depend on the current directory.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

void TempDirectory_RemoveStale(const std::string& base, const std::string& prefix, char separator, size_t rest_length)
{
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = entry_name.substr(prefix.size());
        const size_t end = rest.find(separator);
        if (end == 0 || end == std::string::npos || rest.size() == end + 1) continue;
        if (rest_length != 0 && rest.size() - end - 1 != rest_length) continue;
        if (rest.find_first_not_of("0123456789") != end) continue;
        const long pid = std::strtol(rest.substr(0, end).c_str(), nullptr, 10);
        if (pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        const std::string path = with_slash(base) + entry_name;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        stale.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : stale) Directory_DeleteTree(path);
}

namespace {

// The folder again, for its removal where nothing may be allocated (a signal handler, the
// process's exit after its statics may be gone), with the process that made it: a child forked
// from this process inherits both and must not remove its parent's folder.
char g_owned_path[PATH_MAX];
volatile sig_atomic_t g_owner = 0;

// Removes everything inside the open directory fd with system calls only. A directory read
// while its entries go may skip some, so it is read again until a pass removes nothing. The
// depth is bounded to keep the stack small (a signal handler runs on a small stack of its own):
// what lies deeper stays, and so does the folder above it.
void remove_inside(int fd, int depth)
{
    if (depth > 16) return;
    alignas(dirent64) char buffer[1024];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(fd, 0, SEEK_SET) != 0) return;
        ssize_t n;
        while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR) continue;
                const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) continue;
                remove_inside(inner, depth + 1);
                ::close(inner);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
}

void remove_at_exit() { TempDirectory_RemoveFromSignal(); }

// The signals that end a run from outside (an interrupt at the terminal, a polite kill, the
// terminal closing): the folder goes, then the signal ends the process as it would have.
constexpr int k_end_signals[] = {SIGINT, SIGTERM, SIGHUP};

void on_end_signal(int sig)
{
    const int saved = errno;
    TempDirectory_RemoveFromSignal();
    // The handler was reset to the default when it ran: the signal, delivered again once the
    // handler returns, ends the process with the status its sender expects.
    ::raise(sig);
    errno = saved;
}

}  // namespace

void TempDirectory_Create(const std::string& project_name)
{
    TempDirectory_Remove();
    std::string base = env_directory("TMPDIR");
    if (base.empty()) base = "/tmp";
    const std::string name = usable_name(project_name) ? project_name : "Kilnary";
    // The folders "<name>.<pid>.XXXXXX" of runs that were killed or crashed.
    TempDirectory_RemoveStale(base, name + ".", '.', 6);
    // The process id in the name tells a later run whether the folder's owner still runs.
    std::string pattern = with_slash(base) + name + "." + std::to_string(::getpid()) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        DebugConsole().Output("Unable to create temporary directory %s (%d)\n", pattern.c_str(), errno);
        return;
    }
    const std::string path = buffer.data();
    if (!FileSandbox_AllowPrivateDirectory(path)) {
        DebugConsole().Output("Unable to create temporary directory %s (not private)\n", path.c_str());
        Directory_DeleteTree(path);
        return;
    }
    g_temp = with_slash(path);
    if (path.size() < sizeof g_owned_path) {
        std::memcpy(g_owned_path, path.c_str(), path.size() + 1);
        g_owner = ::getpid();
    }
    // Whatever way the process leaves through exit() (a fatal error reported and the process
    // ended, an error during shutdown itself), its folder goes with it.
    static const bool at_exit = std::atexit(remove_at_exit) == 0;
    (void)at_exit;
}

const std::string& TempDirectory_Get() { return g_temp; }

void TempDirectory_Remove()
{
    g_owner = 0;
    if (g_temp.empty()) return;
    Directory_DeleteTree(g_temp.substr(0, g_temp.size() - 1));
    g_temp.clear();
}

void TempDirectory_RemoveFromSignal()
{
    if (g_owner == 0 || g_owner != ::getpid()) return;
    g_owner = 0;
    const int fd = ::open(g_owned_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    remove_inside(fd, 0);
    ::close(fd);
    ::rmdir(g_owned_path);
}

void TempDirectory_RemoveOnEndSignals()
{
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : k_end_signals) {
        // A signal the process was started ignoring (a run under nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
}

std::string CacheDirectory_Create(const std::string& project_name)
{
    if (!g_cache.empty()) return g_cache;
    if (!usable_name(project_name)) return "";
    std::string base = env_directory("XDG_CACHE_HOME");
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw != nullptr ? pw->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') {
            DebugConsole().Output("Unable to create cache directory - no home directory\n");
            return "";
        }
        base = with_slash(home) + ".cache";
    }
    if (!Directory_CreateTree(base)) return "";
    const std::string path = with_slash(base) + project_name;
    if (!FileSandbox_AllowPrivateDirectory(path)) {
        DebugConsole().Output("Unable to create cache directory %s (%d)\n", path.c_str(), errno);
        return "";
    }
    g_cache = with_slash(path);
    return g_cache;
}

void CacheDirectory_Reset() { g_cache.clear(); }
