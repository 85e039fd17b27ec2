// What the six data-structure kinds share: the slot tables and handles, the lock that guards
// lists and maps against other threads, the equality tolerance, how values are stored, the
// collector proxy that keeps stored arrays and structs alive, and the marks by which a list
// element or map value owns a nested list or map.
//
// Stored values: a store releases what the slot held and copies the value in through the
// runtime's one copy path. Once a structure has a proxy every store runs with the proxy as
// write-barrier owner, so the collector charges the stored reference to it.
//
// Nested destruction: clearing a list or map (and so destroying one) destroys every list or
// map that a marked value of it names. One clearing walk runs at a time under the lock; the
// outermost clear opens it with a new epoch, and every structure cleared in the walk takes
// that epoch as its stamp, so a structure already being cleared is never destroyed again and
// any cycle of marks ends.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/compare.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/script/knl/knl_constants.h"

class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;

// Marks in the top bits of a stored value's kind word: the value names a ds_list or ds_map
// that its container owns. With both set the map mark counts.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t k_DsMarks = DS_MARK_LIST | DS_MARK_MAP;

// The kind numbers: ds_exists types and proxy kinds.
enum class DsKind : int32_t {
    Map = knl::ds_type_map,
    List = knl::ds_type_list,
    Stack = knl::ds_type_stack,
    Queue = knl::ds_type_queue,
    Grid = knl::ds_type_grid,
    Priority = knl::ds_type_priority,
};

// The tolerance within which two numbers are equal in every search, sort and comparison.
extern double DsPrecision;
// Off while knl_release_mode has switched the runtime checks off.
extern bool RuntimeChecksEnabled;

// The most values one structure may hold (list elements, grid cells, slots of a queue, stack or
// priority queue): 2^26 values, 1 GiB. Larger sizes are refused with a runtime error naming
// the built-in, and nothing is allocated.
constexpr int64_t k_DsMaxValues = int64_t(1) << 26;
// The most buckets a map may have.
constexpr int64_t k_DsMaxMapBuckets = int64_t(1) << 24;

// ---- the lock ("DsMutex"), recursive; made on first use ----
void DsMutex_Lock();
void DsMutex_Unlock();
class DsLock {
public:
    DsLock() { DsMutex_Lock(); }
    ~DsLock() { DsMutex_Unlock(); }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;
};

// ---- the collector proxy ----
// Made by a structure when it first stores an array, struct, method or accessor; kept alive in
// the global container until the structure clears or goes. Its Mark queues every value the
// structure holds.
class DS_GCProxy : public QJObjectBase {
public:
    DS_GCProxy(DsKind kind, void* structure);
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    int32_t m_proxy_kind;  // a DsKind, or -1 once the structure let it go
    void* m_structure;
};

inline bool Ds_ValueNeedsProxy(const RValue& v) {
    RValueKind k = v.Kind();
    return k == RValueKind::Array || k == RValueKind::Object || k == RValueKind::Accessor;
}
// Makes the structure's proxy when it has none.
void DsProxy_Create(DS_GCProxy*& proxy, DsKind kind, void* structure);
inline void DsProxy_EnsureFor(DS_GCProxy*& proxy, DsKind kind, void* structure, const RValue& value) {
    if (proxy == nullptr && Ds_ValueNeedsProxy(value)) DsProxy_Create(proxy, kind, structure);
}
// The structure lets its proxy go (null is fine); the collector frees it later.
void DsProxy_Release(DS_GCProxy*& proxy);

// ---- values ----
// slot = a copy of value, the old value released first, under the proxy's write barrier.
void Ds_Store(DS_GCProxy* proxy, RValue* slot, const RValue* value);
// out (uninitialised) = a copy of a stored value with the top 8 bits of its kind word cleared.
void Ds_CopyOut(RValue* out, const RValue* stored);
inline int Ds_Compare(const RValue* a, const RValue* b) {
    return RValue_Compare(a, b, DsPrecision, k_CompareEquality);
}
// Ds_Compare(a, b) == 0, with plain numbers compared inline (as the comparison does: equal
// within the tolerance; equal infinities equal; NaN equal to nothing) and plain strings by their
// bytes (one record equal to itself).
inline bool Ds_Equal(const RValue* a, const RValue* b) {
    constexpr uint32_t number = uint32_t(RValueKind::Number);
    constexpr uint32_t string = uint32_t(RValueKind::String);
    if (a->kind == number && b->kind == number) {
        double d = a->real - b->real;
        return a->real == b->real || (d <= DsPrecision && -d <= DsPrecision);
    }
    if (a->kind == string && b->kind == string) {
        if (a->str == b->str) return true;
        const char* ta = a->str != nullptr && a->str->m_text != nullptr ? a->str->m_text : "";
        const char* tb = b->str != nullptr && b->str->m_text != nullptr ? b->str->m_text : "";
        return std::strcmp(ta, tb) == 0;
    }
    return Ds_Compare(a, b) == 0;
}
// Releases n values and leaves each the number 0.
void Ds_ReleaseValues(RValue* values, int64_t n);
// Reallocates a value array from capacity to new_capacity values (new slots the number 0; the
// caller has released any values past new_capacity). Over k_DsMaxValues: the runtime error
// "<what> :: size %lld is over the limit of %lld values" and false, nothing changed.
bool Ds_ResizeValues(RValue** values, int32_t* capacity, int64_t new_capacity, const char* what);
// A zeroed value array for capacity values, as Ds_ResizeValues would make it (null for 0). Arrays
// handed to a structure whole (the text readers') must come from here.
RValue* Ds_AllocValues(int64_t capacity);
// The size check alone: false after the same error when n is negative or over the limit.
bool Ds_CheckSize(int64_t n, const char* what);

// ---- slot tables ----
// Lowest free slot first; grows by 16 slots; never shrinks. The debugger and the motion-planning
// import read the slot arrays.
struct DsTableBase {
    void** slots = nullptr;
    int32_t count = 0;     // one past the highest slot ever handed out
    int32_t capacity = 0;  // allocated slots

    int32_t Alloc(void* record);
    bool Live(int32_t i) const { return i >= 0 && i < count && slots[i] != nullptr; }
    // Live structures; out the highest live slot (-1 when none) and the table count.
    int32_t CountLive(int32_t* max_index, int32_t* table_count) const;
};
template <class T>
struct DsTable : DsTableBase {
    T* At(int32_t i) const { return Live(i) ? static_cast<T*>(slots[i]) : nullptr; }
};
DsTable<CDS_List>& DsLists();
DsTable<CDS_Map>& DsMaps();
DsTable<CDS_Grid>& DsGrids();
DsTable<CDS_Queue>& DsQueues();
DsTable<CDS_Stack>& DsStacks();
DsTable<CDS_Priority>& DsPriorities();

// ---- nested destruction ----
// Joins the clearing walk, opening it (a new epoch) when none runs. Hold the lock.
class DsClearWalk {
public:
    DsClearWalk();
    ~DsClearWalk();
    DsClearWalk(const DsClearWalk&) = delete;
    DsClearWalk& operator=(const DsClearWalk&) = delete;
    uint32_t Epoch() const;
};
// When the value carries a mark, destroys the list or map it names unless that structure is
// already being cleared in this walk. Inside a DsClearWalk.
void Ds_DestroyNested(const RValue& value);
