// The generational, incremental mark-and-sweep collector of script objects.
//
// Invariants (all of them hold on the main thread, which alone marks, sweeps, runs the write
// barrier and touches the object table, the remembered sets and the gray queue):
//
// * Steps and budget. Every step (GC_Collect without a request) stops once the collector's
//   clock has passed the step's deadline, entry time + budget. Work is counted in units (an
//   object scanned, a reference queued, a slot walked, a list entry taken back) and the clock
//   is read every 32 units, so a step overruns by at most 32 units plus the members of the
//   one object being scanned (an object's members are queued in one go: array elements can
//   be moved by plain copies that no barrier sees, so scanning one object cannot be split).
//   The scan quota of the allocation rate is kept as a statistic and no longer lets a step
//   run past its budget. A forced collection (a request, an explicit generation,
//   GC_CollectNow) runs every phase to the end at once.
// * Phases. A collection of G goes Mark -> Reclaim -> Dispose -> Unlink -> Sweep -> Promote
//   -> Idle, each phase a walk that keeps its place between steps:
//   Mark scans the gray queue; Reclaim waits for the freeing thread's last batch (a step
//   that is not forced ends instead of waiting) and takes its lists back in slices; Dispose
//   walks the range calling dispose methods of unmarked structs (when any ran, the
//   collection ends there in state 2, freeing nothing); Unlink walks the range detaching the
//   weak references of unmarked objects of generation <= G; Sweep walks the range freeing
//   them (or handing them to the thread); Promote merges the remembered sets, compacts and
//   promotes, clears the bitmap for the next collection and records the statistics. gc.state
//   is 1 in every phase but Idle.
// * Tri-colour. An object is black when its mark epoch equals the current epoch (it has been
//   scanned or is being scanned), gray while its queued flag (0x10) is set and it waits on the
//   gray queue, white otherwise. Mark() blackens an object and queues its children, so no
//   gray object is ever lost: scanning stops only between objects and the queue is kept.
// * Nothing is freed while a white object can still be reached. Up to the end of Unlink an
//   unmarked object may still be saved: every step of those phases queues the roots and
//   drains the gray queue before its walk, and the barrier below marks what scripts store.
//   Unlink cuts the last way a script can reach an unreachable object (its weak references;
//   a weak reference made meanwhile to such an object marks it; while the walk runs, reading a
//   weak reference to such an object cuts it off at once, since saving it would also save
//   objects it refers to that the walk already cut off), and the sweep starts in the
//   same step that finds the queue empty after the walk. From then on no script can reach a
//   white object of the range, so freeing them over several steps is safe even though they
//   may refer to one another.
// * Slot range. A collection of G may sweep only the slots [start, end) that held objects of
//   generations 0..G when it began; objects made between its steps are never swept by it.
//   Until the sweep starts a new object may take an empty slot of the range: it is queued for
//   scanning as it enters the table (GC_ObjectEntered), so it is marked before any walk reaches
//   it (every step drains the queue first; the dispose and unlink walks pass over queued
//   objects). While the sweep runs, a new object may only take a slot the sweep has passed, and
//   during compaction (when the range is the walked slots [J, L]) only a slot behind the walk,
//   which the compaction's cursor then steps over (GC_ReservedSlots). Keeping new objects out
//   of the whole range instead would leave the slots the collection empties unused while the
//   next range, which must reach the new objects, spans them: every range would be wider than
//   the last and the table would grow for as long as the game makes objects.
// * Write barrier. While an unmarked object may still be saved (Mark to Unlink), no black
//   object inside the range, nor any object outside it, may point at a white object of the
//   range once the barrier returned: storing a reference into such a container queues the
//   stored object with force (incremental-update barrier). During Sweep and Promote the
//   barrier does only the generation work. Values are stored by the copy path of rvalue.cpp,
//   which charges the barrier to the top of the write-barrier owner stack; native code that
//   fills an object pushes it as owner first.
// * Generations. An object's generation only grows (compaction promotes survivors). When an
//   old object receives a reference to a younger one, the younger object is remembered in
//   the remembered set of its own generation, and the old container in the sets of every
//   generation strictly between the two; a collection of G starts by queueing, with force,
//   everything in G's set. A remembered object's generation is never below the index of a
//   set that holds it, so sweeping G only needs to clean the sets 0..G.
// * Promotion over several steps. Promote first shifts the sets (set n takes set n - 1's
//   table for n = 1..G-2, set 0 starts empty, and G - 2's old table is merged into G - 1's
//   in slices; until the merge ends that table counts as part of G - 1's set and an object
//   leaving it ends the merge at once). The compaction walk then promotes objects one slot at
//   a time; until it reaches an object that it will promote, the barrier counts the object
//   one generation older already (GC_EffectiveGeneration), so every entry the barrier adds
//   matches the generations the walk leaves behind. A collection that has started freeing is
//   never abandoned: a request or a new collection finishes it first.
// * Roots. The global container, the global variables' object and the root objects of the
//   layer, camera and debugger systems are queued with force at every step up to the sweep.
//   Native locals are not roots: collections (other than the stress build's marking, which
//   never sweeps) run only between frames, when no script holds values on the native stack.
// * Freeing thread. In thread mode the sweep runs PreFree and gives the slot back on the
//   main thread, then, when the sweep ends, hands the dead objects to the freeing thread. That
//   thread only touches its batch and the deferred lists while done < request; the main thread
//   touches them only while done >= request, and a sweep starts only after the previous
//   batch's lists are taken back, so the hand-over list is the sweep's alone while it runs.
//   The thread never changes a string or array count: string and array values go back to
//   the main thread on the decref list.
// * String lock. A string's count is changed atomically, so the release that takes it to 0
//   is the only one that frees the text. Releases on threads other than the main thread hold
//   the string lock (LockRefStrings); the main thread's own releases need none.
#include "engine/core/gc.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/gc_internal.h"
#include "engine/core/gc_object_container.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/timing.h"

