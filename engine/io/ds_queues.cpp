// Priority queues, queues and stacks: appending, removal by move, compaction, copies and
// the collector's view of their values.
#include "engine/io/ds_queues.h"

#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"

namespace {

void free_values(RValue*& values, int32_t& capacity, int64_t n) {
    Ds_ReleaseValues(values, n);
    MemoryManager_Free(values);
    values = nullptr;
    capacity = 0;
}

void move_out(RValue* out, RValue* slot) {
    *out = *slot;
    out->kind &= 0x00FFFFFFu;
    std::memset(slot, 0, sizeof(RValue));
}

// Makes values a copy of source's capacity slots (old values released first).
bool copy_values(RValue*& values, int32_t& capacity, const RValue* source, int32_t source_capacity,
                 DS_GCProxy* proxy, const char* what) {
    if (source_capacity < capacity) Ds_ReleaseValues(values + source_capacity, capacity - source_capacity);
    if (!Ds_ResizeValues(&values, &capacity, source_capacity, what)) return false;
    for (int32_t i = 0; i < capacity; ++i) Ds_Store(proxy, &values[i], &source[i]);
    return true;
}

bool any_needs_proxy(const RValue* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (Ds_ValueNeedsProxy(values[i])) return true;
    return false;
}

}  // namespace

// ---- priority queues ----

CDS_Priority::~CDS_Priority() { Clear(); }

bool CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (m_count >= m_value_capacity || m_count >= m_priority_capacity) {
        int64_t grown = int64_t(m_count) + 16;
        if (!Ds_CheckSize(grown, "ds_priority_add")) return false;
        Ds_ResizeValues(&m_values, &m_value_capacity, grown, "ds_priority_add");
        Ds_ResizeValues(&m_priorities, &m_priority_capacity, grown, "ds_priority_add");
    }
    DsProxy_EnsureFor(m_proxy, DsKind::Priority, this, *value);
    DsProxy_EnsureFor(m_proxy, DsKind::Priority, this, *priority);
    Ds_Store(m_proxy, &m_values[m_count], value);
    Ds_Store(m_proxy, &m_priorities[m_count], priority);
    ++m_count;
    return true;
}

int32_t CDS_Priority::FindValue(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Equal(&m_values[i], value)) return i;
    return -1;
}

int32_t CDS_Priority::FindExtreme(bool greatest) const {
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int c = Ds_Compare(&m_priorities[i], &m_priorities[best]);
        if (c == k_CompareNotComparable) continue;
        if (greatest ? c > 0 : c < 0) best = i;
    }
    return best;
}

void CDS_Priority::RemoveAt(int32_t position, RValue* out) {
    move_out(out, &m_values[position]);
    free_value(&m_priorities[position]);
    std::memset(&m_priorities[position], 0, sizeof(RValue));
    int32_t last = m_count - 1;
    if (position != last) {
        m_values[position] = m_values[last];
        m_priorities[position] = m_priorities[last];
        std::memset(&m_values[last], 0, sizeof(RValue));
        std::memset(&m_priorities[last], 0, sizeof(RValue));
    }
    --m_count;
}

void CDS_Priority::Clear() {
    free_values(m_values, m_value_capacity, m_value_capacity);
    free_values(m_priorities, m_priority_capacity, m_priority_capacity);
    m_count = 0;
    DsProxy_Release(m_proxy);
}

bool CDS_Priority::CopyFrom(const CDS_Priority& source) {
    if (&source == this) return true;
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Priority, this);
    if (!copy_values(m_values, m_value_capacity, source.m_values, source.m_value_capacity, m_proxy, "ds_priority_copy") ||
        !copy_values(m_priorities, m_priority_capacity, source.m_priorities, source.m_priority_capacity, m_proxy,
                     "ds_priority_copy"))
        return false;
    m_count = source.m_count;
    return true;
}

void CDS_Priority::Adopt(RValue* priorities, RValue* values, int32_t count) {
    m_priorities = priorities;
    m_values = values;
    m_count = m_value_capacity = m_priority_capacity = count;
    if (any_needs_proxy(values, count) || any_needs_proxy(priorities, count))
        DsProxy_Create(m_proxy, DsKind::Priority, this);
}

void CDS_Priority::MarkValues(QJObjectBase* owner) const {
    for (int32_t i = 0; i < m_count; ++i) {
        GC_QueueValue(&m_values[i], owner);
        GC_QueueValue(&m_priorities[i], owner);
    }
}

