// The collector's working state shared by its source files (not for use outside the collector).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/gc.h"
#include "engine/core/qj_object.h"

struct GrayEntry {
    QJObjectBase* obj;  // null when the object was destroyed while it waited
    bool force;
};

struct FreedList {
    QJObjectBase* head;
    QJObjectBase* tail;
};

struct GCInternals {
    GrayEntry* gray = nullptr;
    int32_t gray_count = 0;
    int32_t gray_capacity = 0;
    int32_t read_position = 0;
    uint32_t* bitmap = nullptr;
    int32_t bitmap_words = 0;
    // Unreachable objects found in thread mode, and the batch the thread works on.
    QJObjectBase** handover = nullptr;
    int32_t handover_count = 0;
    int32_t handover_capacity = 0;
    int32_t batch_size = 0;
    std::atomic<uint32_t> request{0};
    std::atomic<uint32_t> done{0};
    std::atomic<int64_t> thread_work{0};
    GCDeferredLists deferred{};
    FreedList freed[k_ObjectKindCount]{};
    int32_t age = 0;
    int64_t start_time = 0;
    int64_t deadline = 0;
    bool in_collector = false;
};
GCInternals& GCI();

bool GC_InRange(int32_t slot);
void GC_ClearRange();
inline bool GC_MarkedNow(const QJObjectBase* obj) { return obj->m_mark_epoch == GC().epoch; }

// Hands the unreachable objects of a thread-mode sweep to the freeing thread.
void GC_HandOver();
