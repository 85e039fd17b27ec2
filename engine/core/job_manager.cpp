// The job manager: per-worker job rings, worker selection, task tokens and the main-thread queue.
//
// Locks: each queue has its own lock ("JobWorker"); the token map and the token counter have
// the manager's lock ("JobManager"). A worker takes the manager's lock inside its own only to
// ask whether a job's dependency tokens still exist, so the order is always worker, then
// manager. A job's function runs with no lock held. A worker's wake lock guards only its
// wake flag; it is taken last (inside the worker's lock when a job is queued).
#include "engine/core/job_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "engine/core/errors.h"
#include "engine/core/hash_map.h"
#include "engine/core/thread.h"
#include "engine/core/timing.h"

namespace {

std::atomic<int64_t> g_next_job_id{0};
JobManager* g_manager = nullptr;

constexpr int32_t k_initial_ring = 8;
constexpr int32_t k_initial_tokens = 8;
constexpr int32_t k_max_samples = 8;
constexpr int64_t k_idle_poll_micros = 250;

int32_t token_hash(int32_t token) {
    int32_t h = static_cast<int32_t>(CHashMap::HashKey(static_cast<uint32_t>(token)) & 0x7FFFFFFFu);
    // A hash of 0 marks an empty slot, so the one token that hashes to 0 takes 1 instead.
    return h == 0 ? 1 : h;
}

uint32_t worker_thread(void* arg) {
    auto* worker = static_cast<JobWorker*>(arg);
    ThreadRecord* record = worker->Thread();
    while (!Thread_StopRequested(record)) {
        if (worker->Pending() > 0) {
            worker->SetState(JobWorker::Running);
            int32_t before = worker->Pending();
            bool ran = worker->RunOne();
            // RunOne also answers true for an empty queue; only a job that ran keeps going.
            if (ran && before > 0) continue;
            // Every queued job waits on a token: look again shortly.
            worker->SetState(JobWorker::Idle);
            Timing_Sleep(k_idle_poll_micros, false);
        } else {
            // Nothing queued: sleep until a job comes (or a stop is asked for).
            worker->SetState(JobWorker::Idle);
            worker->WaitForWork();
        }
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// JobWorker

JobWorker::JobWorker(JobManager* manager, int32_t index) : m_manager(manager), m_index(index) {
    m_capacity = k_initial_ring;
    m_ring = new Job*[m_capacity]();
    if (index >= 0) m_thread = new ThreadRecord();
}

JobWorker::~JobWorker() {
    // Jobs still queued are dropped with the queue; their tokens keep their references.
    for (int32_t i = 0, p = m_head; i < m_pending.load(); ++i, p = (p + 1) % m_capacity) {
        if (m_ring[p] != nullptr) {
            delete[] m_ring[p]->dependencies;
            delete m_ring[p];
        }
    }
    delete[] m_ring;
    delete m_thread;
}

void JobWorker::Grow() {
    int32_t old_capacity = m_capacity;
    int32_t capacity = old_capacity == 0 ? 2 : old_capacity * 2;
    Job** ring = new Job*[capacity]();
    if (old_capacity > 0) std::memcpy(ring, m_ring, sizeof(Job*) * old_capacity);
    // A wrapped ring keeps its order by moving the entries before tail to just past the old end.
    if (m_tail < m_head) {
        std::memcpy(ring + old_capacity, m_ring, sizeof(Job*) * m_tail);
        std::memset(ring, 0, sizeof(Job*) * m_tail);
        m_tail += old_capacity;
    }
    delete[] m_ring;
    m_ring = ring;
    m_capacity = capacity;
}

int64_t JobWorker::AddJob(JobFunction function, void* arg, int32_t token,
                          const int32_t* dependencies, int32_t count) {
    if (function == nullptr) return -1;
    auto* job = new Job{};
    job->id = g_next_job_id.fetch_add(1);
    job->function = function;
    job->arg = arg;
    job->token = token;
    if (token >= 0) m_manager->AcquireTaskToken(token);
    if (dependencies != nullptr && count > 0) {
        job->dependencies = new int32_t[count];
        std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * count);
        job->dependency_count = count;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pending.load() >= m_capacity - 1) Grow();
    m_ring[m_tail] = job;
    m_tail = (m_tail + 1) % m_capacity;
    int32_t pending = m_pending.fetch_add(1) + 1;
    m_highest = std::max(m_highest, pending);
    Wake();
    return job->id;
}

bool JobWorker::RunOne() {
    if (m_pending.load() == 0) return true;
    Job* job = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        int32_t pos = m_head;
        while (pos != m_tail) {
            Job* candidate = m_ring[pos];
            bool runnable = true;
            if (candidate->dependency_count > 0) {
                std::lock_guard<std::recursive_mutex> manager_guard(m_manager->m_lock);
                for (int32_t i = 0; i < candidate->dependency_count && runnable; ++i)
                    runnable = m_manager->FindToken(candidate->dependencies[i]) == nullptr;
            }
            if (runnable) {
                job = candidate;
                break;
            }
            pos = (pos + 1) % m_capacity;
        }
        if (job == nullptr) return false;
        m_ring[pos] = m_ring[m_head];
        m_ring[m_head] = nullptr;
        m_head = (m_head + 1) % m_capacity;
        m_pending.fetch_sub(1);
    }
    m_current.store(job->id, std::memory_order_release);
    job->function(job->arg);
    if (job->token >= 0) m_manager->ReleaseTaskToken(job->token);
    m_current.store(-1, std::memory_order_release);
    delete[] job->dependencies;
    delete job;
    return true;
}

void JobWorker::WaitForWork() {
    std::unique_lock<std::mutex> lock(m_wake_lock);
    // The timeout only bounds how long a missed stop request could go unseen.
    m_wake_signal.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_wake_requested || Pending() > 0; });
    m_wake_requested = false;
}

