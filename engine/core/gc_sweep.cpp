// The end of a collection, in slices that stop when the step's budget is spent: the dispose
// walk, the unlink walk, the sweep, the remembered-set promotion, compaction and the
// generation statistics. Each walk keeps its place in GCInternals::walk.
#include "engine/core/gc_sweep.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/weak_ref.h"

namespace {

bool bit_set(const uint32_t* bitmap, int32_t i) { return (bitmap[i >> 5] & (1u << (i & 31))) != 0; }

// The slots the walks cover: the collection's range, cut to the table.
int32_t walk_end() { return std::min(GC().range_end, ObjectTable().capacity); }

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

// The next slot of a walk that only cares about unmarked objects: words whose 32 objects are
// all marked are passed over at once (one unit each).
bool skip_marked_word(int32_t* i, int32_t end) {
    GCInternals& in = GCI();
    if ((*i & 31) != 0 || in.bitmap[*i >> 5] != 0xFFFFFFFFu || *i + 32 > end) return false;
    *i += 32;
    ++in.work_units;
    return true;
}

// What PreFree does to the weak references, done early: from here on no script can reach the
// object again, so nothing can hold it once the sweep frees the objects it refers to.
void detach_weak_refs(QJObjectBase* obj) {
    for (uint32_t k = 0; k < obj->m_weak_ref_count; ++k) {
        if (obj->m_weak_refs[k] != nullptr) obj->m_weak_refs[k]->m_target = nullptr;
    }
    KNL_FREE(obj->m_weak_refs);
    obj->m_weak_refs = nullptr;
    obj->m_weak_ref_count = 0;
}

}  // namespace

void GC_BeginWalk() {
    GCInternals& in = GCI();
    in.walk = std::max(GC().range_start, 0);
}

bool GC_DisposeWalk(int32_t G, GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!gc.dispose_looked_up) {
        gc.dispose_id = Services().find_slot("@@Dispose@@");
        gc.dispose_looked_up = true;
    }
    if (gc.dispose_id < 0) return true;
    GCObjectTable& t = ObjectTable();
    while (in.walk < walk_end()) {
        if (budget->Spent()) return false;
        if (skip_marked_word(&in.walk, walk_end())) continue;
        int32_t i = in.walk++;
        ++in.work_units;
        QJObjectBase* obj = t.objects[i];
        // A queued object (one a dispose method has just made, say) is marked yet.
        if (obj == nullptr || bit_set(in.bitmap, i) || (obj->m_flags & k_ObjQueued) != 0) continue;
        if (obj->m_generation > G || (obj->m_flags & k_ObjDisposed) != 0) continue;
        RValue* method = obj->GetReservedStruct();
        if (method == nullptr || method->Kind() == RValueKind::Unset) continue;
        RValue copy = *method;
        obj->m_flags |= k_ObjDisposed;
        CallIfMethodOnSelf(&copy, obj);
        in.dispose_called = true;
    }
    return true;
}

bool GC_UnlinkWalk(int32_t G, GCBudget* budget) {
    GCInternals& in = GCI();
    GCObjectTable& t = ObjectTable();
    while (in.walk < walk_end()) {
        if (budget->Spent()) return false;
        if (skip_marked_word(&in.walk, walk_end())) continue;
        int32_t i = in.walk++;
        ++in.work_units;
        QJObjectBase* obj = t.objects[i];
        if (obj == nullptr || bit_set(in.bitmap, i) || obj->m_generation > G || obj->m_weak_ref_count == 0) continue;
        if ((obj->m_flags & k_ObjQueued) != 0) continue;
        detach_weak_refs(obj);
    }
    return true;
}

bool GC_CutOffIfUnreachable(QJObjectBase* obj) {
    GCState& gc = GC();
    if (gc.state != 1 || gc.phase != GCPhase::Unlink || obj->m_weak_ref_count == 0) return false;
    int32_t slot = obj->m_table_slot;
    if (!GC_InRange(slot) || slot >= walk_end() || bit_set(GCI().bitmap, slot) || GC_MarkedNow(obj)) return false;
    if (obj->m_generation > gc.collecting || (obj->m_flags & k_ObjQueued) != 0) return false;
    detach_weak_refs(obj);
    return true;
}

void GC_BeginSweep(int32_t G) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    gc.max_gen_marked = 5;
    gc.gens[G].last_freed = 0;
    in.sweep_seen = 0;
    in.sweep_live = ObjectTable().live;
    GC_BeginWalk();
    // The hand-over list gets room for every slot of the range now, while it is empty, so that
    // it never grows (copying what it holds) in the middle of the sweep. It doubles, so that a
    // slowly growing heap replaces the block (a cost of its size) only now and then.
    int32_t need = std::min(gc.range_end, ObjectTable().capacity) - in.walk;
    if (gc.thread_mode && in.handover_count == 0 && need > in.handover_capacity) {
        int32_t capacity = std::max(need, std::min(in.handover_capacity, INT32_MAX / 2) * 2);
        KNL_FREE(in.handover);
        in.handover = static_cast<QJObjectBase**>(KNL_ALLOC(static_cast<uint64_t>(capacity) * sizeof(void*), false));
        in.handover_capacity = capacity;
    }
}

