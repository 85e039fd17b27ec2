// Posting of background decode jobs through the installed submitter.
#include "engine/gfx/image/image_jobs.h"

#include <atomic>

namespace {
std::atomic<ImageJobSubmitter> g_submitter{nullptr};
}  // namespace

void ImageJobs_SetSubmitter(ImageJobSubmitter submitter) { g_submitter.store(submitter); }
ImageJobSubmitter ImageJobs_Submitter() { return g_submitter.load(); }

int64_t ImageJobs_Submit(ImageJobFunction fn, void* record, int64_t task_token) {
    if (fn == nullptr) return -1;
    ImageJobSubmitter submitter = g_submitter.load();
    if (submitter != nullptr) return submitter(fn, record, task_token);
    fn(record);
    return 0;
}
