// The three small structures: priority queues of (value, priority) pairs, first-in first-out
// queues and stacks. Main thread only; none takes the lock.
#pragma once

#include <cstdint>

#include "engine/io/ds_core.h"

// Pairs in no order: a new pair goes to the end, a removed pair's place takes the last pair.
class CDS_Priority {
public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    bool Add(const RValue* value, const RValue* priority);
    // Position of the first pair whose value equals, -1 when none.
    int32_t FindValue(const RValue* value) const;
    // Position of the greatest (or least) priority, the lowest position among equals; -1 when empty.
    int32_t FindExtreme(bool greatest) const;
    // out (uninitialised) receives the pair's value, moved; the last pair moves into its place.
    void RemoveAt(int32_t position, RValue* out);
    void Clear();
    bool CopyFrom(const CDS_Priority& source);
    // Takes count priorities and values as they stand (moved in). Must be empty.
    void Adopt(RValue* priorities, RValue* values, int32_t count);
    void MarkValues(QJObjectBase* owner) const;

    int32_t m_count = 0;
    int32_t m_value_capacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priority_capacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};

// The queue holds the values at head .. tail - 1.
class CDS_Queue {
public:
    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    int32_t Size() const { return m_tail - m_head; }
    bool Enqueue(const RValue* value);
    // out (uninitialised) receives the head value, moved (undefined when empty); the values
    // move down to 0 once head > 16 and head > tail / 2.
    void Dequeue(RValue* out);
    void Clear();
    bool CopyFrom(const CDS_Queue& source);
    // Takes capacity slots as they stand (moved in) with tail and head. Must be empty.
    void Adopt(RValue* values, int32_t capacity, int32_t tail, int32_t head);
    void MarkValues(QJObjectBase* owner) const;

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};

class CDS_Stack {
public:
    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    bool Push(const RValue* value);
    // out (uninitialised) receives the top value, moved; undefined when empty.
    void Pop(RValue* out);
    void Clear();
    bool CopyFrom(const CDS_Stack& source);
    void Adopt(RValue* values, int32_t count);
    void MarkValues(QJObjectBase* owner) const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};

void DsPriority_Destroy(int32_t index);
void DsQueue_Destroy(int32_t index);
void DsStack_Destroy(int32_t index);