void JobWorker::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_wake_lock);
        m_wake_requested = true;
    }
    m_wake_signal.notify_one();
}

// ---------------------------------------------------------------------------------------------
// JobManager

JobManager::~JobManager() {
    StopWorkers();
    for (int32_t i = 0; i < m_worker_count; ++i) delete m_workers[i];
    delete[] m_workers;
    delete m_main;
    delete[] m_tokens;
}

int32_t JobManager::WorkerCountFor(int32_t processors) { return std::max(1, processors - 2); }

void JobManager::Init() {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    Init(online > 0 ? static_cast<int32_t>(online) : 1);
}

void JobManager::Init(int32_t processors) {
    if (m_main != nullptr) return;
    m_worker_count = WorkerCountFor(processors);
    m_workers = new JobWorker*[m_worker_count];
    for (int32_t i = 0; i < m_worker_count; ++i) m_workers[i] = new JobWorker(this, i);
    m_main = new JobWorker(this, -1);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_next_token = 0;
    m_token_capacity = k_initial_tokens;
    m_token_used = 0;
    m_tokens = new TokenEntry[m_token_capacity]();
}

void JobManager::StartWorkers() {
    for (int32_t i = 0; i < m_worker_count; ++i) {
        JobWorker* w = m_workers[i];
        if (w->m_thread->joinable) continue;
        Thread_Start(w->m_thread, worker_thread, w, "Job Worker Thread",
                     static_cast<int32_t>(ThreadPriority::Normal));
    }
}

void JobManager::StopWorkers() {
    for (int32_t i = 0; i < m_worker_count; ++i) {
        ThreadRecord* record = m_workers[i]->m_thread;
        if (!record->joinable) continue;
        Thread_RequestStop(record);
        m_workers[i]->Wake();
        Thread_Wait(record);
        std::lock_guard<std::mutex> guard(record->stop_mutex);
        record->stop = false;
    }
}

int64_t JobManager::Submit(JobFunction function, void* arg, int32_t token,
                           const int32_t* dependencies, int32_t count, bool on_main_thread) {
    if (function == nullptr) return -1;
    if (m_main == nullptr) Init();
    if (on_main_thread || m_worker_count == 0)
        return m_main->AddJob(function, arg, token, dependencies, count);

    int32_t samples = std::min(m_worker_count, k_max_samples);
    JobWorker* best = nullptr;
    int32_t best_pending = 0;
    for (int32_t s = 0; s < samples; ++s) {
        JobWorker* w = m_worker_count <= k_max_samples ? m_workers[s]
                                                       : m_workers[std::rand() % m_worker_count];
        int32_t pending = w->Pending();
        if (pending == 0) {
            best = w;
            break;
        }
        if (best == nullptr || pending < best_pending) {
            best = w;
            best_pending = pending;
        }
    }
    return best->AddJob(function, arg, token, dependencies, count);
}

