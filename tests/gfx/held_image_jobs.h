// Image decode jobs held back until a test runs them, on a thread of their own as a job
// worker would: tests decide when a background decode begins.
#pragma once

#include <thread>
#include <utility>
#include <vector>

#include "engine/gfx/image/image_jobs.h"

namespace gfx_test {

inline std::vector<std::pair<ImageJobFunction, void*>>& HeldImageJobs()
{
    static std::vector<std::pair<ImageJobFunction, void*>> held;
    return held;
}

// The submitter to install with ImageJobs_SetSubmitter.
inline int64_t HoldImageJob(ImageJobFunction fn, void* record, int64_t)
{
    HeldImageJobs().push_back({fn, record});
    return int64_t(HeldImageJobs().size());
}

// Starts the held jobs, in order, on a new thread, and lets them go; join it when done.
inline std::thread StartHeldImageJobs()
{
    std::thread worker([jobs = std::move(HeldImageJobs())] {
        for (const auto& job : jobs) job.first(job.second);
    });
    HeldImageJobs().clear();
    return worker;
}

inline void RunHeldImageJobs() { StartHeldImageJobs().join(); }

}  // namespace gfx_test
