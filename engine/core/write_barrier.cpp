// The write-barrier owner stack and the collector's write barrier: keeps incremental marking
// and the remembered sets correct when a reference to an object is stored into another.
#include "engine/core/write_barrier.h"

#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_services.h"
#include "engine/core/weak_ref.h"

namespace {
QJObjectBase** g_owners = nullptr;
int32_t g_owner_count = 0;
int32_t g_owner_capacity = 0;

void remember(QJObjectBase* obj, int32_t generation) { GC_Remember(obj, generation); }
}  // namespace

QJObjectBase* GetWriteBarrierOwner() { return g_owner_count > 0 ? g_owners[g_owner_count - 1] : nullptr; }

void GC_WriteBarrierFromOwner(QJObjectBase* stored) {
    if (g_owner_count == 0 && Thread_IsMain()) return;
    GC_WriteBarrier(GetWriteBarrierOwner(), stored);
}

void PushWriteBarrierOwner(QJObjectBase* owner) {
    if (!GC().on) return;
    if (g_owner_count == g_owner_capacity) {
        int32_t capacity = g_owner_capacity > 0 ? g_owner_capacity * 2 : 1;
        g_owners = static_cast<QJObjectBase**>(
            KNL_REALLOC(g_owners, static_cast<uint64_t>(capacity) * sizeof(QJObjectBase*)));
        g_owner_capacity = capacity;
    }
    g_owners[g_owner_count++] = owner;
}

int PopWriteBarrierOwners(int count) {
    g_owner_count -= count;
    if (g_owner_count < 0) g_owner_count = 0;
    return g_owner_count;
}

namespace {
// Until the sweep starts, an unmarked object of the range may still be saved by marking it.
bool may_still_mark() {
    GCPhase p = GC().phase;
    return p == GCPhase::Mark || p == GCPhase::Reclaim || p == GCPhase::Dispose || p == GCPhase::Unlink;
}

bool white_in_range(const QJObjectBase* obj) {
    return GC_InRange(obj->m_table_slot) && !GC_MarkedNow(obj) && obj->m_generation <= GC().collecting;
}
}  // namespace

void GC_WriteBarrier(QJObjectBase* container, QJObjectBase* stored) {
    GCState& gc = GC();
    if (!gc.on) return;
    Thread_AssertMain("You are copying a struct/array to another struct/array or a data structure on a thread");
    if (container == nullptr || stored == nullptr) return;
    bool marking = gc.state == 1 && may_still_mark();
    bool queued = false;
    if (marking && white_in_range(stored) && (GC_MarkedNow(container) || !GC_InRange(container->m_table_slot))) {
        GC_QueueForScan(stored, true);
        queued = true;
    }
    // While the unlink walk runs, a new weak reference to an unmarked object means a script
    // reached that object again (the walk may already have passed it): it is kept.
    if (marking && gc.phase == GCPhase::Unlink && stored->Kind() == ObjectKind::WeakRef &&
        static_cast<CWeakRef*>(stored)->m_target == container && white_in_range(container)) {
        GC_QueueForScan(container, true);
    }
    // During compaction an object the walk has yet to reach counts as already promoted.
    int32_t stored_gen = GC_EffectiveGeneration(stored);
    int32_t container_gen = GC_EffectiveGeneration(container);
    if (stored_gen >= container_gen) return;
    remember(stored, stored_gen);
    if (marking && !queued && white_in_range(stored)) GC_QueueForScan(stored, true);
    for (int32_t g = stored_gen + 1; g < container_gen; ++g) remember(container, g);
}