JobManager::TokenEntry* JobManager::FindToken(int32_t token) {
    if (m_tokens == nullptr) return nullptr;
    int32_t mask = m_token_capacity - 1;
    int32_t hash = token_hash(token);
    for (int32_t dist = 0, pos = hash & mask; dist < m_token_capacity; ++dist, pos = (pos + 1) & mask) {
        TokenEntry& e = m_tokens[pos];
        if (e.hash == 0) return nullptr;
        // Robin Hood order: once an entry sits closer to its home than we are to ours, the
        // token cannot be further along.
        int32_t home_dist = (m_token_capacity + pos - (e.hash & mask)) & mask;
        if (home_dist < dist) return nullptr;
        if (e.hash == hash && e.token == token) return &e;
    }
    return nullptr;
}

void JobManager::InsertToken(int32_t token, int32_t count) {
    if (m_tokens == nullptr) {
        m_token_capacity = k_initial_tokens;
        m_tokens = new TokenEntry[m_token_capacity]();
    }
    if (m_token_used + 1 > static_cast<int32_t>(m_token_capacity * 0.6)) {
        TokenEntry* old = m_tokens;
        int32_t old_capacity = m_token_capacity;
        m_token_capacity *= 2;
        m_tokens = new TokenEntry[m_token_capacity]();
        m_token_used = 0;
        for (int32_t i = 0; i < old_capacity; ++i)
            if (old[i].hash != 0) InsertToken(old[i].token, old[i].count);
        delete[] old;
    }
    int32_t mask = m_token_capacity - 1;
    TokenEntry entry{count, token, token_hash(token)};
    int32_t pos = entry.hash & mask;
    int32_t dist = 0;
    for (;;) {
        TokenEntry& e = m_tokens[pos];
        if (e.hash == 0) {
            e = entry;
            ++m_token_used;
            return;
        }
        int32_t home_dist = (m_token_capacity + pos - (e.hash & mask)) & mask;
        if (home_dist < dist) {
            std::swap(e, entry);
            dist = home_dist;
        }
        pos = (pos + 1) & mask;
        ++dist;
    }
}

void JobManager::RemoveToken(TokenEntry* entry) {
    int32_t mask = m_token_capacity - 1;
    int32_t pos = static_cast<int32_t>(entry - m_tokens);
    // Backward shift: pull each following displaced entry one place towards its home.
    for (;;) {
        int32_t next = (pos + 1) & mask;
        TokenEntry& n = m_tokens[next];
        if (n.hash == 0 || ((m_token_capacity + next - (n.hash & mask)) & mask) == 0) break;
        m_tokens[pos] = n;
        pos = next;
    }
    m_tokens[pos] = TokenEntry{0, 0, 0};
    --m_token_used;
}

int32_t JobManager::CreateTaskToken() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int32_t token = m_next_token;
    m_next_token = m_next_token == INT32_MAX ? 0 : m_next_token + 1;
    InsertToken(token, 1);
    return token;
}

void JobManager::AcquireTaskToken(int32_t token) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    TokenEntry* e = FindToken(token);
    if (e == nullptr) {
        RaiseError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    ++e->count;
}

void JobManager::ReleaseTaskToken(int32_t token) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    TokenEntry* e = FindToken(token);
    if (e == nullptr) {
        RaiseError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    if (e->count == 1) {
        RemoveToken(e);
    } else if (e->count >= 2) {
        --e->count;
    } else {
        RaiseError("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you "
                   "missed an acquire?\n",
                   token, e->count - 1);
    }
}

bool JobManager::TokenExists(int32_t token) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FindToken(token) != nullptr;
}

int32_t JobManager::TokenCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_token_used;
}

int64_t JobManager::RunMainQueue(int64_t budget_micros) {
    if (m_main == nullptr || m_main->Pending() == 0) return budget_micros;
    // The budget is spent in real time, whatever clock drives the game.
    int64_t start = Timing_MonotonicMicros();
    int64_t now = start;
    while (now < start + budget_micros) {
        if (m_main->Pending() == 0) break;
        m_main->SetState(JobWorker::Running);
        // All blocked: poll again at once, the main thread has nothing else to do meanwhile.
        if (!m_main->RunOne()) m_main->SetState(JobWorker::Idle);
        now = Timing_MonotonicMicros();
    }
    return std::max<int64_t>(0, budget_micros - (now - start));
}

JobManager* JobManager_Get() { return g_manager; }

JobManager* JobManager_Create() {
    // Created once and kept for the process, across every pass of the restart loop.
    if (g_manager == nullptr) g_manager = new JobManager();
    return g_manager;
}
