// The mid-write kill: a forked child, a watch on the directory, SIGSTOP then SIGKILL.
#include "tests/support/mid_write_kill.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TargetParts {
    std::string directory;
    std::string prefix;  // ".<name>.tmp-"
};

TargetParts parts_of(const std::string& target) {
    size_t slash = target.rfind('/');
    TargetParts p;
    p.directory = slash == std::string::npos ? "." : target.substr(0, slash);
    p.prefix = "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
    return p;
}

// The size of the largest temporary file of a write of target, or -1 when there is none.
long long largest_temporary(const TargetParts& p, int* count = nullptr) {
    long long largest = -1;
    if (count != nullptr) *count = 0;
    DIR* dir = opendir(p.directory.c_str());
    if (dir == nullptr) return -1;
    while (dirent* e = readdir(dir)) {
        if (std::string(e->d_name).rfind(p.prefix, 0) != 0) continue;
        if (count != nullptr) ++*count;
        struct stat st;
        std::string path = p.directory + "/" + e->d_name;
        if (stat(path.c_str(), &st) == 0 && st.st_size > largest) largest = st.st_size;
    }
    closedir(dir);
    return largest;
}

}  // namespace

int CountTemporaryFiles(const std::string& target) {
    int count = 0;
    largest_temporary(parts_of(target), &count);
    return count;
}

// Whether target was written in place since before: the same file (inode) with another size or
// modification time. A replacement by rename is another inode.
bool written_in_place(const std::string& target, const struct stat& before) {
    struct stat now;
    if (stat(target.c_str(), &now) != 0) return false;
    return now.st_ino == before.st_ino && now.st_dev == before.st_dev &&
           (now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
}

MidWriteKill KillChildMidWrite(const std::string& target, const std::function<void()>& write_once, int timeout_ms) {
    TargetParts p = parts_of(target);
    struct stat before {};
    bool existed = stat(target.c_str(), &before) == 0;
    pid_t child = fork();
    if (child < 0) return MidWriteKill::TimedOut;
    if (child == 0) {
        write_once();
        _exit(0);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    MidWriteKill result = MidWriteKill::TimedOut;
    for (;;) {
        // A write in place is caught the same way, so the caller sees the file it cut short.
        if (existed && written_in_place(target, before)) {
            result = MidWriteKill::Killed;
            break;
        }
        if (largest_temporary(p) > 0) {
            kill(child, SIGSTOP);
            int status = 0;
            waitpid(child, &status, WUNTRACED);
            if (!WIFSTOPPED(status)) return MidWriteKill::Missed;  // it ended first, and is reaped
            result = largest_temporary(p) > 0 ? MidWriteKill::Killed : MidWriteKill::Missed;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return MidWriteKill::Missed;
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}
