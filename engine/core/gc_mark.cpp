// The marking operations of script objects: Mark queues what an object refers to, MarkOnly
// and MarkMembers mark without queueing.
#include "engine/core/gc_internal.h"
#include "engine/core/weak_ref.h"

bool QJObjectBase::Mark(uint32_t* bitmap, int32_t bit_count) {
    GCState& gc = GC();
    if (!gc.force && m_generation > gc.max_gen_marked) return false;
    gc.force = false;
    if (m_mark_epoch == gc.epoch) return false;
    m_mark_epoch = gc.epoch;
    ++gc.marked_count;
    m_flags &= ~k_ObjDisposed;
    // A method object's function, bound self and statics are queued by CScriptRef::Mark.
    if (m_table_slot >= 0 && m_table_slot < bit_count) {
        bitmap[m_table_slot >> 5] |= 1u << (m_table_slot & 31);
    }
    GC_QueueForScan(m_prototype, false);
    if (m_members != nullptr) {
        for (int32_t i = 0; i < m_members->m_capacity; ++i) {
            const CHashMap::Entry& e = m_members->m_entries[i];
            if (e.hash != 0) GC_QueueValue(e.value, this);
        }
    }
    if (m_slots != nullptr) {
        for (uint32_t i = 0; i < m_slot_capacity; ++i) GC_QueueValue(&m_slots[i], this);
    }
    for (uint32_t i = 0; i < m_weak_ref_count; ++i) GC_QueueForScan(m_weak_refs[i], false);
    return true;
}

bool QJObjectBase::MarkOnly(uint32_t* bitmap, int32_t bit_count) {
    GCState& gc = GC();
    if (m_mark_epoch == gc.epoch) return false;
    m_mark_epoch = gc.epoch;
    if (m_table_slot >= 0 && m_table_slot < bit_count) {
        bitmap[m_table_slot >> 5] |= 1u << (m_table_slot & 31);
    }
    return true;
}

bool QJObjectBase::MarkMembers(uint32_t* bitmap, int32_t bit_count) {
    auto mark_value = [&](const RValue* v) {
        RValueKind k = v->Kind();
        if ((k == RValueKind::Object || k == RValueKind::Accessor) && v->obj != nullptr) {
            v->obj->MarkOnly(bitmap, bit_count);
        }
    };
    if (m_prototype != nullptr) m_prototype->MarkOnly(bitmap, bit_count);
    if (m_members != nullptr) {
        for (int32_t i = 0; i < m_members->m_capacity; ++i) {
            if (m_members->m_entries[i].hash != 0) mark_value(m_members->m_entries[i].value);
        }
    }
    if (m_slots != nullptr) {
        for (uint32_t i = 0; i < m_slot_capacity; ++i) mark_value(&m_slots[i]);
    }
    return true;
}