bool GC_SweepWalk(int32_t G, GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    GCObjectTable& t = ObjectTable();
    int32_t end = walk_end();
    while (in.walk < end && in.sweep_seen < in.sweep_live) {
        if (budget->Spent()) return false;
        int32_t i = in.walk;
        if ((i & 31) == 0 && in.bitmap[i >> 5] == 0xFFFFFFFFu && i + 32 <= end) {
            // A word of all ones only adds its bits to the seen count.
            in.sweep_seen += 32;
            in.walk += 32;
            ++in.work_units;
            continue;
        }
        ++in.walk;
        ++in.work_units;
        QJObjectBase* obj = t.objects[i];
        if (obj == nullptr) continue;
        ++in.sweep_seen;
        if (bit_set(in.bitmap, i) || obj->m_generation > G) continue;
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
            // Freeing here releases every member: the work counts them.
            if (obj->m_members != nullptr) in.work_units += static_cast<uint64_t>(obj->m_members->m_used);
            in.work_units += obj->m_slot_capacity;
            QJObjectBase::FreeObject(obj);
        }
        ++gc.gens[G].last_freed;
    }
    return true;
}

void GC_BeginPromote(int32_t G) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    GCObjectTable& t = ObjectTable();
    // Remembered sets follow the promotion: set n moves to n + 1 for n = G - 2 .. 0, set
    // G - 1 keeping its own entries. The sets 1 .. G - 2 simply take over the tables below
    // them; G - 2's old table is merged into G - 1's in slices, and set 0 starts empty.
    if (G >= 2) {
        in.merge = gc.gens[G - 2].remembered;
        for (int32_t n = G - 2; n >= 1; --n) gc.gens[n].remembered = gc.gens[n - 1].remembered;
        gc.gens[0].remembered.Init(16, in.merge.m_replace);
        in.merging = true;
        in.merge_index = 0;
    }
    GCGeneration& rg = gc.gens[G];
    in.compacting = G > 1 || (t.live > 0 && rg.max_slot > rg.min_slot &&
                              static_cast<double>(rg.max_slot - rg.min_slot) / t.live > 2.0);
    in.walk = 0;  // the bitmap walk's start when nothing is compacted
    if (!in.compacting) {
        GC_ClearRange();
        return;
    }
    int32_t J = INT_MAX, L = -1;
    for (int32_t g = 0; g <= G && g < k_GCGenerations; ++g) {
        J = std::min(J, gc.gens[g].min_slot);
        L = std::max(L, gc.gens[g].max_slot);
        gc.gens[g].min_slot = INT_MAX;
        gc.gens[g].max_slot = -1;
    }
    if (L < 0) {
        in.compacting = false;
        GC_ClearRange();
        return;
    }
    L = std::min(L, t.capacity - 1);
    in.compact_first = J;
    in.compact_last = L;
    in.compact_cursor = J;
    in.walk = J;
    // The walked slots are kept from new objects until the walk ends.
    gc.range_start = J;
    gc.range_end = L + 1;
}

void GC_FinishMerge() {
    GCBudget unbounded{true, 0, 0};
    GC_MergeWalk(&unbounded);
}

bool GC_MergeWalk(GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!in.merging) return true;
    PointerSet& to = gc.gens[gc.collecting - 1].remembered;
    while (in.merge_index < in.merge.m_capacity) {
        if (budget->Spent()) return false;
        PointerSet::Entry& e = in.merge.m_entries[in.merge_index++];
        ++in.work_units;
        if (e.hash == 0) continue;
        auto* obj = static_cast<QJObjectBase*>(e.key);
        if (in.merge.m_replace != nullptr) in.merge.m_replace(&e);
        obj->m_flags |= k_ObjRemembered;
        to.Insert(obj, obj);
    }
    in.merging = false;
    in.merge.Free();
    return true;
}

bool GC_CompactWalk(int32_t G, GCBudget* budget) {
    GCState& gc = GC();
    GCInternals& in = GCI();
    if (!in.compacting) return true;
    GCObjectTable& t = ObjectTable();
    int32_t L = std::min(in.compact_last, t.capacity - 1);
    while (in.walk <= L) {
        if (budget->Spent()) return false;
        int32_t m = in.walk;
        ++in.work_units;
        QJObjectBase* obj = t.objects[m];
        if (obj == nullptr) {
            ++in.walk;
            continue;
        }
        int32_t& cursor = in.compact_cursor;
        while (cursor < m && t.objects[cursor] != nullptr) {
            ++cursor;
            ++in.work_units;
        }
        int32_t slot = m;
        if (cursor < m) {
            slot = cursor;
            t.objects[slot] = obj;
            t.objects[m] = nullptr;
            ++cursor;
        }
        ++in.walk;
        if (obj->m_generation < G - 1) ++obj->m_generation;
        obj->m_table_slot = slot;
        SlotRange_Include(&gc.gens[obj->m_generation], slot);
    }
    t.free_count = 0;
    t.cursor = 0;
    in.compacting = false;
    GC_ClearRange();
    in.walk = 0;
    return true;
}

bool GC_ClearBitmapWalk(GCBudget* budget) {
    GCInternals& in = GCI();
    constexpr int32_t k_words_per_unit = 64;
    while (in.walk < in.bitmap_words) {
        if (budget->Spent()) return false;
        int32_t n = std::min(k_words_per_unit, in.bitmap_words - in.walk);
        std::memset(in.bitmap + in.walk, 0, static_cast<size_t>(n) * 4);
        in.walk += n;
        ++in.work_units;
    }
    in.bitmap_clear = true;
    return true;
}

void GC_RecordStatistics(int32_t G, int32_t frame) {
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
}
