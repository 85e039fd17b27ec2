// The priority-queue, queue and stack built-ins (16, 12 and 11 rows).
#include <type_traits>

#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds_queues.h"
#include "engine/io/ds_text.h"

namespace ds_builtins {
namespace {


// The create, destroy, clear, copy, size, empty, write and read rows every kind has alike.
template <class T>
struct Kind;
template <>
struct Kind<CDS_Priority> {
    static constexpr int32_t type = k_RefDsPriority;
    static DsTable<CDS_Priority>& Table() { return DsPriorities(); }
    static int32_t Size(const CDS_Priority& p) { return p.m_count; }
    static void Write(const CDS_Priority& p, RValue* out) { DsText_WritePriority(p, out); }
    static void Read(CDS_Priority& p, const char* text, bool legacy) { DsText_ReadPriority(p, text, legacy); }
};
template <>
struct Kind<CDS_Queue> {
    static constexpr int32_t type = k_RefDsQueue;
    static DsTable<CDS_Queue>& Table() { return DsQueues(); }
    static int32_t Size(const CDS_Queue& q) { return q.Size(); }
    static void Write(const CDS_Queue& q, RValue* out) { DsText_WriteQueue(q, out); }
    static void Read(CDS_Queue& q, const char* text, bool legacy) { DsText_ReadQueue(q, text, legacy); }
};
template <>
struct Kind<CDS_Stack> {
    static constexpr int32_t type = k_RefDsStack;
    static DsTable<CDS_Stack>& Table() { return DsStacks(); }
    static int32_t Size(const CDS_Stack& s) { return s.m_count; }
    static void Write(const CDS_Stack& s, RValue* out) { DsText_WriteStack(s, out); }
    static void Read(CDS_Stack& s, const char* text, bool legacy) { DsText_ReadStack(s, text, legacy); }
};

template <class T>
T* arg(RValue* args, int i = 0) {
    return Arg(args, i, Kind<T>::type, Kind<T>::Table());
}

template <class T>
void create(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetHandle(result, Kind<T>::type, Kind<T>::Table().Alloc(new T()));
}

template <class T>
void destroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    int32_t index = GetArgRefIndex(pad.get(), 0, Kind<T>::type, Kind<T>::Table().count, Kind<T>::Table().slots,
                                   false, false);
    if (T* record = Kind<T>::Table().At(index)) {
        Kind<T>::Table().slots[index] = nullptr;
        delete record;
    }
}

template <class T>
void clear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (T* record = arg<T>(pad.get())) record->Clear();
}

template <class T>
void copy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    T* destination = arg<T>(pad.get(), 0);
    T* source = destination ? arg<T>(pad.get(), 1) : nullptr;
    if (source != nullptr) destination->CopyFrom(*source);
}

template <class T>
void size(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (T* record = arg<T>(pad.get())) SetNumber(result, Kind<T>::Size(*record));
}

template <class T>
void empty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (T* record = arg<T>(pad.get())) SetNumber(result, Kind<T>::Size(*record) == 0 ? 1 : 0);
}

template <class T>
void write(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (T* record = arg<T>(pad.get())) Kind<T>::Write(*record, &result);
}

template <class T>
void read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    T* record = arg<T>(pad.get());
    if (record == nullptr) return;
    // The priority queue reads its legacy flag as a truth value, the others as an int32 above 0.
    bool legacy = std::is_same_v<T, CDS_Priority> ? argc > 2 && QJGB(args, 2) : LegacyArg(argc, args, 2);
    Kind<T>::Read(*record, QJGS(pad.get(), 1), legacy);
}

// ---- priority queues ----

DS_BUILTIN(ds_priority_add, 3) {
    if (CDS_Priority* p = arg<CDS_Priority>(args)) p->Add(&args[1], &args[2]);
}

DS_BUILTIN(ds_priority_change_priority, 3) {
    CDS_Priority* p = arg<CDS_Priority>(args);
    if (p == nullptr) return;
    int32_t i = p->FindValue(&args[1]);
    if (i < 0) return;
    DsProxy_EnsureFor(p->m_proxy, DsKind::Priority, p, args[2]);
    Ds_Store(p->m_proxy, &p->m_priorities[i], &args[2]);
}

DS_BUILTIN(ds_priority_find_priority, 2) {
    CDS_Priority* p = arg<CDS_Priority>(args);
    int32_t i = p != nullptr ? p->FindValue(&args[1]) : -1;
    if (i >= 0) Ds_CopyOut(&result, &p->m_priorities[i]);
}

DS_BUILTIN(ds_priority_delete_value, 2) {
    CDS_Priority* p = arg<CDS_Priority>(args);
    int32_t i = p != nullptr ? p->FindValue(&args[1]) : -1;
    if (i < 0) return;
    RValue removed;
    p->RemoveAt(i, &removed);
    free_value(&removed);
}

