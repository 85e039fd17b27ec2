// The engine's implementations of the audio library's hook tables.
#include "engine/audio/engine_hooks.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "engine/audio/library/qjal_hooks.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/thread.h"

namespace {

void* alloc_block(uint64_t size) { return size == 0 ? nullptr : MemoryManager_Alloc(size, __FILE__, __LINE__, true); }

void* alloc_aligned(int32_t alignment, uint64_t size)
{
    if (size == 0) return nullptr;
    return MemoryManager_AllocAligned(size, alignment > 0 ? uint64_t(alignment) : 1, __FILE__, __LINE__);
}

void free_block(void* block)
{
    if (block != nullptr) MemoryManager_Free(block);
}

// A mutex is a recursive lock, as the engine's named locks are.
void* mutex_create() { return new (std::nothrow) std::recursive_mutex(); }
void mutex_destroy(void* m) { delete static_cast<std::recursive_mutex*>(m); }
bool mutex_lock(void* m)
{
    static_cast<std::recursive_mutex*>(m)->lock();
    return true;
}
void mutex_unlock(void* m) { static_cast<std::recursive_mutex*>(m)->unlock(); }

// The engine thread record behind a library thread handle: the record's stop flag is guarded
// by its own stop mutex ("TermMutex").
// A sleep on the thread itself ends early when the thread is asked to stop, so a thread that
// sleeps long between blocks still stops at once.
struct AudioThread {
    ThreadRecord record;
    QJAL_ThreadMain main = nullptr;
    void* arg = nullptr;
    std::mutex wake_mutex;
    std::condition_variable wake;
    bool stopping = false;  // guarded by wake_mutex
};

// The library thread the calling thread runs, if any.
thread_local AudioThread* t_audio_thread = nullptr;

uint32_t thread_entry(void* p)
{
    auto* t = static_cast<AudioThread*>(p);
    t_audio_thread = t;
    return uint32_t(t->main(t->arg));
}

bool thread_create(void** handle, QJAL_ThreadMain main, void* arg)
{
    auto* t = new (std::nothrow) AudioThread();
    if (t == nullptr) {
        *handle = nullptr;
        return false;
    }
    t->main = main;
    t->arg = arg;
    // The handle is in place before the thread runs, so its body can poll it at once.
    *handle = t;
    return Thread_Start(&t->record, thread_entry, t, "audio", int32_t(ThreadPriority::Normal));
}

void thread_join(void* handle)
{
    if (handle == nullptr) return;
    auto* t = static_cast<AudioThread*>(handle);
    {
        std::lock_guard<std::mutex> lock(t->wake_mutex);
        t->stopping = true;
    }
    t->wake.notify_all();
    Thread_RequestStop(&t->record);
    Thread_Wait(&t->record);
    delete t;
}

void thread_sleep(int32_t millis)
{
    if (millis <= 0) return;
    if (AudioThread* t = t_audio_thread) {
        std::unique_lock<std::mutex> lock(t->wake_mutex);
        t->wake.wait_for(lock, std::chrono::milliseconds(millis), [t] { return t->stopping; });
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

bool thread_should_stop(void* handle) { return handle != nullptr && Thread_StopRequested(&static_cast<AudioThread*>(handle)->record); }

void* file_open(const char* path, void* user, void* (*on_open)(void*, void*), void* (*on_fail)(void*))
{
    return AudioFile_Open(path, user, on_open, on_fail);
}
int32_t file_close(void* f) { return AudioFile_Close(f); }
uint64_t file_read(void* dest, uint64_t size, uint64_t count, void* f) { return AudioFile_Read(dest, size, count, f); }
int32_t file_seek(void* f, int64_t offset, int32_t origin) { return AudioFile_Seek(f, offset, origin); }
int64_t file_tell(void* f) { return AudioFile_Tell(f); }

}  // namespace

void* AudioFile_Open(const char* path, void* user, void* (*on_open)(void* file, void* user), void* (*on_fail)(void* user))
{
    // Paths are UTF-8 throughout the engine, so the C runtime opens them as they are.
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f != nullptr) return on_open(f, user);
    return on_fail(user);
}

int AudioFile_Close(void* file) { return std::fclose(static_cast<FILE*>(file)); }

unsigned long long AudioFile_Read(void* dest, unsigned long long size, unsigned long long count, void* file)
{
    return std::fread(dest, size, count, static_cast<FILE*>(file));
}

int AudioFile_Seek(void* file, long long offset, int origin) { return std::fseek(static_cast<FILE*>(file), long(offset), origin); }

long long AudioFile_Tell(void* file) { return std::ftell(static_cast<FILE*>(file)); }

bool Audio_InstallEngineHooks()
{
    static const QJAL_AllocatorFunctions k_alloc{alloc_block, alloc_aligned, free_block};
    static const QJAL_FileFunctions k_files{file_open, file_close, file_read, file_seek, file_tell};
    static const QJAL_MutexFunctions k_mutexes{mutex_create, mutex_destroy, mutex_lock, mutex_unlock};
    static const QJAL_ThreadFunctions k_threads{thread_create, thread_join, thread_sleep, thread_should_stop};
    bool ok = true;
    if (QJAL_SetAllocatorFunctions(&k_alloc) != 0) {
        RaiseError("Failed to set QJAL allocator functions\n");
        ok = false;
    }
    if (QJAL_SetFileFunctions(&k_files) != 0) {
        RaiseError("Failed to set QJAL filesystem functions\n");
        ok = false;
    }
    if (QJAL_SetMutexFunctions(&k_mutexes) != 0) {
        RaiseError("Failed to set QJAL mutex functions\n");
        ok = false;
    }
    if (QJAL_SetThreadFunctions(&k_threads) != 0) {
        RaiseError("Failed to set QJAL thread functions\n");
        ok = false;
    }
    return ok;
}
