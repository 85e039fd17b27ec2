// One collection step: roots, incremental marking within the frame budget, dispose calls,
// the sweep, remembered-set promotion, compaction and the generation statistics.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/timing.h"

namespace {

// Set while the stress build marks at an allocation point: marking may finish, the sweep waits
// for the next step taken between frames.
bool g_marking_only = false;

// One bit per table slot; clear the whole map at a start, only new words when continuing.
void size_bitmap(bool clear_all) {
    GCInternals& in = GCI();
    int32_t words = (ObjectTable().capacity + 31) / 32;
    if (words > in.bitmap_words) {
        in.bitmap = static_cast<uint32_t*>(KNL_REALLOC(in.bitmap, static_cast<uint64_t>(words) * 4));
        std::memset(in.bitmap + in.bitmap_words, 0, static_cast<size_t>(words - in.bitmap_words) * 4);
        in.bitmap_words = words;
    }
    if (clear_all) std::memset(in.bitmap, 0, static_cast<size_t>(in.bitmap_words) * 4);
}

void add_root(GCGeneration& g, QJObjectBase* obj) {
    if (obj == nullptr) return;
    if (g.root_count == g.root_capacity) {
        int32_t capacity = g.root_capacity > 0 ? g.root_capacity * 2 : 4;
        g.roots = static_cast<QJObjectBase**>(KNL_REALLOC(g.roots, static_cast<uint64_t>(capacity) * sizeof(void*)));
        g.root_capacity = capacity;
    }
    g.roots[g.root_count++] = obj;
}

void queue_roots(GCGeneration& g) {
    GCState& gc = GC();
    g.root_count = 0;
    add_root(g, g_GlobalContainer);
    add_root(g, g_GlobalObject);
    ObjectServices& s = Services();
    if (s.room_is_current()) {
        add_root(g, s.layer_root());
        add_root(g, s.camera_root());
        add_root(g, s.debugger_root());
    }
    for (int32_t i = 0; i < g.root_count; ++i) {
        QJObjectBase* root = g.roots[i];
        if ((root->m_flags & k_ObjQueued) != 0 || root->m_mark_epoch == gc.epoch) continue;
        gc.force = true;
        GC_QueueForScan(root, true);
    }
}

void handover_add(QJObjectBase* obj) {
    GCInternals& in = GCI();
    if (in.handover_count == in.handover_capacity) {
        int32_t capacity = in.handover_capacity > 0 ? in.handover_capacity * 2 : 1;
        in.handover =
            static_cast<QJObjectBase**>(KNL_REALLOC(in.handover, static_cast<uint64_t>(capacity) * sizeof(void*)));
        in.handover_capacity = capacity;
    }
    in.handover[in.handover_count++] = obj;
}

// Calls the dispose method of every unreachable object that has one; true when any ran.
bool run_dispose_calls(int32_t G) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.dispose_looked_up) {
        gc.dispose_id = Services().find_slot("@@Dispose@@");
        gc.dispose_looked_up = true;
    }
    if (gc.dispose_id < 0) return false;
    GCObjectTable& t = ObjectTable();
    bool called = false;
    int32_t end = std::min(gc.range_end, t.capacity);
    for (int32_t i = std::max(gc.range_start, 0); i < end; ++i) {
        QJObjectBase* obj = t.objects[i];
        if (obj == nullptr || (in.bitmap[i >> 5] & (1u << (i & 31))) != 0) continue;
        if (obj->m_generation > G || (obj->m_flags & k_ObjDisposed) != 0) continue;
        RValue* method = obj->GetReservedStruct();
        if (method == nullptr || method->Kind() == RValueKind::Unset) continue;
        RValue copy = *method;
        obj->m_flags |= k_ObjDisposed;
        CallIfMethodOnSelf(&copy, obj);
        called = true;
    }
    return called;
}

