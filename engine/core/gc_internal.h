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

// The gray queue is a chain of fixed-size segments, so that it grows without ever copying
// what it holds: a doubling array would copy megabytes in one step once the heap is large.
constexpr int32_t k_GraySegmentEntries = 1024;
struct GraySegment {
    GraySegment* next;
    int32_t count;
    GrayEntry entries[k_GraySegmentEntries];
};

struct FreedList {
    QJObjectBase* head;
    QJObjectBase* tail;
};

// How long one step may run. Work is counted in units (an object scanned, a reference
// queued, a table slot walked, a list entry processed); the clock is read once every
// k_GCCheckUnits units, and the step stops at the first reading past the deadline. A forced
// step (a complete collection) never stops.
constexpr int64_t k_GCCheckUnits = 32;
struct GCBudget {
    bool force;
    int64_t deadline;
    uint64_t next_check;
    // True once the clock has passed the deadline (read only every k_GCCheckUnits units).
    bool Spent();
};

struct GCInternals {
    GraySegment* gray_head = nullptr;  // read from here, at gray_read
    GraySegment* gray_tail = nullptr;  // pushed onto here
    GraySegment* gray_spare = nullptr;
    int32_t gray_read = 0;
    int64_t gray_pending = 0;
    uint32_t* bitmap = nullptr;
    int32_t bitmap_words = 0;
    // True while every bit of the map is clear (the last collection's end cleared it).
    bool bitmap_clear = false;
    // Unreachable objects found in thread mode, and the batch the thread works on.
    QJObjectBase** handover = nullptr;
    int32_t handover_count = 0;
    int32_t handover_capacity = 0;
    int32_t batch_size = 0;
    // Steps taken so far, the step at which the last batch's lists were taken in, and the
    // least number of decref entries a step takes back whatever its budget: twice the entries
    // the game made per step since the batch before. A budget alone lets a game that drops
    // more strings a frame than a step can release outrun the collector, its lists and its
    // heap growing without end; with the share the lists are gone within half the steps they
    // took to fill, so the collector keeps pace, and steps stay within the budget while the
    // garbage is small.
    int64_t steps = 0;
    int64_t intake_step = 0;
    int64_t reclaim_share = 0;
    std::atomic<uint32_t> request{0};
    std::atomic<uint32_t> done{0};
    std::atomic<int64_t> thread_work{0};
    GCDeferredLists deferred{};
    FreedList freed[k_ObjectKindCount]{};
    int32_t age = 0;
    int64_t start_time = 0;
    int64_t deadline = 0;
    bool in_collector = false;
    // Work done so far (see GCBudget); only ever grows.
    uint64_t work_units = 0;
    // The end of a collection, spread over steps. walk is the next slot of the dispose,
    // unlink and sweep walks and of the compaction walk.
    int32_t walk = 0;
    bool dispose_called = false;
    int32_t sweep_seen = 0;
    int32_t sweep_live = 0;
    // Compaction: the slots [compact_first, compact_last] are walked; objects below walk are
    // done, cursor is the next slot an object may move down to. compacting is false when the
    // collection ends without compaction.
    bool compacting = false;
    int32_t compact_first = 0;
    int32_t compact_last = -1;
    int32_t compact_cursor = 0;
    // Generation G - 2's old remembered set, being merged into G - 1's (see gc.cpp). Until the
    // merge ends it counts as part of G - 1's set.
    PointerSet merge{};
    bool merging = false;
    int32_t merge_index = 0;
    // The remembered set of the generation under collection, queued in slices at the start of
    // marking. While the scan runs its table is left as it is (entries would move): objects
    // the barrier remembers in it wait in rs_added, objects that leave it in rs_removed, and
    // both are applied when the scan ends.
    bool rs_scanning = false;
    int32_t rs_index = 0;
    PointerSet rs_added{};
    PointerSet rs_removed{};
};
GCInternals& GCI();

bool GC_InRange(int32_t slot);
void GC_ClearRange();
inline bool GC_MarkedNow(const QJObjectBase* obj) { return obj->m_mark_epoch == GC().epoch; }
// The collector's clock (the injected one when set).
int64_t GC_Now();

// The gray queue.
void Gray_Push(QJObjectBase* obj, bool force);
bool Gray_Pop(GrayEntry* out);
// Empties the queue; the objects left in it lose their queued flag.
void Gray_Clear();
// Forgets a destroyed object waiting in the queue.
void Gray_Forget(const QJObjectBase* obj);

// The generation an object has once the compaction under way has reached it: objects the
// walk has yet to visit and will promote count one older already.
int32_t GC_EffectiveGeneration(const QJObjectBase* obj);
// True while the end of a collection has started freeing (sweep or compaction).
bool GC_Freeing();
// Remembers obj in generation g's set (the barrier's insertion).
void GC_Remember(QJObjectBase* obj, int32_t g);
// Queues the remembered set of the generation under collection (false: the budget ran out).
bool GC_ScanRemembered(GCBudget* budget);
// Ends a remembered-set scan where it stands, applying what waited for it (an abandoned
// collection's scan; the finished scan's last act).
void GC_EndRememberedScan();
// Queues the rest of the remembered set under scan at once.
void GC_FinishRememberedScan();
// Merges the rest of the remembered set being merged at once.
void GC_FinishMerge();
// Runs the phases of the collection under way to its end with no budget.
void GC_FinishPending(int32_t frame);

// Hands the unreachable objects of a thread-mode sweep to the freeing thread.
void GC_HandOver();
// The main thread's side of the hand-over, in slices: false when the budget ran out first.
bool GC_ProcessFreedListsWithin(GCBudget* budget);
