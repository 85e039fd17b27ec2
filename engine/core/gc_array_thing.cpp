// GCArrayThing: owns an array record; marks and frees the record's elements.
#include "engine/core/gc_array_thing.h"

#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"

GCArrayThing::GCArrayThing() : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)) {
    m_kind = static_cast<int32_t>(ObjectKind::ArrayThing);
    m_array = static_cast<RefArray*>(KNL_ALLOC(sizeof(RefArray), true));
    m_array->m_proxy = this;
    Register();
}

void GCArrayThing::DeleteThis(int flag) {
    if (RefArray* array = m_array) {
        m_array = nullptr;
        for (int32_t i = 0; i < array->m_length; ++i) free_value(&array->m_items[i]);
        KNL_FREE(array->m_items);
        KNL_FREE(array);
    }
    QJObjectBase::DeleteThis(flag);
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t bit_count) {
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (m_array != nullptr) {
        for (int32_t i = 0; i < m_array->m_length; ++i) GC_QueueValue(&m_array->m_items[i], this);
    }
    return true;
}

void GCArrayThing::Free(int flag) {
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void GCArrayThing::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    if (m_array != nullptr) {
        // Elements that hold no reference (numbers and the like) need nothing: the length goes
        // to 0 below, so nothing reads them again, and a big array of numbers is only read.
        // Runs of plain numbers (kind 0) are passed four at a time.
        const int32_t length = m_array->m_length;
        const RValue* items = m_array->m_items;
        for (int32_t i = 0; i < length; ++i) {
            while (i + 4 <= length &&
                   ((items[i].kind | items[i + 1].kind | items[i + 2].kind | items[i + 3].kind) & k_RValueKindMask) == 0)
                i += 4;
            if (i >= length) break;
            RValue* v = &m_array->m_items[i];
            if (!RValue_IsCounted(*v)) continue;
            RValueKind k = v->Kind();
            if (lists != nullptr && (k == RValueKind::String || k == RValueKind::Array)) {
                lists->AddDecref(v, 0);
            } else {
                free_value(v);
                value_from_undefined(v);
            }
        }
        m_array->m_length = 0;
    }
    if (lists != nullptr) {
        lists->AddArray(this);
    } else {
        DeleteThis(1);
    }
}
