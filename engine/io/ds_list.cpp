// Lists: growth, insertion and deletion, clearing with nested destruction, copying, search,
// sort and shuffle, and the list entry points of other areas and extension libraries.
#include "engine/io/ds_list.h"

#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/random.h"
#include "engine/core/reference.h"
#include "engine/io/ds_map.h"

CDS_List::~CDS_List() {
    Ds_ReleaseValues(m_elements, m_capacity);
    MemoryManager_Free(m_elements);
    DsProxy_Release(m_proxy);
}

bool CDS_List::Reserve(int64_t capacity, const char* what) {
    return Ds_ResizeValues(&m_elements, &m_capacity, capacity, what);
}

bool CDS_List::AddSlow(const RValue* value, const char* what) {
    if (m_count >= m_capacity && !Reserve(int64_t(m_capacity) + std::max(16, m_capacity / 8), what)) return false;
    DsProxy_EnsureFor(m_proxy, DsKind::List, this, *value);
    Ds_Store(m_proxy, &m_elements[m_count], value);
    ++m_count;
    return true;
}

bool CDS_List::Insert(int32_t position, const RValue* value) {
    if (m_count >= m_capacity && !Reserve(int64_t(m_count) + 16, "ds_list_insert")) return false;
    std::memmove(&m_elements[position + 1], &m_elements[position], sizeof(RValue) * size_t(m_count - position));
    value_init_unset(&m_elements[position]);
    m_elements[position].flags = 0;
    DsProxy_EnsureFor(m_proxy, DsKind::List, this, *value);
    Ds_Store(m_proxy, &m_elements[position], value);
    ++m_count;
    return true;
}

void CDS_List::Delete(int32_t position) {
    free_value(&m_elements[position]);
    std::memmove(&m_elements[position], &m_elements[position + 1], sizeof(RValue) * size_t(m_count - position - 1));
    std::memset(&m_elements[m_count - 1], 0, sizeof(RValue));
    --m_count;
}

bool CDS_List::Set(int32_t position, const RValue* value, RValue* old, const char* what) {
    int64_t count = std::max<int64_t>(m_count, int64_t(position) + 1);
    if (!Ds_CheckSize(count, what)) return false;
    if (count >= m_capacity && !Reserve(count + 16, what)) return false;
    m_count = int32_t(count);
    if (old != nullptr) value_copy_construct(old, &m_elements[position]);
    DsProxy_EnsureFor(m_proxy, DsKind::List, this, *value);
    Ds_Store(m_proxy, &m_elements[position], value);
    return true;
}

void CDS_List::Replace(int32_t position, const RValue* value) {
    DsProxy_EnsureFor(m_proxy, DsKind::List, this, *value);
    Ds_Store(m_proxy, &m_elements[position], value);
}

void CDS_List::Clear() {
    DsLock lock;
    DsClearWalk walk;
    m_stamp = walk.Epoch();
    for (int32_t i = 0; i < m_count; ++i) {
        RValue& e = m_elements[i];
        if ((e.kind & k_DsMarks) != 0) {
            Ds_DestroyNested(e);
            e.kind &= ~k_DsMarks;
        }
        free_value(&e);
        // The number 0 again, written slot by slot: a bulk clear of a large array may bypass
        // the cache, and the list is usually filled again at once.
        e.v64 = 0;
        e.flags = 0;
        e.kind = uint32_t(RValueKind::Number);
    }
    m_count = 0;
    DsProxy_Release(m_proxy);
}

bool CDS_List::CopyFrom(const CDS_List& source) {
    if (&source == this) return true;
    if (source.m_capacity > m_capacity) {
        if (!Reserve(source.m_capacity, "ds_list_copy")) return false;
    } else {
        Ds_ReleaseValues(m_elements + source.m_capacity, m_capacity - source.m_capacity);
        Reserve(source.m_capacity, "ds_list_copy");
    }
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::List, this);
    m_count = source.m_count;
    for (int32_t i = 0; i < m_capacity; ++i) Ds_Store(m_proxy, &m_elements[i], &source.m_elements[i]);
    return true;
}

int32_t CDS_List::Find(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Equal(&m_elements[i], value)) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    // A merge sort: the tolerance and mixed kinds make the order function inconsistent, which
    // a merge tolerates (an introsort may run off the array with it).
    int sign = ascending ? 1 : -1;
    std::stable_sort(m_elements, m_elements + m_count, [sign](const RValue& a, const RValue& b) {
        int c = RValue_Compare(&a, &b, DsPrecision, k_CompareEquality);
        return c != k_CompareNotComparable && c * sign < 0;
    });
}

void CDS_List::Shuffle() {
    if (m_count <= 0) return;
    for (int64_t n = int64_t(m_count) * 8; n > 0; --n) {
        uint32_t i = Random_Below(m_count);
        uint32_t j = Random_Below(m_count);
        std::swap(m_elements[i], m_elements[j]);
    }
}

void CDS_List::Adopt(RValue* values, int32_t count) {
    MemoryManager_Free(m_elements);
    m_elements = values;
    m_count = m_capacity = count;
    for (int32_t i = 0; i < count; ++i) {
        if (Ds_ValueNeedsProxy(values[i])) {
            DsProxy_Create(m_proxy, DsKind::List, this);
            break;
        }
    }
}

void CDS_List::MarkValues(QJObjectBase* owner) const {
    for (int32_t i = 0; i < m_count; ++i) GC_QueueValue(&m_elements[i], owner);
}

// ---- entry points ----

int32_t DsList_CreateIndex() {
    DsLock lock;
    return DsLists().Alloc(new CDS_List());
}

CDS_List* DsList_Get(int32_t index) {
    CDS_List* list = DsLists().At(index);
    if (list == nullptr) RaiseError("Data structure with index does not exist.");
    return list;
}

void DsList_Destroy(int32_t index) {
    DsLock lock;
    CDS_List* list = DsLists().At(index);
    if (list == nullptr) return;
    list->Clear();
    DsLists().slots[index] = nullptr;
    delete list;
}

void DsList_AddInt64(int32_t index, int64_t value) {
    CDS_List* list = DsList_Get(index);
    if (list == nullptr) return;
    RValue v;
    value_from_int64(&v, value);
    v.flags = 0;
    list->Add(&v);
}

void DsList_AddMap(int32_t index, int32_t map) {
    DsLock lock;
    CDS_List* list = DsList_Get(index);
    if (list == nullptr) return;
    RValue v;
    value_from_int(&v, map);
    v.flags = 0;
    if (list->Add(&v)) list->m_elements[list->m_count - 1].kind |= DS_MARK_MAP;
}

void DsList_ClearIndex(int32_t index) {
    DsLock lock;
    if (CDS_List* list = DsList_Get(index)) list->Clear();
}
