// The debug and main consoles, the start-up trace console and their files.
#include "engine/core/console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {
std::recursive_mutex& console_lock() {
    static std::recursive_mutex lock;
    return lock;
}

DummyConsole g_silent_trace;
bool g_trace_to_debug = false;
}  // namespace

TConsole::TConsole(const char* name) : m_name(name) {}

TConsole::~TConsole() {
    if (m_file != nullptr) std::fclose(static_cast<FILE*>(m_file));
}

void TConsole::Output(const char* fmt, ...) {
    char small[1024];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(copy);
        Print(small);
        return;
    }
    // Long messages are grown into a buffer of their own, never cut short.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    Print(big.data());
}

namespace {
std::atomic<ConsoleLogHook> g_console_log_hook{nullptr};
}  // namespace

void Console_SetLogHook(ConsoleLogHook hook) { g_console_log_hook.store(hook); }
ConsoleLogHook Console_LogHook() { return g_console_log_hook.load(); }

void TConsole::Print(const char* text) {
    if (text == nullptr) return;
    if (ConsoleLogHook hook = g_console_log_hook.load()) hook(text);
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    Record(text);
    if (m_echo) std::fputs(text, stderr);
}

void TConsole::Record(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    if (m_capture != nullptr) m_capture->append(text);
    if (m_file != nullptr) {
        std::fputs(text, static_cast<FILE*>(m_file));
        std::fflush(static_cast<FILE*>(m_file));
    }
}

void TConsole::SetCapture(std::string* sink) {
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    m_capture = sink;
}

bool TConsole::SetFile(const char* path, bool append) {
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    if (m_file != nullptr) {
        std::fclose(static_cast<FILE*>(m_file));
        m_file = nullptr;
    }
    m_path.clear();
    if (path == nullptr) return true;
    m_file = std::fopen(path, append ? "a" : "w");
    if (m_file != nullptr) m_path = path;
    return m_file != nullptr;
}

void TConsole::SetEcho(bool echo) {
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    m_echo = echo;
}

TConsole& DebugConsole() {
    static TConsole console("debug");
    return console;
}

TConsole& MainConsole() {
    static TConsole console("main");
    return console;
}

DummyConsole& StartupTraceConsole() {
    if (g_trace_to_debug) return DebugConsole();
    return g_silent_trace;
}

void Console_SetTraceToDebug(bool on) { g_trace_to_debug = on; }
bool Console_TraceToDebug() { return g_trace_to_debug; }

void Console_EchoWhenTerminal() {
    bool terminal = isatty(STDERR_FILENO) == 1;
    DebugConsole().SetEcho(terminal);
    MainConsole().SetEcho(terminal);
}

void Console_Report(TConsole& console, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string line;
    if (n > 0) {
        line.resize(size_t(n) + 1);
        std::vsnprintf(line.data(), line.size(), fmt, copy);
        line.resize(size_t(n));
    }
    va_end(copy);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard<std::recursive_mutex> guard(console_lock());
    console.Record(line.c_str());
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
