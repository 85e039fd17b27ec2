// The collector's freeing thread ("GC Thread") and the main thread's side of the hand-over:
// the thread runs the release code of dead objects; the main thread drops the string and
// array references they held and takes back their value cells and recyclable objects.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/console.h"
#include "engine/core/gc_array_thing.h"
#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/ref_array.h"
#include "engine/core/thread.h"
#include "engine/core/timing.h"

namespace {
ThreadRecord g_thread;
std::once_flag g_thread_once;
// Wakes the thread early when a batch is handed over; otherwise it sleeps out its wait. The
// thread runs until the process ends, so its lock and condition are never destroyed.
struct Wake {
    std::mutex lock;
    std::condition_variable cond;
};
Wake& wake() {
    static Wake* w = new Wake();
    return *w;
}

template <typename T>
void grow_list(T*& items, int32_t& capacity, int32_t count) {
    if (count < capacity) return;
    int32_t next = capacity > 0 ? capacity * 2 : 1;
    items = static_cast<T*>(KNL_REALLOC(items, static_cast<uint64_t>(next) * sizeof(T)));
    capacity = next;
}

void free_batch() {
    GCInternals& in = GCI();
    GCDeferredLists& lists = in.deferred;
    for (int32_t i = lists.array_count - 1; i >= 0; --i) {
        QJObjectBase* proxy = lists.arrays[i];
        if (proxy == nullptr) {
            DebugConsole().Output("NULL array found in free list\n");
            continue;
        }
        if (static_cast<GCArrayThing*>(proxy)->m_array == nullptr) {
            DebugConsole().Output("Array in free list is malformed\n");
        }
        proxy->DeleteThis(1);
    }
    lists.array_count = 0;
    for (int32_t i = 0; i < in.batch_size; ++i) {
        QJObjectBase* obj = in.handover[i];
        int32_t kind = obj->m_kind;
        if (ObjectKind_IsRecycled(kind)) {
            obj->FreeDeferred(0, &lists);
            FreedList& freed = in.freed[kind];
            obj->m_recycle_prev = nullptr;
            obj->m_recycle_next = freed.head;
            if (freed.head != nullptr) freed.head->m_recycle_prev = obj;
            freed.head = obj;
            if (freed.tail == nullptr) freed.tail = obj;
        } else {
            obj->FreeDeferred(0, &lists);
        }
    }
}

uint32_t thread_main(void*) {
    GCInternals& in = GCI();
    bool first = true;
    int64_t previous = 0;
    double sleep = 0.0;
    for (;;) {
        int64_t now = Timing_MonotonicMicros();
        int64_t deadline = now;
        bool has_work = in.done.load(std::memory_order_acquire) < in.request.load(std::memory_order_acquire);
        if (!first) {
            double fps = Services().game_fps();
            if (fps < 2.0) fps = 1.0;
            int64_t frame = static_cast<int64_t>(1000000.0 / fps);
            int64_t wait = has_work ? std::min(now - previous, frame) : frame;
            deadline = now + std::min<int64_t>(wait, 40000);
        }
        previous = now;
        if (has_work) {
            free_batch();
            in.done.fetch_add(1, std::memory_order_release);
        }
        if (first) {
            first = false;
            continue;
        }
        int64_t after = Timing_MonotonicMicros();
        if (has_work) in.thread_work.store(after - now, std::memory_order_relaxed);
        double target = static_cast<double>(deadline - after);
        if (sleep > target * 0.7) sleep = target * 0.7;
        else sleep += (target - sleep) * 0.02;
        if (sleep < 0) sleep = 0;
        std::unique_lock<std::mutex> lock(wake().lock);
        wake().cond.wait_for(lock, std::chrono::microseconds(static_cast<int64_t>(sleep)), [&] {
            return in.done.load(std::memory_order_acquire) < in.request.load(std::memory_order_acquire);
        });
    }
    return 0;
}
}  // namespace

void GCDeferredLists::AddDecref(RValue* cell, uint8_t reuse) {
    if (decref_count == decref_capacity) {
        int32_t capacity = decref_capacity;
        grow_list(decref, capacity, decref_count);
        decref_reuse = static_cast<uint8_t*>(KNL_REALLOC(decref_reuse, static_cast<uint64_t>(capacity)));
        decref_capacity = capacity;
    }
    decref[decref_count] = cell;
    decref_reuse[decref_count] = reuse;
    ++decref_count;
}

