// The machine identifier, locale, kernel version and network state as Linux reports them, and
// the desktop's URL opener.
#include "platform/system/system.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <ifaddrs.h>
#include <net/if.h>
#include <time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::system {

const std::vector<std::string>& MachineIdFiles()
{
    static const std::vector<std::string> files = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    return files;
}

std::string ReadMachineId(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t first = line.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) continue;
            const size_t last = line.find_last_not_of(" \t\r\n");
            return line.substr(first, last - first + 1);
        }
    }
    return {};
}

void SplitLocaleName(const std::string& name, std::string* language, std::string* region)
{
    language->clear();
    region->clear();
    size_t i = 0;
    while (i < name.size() && name[i] != '_' && name[i] != '.' && name[i] != '@') language->push_back(name[i++]);
    if (i < name.size() && name[i] == '_') {
        ++i;
        while (i < name.size() && name[i] != '.' && name[i] != '@') region->push_back(name[i++]);
    }
    // "C" and "POSIX" name no language.
    if (*language == "C" || *language == "POSIX") language->clear();
}

std::string UserLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

double KernelVersion()
{
    struct utsname names {};
    if (uname(&names) != 0) return -1;
    char* end = nullptr;
    const long major = std::strtol(names.release, &end, 10);
    if (end == names.release) return -1;
    long minor = 0;
    if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
    return double(major) * 65536.0 + double(minor);
}

bool NetworkInterfaceUp()
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (struct ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
        if (a->ifa_addr == nullptr) continue;
        up = (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return up;
}

bool OpenUrlInBrowser(const std::string& url)
{
    // Some openers hand the address to a running browser and return at once; others (a plain
    // $BROWSER fallback) run the browser in the foreground until it is closed. The game asks from
    // its main thread, so it waits for the opener's verdict only a short while: a go-between child
    // starts the opener and reports its exit status, or success when it is still running at the
    // deadline. The opener then belongs to init, which reaps it, and the game never waits on it.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const pid_t opener = fork();
        if (opener < 0) _exit(1);
        if (opener == 0) {
            char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
            execvp("xdg-open", argv);
            _exit(127);
        }
        const struct timespec tick {0, 10 * 1000 * 1000};
        for (int waited = 0; waited < 150; ++waited) {
            int status = 0;
            const pid_t done = waitpid(opener, &status, WNOHANG);
            if (done == opener) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
            if (done < 0 && errno != EINTR) _exit(1);
            nanosleep(&tick, nullptr);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::system
