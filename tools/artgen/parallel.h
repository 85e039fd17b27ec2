// Runs independent jobs on a few threads: job k on worker k mod n. Used where each job's
// result depends on its own inputs alone, so the outcome is the same however they are shared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace artgen {

// Calls job(k, &problem) for k in [0, count); a job returning false stops its worker, and the
// first worker's problem (in worker order) is returned in *error. True when every job succeeded.
inline bool run_parallel(size_t count, const std::function<bool(size_t, std::string*)>& job, std::string* error)
{
    const size_t workers = std::max<size_t>(1, std::min<size_t>({4, count, size_t(std::thread::hardware_concurrency())}));
    std::vector<std::string> problems(workers);
    std::vector<char> failed(workers, 0);
    auto work = [&](size_t w) {
        for (size_t k = w; k < count; k += workers)
            if (!job(k, &problems[w])) {
                failed[w] = 1;
                return;
            }
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
    for (size_t w = 0; w < workers; ++w)
        if (failed[w]) {
            if (error) *error = problems[w];
            return false;
        }
    return true;
}

}  // namespace artgen
