// The generational, incremental collector of script objects: the per-frame step, complete
// collections, the write barrier, remembered sets and the freeing thread. Invariants are
// written at the top of gc.cpp.
#pragma once

#include <cstdint>

#include "engine/core/hash_map.h"

class QJObjectBase;
struct RValue;

constexpr int32_t k_GCGenerations = 5;

// One record per generation.
struct GCGeneration {
    PointerSet remembered;
    QJObjectBase** roots;
    int32_t root_count;
    int32_t root_capacity;
    int32_t min_slot;
    int32_t max_slot;
    int32_t last_frame;
    int32_t reference_marked;
    int32_t first_freed;
    int32_t last_marked;
    int32_t last_freed;
    float freed_ratio;
    int32_t previous_age;
    int32_t age;
    int32_t ratio_source;
    int64_t collection_time;
};

// Lists the freeing thread fills and the main thread empties (GC_ProcessFreedLists).
struct GCDeferredLists {
    // Value cells to give back to the value pool's front cache (linked through their payload),
    // and how many: the main thread puts the whole list in front of the cache at once.
    RValue* cells_head;
    RValue* cells_tail;
    int64_t cell_count;
    // Values whose string or array reference the main thread drops; reuse 1 = a pool cell.
    RValue** decref;
    uint8_t* decref_reuse;
    int32_t decref_count;
    int32_t decref_capacity;
    // Array proxies to delete on the freeing thread.
    QJObjectBase** arrays;
    int32_t array_count;
    int32_t array_capacity;

    void AddDecref(RValue* cell, uint8_t reuse);
    void AddCell(RValue* cell);
    void AddArray(QJObjectBase* proxy);
};

// Where the collection under way stands (gc.cpp describes each phase). state is 1 in every
// phase but Idle.
enum class GCPhase : int32_t {
    Idle,
    Mark,     // scanning the gray queue
    Reclaim,  // waiting for the freeing thread's last batch, then taking its lists back
    Dispose,  // walking the range for dispose methods of unreachable structs
    Unlink,   // walking the range to detach the weak references of unreachable objects
    Sweep,    // walking the range freeing unreachable objects
    Promote,  // merging the remembered sets and compacting (promoting) the table
};

// The collector's state (main thread).
struct GCState {
    bool on = true;
    bool enabled = true;
    bool requested = false;
    bool thread_mode = true;
    bool thread_option = true;
    uint32_t epoch = 1;
    int32_t state = 0;
    GCPhase phase = GCPhase::Idle;
    int32_t collecting = 0;
    int32_t range_start = 0;
    int32_t range_end = 0;
    int32_t max_gen_marked = 5;
    bool force = true;
    int32_t marked_count = 0;
    int32_t next_generation = 0;
    int32_t last_collected = 0;
    int32_t frame_counter = 0;
    bool collected_this_frame = false;
    int32_t previous_live = -1;
    double quota_average = 0.0;
    int64_t thread_work_time = 0;
    int32_t dispose_id = -1;
    bool dispose_looked_up = false;
    int64_t budget_micros = 100;
    // Longest single GC_MarkAndSweep call so far, in microseconds on the collector's clock
    // (statistics for tools and tests).
    int64_t longest_step = 0;
    GCGeneration gens[k_GCGenerations];
};
GCState& GC();

// The global variables' object and the global container (roots kept by other subsystems).
extern QJObjectBase* g_GlobalObject;
extern QJObjectBase* g_GlobalContainer;
// Whether dispose calls of structs freed by the collector run (the "dispose" member).
extern bool g_DisposeCallsEnabled;

// Creates the collector's records and the global container (idempotent).
void GC_Init();
// Marks through the generation a new object takes: 0, or 4 while the data file loads.
int32_t GC_GetAllocGeneration();
void GC_SetAllocGeneration(int32_t generation);

void GC_QueueForScan(QJObjectBase* obj, bool force);
void GC_QueueValue(const RValue* value, QJObjectBase* holder = nullptr);
// The per-frame step (gen -1 continues or starts the scheduled generation).
void GC_Collect(int32_t gen);
void GC_CollectNow();
void GC_MarkAndSweep(int32_t gen, int32_t frame, bool force);
void GC_ResetGenerations();
void GC_Shutdown();
void GC_StartThread();
void GC_ProcessFreedLists();
// Waits until the freeing thread has finished its batch, then processes the freed lists.
void GC_WaitForThread();
void SlotRange_Include(GCGeneration* gen, int32_t slot);
// The slots a new object may not take now, [*start, *end) (empty when none): the part of the
// range the sweep or the compaction has yet to walk while either runs; none before the sweep,
// when a new object placed inside the range is queued for scanning instead (GC_ObjectEntered),
// so that this collection keeps it.
void GC_ReservedSlots(int32_t* start, int32_t* end);
// A new object has entered the table: its generation's slot range takes in its slot, and an
// object placed inside the range under collection while marking can still reach it is queued.
void GC_ObjectEntered(QJObjectBase* obj);
void GC_ForgetObject(QJObjectBase* obj);
// While the unlink walk runs, an object that marking found unreachable is cut off from its weak
// references (as the walk would cut it off) as soon as one of them is read, so that no script
// reaches it again: the walk may already have cut off objects it refers to, which would then
// live on behind weak references that read dead. Answers whether obj was cut off.
bool GC_CutOffIfUnreachable(QJObjectBase* obj);
// Takes an object out of the collector's pending work when native code destroys it.
void GC_ObjectDestroyed(QJObjectBase* obj);
// gc_enable / gc_collect / gc_target_frame_time / debug_event "MultithreadGC..."
void GC_SetEnabled(bool enabled);
void GC_RequestCollection();
void GC_SetBudget(int64_t micros);
void GC_SetThreadOption(bool on);
// Asks for a collection of generation gen at the next collector step.
void GC_RequestGeneration(int32_t gen);

// What tools show of the collector: the last collected generation's figures (zeros until a
// frame has been collected or when the generation is out of range) and the live objects of
// each generation, counted over the object table.
struct GCStatistics {
    bool valid = false;
    bool enabled = true;
    int32_t generation = 0;
    int32_t touched = 0;
    int32_t collected = 0;
    int64_t traversal_time = 0;
    int64_t collection_time = 0;
    int32_t frame = 0;
    int32_t live[k_GCGenerations] = {};
};
GCStatistics GC_GetStatistics();
// The deletion of objects waiting on the recycle lists (all kinds).
void ObjectFreeLists_Purge();
// A collection at an allocation point of the stress build: marks, never sweeps.
void GC_StressPoint();

// The clock the collector's budget and statistics read, in microseconds; null (the default)
// is the engine clock. Tests inject one that advances with the collector's work.
using GCClockFn = int64_t (*)();
void GC_SetClock(GCClockFn clock);
// Units of collector work done so far: objects scanned, references queued, table slots and
// list entries walked. A step reads the clock once every 32 units.
uint64_t GC_WorkUnits();
