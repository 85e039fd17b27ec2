// The write-barrier owner stack and the collector's write barrier: keeps incremental marking
// and the remembered sets correct when a reference to an object is stored into another.
#include "engine/core/write_barrier.h"

#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_services.h"

namespace {
QJObjectBase** g_owners = nullptr;
int32_t g_owner_count = 0;
int32_t g_owner_capacity = 0;

void remember(QJObjectBase* obj, int32_t generation) {
    obj->m_flags |= k_ObjRemembered;
    GC().gens[generation].remembered.Insert(obj, obj);
}
}  // namespace

QJObjectBase* GetWriteBarrierOwner() { return g_owner_count > 0 ? g_owners[g_owner_count - 1] : nullptr; }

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

void GC_WriteBarrier(QJObjectBase* container, QJObjectBase* stored) {
    GCState& gc = GC();
    if (!gc.on) return;
    Thread_AssertMain("You are copying a struct/array to another struct/array or a data structure on a thread");
    if (container == nullptr || stored == nullptr) return;
    bool queued = false;
    if (gc.state == 1 && GC_InRange(stored->m_table_slot) && !GC_MarkedNow(stored) &&
        stored->m_generation <= gc.collecting &&
        (GC_MarkedNow(container) || !GC_InRange(container->m_table_slot))) {
        GC_QueueForScan(stored, true);
        queued = true;
    }
    if (stored->m_generation >= container->m_generation) return;
    remember(stored, stored->m_generation);
    if (gc.state == 1 && !queued && GC_InRange(stored->m_table_slot) && !GC_MarkedNow(stored) &&
        stored->m_generation <= gc.collecting) {
        GC_QueueForScan(stored, true);
    }
    for (int32_t g = stored->m_generation + 1; g < container->m_generation; ++g) remember(container, g);
}
