// One collector step: starting a collection, roots, marking within the budget, then the
// phases that end the collection (gc_sweep.cpp), run as far as the budget allows.
#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

#include "engine/core/gc_internal.h"
#include "engine/core/gc_sweep.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"

namespace {

// Set while the stress build marks at an allocation point: marking may finish, the rest waits
// for the next step taken between frames.
bool g_marking_only = false;

// One bit per table slot; new words start clear. At a start the map must be all clear: the
// end of the last collection cleared it in slices, unless that collection was abandoned or
// ended by dispose calls, when it is cleared here at once.
void size_bitmap(bool starting) {
    GCInternals& in = GCI();
    int32_t words = (ObjectTable().capacity + 31) / 32;
    if (words > in.bitmap_words) {
        in.bitmap = static_cast<uint32_t*>(KNL_REALLOC(in.bitmap, static_cast<uint64_t>(words) * 4));
        std::memset(in.bitmap + in.bitmap_words, 0, static_cast<size_t>(words - in.bitmap_words) * 4);
        in.bitmap_words = words;
    }
    if (starting && !in.bitmap_clear) {
        std::memset(in.bitmap, 0, static_cast<size_t>(in.bitmap_words) * 4);
        in.work_units += static_cast<uint64_t>(in.bitmap_words) / 64;
    }
    if (starting) in.bitmap_clear = false;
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

void start_collection(int32_t G) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    // A scan left by an abandoned collection applies what waited for it to its own set first.
    GC_EndRememberedScan();
    if (in.rs_added.m_entries == nullptr) {
        in.rs_added.Init(16, nullptr);
        in.rs_removed.Init(16, nullptr);
    }
    size_bitmap(true);
    ++gc.epoch;
    gc.collecting = G;
    gc.gens[G].collection_time = 0;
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
    Gray_Clear();
    gc.state = 1;
    gc.phase = GCPhase::Mark;
    gc.marked_count = 0;
    gc.max_gen_marked = G;
    in.age = 0;
    in.dispose_called = false;
    // G's remembered set is queued in slices by the first steps of marking.
    in.rs_scanning = true;
    in.rs_index = 0;
}

// Scans gray objects until the queue is empty (true) or the budget is spent (false).
bool drain_gray(GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    GrayEntry entry;
    while (Gray_Pop(&entry)) {
        ++in.work_units;
        if (entry.obj != nullptr) {
            if (entry.force) gc.force = true;
            entry.obj->Mark(in.bitmap, in.bitmap_words * 32);
            entry.obj->m_flags &= ~k_ObjQueued;
        }
        if (budget->Spent()) return in.gray_pending == 0;
    }
    return true;
}

// The end of a collection that made dispose calls: no sweep; the next one sweeps.
void end_after_dispose() {
    GCState& gc = GC();
    Gray_Clear();
    gc.max_gen_marked = 5;
    gc.state = 2;
    gc.phase = GCPhase::Idle;
    GC_ClearRange();
}

void end_collection(int32_t G, int32_t frame) {
    GCState& gc = GC();
    GC_RecordStatistics(G, frame);
    gc.state = 0;
    gc.phase = GCPhase::Idle;
    GC_ClearRange();
}

// Runs the collection's phases in order until it ends (true) or the budget stops it (false).
bool run_phases(GCBudget* budget, int32_t frame) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    int32_t G = gc.collecting;
    for (;;) {
        switch (gc.phase) {
            case GCPhase::Idle:
                return true;
            case GCPhase::Mark:
            case GCPhase::Reclaim:
            case GCPhase::Dispose:
            case GCPhase::Unlink:
                // Until the sweep starts, an unreachable object the game reaches again (through
                // a weak reference, or a dispose method) is marked after all, and roots that
                // changed since the last step are queued: both wait on the gray queue.
                queue_roots(gc.gens[G]);
                if (!GC_ScanRemembered(budget)) return false;
                if (!drain_gray(budget)) return false;
                break;
            default:
                break;
        }
        switch (gc.phase) {
            case GCPhase::Mark:
                if (g_marking_only) return false;
                gc.phase = GCPhase::Reclaim;
                break;
            case GCPhase::Reclaim:
                if (gc.thread_mode) {
                    if (!budget->force && in.done.load(std::memory_order_acquire) <
                                              in.request.load(std::memory_order_acquire)) {
                        return false;
                    }
                    while (in.done.load(std::memory_order_acquire) < in.request.load(std::memory_order_acquire)) {
                        std::this_thread::yield();
                    }
                    if (!GC_ProcessFreedListsWithin(budget)) return false;
                }
                gc.thread_mode = gc.thread_option;
                gc.phase = GCPhase::Dispose;
                GC_BeginWalk();
                break;
            case GCPhase::Dispose:
                if (g_DisposeCallsEnabled && !GC_DisposeWalk(G, budget)) return false;
                if (in.dispose_called) {
                    end_after_dispose();
                    return true;
                }
                gc.phase = GCPhase::Unlink;
                GC_BeginWalk();
                break;
            case GCPhase::Unlink:
                if (in.walk < std::min(gc.range_end, ObjectTable().capacity)) {
                    if (!GC_UnlinkWalk(G, budget)) return false;
                    // Back to the top: whatever the walk's steps queued is marked first.
                    break;
                }
                // The queue is empty and every unreachable object is cut off from scripts: the
                // sweep starts in this same step, before the game runs again.
                gc.phase = GCPhase::Sweep;
                GC_BeginSweep(G);
                break;
            case GCPhase::Sweep:
                if (!GC_SweepWalk(G, budget)) return false;
                if (gc.thread_mode) {
                    if (in.handover_count > 0) {
                        GC_HandOver();
                    } else {
                        gc.thread_work_time = 0;
                    }
                }
                gc.phase = GCPhase::Promote;
                GC_BeginPromote(G);
                break;
            case GCPhase::Promote:
                if (!GC_MergeWalk(budget)) return false;
                if (!GC_CompactWalk(G, budget)) return false;
                if (!GC_ClearBitmapWalk(budget)) return false;
                end_collection(G, frame);
                return true;
            case GCPhase::Idle:
                return true;
        }
    }
}

}  // namespace

