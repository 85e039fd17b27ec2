// The job manager: worker threads with their own job queues, a queue the main thread works
// through while the frame loop waits, and reference-counted task tokens jobs can wait on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct ThreadRecord;
class JobManager;

// A job's work; the argument is the one given when the job was submitted.
using JobFunction = void (*)(void* arg);

struct Job {
    int64_t id;
    JobFunction function;
    void* arg;
    int32_t token;         // released when the job has run; -1 none
    int32_t* dependencies; // the job may run once none of these tokens exists any more
    int32_t dependency_count;
};

// One queue of jobs: a ring that grows by doubling. A worker thread owns each queue except
// the main-thread queue, which has no thread and index -1.
class JobWorker {
public:
    enum State : int32_t { Running = 1, Idle = 2 };

    JobWorker(JobManager* manager, int32_t index);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job and returns its id; -1 (and nothing queued) for a null function. A token
    // of 0 or more gains a reference that the job drops once it has run.
    int64_t AddJob(JobFunction function, void* arg, int32_t token, const int32_t* dependencies,
                   int32_t count);
    // Runs the first runnable job. True when a job ran or nothing was pending; false when
    // every queued job waits on a token that still exists.
    bool RunOne();

    int32_t Pending() const { return m_pending.load(std::memory_order_acquire); }
    int32_t Capacity() const { return m_capacity; }
    int32_t HighestPending() const { return m_highest; }
    int32_t Index() const { return m_index; }
    int32_t State() const { return m_state.load(std::memory_order_relaxed); }
    void SetState(int32_t state) { m_state.store(state, std::memory_order_relaxed); }
    int64_t CurrentJob() const { return m_current.load(std::memory_order_acquire); }
    ThreadRecord* Thread() const { return m_thread; }
    // The worker thread's idle wait: returns once a job is queued, Wake is called, or a
    // while has passed. Idle workers sleep instead of polling, so an idle game costs nothing.
    void WaitForWork();
    void Wake();

private:
    friend class JobManager;
    void Grow();

    JobManager* m_manager;
    ThreadRecord* m_thread = nullptr;
    Job** m_ring = nullptr;
    int32_t m_head = 0;
    int32_t m_tail = 0;
    std::atomic<int32_t> m_pending{0};
    int32_t m_capacity = 0;
    int32_t m_highest = 0;
    int32_t m_index;
    std::atomic<int32_t> m_state{Idle};
    std::atomic<int64_t> m_current{-1};
    std::recursive_mutex m_lock; // "JobWorker"
    std::mutex m_wake_lock;
    std::condition_variable m_wake_signal;
    bool m_wake_requested = false;
};

class JobManager {
public:
    JobManager() = default;
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // max(1, processors - 2): two processors are left to the main thread and the collector.
    static int32_t WorkerCountFor(int32_t processors);
    // Creates the workers for this machine's processors (or the given count) and the main
    // queue. Calling it again on an initialised manager does nothing.
    void Init();
    void Init(int32_t processors);
    // Starts every worker's thread ("Job Worker Thread", normal priority).
    void StartWorkers();
    // Asks every worker thread to stop and waits for it. The engine never does this (its
    // workers live as long as the process); tests and the destructor do.
    void StopWorkers();

    // Queues a job on the main queue (when asked, or when there are no workers) or on a
    // worker: the first idle one of up to 8 sampled, else the sampled one with the fewest
    // pending jobs. Returns the job id, or -1 when function is null.
    int64_t Submit(JobFunction function, void* arg, int32_t token, const int32_t* dependencies,
                   int32_t count, bool on_main_thread);

    int32_t CreateTaskToken();
    // Raise "JobManager::...Token() - token %d doesn't exist" (and the refcount error) on misuse.
    void AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    // True while the token exists (its count has not fallen to 0).
    bool TokenExists(int32_t token);
    int32_t TokenCount();

    // Runs main-queue jobs until it is empty or blocked or the budget (microseconds) is
    // spent; returns the budget left, never below 0.
    int64_t RunMainQueue(int64_t budget_micros);

    int32_t WorkerCount() const { return m_worker_count; }
    JobWorker* Worker(int32_t i) const { return (i >= 0 && i < m_worker_count) ? m_workers[i] : nullptr; }
    JobWorker* MainQueue() const { return m_main; }
    bool Initialised() const { return m_main != nullptr; }

private:
    friend class JobWorker;
    struct TokenEntry {
        int32_t count;
        int32_t token;
        int32_t hash; // 0 marks an empty slot
    };
    // Token map operations; the caller holds m_lock.
    TokenEntry* FindToken(int32_t token);
    void InsertToken(int32_t token, int32_t count);
    void RemoveToken(TokenEntry* entry);

    JobWorker** m_workers = nullptr;
    int32_t m_worker_count = 0;
    JobWorker* m_main = nullptr;
    int32_t m_next_token = 0;
    TokenEntry* m_tokens = nullptr;
    int32_t m_token_capacity = 0;
    int32_t m_token_used = 0;
    std::recursive_mutex m_lock; // "JobManager"
};

// The one job manager of the process; start-up creates it once and keeps it.
JobManager* JobManager_Get();
JobManager* JobManager_Create();
