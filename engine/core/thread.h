// Thread records: start a function on its own thread, ask it to stop, wait for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>

// The function a thread runs; its result is the thread's exit code.
using ThreadFunction = uint32_t (*)(void* arg);

// One engine thread. The collector's freeing thread and the job workers own one each.
struct ThreadRecord {
    pthread_t handle{};
    // The error code of the last failed start (an errno value), 0 after a successful one.
    uint32_t last_error = 0;
    // Set by Thread_RequestStop; thread bodies poll it through Thread_StopRequested.
    bool stop = false;
    std::atomic<bool> running{false};
    // When set the function receives the record itself instead of the user argument.
    bool pass_record = false;
    void* user_arg = nullptr;
    ThreadFunction function = nullptr;
    // Guards the stop flag ("TermMutex").
    std::mutex stop_mutex;
    // True between a successful start and the wait that joins the thread.
    bool joinable = false;
};

enum class ThreadPriority : int32_t { BelowNormal = 0, Normal = 1, TimeCritical = 2 };

// Starts function on a new thread with the given name (cut to the platform's 15 bytes) and
// priority (0 below normal, 1 normal, 2 time critical; others leave the default; raising a
// priority needs privileges Linux rarely grants, so it is best-effort). True on success;
// on failure the record keeps the error code, running is cleared and the result is false.
bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* user_arg, const char* name,
                  int32_t priority);
// Waits without limit for the thread to end. Does nothing for a record that is not started
// or was already waited for.
void Thread_Wait(ThreadRecord* record);

// The stop flag, read and written under the record's stop mutex.
void Thread_RequestStop(ThreadRecord* record);
bool Thread_StopRequested(ThreadRecord* record);
