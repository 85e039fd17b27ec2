// How much the memory manager's heap grows at its highest while some code runs: the bytes above
// what was in use when it started, whatever it freed again before it ended. The manager keeps
// only one all-time peak, so the probe first holds a ballast block that brings the bytes in use
// up to that peak; any new high is then the code's own.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/memory_manager.h"

namespace peak_memory {

inline uint64_t GrowthDuring(const std::function<void()>& code)
{
    const MemoryCounters start = MemoryManager_Counters();
    const uint64_t gap = start.peak_bytes > start.current_bytes ? start.peak_bytes - start.current_bytes : 0;
    void* ballast = gap > 0 ? KNL_ALLOC(gap + 4096, false) : nullptr;
    const MemoryCounters before = MemoryManager_Counters();
    code();
    const MemoryCounters after = MemoryManager_Counters();
    if (ballast != nullptr) KNL_FREE(ballast);
    return after.peak_bytes > before.current_bytes ? after.peak_bytes - before.current_bytes : 0;
}

}  // namespace peak_memory
