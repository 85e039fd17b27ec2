// Crash reports: fatal signals (SEGV, BUS, FPE, ILL, ABRT) caught on an alternate stack and
// std::terminate, reported on standard output with the script stack and, when asked, written
// as a text report <directory>/<uuid>.dmp. Everything the handler writes is prepared when it
// is installed: it only formats into fixed buffers and calls write(2), then ends the process
// with exit code 1.
#pragma once

#include <string>

namespace platform::crash {

struct CrashConfig {
    bool write_report = false;  // "-minidump": a report file besides the console lines
    bool full = false;          // "-fullminidump": the report also copies /proc/self/maps
    std::string directory;      // where reports go; empty: the current directory
    // Writes the script stack, one frame a line, with write(2) only (no allocation).
    void (*write_script_stack)(int fd) = nullptr;
    // The name of the compiled script that is running, or null; must not allocate.
    const char* (*failing_function)() = nullptr;
    // Runs last, just before the process ends, with system calls only: what the process must
    // not leave behind (its temporary folder).
    void (*before_exit)() = nullptr;
};

// Installs the handlers (again: the new configuration replaces the old).
void Install(const CrashConfig& config);
// Changes the report directory (the save area becomes known once the game is loaded).
void SetReportDirectory(const std::string& directory);
bool Installed();
// The report path the next crash writes (tests).
std::string ReportPath();
// Crashes the process on purpose (debug_event("CrashNow")).
[[noreturn]] void CrashNow();

}  // namespace platform::crash