QJObjectBase* g_GlobalObject = nullptr;
QJObjectBase* g_GlobalContainer = nullptr;
bool g_DisposeCallsEnabled = true;

namespace {
GCState g_gc;
bool g_records_ready = false;
int32_t g_alloc_generation = 0;
}  // namespace

GCInternals& GCI() {
    static GCInternals internals;
    return internals;
}

void init_generation(GCGeneration& g) {
    g.remembered.Init(16, nullptr);
    g.roots = nullptr;
    g.root_count = g.root_capacity = 0;
    g.min_slot = INT_MAX;
    g.max_slot = -1;
    g.last_frame = -1;
    g.reference_marked = g.first_freed = g.last_marked = g.last_freed = 0;
    g.freed_ratio = 4096.0f;
    g.previous_age = g.age = g.ratio_source = 0;
    g.collection_time = 0;
}

GCState& GC() {
    if (!g_records_ready) {
        g_records_ready = true;
        for (auto& g : g_gc.gens) init_generation(g);
    }
    return g_gc;
}

void GC_Init() {
    GC();
    if (g_GlobalContainer == nullptr) g_GlobalContainer = new GCObjectContainer();
}

int32_t GC_GetAllocGeneration() { return g_alloc_generation; }
void GC_SetAllocGeneration(int32_t generation) { g_alloc_generation = std::clamp(generation, 0, 4); }

void SlotRange_Include(GCGeneration* gen, int32_t slot) {
    gen->min_slot = std::min(gen->min_slot, slot);
    gen->max_slot = std::max(gen->max_slot, slot);
}

namespace {
// Until the sweep starts, every step drains the gray queue before it walks, and the dispose and
// unlink walks pass over queued objects: an object queued when it is made is marked before this
// collection could take it for garbage.
bool queues_new_objects(GCPhase p) {
    return p == GCPhase::Mark || p == GCPhase::Reclaim || p == GCPhase::Dispose || p == GCPhase::Unlink;
}
}  // namespace

void GC_ReservedSlots(int32_t* start, int32_t* end) {
    const GCState& gc = GC();
    const GCInternals& in = GCI();
    *start = gc.range_start;
    *end = gc.range_end;
    if (gc.state != 1 || queues_new_objects(gc.phase)) {
        *start = *end = 0;
    } else if (gc.phase == GCPhase::Sweep || (gc.phase == GCPhase::Promote && in.compacting)) {
        // Behind the walk nothing is freed or moved again.
        *start = std::max(*start, in.walk);
    }
    if (*end <= *start) *start = *end = 0;
}

void GC_ObjectEntered(QJObjectBase* obj) {
    GCState& gc = GC();
    if (!gc.on) return;
    int32_t slot = obj->m_table_slot;
    SlotRange_Include(&gc.gens[obj->m_generation], slot);
    if (gc.state == 1 && queues_new_objects(gc.phase) && GC_InRange(slot)) GC_QueueForScan(obj, false);
}

