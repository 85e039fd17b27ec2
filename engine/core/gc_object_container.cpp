// GCObjectContainer: keeps every object of its pointer set alive.
#include "engine/core/gc_object_container.h"

#include "engine/core/gc.h"

GCObjectContainer::GCObjectContainer() : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)) {
    m_kind = static_cast<int32_t>(ObjectKind::Container);
    m_set.Init(8, nullptr);
    Register();
}

void GCObjectContainer::DeleteThis(int flag) {
    m_set.Free();
    QJObjectBase::DeleteThis(flag);
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bit_count) {
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    // A collection of generation 0 leaves an older container's set alone: adding an entry
    // younger than the container ran the write barrier, which put that entry in generation
    // 0's remembered set, and the collection queues that set; an entry added as old as the
    // container is promoted with it and never falls behind. The set holds every instance, and
    // walking it would only read old entries to pass them over. (An older collection still
    // walks it: the container stands in the remembered sets between its entries' generations
    // and its own, in place of the entries younger than the collection.)
    if (GC().max_gen_marked == 0 && m_generation > 0) return true;
    // Queueing reads each object's flags, epoch and generation, most often to find an old
    // object that the collection passes over: the set holds every instance, scattered over
    // memory, and one wait for memory each would be most of the walk. The objects a few
    // entries on are asked for ahead.
    constexpr int32_t k_ahead = 8;
    const PointerSet::Entry* entries = m_set.m_entries;
    const int32_t capacity = m_set.m_capacity;
    for (int32_t i = 0; i < capacity; ++i) {
        if (i + k_ahead < capacity && entries[i + k_ahead].hash != 0)
            __builtin_prefetch(&static_cast<const QJObjectBase*>(entries[i + k_ahead].value)->m_flags);
        if (entries[i].hash != 0) GC_QueueForScan(static_cast<QJObjectBase*>(entries[i].value), false);
    }
    return true;
}

void GCObjectContainer::Free(int flag) {
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void GCObjectContainer::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    DeleteThis(1);
}
