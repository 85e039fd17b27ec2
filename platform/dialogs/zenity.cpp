// File choosers through zenity, started from an argument list (never through a shell), its
// answer read from a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dialogs/dialogs.h"

extern char** environ;

namespace platform {

bool Dialogs_HaveDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && x[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

std::string Zenity_Find()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    const std::string list = path;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        const std::string dir = list.substr(at, end - at);
        // Only absolute entries: a relative one would depend on the current directory.
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = dir + "/zenity";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        at = end + 1;
    }
    return "";
}

std::vector<std::string> Zenity_Filters(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (true) {
        const size_t bar = filter.find('|', at);
        parts.push_back(filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        size_t p = 0;
        const std::string& list = parts[i + 1];
        while (p <= list.size()) {
            size_t semi = list.find(';', p);
            if (semi == std::string::npos) semi = list.size();
            const std::string one = list.substr(p, semi - p);
            if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
            p = semi + 1;
        }
        if (patterns.empty()) continue;
        const std::string description = parts[i].empty() ? patterns : parts[i];
        out.push_back(description + " | " + patterns);
    }
    return out;
}

TextAnswer Zenity_ChooseFile(const std::string& zenity, const FileDialogSpec& spec, bool* ran)
{
    *ran = false;
    std::vector<std::string> args = {zenity, "--file-selection"};
    if (spec.save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!spec.title.empty()) args.push_back("--title=" + spec.title);
    std::string start = spec.folder;
    if (!start.empty() && start.back() != '/') start += '/';
    start += spec.name;
    if (!start.empty()) args.push_back("--filename=" + start);
    for (const std::string& f : Zenity_Filters(spec.filter)) args.push_back("--file-filter=" + f);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, zenity.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    *ran = true;
    std::string text;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n > 0) text.append(chunk, size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
    return {ok, ok ? text : std::string()};
}

}  // namespace platform
