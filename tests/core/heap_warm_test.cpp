// The heap warm-up: workers touch every block taken, the end stops them and frees the blocks,
// and a warm-up out, fewer than two workers or nothing asked for leave things as they are.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/heap_warm.h"
#include "engine/core/job_manager.h"

namespace {

constexpr uint64_t k_mib = uint64_t(1) << 20;

bool wait_for_touched(uint64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (HeapWarm_TouchedBytes() < bytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HeapWarm_TouchedBytes() == bytes;
}

TEST(HeapWarmTest, WorkersTouchEveryBlockAndAWarmUpOutIsLeftAlone) {
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkers();
    // Three blocks, the last one shorter.
    HeapWarm_Begin(40 * k_mib, &jobs);
    EXPECT_TRUE(wait_for_touched(40 * k_mib));
    // A second warm-up while the first is out neither starts over nor adds to it.
    HeapWarm_Begin(8 * k_mib, &jobs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(HeapWarm_TouchedBytes(), 40 * k_mib);
    HeapWarm_End();
    // Once the first has ended, the next one is taken and touched.
    HeapWarm_Begin(8 * k_mib + 4096, &jobs);
    EXPECT_TRUE(wait_for_touched(8 * k_mib + 4096));
    HeapWarm_End();
    HeapWarm_End();  // nothing out: nothing to do
    jobs.StopWorkers();
}

TEST(HeapWarmTest, TheEndStopsTheWorkersBeforeTheBlocksGo) {
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkers();
    HeapWarm_Begin(256 * k_mib, &jobs);
    HeapWarm_End();
    // No worker touches after the end (under the address sanitizer a touch of a freed block
    // would be reported).
    const uint64_t at_end = HeapWarm_TouchedBytes();
    EXPECT_LE(at_end, 256 * k_mib);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(HeapWarm_TouchedBytes(), at_end);
    jobs.StopWorkers();
}

TEST(HeapWarmTest, JobsThatBeginAfterTheEndTouchNothing) {
    // Workers made but not started: the jobs wait in their queues past the end, which does not
    // wait for them; they begin once the workers start and find nothing out.
    JobManager jobs;
    jobs.Init(4);
    HeapWarm_Begin(16 * k_mib, &jobs);
    HeapWarm_End();
    jobs.StartWorkers();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(HeapWarm_TouchedBytes(), 0u);
    jobs.StopWorkers();
}

TEST(HeapWarmTest, NothingIsTakenWithoutAManagerOfTwoWorkersOrBytes) {
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkers();
    HeapWarm_Begin(16 * k_mib, &jobs);
    ASSERT_TRUE(wait_for_touched(16 * k_mib));
    HeapWarm_End();
    // None of these takes a warm-up out: the figure stays the last one's.
    JobManager one_worker;
    one_worker.Init(3);
    one_worker.StartWorkers();
    ASSERT_EQ(one_worker.WorkerCount(), 1);
    HeapWarm_Begin(16 * k_mib, &one_worker);
    HeapWarm_Begin(16 * k_mib, nullptr);
    HeapWarm_Begin(0, &jobs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(HeapWarm_TouchedBytes(), 16 * k_mib);
    HeapWarm_End();
    one_worker.StopWorkers();
    jobs.StopWorkers();
}

}  // namespace
