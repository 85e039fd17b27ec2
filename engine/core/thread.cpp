// Thread start and wait over pthreads, with names and best-effort priorities.
#include "engine/core/thread.h"

#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
struct StartInfo {
    ThreadRecord* record;
    char name[16];
    int32_t priority;
};

// Linux has per-thread nice values; below-normal and time-critical map onto them. A raise
// fails without privileges and the thread then just keeps the default.
void apply_priority(int32_t priority) {
    int nice_value;
    switch (priority) {
        case 0: nice_value = 5; break;
        case 2: nice_value = -10; break;
        default: return;
    }
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_value);
}

void* trampoline(void* p) {
    auto* info = static_cast<StartInfo*>(p);
    ThreadRecord* record = info->record;
    if (info->name[0] != '\0') pthread_setname_np(pthread_self(), info->name);
    apply_priority(info->priority);
    delete info;
    void* arg = record->pass_record ? static_cast<void*>(record) : record->user_arg;
    record->function(arg);
    record->running.store(false, std::memory_order_release);
    return nullptr;
}
}  // namespace

bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* user_arg, const char* name,
                  int32_t priority) {
    if (record == nullptr || function == nullptr) return false;
    record->user_arg = user_arg;
    record->function = function;
    record->running.store(true, std::memory_order_release);
    auto* info = new StartInfo{record, {}, priority};
    if (name != nullptr) {
        std::strncpy(info->name, name, sizeof info->name - 1);
        info->name[sizeof info->name - 1] = '\0';
    }
    int err = pthread_create(&record->handle, nullptr, trampoline, info);
    if (err != 0) {
        delete info;
        record->last_error = static_cast<uint32_t>(err);
        record->running.store(false, std::memory_order_release);
        record->joinable = false;
        return false;
    }
    record->last_error = 0;
    record->joinable = true;
    return true;
}

void Thread_Wait(ThreadRecord* record) {
    if (record == nullptr || !record->joinable) return;
    pthread_join(record->handle, nullptr);
    record->joinable = false;
}

void Thread_RequestStop(ThreadRecord* record) {
    std::lock_guard<std::mutex> guard(record->stop_mutex);
    record->stop = true;
}

bool Thread_StopRequested(ThreadRecord* record) {
    std::lock_guard<std::mutex> guard(record->stop_mutex);
    return record->stop;
}