int32_t sweep(int32_t G, int32_t live_at_start) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    GCObjectTable& t = ObjectTable();
    int32_t freed = 0;
    int32_t seen = 0;
    int32_t start = std::max(gc.range_start, 0);
    int32_t end = std::min(gc.range_end, t.capacity);
    for (int32_t word = start >> 5; word <= (end - 1) >> 5 && start < end; ++word) {
        uint32_t bits = in.bitmap[word];
        int32_t lo = std::max(word << 5, start);
        int32_t hi = std::min((word << 5) + 32, end);
        if (bits == 0xFFFFFFFFu) {
            seen += hi - lo;
        } else {
            for (int32_t i = lo; i < hi; ++i) {
                QJObjectBase* obj = t.objects[i];
                if (obj == nullptr) continue;
                ++seen;
                if ((bits & (1u << (i & 31))) != 0 || obj->m_generation > G) continue;
                if (obj->m_table_slot != i) {
                    DebugConsole().Output("Entry in wrong slot - entry = %d, actual = %d\n", obj->m_table_slot, i);
                }
                if ((obj->m_flags & k_ObjRemembered) != 0) {
                    for (int32_t g = 0; g <= G; ++g) PointerSet_Remove(&gc.gens[g].remembered, obj);
                    obj->m_flags &= ~k_ObjRemembered;
                }
                if (gc.thread_mode) {
                    obj->PreFree();
                    GCObjectTable_Remove(obj);
                    handover_add(obj);
                } else {
                    QJObjectBase::FreeObject(obj);
                }
                ++freed;
            }
        }
        if (seen >= live_at_start) break;
    }
    return freed;
}

void promote_remembered_sets(int32_t G) {
    GCState& gc = GC();
    for (int32_t n = G - 2; n >= 0; --n) {
        PointerSet& from = gc.gens[n].remembered;
        PointerSet& to = gc.gens[n + 1].remembered;
        for (int32_t i = 0; i < from.m_capacity; ++i) {
            PointerSet::Entry& e = from.m_entries[i];
            if (e.hash == 0) continue;
            auto* obj = static_cast<QJObjectBase*>(e.key);
            obj->m_flags |= k_ObjRemembered;
            to.Insert(obj, obj);
        }
        from.ClearWithCallback();
    }
}

void compact(int32_t G) {
    GCState& gc = GC();
    GCObjectTable& t = ObjectTable();
    int32_t J = INT_MAX, L = -1;
    for (int32_t g = 0; g <= G && g < k_GCGenerations; ++g) {
        J = std::min(J, gc.gens[g].min_slot);
        L = std::max(L, gc.gens[g].max_slot);
        gc.gens[g].min_slot = INT_MAX;
        gc.gens[g].max_slot = -1;
    }
    if (L < 0) return;
    L = std::min(L, t.capacity - 1);
    int32_t cursor = J;
    for (int32_t m = J; m <= L; ++m) {
        QJObjectBase* obj = t.objects[m];
        if (obj == nullptr) continue;
        if (obj->m_generation < G - 1) ++obj->m_generation;
        while (cursor < m && t.objects[cursor] != nullptr) ++cursor;
        int32_t slot = m;
        if (cursor < m) {
            slot = cursor;
            t.objects[slot] = obj;
            t.objects[m] = nullptr;
            ++cursor;
        }
        obj->m_table_slot = slot;
        SlotRange_Include(&gc.gens[obj->m_generation], slot);
    }
    t.free_count = 0;
    t.cursor = 0;
}

void record_statistics(int32_t G, int32_t frame) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    GCGeneration& r = gc.gens[G];
    int32_t marked = gc.marked_count;
    int32_t freed = r.last_freed;
    if (r.last_frame == -1) {
        r.first_freed = freed;
        r.reference_marked = marked;
        r.ratio_source = G;
    } else if (frame > r.last_frame + 1) {
        r.ratio_source = G;
        for (int32_t j = G + 1; j < k_GCGenerations; ++j) {
            if (gc.gens[j].last_frame > r.last_frame) {
                r.reference_marked = marked;
                r.freed_ratio = marked != 0 ? static_cast<float>(freed) / marked : 4096.0f;
                r.previous_age = r.age;
                r.ratio_source = j;
            }
        }
    }
    r.age = in.age;
    r.last_frame = frame;
    r.last_marked = marked;
    r.collection_time += Timing_NowMicros() - in.start_time;
}

}  // namespace

