// The job manager: worker counts, worker choice, queue order and growth, task tokens and
// dependencies, the main-thread queue and real worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/job_manager.h"

namespace {

std::vector<std::string> g_errors;
void record_error(const char* message) { g_errors.push_back(message); }

struct ErrorCapture {
    ErrorCapture() {
        g_errors.clear();
        SetRaiseErrorHandler(record_error);
    }
    ~ErrorCapture() { SetRaiseErrorHandler(nullptr); }
};

// Each job appends its tag to the log it is given.
struct Tagged {
    std::vector<int>* log;
    int tag;
};
void log_job(void* arg) {
    auto* t = static_cast<Tagged*>(arg);
    t->log->push_back(t->tag);
}
void count_job(void* arg) { static_cast<std::atomic<int>*>(arg)->fetch_add(1); }

TEST(JobManagerTest, WorkerCountLeavesTwoProcessors) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 10}, {0, 1}};
    for (auto [processors, workers] : cases) {
        SCOPED_TRACE(processors);
        EXPECT_EQ(JobManager::WorkerCountFor(processors), workers);
    }
    JobManager jobs;
    jobs.Init(12);
    EXPECT_EQ(jobs.WorkerCount(), 10);
    EXPECT_EQ(jobs.Worker(0)->Index(), 0);
    EXPECT_EQ(jobs.Worker(9)->Index(), 9);
    EXPECT_EQ(jobs.Worker(10), nullptr);
    EXPECT_EQ(jobs.MainQueue()->Index(), -1);
    EXPECT_EQ(jobs.MainQueue()->Thread(), nullptr);
}

TEST(JobManagerTest, NullFunctionIsRefused) {
    JobManager jobs;
    jobs.Init(4);
    EXPECT_EQ(jobs.Submit(nullptr, nullptr, -1, nullptr, 0, false), -1);
    EXPECT_EQ(jobs.Submit(nullptr, nullptr, -1, nullptr, 0, true), -1);
    EXPECT_EQ(jobs.MainQueue()->AddJob(nullptr, nullptr, -1, nullptr, 0), -1);
}

TEST(JobManagerTest, SubmitPicksTheFirstIdleWorkerElseTheLeastBusy) {
    JobManager jobs;
    jobs.Init(5);  // three workers, not started, so queues only fill
    std::vector<int> log;
    Tagged t{&log, 0};
    int64_t first = jobs.Submit(log_job, &t, -1, nullptr, 0, false);
    int64_t second = jobs.Submit(log_job, &t, -1, nullptr, 0, false);
    EXPECT_GT(second, first);  // ids only grow
    jobs.Submit(log_job, &t, -1, nullptr, 0, false);
    EXPECT_EQ(jobs.Worker(0)->Pending(), 1);
    EXPECT_EQ(jobs.Worker(1)->Pending(), 1);
    EXPECT_EQ(jobs.Worker(2)->Pending(), 1);
    // All busy: the fewest pending wins, the first one on a tie.
    jobs.Submit(log_job, &t, -1, nullptr, 0, false);
    EXPECT_EQ(jobs.Worker(0)->Pending(), 2);
    jobs.Submit(log_job, &t, -1, nullptr, 0, false);
    EXPECT_EQ(jobs.Worker(1)->Pending(), 2);
    // Asked for the main thread, it goes there.
    jobs.Submit(log_job, &t, -1, nullptr, 0, true);
    EXPECT_EQ(jobs.MainQueue()->Pending(), 1);
    EXPECT_EQ(jobs.Worker(2)->Pending(), 1);
}