namespace {
GCClockFn g_clock = nullptr;
}  // namespace

void GC_SetClock(GCClockFn clock) { g_clock = clock; }
int64_t GC_Now() { return g_clock != nullptr ? g_clock() : Timing_NowMicros(); }
uint64_t GC_WorkUnits() { return GCI().work_units; }

bool GCBudget::Spent() {
    if (force) return false;
    GCInternals& in = GCI();
    if (in.work_units < next_check) return false;
    next_check = in.work_units + k_GCCheckUnits;
    return GC_Now() > deadline;
}

bool GC_Freeing() {
    GCPhase p = GC().phase;
    return p == GCPhase::Sweep || p == GCPhase::Promote;
}

int32_t GC_EffectiveGeneration(const QJObjectBase* obj) {
    const GCState& gc = GC();
    const GCInternals& in = GCI();
    int32_t g = obj->m_generation;
    if (gc.phase == GCPhase::Promote && in.compacting && g < gc.collecting - 1 && obj->m_table_slot >= in.walk &&
        obj->m_table_slot <= in.compact_last) {
        return g + 1;
    }
    return g;
}

bool GC_InRange(int32_t slot) {
    const GCState& gc = GC();
    return slot >= gc.range_start && slot < gc.range_end;
}

void GC_ClearRange() {
    g_gc.range_start = 0;
    g_gc.range_end = 0;
}

// ---------------------------------------------------------------------------------------------
// Queueing

void GC_QueueForScan(QJObjectBase* obj, bool force) {
    if (obj == nullptr) return;
    GCState& gc = GC();
    ++GCI().work_units;
    if ((obj->m_flags & k_ObjQueued) != 0 || obj->m_mark_epoch == gc.epoch) return;
    if (!force && obj->m_generation > gc.max_gen_marked) return;
    obj->m_flags |= k_ObjQueued;
    Gray_Push(obj, force);
}

void GC_QueueValue(const RValue* value, QJObjectBase* holder) {
    switch (value->Kind()) {
        case RValueKind::Array:
            if (value->arr != nullptr) GC_QueueForScan(value->arr->m_proxy, false);
            break;
        case RValueKind::Object:
        case RValueKind::Accessor:
            GC_QueueForScan(value->obj, false);
            break;
        default:
            break;
    }
}

namespace {
// Takes the object out of every remembered set, the one being merged included. An object
// leaving the merge set mid-merge would shift the entries after it, so the merge ends first.
void forget_remembered(QJObjectBase* obj) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (in.merging && in.merge.Contains(obj)) GC_FinishMerge();
    for (int32_t g = 0; g < k_GCGenerations; ++g) {
        PointerSet& set = gc.gens[g].remembered;
        if (in.rs_scanning && g == gc.collecting) {
            PointerSet_Remove(&in.rs_added, obj);
            if (set.Contains(obj)) in.rs_removed.Insert(obj, obj);
            continue;
        }
        PointerSet_Remove(&set, obj);
    }
}
}  // namespace

void GC_Remember(QJObjectBase* obj, int32_t g) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    obj->m_flags |= k_ObjRemembered;
    if (in.rs_scanning && g == gc.collecting) {
        PointerSet_Remove(&in.rs_removed, obj);
        in.rs_added.Insert(obj, obj);
        return;
    }
    gc.gens[g].remembered.Insert(obj, obj);
}

bool GC_ScanRemembered(GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!in.rs_scanning) return true;
    int32_t G = gc.collecting;
    PointerSet& set = gc.gens[G].remembered;
    while (in.rs_index < set.m_capacity) {
        if (budget->Spent()) return false;
        PointerSet::Entry& e = set.m_entries[in.rs_index++];
        ++in.work_units;
        if (e.hash == 0) continue;
        auto* obj = static_cast<QJObjectBase*>(e.key);
        if (in.rs_removed.m_used > 0 && in.rs_removed.Contains(obj)) continue;
        gc.force = true;
        if ((obj->m_flags & k_ObjQueued) == 0 && obj->m_mark_epoch != gc.epoch) GC_QueueForScan(obj, true);
        if (obj->m_generation == G) {
            in.age = std::max(in.age, static_cast<int32_t>(gc.epoch - obj->m_creation_epoch));
        }
    }
    GC_EndRememberedScan();
    return true;
}

