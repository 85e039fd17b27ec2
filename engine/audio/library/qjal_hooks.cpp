// The audio library's hook tables, its mutex and thread objects and its clock.
#include "engine/audio/library/qjal_hooks.h"

#include <atomic>
#include <ctime>
#include <utility>

namespace {

QJAL_AllocatorFunctions g_alloc{};
QJAL_FileFunctions g_files{};
QJAL_MutexFunctions g_mutexes{};
QJAL_ThreadFunctions g_threads{};
std::atomic<QJAL_ClockFn> g_test_clock{nullptr};

template <typename Table, typename... Entries>
int32_t install(Table& target, const Table* table, Entries Table::*... entries)
{
    if (table == nullptr) return 1;
    if (((table->*entries == nullptr) || ...)) return 1;
    target = *table;
    return 0;
}

}  // namespace

int32_t QJAL_SetAllocatorFunctions(const QJAL_AllocatorFunctions* table)
{
    using T = QJAL_AllocatorFunctions;
    return install(g_alloc, table, &T::alloc, &T::aligned_alloc, &T::free);
}

int32_t QJAL_SetFileFunctions(const QJAL_FileFunctions* table)
{
    using T = QJAL_FileFunctions;
    return install(g_files, table, &T::open, &T::close, &T::read, &T::seek, &T::tell);
}

int32_t QJAL_SetMutexFunctions(const QJAL_MutexFunctions* table)
{
    using T = QJAL_MutexFunctions;
    return install(g_mutexes, table, &T::create, &T::destroy, &T::lock, &T::unlock);
}

int32_t QJAL_SetThreadFunctions(const QJAL_ThreadFunctions* table)
{
    using T = QJAL_ThreadFunctions;
    return install(g_threads, table, &T::create, &T::join, &T::sleep, &T::should_stop);
}

const QJAL_AllocatorFunctions& QJAL_Allocator() { return g_alloc; }
const QJAL_FileFunctions& QJAL_Files() { return g_files; }
const QJAL_MutexFunctions& QJAL_Mutexes() { return g_mutexes; }
const QJAL_ThreadFunctions& QJAL_Threads() { return g_threads; }

void* QJAL_Alloc(uint64_t size) { return size != 0 && g_alloc.alloc != nullptr ? g_alloc.alloc(size) : nullptr; }

void QJAL_Free(void* block)
{
    if (block != nullptr && g_alloc.free != nullptr) g_alloc.free(block);
}

int64_t QJAL_NowNs()
{
    if (QJAL_ClockFn clock = g_test_clock.load(std::memory_order_acquire)) return clock();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void QJAL_SetTestClock(QJAL_ClockFn clock) { g_test_clock.store(clock, std::memory_order_release); }

QJALMutex::QJALMutex() : m_handle(g_mutexes.create != nullptr ? g_mutexes.create() : nullptr) {}

QJALMutex::~QJALMutex()
{
    if (m_handle != nullptr && g_mutexes.destroy != nullptr) g_mutexes.destroy(m_handle);
}

void QJALMutex::lock()
{
    if (m_handle != nullptr) g_mutexes.lock(m_handle);
}

void QJALMutex::unlock()
{
    if (m_handle != nullptr) g_mutexes.unlock(m_handle);
}

QJALUniqueLock& QJALUniqueLock::operator=(QJALUniqueLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        m_mutex = std::exchange(other.m_mutex, nullptr);
        m_owns = std::exchange(other.m_owns, false);
    }
    return *this;
}

void QJALUniqueLock::unlock()
{
    if (m_owns && m_mutex != nullptr) m_mutex->unlock();
    m_owns = false;
}

QJALThread::QJALThread(QJAL_ThreadMain main, void* arg) { start(main, arg); }

QJALThread& QJALThread::operator=(QJALThread&& other) noexcept
{
    if (this != &other) {
        join();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

bool QJALThread::start(QJAL_ThreadMain main, void* arg)
{
    if (m_handle != nullptr || g_threads.create == nullptr) return false;
    if (g_threads.create(&m_handle, main, arg)) return true;
    // A thread that did not start still has its record: give it back.
    join();
    return false;
}

void QJALThread::join()
{
    if (m_handle == nullptr) return;
    g_threads.join(m_handle);
    m_handle = nullptr;
}

bool QJALThread::should_stop() const { return should_stop(m_handle); }

bool QJALThread::should_stop(void* handle) { return handle != nullptr && g_threads.should_stop(handle); }

void QJALThread::sleep(int32_t millis)
{
    if (g_threads.sleep != nullptr) g_threads.sleep(millis);
}
