// The marking operations of script objects (Mark queues what an object refers to, MarkOnly
// and MarkMembers mark without queueing) and the collector's segmented gray queue.
#include "engine/core/gc_internal.h"
#include "engine/core/memory_manager.h"
#include "engine/core/weak_ref.h"

// ---------------------------------------------------------------------------------------------
// The gray queue: first in, first out, over a chain of segments. Emptied segments go to a
// spare list and are used again, so a queue that reached a size stays allocated at it and
// never copies its entries.

namespace {
GraySegment* new_segment() {
    GCInternals& in = GCI();
    GraySegment* seg = in.gray_spare;
    if (seg != nullptr) {
        in.gray_spare = seg->next;
    } else {
        seg = static_cast<GraySegment*>(KNL_ALLOC(sizeof(GraySegment), false));
    }
    seg->next = nullptr;
    seg->count = 0;
    return seg;
}

void spare_segment(GraySegment* seg) {
    GCInternals& in = GCI();
    seg->next = in.gray_spare;
    in.gray_spare = seg;
}
}  // namespace

void Gray_Push(QJObjectBase* obj, bool force) {
    GCInternals& in = GCI();
    if (in.gray_tail == nullptr) {
        in.gray_head = in.gray_tail = new_segment();
        in.gray_read = 0;
    } else if (in.gray_tail->count == k_GraySegmentEntries) {
        GraySegment* seg = new_segment();
        in.gray_tail->next = seg;
        in.gray_tail = seg;
    }
    in.gray_tail->entries[in.gray_tail->count++] = GrayEntry{obj, force};
    ++in.gray_pending;
}

bool Gray_Pop(GrayEntry* out) {
    GCInternals& in = GCI();
    for (;;) {
        GraySegment* head = in.gray_head;
        if (head == nullptr) return false;
        if (in.gray_read < head->count) {
            *out = head->entries[in.gray_read++];
            --in.gray_pending;
            return true;
        }
        // The head segment is used up: the last one is kept for the next pushes.
        if (head == in.gray_tail) {
            head->count = 0;
            in.gray_read = 0;
            return false;
        }
        in.gray_head = head->next;
        in.gray_read = 0;
        spare_segment(head);
    }
}

void Gray_Clear() {
    GCInternals& in = GCI();
    int32_t from = in.gray_read;
    for (GraySegment* seg = in.gray_head; seg != nullptr;) {
        for (int32_t i = from; i < seg->count; ++i) {
            if (seg->entries[i].obj != nullptr) seg->entries[i].obj->m_flags &= ~k_ObjQueued;
        }
        from = 0;
        GraySegment* next = seg->next;
        spare_segment(seg);
        seg = next;
    }
    in.gray_head = in.gray_tail = nullptr;
    in.gray_read = 0;
    in.gray_pending = 0;
}

void Gray_Forget(const QJObjectBase* obj) {
    GCInternals& in = GCI();
    int32_t from = in.gray_read;
    for (GraySegment* seg = in.gray_head; seg != nullptr; seg = seg->next) {
        for (int32_t i = from; i < seg->count; ++i) {
            if (seg->entries[i].obj == obj) seg->entries[i].obj = nullptr;
        }
        from = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Marking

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