void GCDeferredLists::AddCell(RValue* cell) {
    cell->v64 = 0;
    ++cell_count;
    if (cells_tail == nullptr) {
        cells_head = cells_tail = cell;
    } else {
        cells_tail->ptr = cell;
        cells_tail = cell;
    }
}

void GCDeferredLists::AddArray(QJObjectBase* proxy) {
    grow_list(arrays, array_capacity, array_count);
    arrays[array_count++] = proxy;
}

void GC_StartThread() {
    std::call_once(g_thread_once, [] { Thread_Start(&g_thread, thread_main, nullptr, "GC Thread", 1); });
}

void GC_HandOver() {
    GCInternals& in = GCI();
    GC_StartThread();
    in.batch_size = in.handover_count;
    {
        std::lock_guard<std::mutex> lock(wake().lock);
        in.request.fetch_add(1, std::memory_order_release);
    }
    wake().cond.notify_one();
}

void GC_WaitForThread() {
    GCInternals& in = GCI();
    while (in.done.load(std::memory_order_acquire) < in.request.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    GC_ProcessFreedLists();
}

void GC_ProcessFreedLists() {
    GCBudget unbounded{true, 0, 0};
    GC_ProcessFreedListsWithin(&unbounded);
}

bool GC_ProcessFreedListsWithin(GCBudget* budget) {
    GCInternals& in = GCI();
    for (int32_t kind = 0; kind < k_ObjectKindCount; ++kind) {
        FreedList& freed = in.freed[kind];
        if (freed.head == nullptr) continue;
        RecycleList& list = RecycleListOf(kind);
        freed.tail->m_recycle_next = list.head;
        if (list.head != nullptr) list.head->m_recycle_prev = freed.tail;
        list.head = freed.head;
        freed.head = freed.tail = nullptr;
    }
    GC().thread_work_time = in.thread_work.load(std::memory_order_relaxed);
    // The batch is done with: the hand-over list is free for the next sweep. (A sweep under
    // way never has a batch out, so the entries it added are kept.)
    GCDeferredLists& lists = in.deferred;
    if (in.batch_size > 0) {
        in.handover_count = 0;
        in.batch_size = 0;
        int64_t span = std::max<int64_t>(1, in.steps - in.intake_step);
        in.intake_step = in.steps;
        in.reclaim_share = (2 * int64_t(lists.decref_count) + span - 1) / span;
    }
    // Last entry first; the count shrinks as entries are done, so a slice stops anywhere.
    int64_t taken = 0;
    while (lists.decref_count > 0) {
        if (taken >= in.reclaim_share && budget->Spent()) return false;
        ++taken;
        int32_t i = lists.decref_count - 1;
        ++in.work_units;
        RValue* v = lists.decref[i];
        switch (v->Kind()) {
            case RValueKind::Array:
                if (v->arr != nullptr) --v->arr->m_count;
                break;
            case RValueKind::String:
                release_value_ref(v);
                break;
            default:
                DebugConsole().Output("Invalid rval found in decref list\n");
                break;
        }
        v->kind = static_cast<uint32_t>(RValueKind::Unset);
        v->v64 = 0;
        if (lists.decref_reuse[i] == 1) lists.AddCell(v);
        lists.decref_count = i;
    }
    // The cells go in front of the front cache as one list, whatever their number: a struct of
    // a hundred thousand members gives its cells back in one step, so a game that drops such a
    // struct every frame never outruns the collector.
    if (lists.cells_head != nullptr) {
        ++in.work_units;
        RValue_FreeCellList(lists.cells_head, lists.cells_tail, static_cast<uint64_t>(lists.cell_count));
        lists.cells_head = lists.cells_tail = nullptr;
        lists.cell_count = 0;
    }
    // Without the thread, arrays left for it are deleted here.
    if (!GC().thread_option) {
        for (int32_t i = lists.array_count - 1; i >= 0; --i) {
            if (lists.arrays[i] != nullptr) lists.arrays[i]->DeleteThis(1);
        }
        lists.array_count = 0;
    }
    return true;
}