void GC_FinishRememberedScan() {
    GCBudget unbounded{true, 0, 0};
    GC_ScanRemembered(&unbounded);
}

void GC_EndRememberedScan() {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!in.rs_scanning) return;
    in.rs_scanning = false;
    PointerSet& set = gc.gens[gc.collecting].remembered;
    for (int32_t i = 0; i < in.rs_removed.m_capacity; ++i) {
        if (in.rs_removed.m_entries[i].hash != 0) PointerSet_Remove(&set, in.rs_removed.m_entries[i].key);
    }
    for (int32_t i = 0; i < in.rs_added.m_capacity; ++i) {
        if (in.rs_added.m_entries[i].hash != 0) set.Insert(in.rs_added.m_entries[i].key, in.rs_added.m_entries[i].key);
    }
    in.rs_removed.ClearWithCallback();
    in.rs_added.ClearWithCallback();
}

void GC_ForgetObject(QJObjectBase* obj) { forget_remembered(obj); }

void GC_ObjectDestroyed(QJObjectBase* obj) {
    if (obj->m_table_slot < 0 && (obj->m_flags & (k_ObjQueued | k_ObjRemembered)) == 0) return;
    GCState& gc = GC();
    if ((obj->m_flags & k_ObjQueued) != 0) {
        Gray_Forget(obj);
        obj->m_flags &= ~k_ObjQueued;
    }
    if ((obj->m_flags & k_ObjRemembered) != 0) {
        forget_remembered(obj);
        obj->m_flags &= ~k_ObjRemembered;
    }
    for (auto& g : gc.gens) {
        for (int32_t i = 0; i < g.root_count; ++i) {
            if (g.roots[i] == obj) g.roots[i] = nullptr;
        }
    }
    GCObjectTable_Remove(obj);
}

// ---------------------------------------------------------------------------------------------
// Switches

void GC_SetEnabled(bool enabled) { GC().enabled = enabled; }
void GC_RequestCollection() { GC().requested = true; }
void GC_RequestGeneration(int32_t gen)
{
    GC().requested = true;
    GC().next_generation = gen;
}

GCStatistics GC_GetStatistics()
{
    const GCState& gc = GC();
    GCStatistics out;
    const int32_t g = gc.last_collected;
    out.valid = gc.frame_counter > 0 && g >= 0 && g < k_GCGenerations;
    out.enabled = gc.enabled;
    out.generation = g;
    out.frame = gc.frame_counter;
    if (out.valid) {
        out.touched = gc.gens[g].last_marked;
        out.collected = gc.gens[g].last_freed;
        out.traversal_time = gc.gens[g].collection_time;
        out.collection_time = gc.gens[g].collection_time;
    }
    const GCObjectTable& table = ObjectTable();
    for (int32_t i = 0; i < table.capacity; ++i) {
        const QJObjectBase* obj = table.objects ? table.objects[i] : nullptr;
        if (obj && obj->m_generation >= 0 && obj->m_generation < k_GCGenerations) ++out.live[obj->m_generation];
    }
    return out;
}
void GC_SetBudget(int64_t micros) { GC().budget_micros = micros; }
void GC_SetThreadOption(bool on) { GC().thread_option = on; }

// ---------------------------------------------------------------------------------------------
// The per-frame step

namespace {
int32_t choose_next_generation(int32_t G) {
    GCState& gc = GC();
    GCGeneration& r = gc.gens[G];
    bool promote = false;
    if (r.last_marked <= 200 && r.collection_time <= 500) return 0;
    double divisor = static_cast<double>(r.reference_marked - r.first_freed);
    double survivors = divisor > 0 ? (r.last_marked - r.last_freed) / divisor : 0.0;
    if (survivors > 2.0) {
        promote = true;
    } else if (G < 3 && r.last_marked > 0) {
        if (r.freed_ratio == 0.0f) {
            promote = true;
        } else {
            float before = r.freed_ratio;
            r.freed_ratio *= 1.1f;
            double freed = static_cast<double>(r.last_freed) / r.last_marked;
            promote = freed < 4.0 && freed / before < 0.5;
        }
    } else if ((G == 1 || G == 2) && gc.gens[G - 1].collection_time > 0) {
        promote = static_cast<double>(r.collection_time) / gc.gens[G - 1].collection_time > 2.0;
    }
    if (!promote) return 0;
    int32_t next = G + 1;
    if (next >= 4) {
        next = 3;
        gc.gens[3].reference_marked = gc.gens[3].last_marked;
    }
    return next;
}
}  // namespace