void GC_FinishPending(int32_t frame) {
    GCState& gc = GC();
    if (!GC_Freeing()) return;
    GCInternals& in = GCI();
    bool was_in = in.in_collector;
    in.in_collector = true;
    GCBudget unbounded{true, 0, 0};
    int64_t started = GC_Now();
    run_phases(&unbounded, frame);
    gc.gens[gc.collecting].collection_time += GC_Now() - started;
    in.in_collector = was_in;
}

void GC_MarkAndSweep(int32_t G, int32_t frame, bool force) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.on) {
        gc.collected_this_frame = true;
        return;
    }
    if (gc.state == 0 && G > 4) return;
    int64_t entered = GC_Now();
    in.in_collector = true;
    ++in.steps;
    if (gc.state == 0) {
        // A collection that has started freeing is finished before another starts: the
        // objects it has yet to free may refer to ones it already freed.
        GC_FinishPending(frame);
        start_collection(G);
    } else {
        size_bitmap(false);
        in.age = 0;
    }
    // The budget runs from the step's entry, so whatever starting took comes out of it.
    in.start_time = entered;
    in.deadline = entered + gc.budget_micros;
    G = gc.collecting;

    if (gc.phase == GCPhase::Mark) {
        GCObjectTable& t = ObjectTable();
        // The scan quota only feeds the statistics now: a step never runs past its budget.
        if (gc.previous_live >= 0) {
            gc.quota_average = 0.98 * gc.quota_average + 0.06 * std::max(0, t.live - gc.previous_live);
        }
        gc.previous_live = t.live;
    }

    GCBudget budget{force, in.deadline, in.work_units + k_GCCheckUnits};
    bool ended = run_phases(&budget, frame);
    int64_t now = GC_Now();
    gc.gens[G].collection_time += now - in.start_time;
    gc.collected_this_frame = true;
    in.in_collector = false;
    if (ended || !g_marking_only) gc.longest_step = std::max(gc.longest_step, now - entered);
}

void GC_StressPoint() {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.on || !gc.enabled || in.in_collector) return;
    if (gc.phase != GCPhase::Idle && gc.phase != GCPhase::Mark) return;
    g_marking_only = true;
    GC_MarkAndSweep(gc.state == 1 ? gc.collecting : gc.next_generation, gc.frame_counter, true);
    g_marking_only = false;
}