// ---- queues ----

CDS_Queue::~CDS_Queue() { Clear(); }

bool CDS_Queue::Enqueue(const RValue* value) {
    if (m_tail >= m_capacity && !Ds_ResizeValues(&m_values, &m_capacity, int64_t(m_tail) + 16, "ds_queue_enqueue"))
        return false;
    DsProxy_EnsureFor(m_proxy, DsKind::Queue, this, *value);
    Ds_Store(m_proxy, &m_values[m_tail], value);
    ++m_tail;
    return true;
}

void CDS_Queue::Dequeue(RValue* out) {
    if (m_head == m_tail) {
        value_from_undefined(out);
        out->flags = 0;
        return;
    }
    move_out(out, &m_values[m_head]);
    ++m_head;
    if (m_head > 16 && m_head > m_tail / 2) {
        int32_t n = m_tail - m_head;
        std::memmove(m_values, m_values + m_head, sizeof(RValue) * size_t(n));
        std::memset(m_values + n, 0, sizeof(RValue) * size_t(m_tail - n));
        m_tail = n;
        m_head = 0;
    }
}

void CDS_Queue::Clear() {
    // The array is kept for the next enqueue; capacity 0 makes that enqueue size it anew.
    Ds_ReleaseValues(m_values, m_capacity);
    MemoryManager_Free(m_values);
    m_values = nullptr;
    m_head = m_tail = m_capacity = 0;
    DsProxy_Release(m_proxy);
}

bool CDS_Queue::CopyFrom(const CDS_Queue& source) {
    if (&source == this) return true;
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Queue, this);
    if (!copy_values(m_values, m_capacity, source.m_values, source.m_capacity, m_proxy, "ds_queue_copy")) return false;
    m_tail = source.m_tail;
    m_head = source.m_head;
    return true;
}

void CDS_Queue::Adopt(RValue* values, int32_t capacity, int32_t tail, int32_t head) {
    m_values = values;
    m_capacity = capacity;
    m_tail = tail;
    m_head = head;
    if (any_needs_proxy(values, capacity)) DsProxy_Create(m_proxy, DsKind::Queue, this);
}

void CDS_Queue::MarkValues(QJObjectBase* owner) const {
    for (int32_t i = m_head; i < m_tail; ++i) GC_QueueValue(&m_values[i], owner);
}

// ---- stacks ----

CDS_Stack::~CDS_Stack() { Clear(); }

bool CDS_Stack::Push(const RValue* value) {
    if (m_count >= m_capacity && !Ds_ResizeValues(&m_values, &m_capacity, int64_t(m_count) + 16, "ds_stack_push"))
        return false;
    DsProxy_EnsureFor(m_proxy, DsKind::Stack, this, *value);
    Ds_Store(m_proxy, &m_values[m_count], value);
    ++m_count;
    return true;
}

void CDS_Stack::Pop(RValue* out) {
    if (m_count == 0) {
        value_from_undefined(out);
        out->flags = 0;
        return;
    }
    --m_count;
    move_out(out, &m_values[m_count]);
}

void CDS_Stack::Clear() {
    free_values(m_values, m_capacity, m_count);
    m_count = 0;
    DsProxy_Release(m_proxy);
}

bool CDS_Stack::CopyFrom(const CDS_Stack& source) {
    if (&source == this) return true;
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Stack, this);
    if (!copy_values(m_values, m_capacity, source.m_values, source.m_capacity, m_proxy, "ds_stack_copy")) return false;
    m_count = source.m_count;
    return true;
}

void CDS_Stack::Adopt(RValue* values, int32_t count) {
    m_values = values;
    m_count = m_capacity = count;
    if (any_needs_proxy(values, count)) DsProxy_Create(m_proxy, DsKind::Stack, this);
}

void CDS_Stack::MarkValues(QJObjectBase* owner) const {
    for (int32_t i = 0; i < m_count; ++i) GC_QueueValue(&m_values[i], owner);
}

// ---- tables ----

namespace {

template <class T>
void destroy_in(DsTable<T>& table, int32_t index) {
    T* record = table.At(index);
    if (record == nullptr) return;
    table.slots[index] = nullptr;
    delete record;
}

}  // namespace

void DsPriority_Destroy(int32_t index) { destroy_in(DsPriorities(), index); }
void DsQueue_Destroy(int32_t index) { destroy_in(DsQueues(), index); }
void DsStack_Destroy(int32_t index) { destroy_in(DsStacks(), index); }