namespace {
// The bookkeeping of a step that completed a collection of G: the generation the next one
// covers, and the frame counter.
void collection_completed(int32_t G) {
    GCState& gc = GC();
    gc.last_collected = G;
    if (G < k_GCGenerations) gc.next_generation = choose_next_generation(G);
    ++gc.frame_counter;
}
}  // namespace

void GC_Collect(int32_t gen) {
    GCState& gc = GC();
    gc.collected_this_frame = false;
    if (!gc.on) return;
    if (!gc.enabled && !gc.requested) return;
    bool start = gc.requested || gen >= 0;
    bool force = start;
    if ((start || gc.state == 0) && GC_Freeing()) {
        // A collection that has started freeing cannot be abandoned: it ends first, as a
        // completed collection of its own.
        int32_t G = gc.collecting;
        GC_FinishPending(gc.frame_counter);
        collection_completed(G);
    }
    if (start) gc.state = 0;
    gc.requested = false;
    int32_t G = gc.state == 0 ? (gen >= 0 ? gen : gc.next_generation) : gc.collecting;
    if (gc.state == 0) {
        for (int32_t g = 0; g < G && g < k_GCGenerations; ++g) {
            PointerSet& set = gc.gens[g].remembered;
            if (set.m_capacity > 16 && set.m_capacity > 16 * set.m_used) {
                int32_t want = std::max(16, static_cast<int32_t>(set.m_used * 1.6666666));
                int32_t capacity = 1;
                while (capacity < want) capacity <<= 1;
                if (capacity <= set.m_capacity) set.Rebuild(capacity);
            }
        }
    }
    GC_MarkAndSweep(G, gc.frame_counter, force);
    if (gc.state == 1) return;
    if (gc.state == 2) {
        gc.last_collected = G;
        gc.state = 0;
        ++gc.frame_counter;
        return;
    }
    collection_completed(G);
}

void GC_CollectNow() {
    GCState& gc = GC();
    if (!gc.on || g_Headless) return;
    bool enabled = gc.enabled;
    gc.enabled = true;
    GC_Collect(4);
    if (gc.thread_mode) GC_WaitForThread();
    gc.enabled = enabled;
}

void GC_ResetGenerations() {
    GCState& gc = GC();
    if (!gc.on) return;
    GC_FinishPending(gc.frame_counter);
    GC_FinishRememberedScan();
    if (gc.thread_mode) GC_WaitForThread();
    gc.next_generation = 0;
    gc.frame_counter = 0;
    for (auto& g : gc.gens) {
        g.remembered.ClearWithCallback();
        g.root_count = 0;
        g.min_slot = INT_MAX;
        g.max_slot = -1;
        g.reference_marked = g.last_marked = g.last_freed = 0;
        g.previous_age = g.age = g.ratio_source = 0;
        g.freed_ratio = 4096.0f;
    }
    // Objects stay remembered only while a set holds them.
    GCObjectTable& t = ObjectTable();
    for (int32_t i = 0; i < t.capacity; ++i) {
        if (QJObjectBase* obj = t.objects[i]) {
            obj->m_flags &= ~k_ObjRemembered;
            SlotRange_Include(&gc.gens[obj->m_generation], i);
        }
    }
}

void GC_Shutdown() {
    GCState& gc = GC();
    if (!gc.on) return;
    GC_FinishPending(gc.frame_counter);
    GC_FinishRememberedScan();
    if (gc.thread_mode) GC_WaitForThread();
    if (g_GlobalObject != nullptr) {
        for (int32_t g = 0; g <= g_GlobalObject->m_generation && g < k_GCGenerations; ++g) {
            PointerSet_Remove(&gc.gens[g].remembered, g_GlobalObject);
        }
    }
    g_GlobalObject = nullptr;
    g_GlobalContainer = nullptr;
    // The prototypes cached for instances, methods and native objects lived in the container,
    // so the next collection frees them. Forgotten here, with the container, whoever ends the
    // pass: left cached, the next pass (or anything made after this one) would hang its first
    // instances and methods under freed memory.
    g_InstancePrototype = nullptr;
    g_MethodPrototype = nullptr;
    NativeObject_ForgetPrototypes();
}
