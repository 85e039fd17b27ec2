// The shared runner block in a memfd, and the child runner's start.
#include "platform/system/runner_block.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::system {

namespace {

RunnerBlock g_block;
bool g_have = false;
uint8_t g_own[k_RunnerBlockSize];

void put32(uint8_t* bytes, size_t offset, int32_t v) { std::memcpy(bytes + offset, &v, 4); }

}  // namespace

int32_t RunnerBlock::Word(int index) const
{
    // The other process writes these words: read them as atomics.
    return __atomic_load_n(reinterpret_cast<const int32_t*>(bytes + size_t(index) * 4), __ATOMIC_ACQUIRE);
}

void RunnerBlock::SetWord(int index, int32_t value)
{
    __atomic_store_n(reinterpret_cast<int32_t*>(bytes + size_t(index) * 4), value, __ATOMIC_RELEASE);
}

void RunnerBlock_Defaults(uint8_t* bytes)
{
    std::memset(bytes, 0, k_RunnerBlockSize);
    put32(bytes, 0, 640);
    put32(bytes, 4, 480);
    put32(bytes, 8, 640);
    put32(bytes, 12, 480);
    put32(bytes, 24, -1);
    put32(bytes, 28, -1);
    for (size_t offset = 48; offset <= 60; offset += 4) put32(bytes, offset, -1);
    bytes[64] = 1;
}

RunnerBlock* RunnerBlock_Init(std::string* error)
{
    RunnerBlock_Reset();
    const char* inherited = std::getenv(k_RunnerBlockVariable);
    if (inherited != nullptr) {
        char* end = nullptr;
        const long fd = std::strtol(inherited, &end, 10);
        void* view = MAP_FAILED;
        if (end != inherited && *end == '\0' && fd >= 0 && fd < 65536)
            view = ::mmap(nullptr, k_RunnerBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, int(fd), 0);
        if (view == MAP_FAILED) {
            *error = "Unable to map inherited SharedRunnerBlock (error " + std::to_string(errno) + ")!\n";
            ::unsetenv(k_RunnerBlockVariable);
            return nullptr;
        }
        ::unsetenv(k_RunnerBlockVariable);
        // A later child gets its own descriptor from the export.
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        g_block = RunnerBlock{static_cast<uint8_t*>(view), int(fd), true, true};
        g_have = true;
        return &g_block;
    }
    const int fd = ::memfd_create("kilnary-runner-block", MFD_CLOEXEC);
    void* view = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, k_RunnerBlockSize) == 0)
        view = ::mmap(nullptr, k_RunnerBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        *error = std::string(fd < 0 ? "Unable to create file mapping for SharedRunnerBlock (error "
                                    : "Unable to map SharedRunnerBlock (error ") +
                 std::to_string(errno) + "), game_change() will be unavailable\n";
        if (fd >= 0) ::close(fd);
        RunnerBlock_Defaults(g_own);
        g_block = RunnerBlock{g_own, -1, false, false};
        g_have = true;
        return &g_block;
    }
    g_block = RunnerBlock{static_cast<uint8_t*>(view), fd, true, false};
    RunnerBlock_Defaults(g_block.bytes);
    g_have = true;
    return &g_block;
}

RunnerBlock* RunnerBlock_Get() { return g_have ? &g_block : nullptr; }

void RunnerBlock_Reset()
{
    if (g_have && g_block.mapped) {
        ::munmap(g_block.bytes, k_RunnerBlockSize);
        if (g_block.fd >= 0) ::close(g_block.fd);
    }
    g_block = RunnerBlock{};
    g_have = false;
}

void RunnerBlock_Export()
{
    if (g_have && g_block.mapped && g_block.fd >= 0)
        ::setenv(k_RunnerBlockVariable, std::to_string(g_block.fd).c_str(), 1);
}

void RunnerBlock_ClearEnv() { ::unsetenv(k_RunnerBlockVariable); }

std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            in_word = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (in_word) out.push_back(current);
            current.clear();
            in_word = false;
        } else {
            current += c;
            in_word = true;
        }
    }
    if (in_word) out.push_back(current);
    return out;
}

bool SpawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& directory, int keep_fd, pid_t* pid, std::string* error)
{
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Dup'ing a descriptor onto itself clears its close-on-exec flag in the child only.
    if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, keep_fd);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // glibc reports a directory or program the child cannot use as the call's error.
    const int code = posix_spawn(pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) {
        *error = std::strerror(code);
        return false;
    }
    return true;
}

std::string SelfExecutable()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, size_t(n));
}

HandoverResult RunnerBlock_WaitForChange(const RunnerBlock& block, int index, int32_t old, pid_t child, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (block.Word(index) != old) return HandoverResult::TookOver;
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
            // It may have taken over just before it ended.
            return block.Word(index) != old ? HandoverResult::TookOver : HandoverResult::ChildEnded;
        }
        if (std::chrono::steady_clock::now() >= deadline) return HandoverResult::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace platform::system