void GC_MarkAndSweep(int32_t G, int32_t frame, bool force) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.on) {
        gc.collected_this_frame = true;
        return;
    }
    if (gc.state == 0 && G > 4) return;
    int64_t entered = Timing_NowMicros();
    in.in_collector = true;
    size_bitmap(gc.state == 0);

    if (gc.state == 0) {
        ++gc.epoch;
        gc.collecting = G;
        gc.gens[G].collection_time = 0;
        in.start_time = Timing_NowMicros();
        in.deadline = in.start_time + gc.budget_micros;
        int32_t start = INT_MAX, end = -1;
        for (int32_t g = 0; g <= G; ++g) {
            start = std::min(start, gc.gens[g].min_slot);
            end = std::max(end, gc.gens[g].max_slot);
        }
        if (end < 0) {
            GC_ClearRange();
        } else {
            gc.range_start = start;
            gc.range_end = end + 1;
        }
        for (int32_t i = in.read_position; i < in.gray_count; ++i) {
            if (in.gray[i].obj != nullptr) in.gray[i].obj->m_flags &= ~k_ObjQueued;
        }
        in.gray_count = 0;
        in.read_position = 0;
        gc.state = 1;
        gc.marked_count = 0;
        gc.max_gen_marked = G;
        in.age = 0;
        PointerSet& set = gc.gens[G].remembered;
        for (int32_t i = 0; i < set.m_capacity; ++i) {
            if (set.m_entries[i].hash == 0) continue;
            auto* obj = static_cast<QJObjectBase*>(set.m_entries[i].key);
            gc.force = true;
            if ((obj->m_flags & k_ObjQueued) == 0 && obj->m_mark_epoch != gc.epoch) GC_QueueForScan(obj, true);
            if (obj->m_generation == G) {
                in.age = std::max(in.age, static_cast<int32_t>(gc.epoch - obj->m_creation_epoch));
            }
        }
    } else {
        in.start_time = Timing_NowMicros();
        in.deadline = in.start_time + gc.budget_micros;
        in.age = 0;
    }
    G = gc.collecting;

    queue_roots(gc.gens[G]);

    GCObjectTable& t = ObjectTable();
    int32_t quota = 0;
    if (gc.previous_live >= 0) {
        gc.quota_average = 0.98 * gc.quota_average + 0.06 * std::max(0, t.live - gc.previous_live);
        quota = static_cast<int32_t>(gc.quota_average);
    }
    gc.previous_live = t.live;
    int32_t live_at_start = t.live;

    int32_t scanned = 0;
    while (in.read_position < in.gray_count) {
        GrayEntry entry = in.gray[in.read_position++];
        if (entry.obj == nullptr) continue;
        if (entry.force) gc.force = true;
        entry.obj->Mark(in.bitmap, in.bitmap_words * 32);
        entry.obj->m_flags &= ~k_ObjQueued;
        ++scanned;
        if (!force && scanned >= quota && (scanned & 31) == 0 && Timing_NowMicros() > in.deadline) {
            gc.gens[G].collection_time += Timing_NowMicros() - in.start_time;
            gc.collected_this_frame = true;
            in.in_collector = false;
            gc.longest_step = std::max(gc.longest_step, Timing_NowMicros() - entered);
            return;
        }
    }
    in.gray_count = 0;
    in.read_position = 0;
    if (g_marking_only) {
        in.in_collector = false;
        return;
    }

    if (gc.thread_mode) {
        if (!force && in.done.load(std::memory_order_acquire) < in.request.load(std::memory_order_acquire)) {
            gc.collected_this_frame = true;
            in.in_collector = false;
            return;
        }
        GC_WaitForThread();
    }
    gc.thread_mode = gc.thread_option;
    gc.max_gen_marked = 5;

    if (g_DisposeCallsEnabled && run_dispose_calls(G)) {
        gc.state = 2;
        GC_ClearRange();
        gc.collected_this_frame = true;
        in.in_collector = false;
        return;
    }

    gc.gens[G].last_freed = sweep(G, live_at_start);

    if (gc.thread_mode) {
        if (in.handover_count > 0) GC_HandOver();
        else gc.thread_work_time = 0;
    }

    promote_remembered_sets(G);

    GCGeneration& rg = gc.gens[G];
    if (G > 1 || (t.live > 0 && rg.max_slot > rg.min_slot &&
                  static_cast<double>(rg.max_slot - rg.min_slot) / t.live > 2.0)) {
        compact(G);
    }

    record_statistics(G, frame);
    gc.state = 0;
    GC_ClearRange();
    gc.collected_this_frame = true;
    in.in_collector = false;
    gc.longest_step = std::max(gc.longest_step, Timing_NowMicros() - entered);
}

void GC_StressPoint() {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.on || !gc.enabled || in.in_collector) return;
    g_marking_only = true;
    GC_MarkAndSweep(gc.state == 1 ? gc.collecting : gc.next_generation, gc.frame_counter, true);
    g_marking_only = false;
}
