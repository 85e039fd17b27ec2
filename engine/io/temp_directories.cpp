// Temporary and cache directories.
#include "engine/io/temp_directories.h"

#include <dirent.h>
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

// The folders "<name>.<pid>.XXXXXX" under base that a process of this user made and that
// process no longer runs: a run that was killed or crashed never removed its own.
void remove_stale(const std::string& base, const std::string& name)
{
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    const std::string prefix = name + ".";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = entry_name.substr(prefix.size());
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.size() - dot - 1 != 6) continue;
        if (rest.find_first_not_of("0123456789") != dot) continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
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

}  // namespace

void TempDirectory_Create(const std::string& project_name)
{
    TempDirectory_Remove();
    std::string base = env_directory("TMPDIR");
    if (base.empty()) base = "/tmp";
    const std::string name = usable_name(project_name) ? project_name : "Kilnary";
    remove_stale(base, name);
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
}

const std::string& TempDirectory_Get() { return g_temp; }

void TempDirectory_Remove()
{
    if (g_temp.empty()) return;
    Directory_DeleteTree(g_temp.substr(0, g_temp.size() - 1));
    g_temp.clear();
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
