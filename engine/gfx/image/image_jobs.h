// The seam through which image decoders post background decode jobs.
#pragma once

#include <cstdint>

using ImageJobFunction = void (*)(void* record);
// Queues fn(record) with a task token; gives a job id, or -1 when it cannot be queued.
using ImageJobSubmitter = int64_t (*)(ImageJobFunction fn, void* record, int64_t task_token);

// Start-up points this at the job manager's Submit. Until then (and with null) a job runs at
// once on the posting thread, as the job manager does with its queue when it has no workers.
void ImageJobs_SetSubmitter(ImageJobSubmitter submitter);
ImageJobSubmitter ImageJobs_Submitter();
int64_t ImageJobs_Submit(ImageJobFunction fn, void* record, int64_t task_token);