// find (copy) or delete (move out) of the pair with the greatest or least priority.
void extreme(RValue& result, RValue* args, bool greatest, bool remove) {
    CDS_Priority* p = arg<CDS_Priority>(args);
    if (p == nullptr) return;
    int32_t i = p->FindExtreme(greatest);
    if (i < 0) {
        if (remove) SetNumber(result, 0);
        return;
    }
    if (remove) p->RemoveAt(i, &result);
    else Ds_CopyOut(&result, &p->m_values[i]);
}

DS_BUILTIN(ds_priority_delete_min, 1) { extreme(result, args, false, true); }
DS_BUILTIN(ds_priority_find_min, 1) { extreme(result, args, false, false); }
DS_BUILTIN(ds_priority_delete_max, 1) { extreme(result, args, true, true); }
DS_BUILTIN(ds_priority_find_max, 1) { extreme(result, args, true, false); }

// ---- queues ----

void ds_queue_enqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    CDS_Queue* q = arg<CDS_Queue>(pad.get());
    for (int i = 1; q != nullptr && i < argc; ++i)
        if (!q->Enqueue(&args[i])) return;
}

DS_BUILTIN(ds_queue_dequeue, 1) {
    if (CDS_Queue* q = arg<CDS_Queue>(args)) q->Dequeue(&result);
}

DS_BUILTIN(ds_queue_head, 1) {
    CDS_Queue* q = arg<CDS_Queue>(args);
    if (q != nullptr && q->Size() > 0) Ds_CopyOut(&result, &q->m_values[q->m_head]);
}

DS_BUILTIN(ds_queue_tail, 1) {
    CDS_Queue* q = arg<CDS_Queue>(args);
    if (q != nullptr && q->Size() > 0) Ds_CopyOut(&result, &q->m_values[q->m_tail - 1]);
}

// ---- stacks ----

void ds_stack_push(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    CDS_Stack* s = arg<CDS_Stack>(pad.get());
    for (int i = 1; s != nullptr && i < argc; ++i)
        if (!s->Push(&args[i])) return;
}

DS_BUILTIN(ds_stack_pop, 1) {
    if (CDS_Stack* s = arg<CDS_Stack>(args)) s->Pop(&result);
}

DS_BUILTIN(ds_stack_top, 1) {
    CDS_Stack* s = arg<CDS_Stack>(args);
    if (s != nullptr && s->m_count > 0) Ds_CopyOut(&result, &s->m_values[s->m_count - 1]);
}


using P = CDS_Priority;
using Q = CDS_Queue;
using S = CDS_Stack;

constexpr BuiltinSupply k_priority_rows[] = {
    {"ds_priority_create", create<P>},
    {"ds_priority_destroy", destroy<P>},
    {"ds_priority_clear", clear<P>},
    {"ds_priority_copy", copy<P>},
    {"ds_priority_size", size<P>},
    {"ds_priority_empty", empty<P>},
    {"ds_priority_add", ds_priority_add},
    {"ds_priority_change_priority", ds_priority_change_priority},
    {"ds_priority_find_priority", ds_priority_find_priority},
    {"ds_priority_delete_value", ds_priority_delete_value},
    {"ds_priority_delete_min", ds_priority_delete_min},
    {"ds_priority_find_min", ds_priority_find_min},
    {"ds_priority_delete_max", ds_priority_delete_max},
    {"ds_priority_find_max", ds_priority_find_max},
    {"ds_priority_write", write<P>},
    {"ds_priority_read", read<P>},
};

constexpr BuiltinSupply k_queue_rows[] = {
    {"ds_queue_create", create<Q>},
    {"ds_queue_destroy", destroy<Q>},
    {"ds_queue_clear", clear<Q>},
    {"ds_queue_copy", copy<Q>},
    {"ds_queue_size", size<Q>},
    {"ds_queue_empty", empty<Q>},
    {"ds_queue_enqueue", ds_queue_enqueue},
    {"ds_queue_dequeue", ds_queue_dequeue},
    {"ds_queue_head", ds_queue_head},
    {"ds_queue_tail", ds_queue_tail},
    {"ds_queue_write", write<Q>},
    {"ds_queue_read", read<Q>},
};

constexpr BuiltinSupply k_stack_rows[] = {
    {"ds_stack_create", create<S>},
    {"ds_stack_destroy", destroy<S>},
    {"ds_stack_clear", clear<S>},
    {"ds_stack_copy", copy<S>},
    {"ds_stack_size", size<S>},
    {"ds_stack_empty", empty<S>},
    {"ds_stack_push", ds_stack_push},
    {"ds_stack_pop", ds_stack_pop},
    {"ds_stack_top", ds_stack_top},
    {"ds_stack_write", write<S>},
    {"ds_stack_read", read<S>},
};

}  // namespace

int32_t SupplyPriorityRows() { return Builtin_SupplyAll(k_priority_rows); }
int32_t SupplyQueueRows() { return Builtin_SupplyAll(k_queue_rows); }
int32_t SupplyStackRows() { return Builtin_SupplyAll(k_stack_rows); }

}  // namespace ds_builtins
