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
    for (int32_t i = 0; i < m_set.m_capacity; ++i) {
        if (m_set.m_entries[i].hash != 0) GC_QueueForScan(static_cast<QJObjectBase*>(m_set.m_entries[i].value), false);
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