TEST(JobManagerTest, QueueKeepsOrderWhileItWrapsAndGrows) {
    JobManager jobs;
    jobs.Init(3);
    JobWorker* q = jobs.MainQueue();
    std::vector<int> log;
    std::vector<Tagged> tags;
    tags.reserve(64);
    for (int i = 0; i < 64; ++i) tags.push_back({&log, i});
    int next = 0;
    // Fill, run some so head moves on, then fill past the capacity so the ring wraps and grows.
    for (int i = 0; i < 5; ++i) q->AddJob(log_job, &tags[next++], -1, nullptr, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(q->RunOne());
    for (int i = 0; i < 20; ++i) q->AddJob(log_job, &tags[next++], -1, nullptr, 0);
    EXPECT_GT(q->Capacity(), 8);
    EXPECT_EQ(q->HighestPending(), 22);
    while (q->Pending() > 0) EXPECT_TRUE(q->RunOne());
    std::vector<int> want;
    for (int i = 0; i < next; ++i) want.push_back(i);
    EXPECT_EQ(log, want);
    // An empty queue answers true: there was nothing to wait for.
    EXPECT_TRUE(q->RunOne());
}

TEST(JobManagerTest, JobWaitsForItsDependencyTokenWhileLaterJobsRun) {
    ErrorCapture errors;
    JobManager jobs;
    jobs.Init(3);
    int32_t gate = jobs.CreateTaskToken();
    std::vector<int> log;
    Tagged blocked{&log, 1}, free_job{&log, 2};
    jobs.Submit(log_job, &blocked, -1, &gate, 1, true);
    jobs.Submit(log_job, &free_job, -1, nullptr, 0, true);
    JobWorker* q = jobs.MainQueue();
    EXPECT_TRUE(q->RunOne());
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_FALSE(q->RunOne());  // only the blocked job is left
    EXPECT_EQ(q->Pending(), 1);
    jobs.ReleaseTaskToken(gate);
    EXPECT_FALSE(jobs.TokenExists(gate));
    EXPECT_TRUE(q->RunOne());
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_TRUE(g_errors.empty());
}

TEST(JobManagerTest, JobHoldsItsTaskTokenUntilItHasRun) {
    ErrorCapture errors;
    JobManager jobs;
    jobs.Init(3);
    int32_t token = jobs.CreateTaskToken();
    std::vector<int> log;
    Tagged t{&log, 7};
    jobs.Submit(log_job, &t, token, nullptr, 0, true);
    jobs.ReleaseTaskToken(token);  // the creator's reference
    EXPECT_TRUE(jobs.TokenExists(token));
    jobs.RunMainQueue(1000000);
    EXPECT_EQ(log, (std::vector<int>{7}));
    EXPECT_FALSE(jobs.TokenExists(token));
    EXPECT_TRUE(g_errors.empty());
}

TEST(JobManagerTest, TokenMisuseRaisesErrors) {
    ErrorCapture errors;
    JobManager jobs;
    jobs.Init(3);
    int32_t token = jobs.CreateTaskToken();
    jobs.ReleaseTaskToken(token);
    jobs.ReleaseTaskToken(token);
    jobs.AcquireTaskToken(99);
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[0], "JobManager::ReleaseTaskToken() - token 0 doesn't exist\n");
    EXPECT_EQ(g_errors[1], "JobManager::AcquireTaskToken() - token 99 doesn't exist\n");
    // A job on an unknown token raises when it is added and still runs.
    std::atomic<int> ran{0};
    jobs.Submit(count_job, &ran, 1234, nullptr, 0, true);
    jobs.RunMainQueue(1000000);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(g_errors.size(), 4u);  // the acquire and the release after the run
}

TEST(JobManagerTest, ManyTokensLiveAndDieIndependently) {
    ErrorCapture errors;
    JobManager jobs;
    jobs.Init(3);
    std::vector<int32_t> tokens;
    for (int i = 0; i < 200; ++i) tokens.push_back(jobs.CreateTaskToken());
    EXPECT_EQ(tokens.front(), 0);
    EXPECT_EQ(tokens.back(), 199);
    // A second reference on every fifth, then every third loses its first reference.
    for (int i = 0; i < 200; i += 5) jobs.AcquireTaskToken(tokens[size_t(i)]);
    for (int i = 0; i < 200; i += 3) jobs.ReleaseTaskToken(tokens[size_t(i)]);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs.TokenExists(tokens[size_t(i)]), i % 3 != 0 || i % 5 == 0);
    }
    EXPECT_EQ(jobs.TokenCount(), 200 - 67 + 14);
    // Every survivor can still be released down to nothing.
    for (int i = 0; i < 200; ++i) {
        if (i % 5 == 0 && i % 3 != 0) jobs.ReleaseTaskToken(tokens[size_t(i)]);
        if (i % 3 != 0 || i % 5 == 0) jobs.ReleaseTaskToken(tokens[size_t(i)]);
    }
    EXPECT_EQ(jobs.TokenCount(), 0);
    EXPECT_TRUE(g_errors.empty());
}

TEST(JobManagerTest, RunMainQueueReturnsTheBudget) {
    JobManager jobs;
    jobs.Init(3);
    EXPECT_EQ(jobs.RunMainQueue(5000), 5000);
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) jobs.Submit(count_job, &ran, -1, nullptr, 0, true);
    int64_t left = jobs.RunMainQueue(5000000);
    EXPECT_EQ(ran.load(), 10);
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 5000000);
    // A budget of 0 runs nothing.
    jobs.Submit(count_job, &ran, -1, nullptr, 0, true);
    EXPECT_EQ(jobs.RunMainQueue(0), 0);
    EXPECT_EQ(ran.load(), 10);
}

TEST(JobManagerTest, WorkersRunEverySubmittedJob) {
    JobManager jobs;
    jobs.Init(6);
    jobs.StartWorkers();
    std::atomic<int> ran{0};
    int32_t token = jobs.CreateTaskToken();
    for (int i = 0; i < 500; ++i) jobs.Submit(count_job, &ran, token, nullptr, 0, false);
    // A job gated on the token runs only after all 500 have released it.
    std::atomic<int> after{0};
    jobs.ReleaseTaskToken(token);
    jobs.Submit(count_job, &after, -1, &token, 1, false);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ran.load() < 500 || after.load() < 1) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 500);
    EXPECT_EQ(after.load(), 1);
    EXPECT_FALSE(jobs.TokenExists(token));
    jobs.StopWorkers();
    for (int i = 0; i < jobs.WorkerCount(); ++i) EXPECT_EQ(jobs.Worker(i)->Pending(), 0);
}

} // namespace
