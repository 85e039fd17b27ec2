// The audio library's four hook tables (memory, files, mutexes, threads), its mutex and thread
// objects over them, and its clock. The library calls no system service for these directly:
// the engine installs the tables once, before the library starts (Audio_InstallEngineHooks).
#pragma once

#include <cstdint>

// Memory: alloc gives a block cleared to zero (null for size 0 or when memory runs out);
// aligned_alloc gives an aligned block (null for size 0); free takes blocks of either.
struct QJAL_AllocatorFunctions {
    void* (*alloc)(uint64_t size);
    void* (*aligned_alloc)(int32_t alignment, uint64_t size);
    void (*free)(void* block);
};

// Files, read only. open calls on_open (file, user) when the UTF-8 path opens, else
// on_fail (user), and returns that continuation's result.
struct QJAL_FileFunctions {
    void* (*open)(const char* path, void* user, void* (*on_open)(void* file, void* user), void* (*on_fail)(void* user));
    int32_t (*close)(void* file);
    uint64_t (*read)(void* dest, uint64_t size, uint64_t count, void* file);
    int32_t (*seek)(void* file, int64_t offset, int32_t origin);  // 0 on success
    int64_t (*tell)(void* file);
};

// Mutexes are recursive: the thread that holds one may lock it again.
struct QJAL_MutexFunctions {
    void* (*create)();
    void (*destroy)(void* mutex);  // nothing for null
    bool (*lock)(void* mutex);
    void (*unlock)(void* mutex);
};

using QJAL_ThreadMain = uint64_t (*)(void* arg);
// create starts main(arg) on a new thread and stores its handle (true when it started; the
// handle is stored either way and must be joined). join asks the thread to stop, waits for it
// to return and frees the handle (null is ignored). should_stop is true once join has begun.
struct QJAL_ThreadFunctions {
    bool (*create)(void** handle, QJAL_ThreadMain main, void* arg);
    void (*join)(void* handle);
    void (*sleep)(int32_t millis);
    bool (*should_stop)(void* handle);
};

// Each setter installs a copy of the table and returns 0; a null table or a table with a
// null entry returns 1 and leaves the installed table as it was.
int32_t QJAL_SetAllocatorFunctions(const QJAL_AllocatorFunctions* table);
int32_t QJAL_SetFileFunctions(const QJAL_FileFunctions* table);
int32_t QJAL_SetMutexFunctions(const QJAL_MutexFunctions* table);
int32_t QJAL_SetThreadFunctions(const QJAL_ThreadFunctions* table);
// The installed tables (entries are null until a setter succeeds).
const QJAL_AllocatorFunctions& QJAL_Allocator();
const QJAL_FileFunctions& QJAL_Files();
const QJAL_MutexFunctions& QJAL_Mutexes();
const QJAL_ThreadFunctions& QJAL_Threads();

// Shorthands over the allocator table.
void* QJAL_Alloc(uint64_t size);
void QJAL_Free(void* block);

// The steady clock in nanoseconds (CLOCK_MONOTONIC), or the test clock while one is set.
int64_t QJAL_NowNs();
// Replaces the clock for tests (null restores the real one). Read on every thread.
using QJAL_ClockFn = int64_t (*)();
void QJAL_SetTestClock(QJAL_ClockFn clock);

// One mutex from the mutex table: made on construction, destroyed with the object.
class QJALMutex {
public:
    QJALMutex();
    ~QJALMutex();
    QJALMutex(const QJALMutex&) = delete;
    QJALMutex& operator=(const QJALMutex&) = delete;
    void lock();
    void unlock();

private:
    void* m_handle = nullptr;
};

// Holds a mutex for its scope.
class QJALLock {
public:
    explicit QJALLock(QJALMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~QJALLock() { m_mutex.unlock(); }
    QJALLock(const QJALLock&) = delete;
    QJALLock& operator=(const QJALLock&) = delete;

private:
    QJALMutex& m_mutex;
};

// A movable lock that unlocks on destruction only while it owns the mutex.
class QJALUniqueLock {
public:
    QJALUniqueLock() = default;
    explicit QJALUniqueLock(QJALMutex& mutex) : m_mutex(&mutex), m_owns(true) { mutex.lock(); }
    ~QJALUniqueLock() { unlock(); }
    QJALUniqueLock(QJALUniqueLock&& other) noexcept : m_mutex(other.m_mutex), m_owns(other.m_owns)
    {
        other.m_mutex = nullptr;
        other.m_owns = false;
    }
    QJALUniqueLock& operator=(QJALUniqueLock&& other) noexcept;
    void unlock();
    bool owns_lock() const { return m_owns; }

private:
    QJALMutex* m_mutex = nullptr;
    bool m_owns = false;
};

// One thread from the thread table; empty (no handle) by default. Destroying a running
// object joins it.
class QJALThread {
public:
    QJALThread() = default;
    QJALThread(QJAL_ThreadMain main, void* arg);
    ~QJALThread() { join(); }
    QJALThread(const QJALThread&) = delete;
    QJALThread& operator=(const QJALThread&) = delete;
    QJALThread(QJALThread&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    QJALThread& operator=(QJALThread&& other) noexcept;
    // Starts main(arg) on a new thread held by this empty object. The handle is stored before
    // the thread runs, so the body may read handle() of this object to poll should_stop.
    // False when the thread could not start (the object is then empty).
    bool start(QJAL_ThreadMain main, void* arg);
    // Asks the thread to stop and waits for it; nothing for an empty object.
    void join();
    bool empty() const { return m_handle == nullptr; }
    void* handle() const { return m_handle; }
    // False for an empty object.
    bool should_stop() const;
    static void sleep(int32_t millis);
    // The stop question for a thread body that was handed its own handle.
    static bool should_stop(void* handle);

private:
    void* m_handle = nullptr;
};
