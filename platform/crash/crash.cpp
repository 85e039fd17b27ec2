// The crash handler: everything is prepared at install; the handler formats into static
// buffers and writes with write(2).
#include "platform/crash/crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

namespace platform::crash {

namespace {

constexpr size_t k_PathSize = 4096;
char g_directory[k_PathSize];
char g_path[k_PathSize];
char g_uuid[40];
bool g_installed = false;
CrashConfig g_config;  // its strings are not read by the handler
char g_alt_stack[64 * 1024];
volatile sig_atomic_t g_handling = 0;

const int k_Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void put(int fd, const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            return;
        }
        text += w;
        n -= size_t(w);
    }
}

// Hexadecimal with at least digits digits, into out (24 bytes).
void hex(uint64_t value, int digits, char* out) {
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0 || n < digits);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    out[n] = '\0';
}

void decimal(int64_t value, char* out) {
    char tmp[24];
    int n = 0;
    const bool negative = value < 0;
    uint64_t v = negative ? uint64_t(-value) : uint64_t(value);
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int at = 0;
    if (negative) out[at++] = '-';
    while (n > 0) out[at++] = tmp[--n];
    out[at] = '\0';
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "terminate";
    }
}

// A directory too long for the whole path puts the report in the current directory rather
// than at a cut-off path.
void make_path() {
    const size_t n = std::strlen(g_directory);
    const char* sep = (n == 0 || g_directory[n - 1] == '/' || g_directory[n - 1] == '\\') ? "" : "/";
    const int length =
        std::snprintf(g_path, sizeof g_path, "%s%s%s.dmp", n == 0 ? "./" : g_directory, n == 0 ? "" : sep, g_uuid);
    if (length < 0 || size_t(length) >= sizeof g_path) std::snprintf(g_path, sizeof g_path, "./%.39s.dmp", g_uuid);
}

// A version-4 UUID from the kernel's random source.
void make_uuid() {
    uint8_t b[16] = {};
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::read(fd, b, sizeof b) != ssize_t(sizeof b)) std::memset(b, 0, sizeof b);
        ::close(fd);
    }
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
    std::snprintf(g_uuid, sizeof g_uuid, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// Creates every directory of the path (an existing one is fine).
void make_directories(char* path) {
    for (char* p = path + 1; *p != '\0'; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        ::mkdir(path, 0755);
        *p = '/';
    }
    ::mkdir(path, 0755);
}

void write_report(int sig, const void* address) {
    put(2, "CreateMiniDump called...\nminidump - ");
    put(2, g_uuid);
    put(2, "\n");
    if (g_directory[0] != '\0') make_directories(g_directory);
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        char code[24];
        decimal(errno, code);
        put(1, "CreateFile ");
        put(1, g_path);
        put(1, " failed. Error: ");
        put(1, code);
        put(1, " \n");
        return;
    }
    char number[24];
    put(fd, "Crash report\nsignal ");
    decimal(sig, number);
    put(fd, number);
    put(fd, " (");
    put(fd, signal_name(sig));
    put(fd, ")\naddress 0x");
    hex(uint64_t(reinterpret_cast<uintptr_t>(address)), 16, number);
    put(fd, number);
    put(fd, "\n\nnative stack:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    put(fd, "\nscript stack:\n");
    if (g_config.write_script_stack) g_config.write_script_stack(fd);
    if (g_config.full) {
        put(fd, "\nmaps:\n");
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char chunk[4096];
            ssize_t n;
            while ((n = ::read(maps, chunk, sizeof chunk)) > 0) {
                if (::write(fd, chunk, size_t(n)) != n) break;
            }
            ::close(maps);
        }
    }
    ::close(fd);
    put(1, "Minidump created.\nMinidump filepath is ");
    put(1, g_path);
    put(1, ".\n");
}

[[noreturn]] void report(int sig, const void* address) {
    if (g_handling) ::_exit(1);
    g_handling = 1;
    put(1, "\nException detected during headless!\nKNL stack frame is!\n");
    if (g_config.write_script_stack) g_config.write_script_stack(1);
    const char* failing = g_config.failing_function ? g_config.failing_function() : nullptr;
    if (failing != nullptr && failing[0] != '\0') {
        put(1, "Failing function is\n");
        put(1, failing);
        put(1, "\n");
    }
    if (g_config.write_report) write_report(sig, address);
    char code[24], where[24];
    hex(uint64_t(uint32_t(sig)), 8, code);
    hex(uint64_t(reinterpret_cast<uintptr_t>(address)), 16, where);
    put(1, "Exception happened code=");
    put(1, code);
    put(1, " address=0x");
    put(1, where);
    put(1, "\n");
    if (g_config.before_exit) g_config.before_exit();
    ::_exit(1);
}

void on_signal(int sig, siginfo_t* info, void*) { report(sig, info != nullptr ? info->si_addr : nullptr); }

void on_terminate() { report(0, nullptr); }

}  // namespace

void Install(const CrashConfig& config) {
    g_config = config;
    g_config.directory.clear();
    make_uuid();
    SetReportDirectory(config.directory);
    // backtrace loads its unwinder on first use: do that now, not inside the handler.
    void* warm[2];
    (void)backtrace(warm, 2);

    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    sigaltstack(&alt, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : k_Signals) sigaction(sig, &sa, nullptr);
    std::set_terminate(on_terminate);
    g_installed = true;
}

void SetReportDirectory(const std::string& directory) {
    if (directory.size() < sizeof g_directory) std::memcpy(g_directory, directory.c_str(), directory.size() + 1);
    else g_directory[0] = '\0';
    make_path();
}

bool Installed() { return g_installed; }

std::string ReportPath() { return g_path; }

void CrashNow() {
    ::raise(SIGSEGV);
    ::_exit(1);
}

}  // namespace platform::crash
