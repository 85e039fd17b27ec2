// What this process holds in memory, as the hostile-peer tests and benchmarks measure it: the
// resident pages, and the memory the game has in use.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>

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
