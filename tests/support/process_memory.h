// What this process holds in memory, as the hostile-peer tests and benchmarks measure it: the
// resident pages, and the memory the game has in use.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/memory_manager.h"

namespace process_memory {

// The resident memory of this process in bytes.
inline long resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The most resident memory this process has had since the last restart_resident_peak, in bytes
// (0 when the system keeps no such figure).
inline long resident_peak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

// Starts the peak over from the memory resident now; false when the system cannot.
inline bool restart_resident_peak()
{
    return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
}

// The memory the game has in use, in bytes (what the C heap handed out, less what the memory
// manager's pools keep free for reuse): resident memory alone would hide what the game takes
// from memory it freed before.
inline long heap_in_use()
{
    uint64_t used = 0, pooled_free = 0, peak = 0;
    Memory_GetUsage(&used, &pooled_free, &peak);
    return long(used);
}

}  // namespace process_memory
