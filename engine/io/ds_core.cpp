// The data structures' shared ground: the lock, the tolerance, the collector proxy, value
// storage, the slot tables, nested destruction, ds_exists, the live counts and the sweep.
#include "engine/io/ds_core.h"

#include <cstring>
#include <mutex>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/core/write_barrier.h"
#include "engine/io/ds.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"
#include "engine/io/mp_grid_table.h"

double DsPrecision = 1e-08;
bool RuntimeChecksEnabled = true;

namespace {

// Made on first use; a function-local static is safe when two threads arrive at once.
std::recursive_mutex& ds_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The clearing walk: its depth and epoch, and the counter epochs come from.
int32_t g_walk_depth = 0;
uint32_t g_walk_epoch = 0;
uint32_t g_epoch_counter = 1;

}  // namespace

void DsMutex_Lock() { ds_mutex().lock(); }
void DsMutex_Unlock() { ds_mutex().unlock(); }

// ---- the proxy ----

DS_GCProxy::DS_GCProxy(DsKind kind, void* structure)
    : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)),
      m_proxy_kind(int32_t(kind)),
      m_structure(structure) {
    m_kind = static_cast<int32_t>(ObjectKind::Container);
    Register();
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bit_count) {
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    // Other threads fill maps and lists under the lock; the walk must not meet them half done.
    DsLock lock;
    if (m_structure == nullptr) return true;
    switch (DsKind(m_proxy_kind)) {
        case DsKind::Map: static_cast<const CDS_Map*>(m_structure)->MarkValues(this); break;
        case DsKind::List: static_cast<const CDS_List*>(m_structure)->MarkValues(this); break;
        case DsKind::Stack: static_cast<const CDS_Stack*>(m_structure)->MarkValues(this); break;
        case DsKind::Queue: static_cast<const CDS_Queue*>(m_structure)->MarkValues(this); break;
        case DsKind::Grid: static_cast<const CDS_Grid*>(m_structure)->MarkValues(this); break;
        case DsKind::Priority: static_cast<const CDS_Priority*>(m_structure)->MarkValues(this); break;
        default: break;
    }
    return true;
}

void DS_GCProxy::Free(int flag) {
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void DS_GCProxy::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void DsProxy_Create(DS_GCProxy*& proxy, DsKind kind, void* structure) {
    if (proxy != nullptr) return;
    proxy = new DS_GCProxy(kind, structure);
    AddToGlobalContainer(proxy);
}

void DsProxy_Release(DS_GCProxy*& proxy) {
    if (proxy == nullptr) return;
    proxy->m_proxy_kind = -1;
    proxy->m_structure = nullptr;
    GC_UnregisterObject(proxy);
    proxy = nullptr;
}

// ---- values ----

void Ds_Store(DS_GCProxy* proxy, RValue* slot, const RValue* value) {
    if (proxy != nullptr) PushWriteBarrierOwner(proxy);
    free_value(slot);
    value_copy_construct(slot, value);
    if (proxy != nullptr) PopWriteBarrierOwners(1);
}

void Ds_CopyOut(RValue* out, const RValue* stored) {
    value_copy_construct(out, stored);
    out->kind &= 0x00FFFFFFu;
}

void Ds_ReleaseValues(RValue* values, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        free_value(&values[i]);
        std::memset(&values[i], 0, sizeof(RValue));
    }
}

bool Ds_CheckSize(int64_t n, const char* what) {
    if (n >= 0 && n <= k_DsMaxValues) return true;
    RaiseError("%s :: size %lld is over the limit of %lld values", what, static_cast<long long>(n),
               static_cast<long long>(k_DsMaxValues));
    return false;
}

namespace {

// The block behind a value array of a given capacity: a power of two of at least 16 slots.
// Capacities follow each kind's own growth rule (often 16 at a time); the block doubles, so a
// long run of appends copies each value a bounded number of times.
int64_t block_slots(int64_t capacity) {
    if (capacity <= 0) return 0;
    int64_t n = 16;
    while (n < capacity) n <<= 1;
    return n;
}

}  // namespace

bool Ds_ResizeValues(RValue** values, int32_t* capacity, int64_t new_capacity, const char* what) {
    if (!Ds_CheckSize(new_capacity, what)) return false;
    int64_t have = block_slots(*capacity), want = block_slots(new_capacity);
    if (want != have) {
        // The manager's reallocation fills the new bytes with zero: the number 0. Slots past
        // the capacity inside the block hold the number 0 too (callers release before shrinking).
        void* block = MemoryManager_Realloc(*values, uint64_t(want) * sizeof(RValue), __FILE__, __LINE__);
        if (block == nullptr && want > 0) return false;
        *values = static_cast<RValue*>(block);
    }
    *capacity = int32_t(new_capacity);
    return true;
}

RValue* Ds_AllocValues(int64_t capacity) {
    int64_t n = block_slots(capacity);
    if (n == 0) return nullptr;
    return static_cast<RValue*>(MemoryManager_Alloc(uint64_t(n) * sizeof(RValue), __FILE__, __LINE__, true));
}

// ---- tables ----

int32_t DsTableBase::Alloc(void* record) {
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] == nullptr) {
            slots[i] = record;
            return i;
        }
    }
    if (count == capacity) {
        void* grown = MemoryManager_Realloc(slots, uint64_t(count + 16) * sizeof(void*), __FILE__, __LINE__);
        slots = static_cast<void**>(grown);
        capacity = count + 16;
    }
    slots[count] = record;
    return count++;
}

int32_t DsTableBase::CountLive(int32_t* max_index, int32_t* table_count) const {
    int32_t live = 0;
    *max_index = -1;
    *table_count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] != nullptr) {
            ++live;
            *max_index = i;
        }
    }
    return live;
}

DsTable<CDS_List>& DsLists() {
    static DsTable<CDS_List> table;
    return table;
}
DsTable<CDS_Map>& DsMaps() {
    static DsTable<CDS_Map> table;
    return table;
}
DsTable<CDS_Grid>& DsGrids() {
    static DsTable<CDS_Grid> table;
    return table;
}
DsTable<CDS_Queue>& DsQueues() {
    static DsTable<CDS_Queue> table;
    return table;
}
DsTable<CDS_Stack>& DsStacks() {
    static DsTable<CDS_Stack> table;
    return table;
}
DsTable<CDS_Priority>& DsPriorities() {
    static DsTable<CDS_Priority> table;
    return table;
}

// ---- nested destruction ----

DsClearWalk::DsClearWalk() {
    if (g_walk_depth++ == 0) g_walk_epoch = ++g_epoch_counter;
}
DsClearWalk::~DsClearWalk() { --g_walk_depth; }
uint32_t DsClearWalk::Epoch() const { return g_walk_epoch; }

void Ds_DestroyNested(const RValue& value) {
    if ((value.kind & k_DsMarks) == 0) return;
    int32_t index = RValue_ToInt32(&value);
    if ((value.kind & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMaps().At(index);
        if (map != nullptr && map->m_stamp != g_walk_epoch) DsMap_Destroy(index);
    } else {
        CDS_List* list = DsLists().At(index);
        if (list != nullptr && list->m_stamp != g_walk_epoch) DsList_Destroy(index);
    }
}

// ---- ds_exists, counts, the sweep ----

namespace {
constexpr int32_t k_reference_types[] = {0, k_RefDsMap, k_RefDsList, k_RefDsStack, k_RefDsQueue, k_RefDsGrid,
                                         k_RefDsPriority};
}  // namespace

int32_t Ds_TypeOfReference(int32_t reference_type) {
    for (int32_t type = 1; type <= 6; ++type)
        if (k_reference_types[type] == reference_type) return type;
    return 0;
}

bool Ds_Exists(const RValue* handle, int32_t type) {
    DsLock lock;
    if (type < 1 || type > 6) return false;
    int32_t index;
    if (handle->Is(RValueKind::Ref)) {
        if (Ref_Type(handle->v64) != k_reference_types[type]) return false;
        index = Ref_Index(handle->v64);
    } else {
        RValue copy = *handle;
        index = QJGI32(&copy, 0);
    }
    switch (DsKind(type)) {
        case DsKind::Map: return DsMaps().Live(index);
        case DsKind::List: return DsLists().Live(index);
        case DsKind::Stack: return DsStacks().Live(index);
        case DsKind::Queue: return DsQueues().Live(index);
        case DsKind::Grid: return DsGrids().Live(index);
        case DsKind::Priority: return DsPriorities().Live(index);
    }
    return false;
}

int32_t DsList_Count(int32_t* max_index, int32_t* n) { return DsLists().CountLive(max_index, n); }
int32_t DsMap_Count(int32_t* max_index, int32_t* n) { return DsMaps().CountLive(max_index, n); }
int32_t DsGrid_Count(int32_t* max_index, int32_t* n) { return DsGrids().CountLive(max_index, n); }
int32_t DsQueue_Count(int32_t* max_index, int32_t* n) { return DsQueues().CountLive(max_index, n); }
int32_t DsStack_Count(int32_t* max_index, int32_t* n) { return DsStacks().CountLive(max_index, n); }
int32_t DsPriority_Count(int32_t* max_index, int32_t* n) { return DsPriorities().CountLive(max_index, n); }

bool Ds_ResourceCount(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated) {
    struct Row {
        const char* key;
        int32_t (*counter)(int32_t*, int32_t*);
    };
    static constexpr Row k_rows[] = {
        {"list", DsList_Count},   {"map", DsMap_Count},           {"queue", DsQueue_Count}, {"grid", DsGrid_Count},
        {"priority", DsPriority_Count}, {"stack", DsStack_Count}, {"mpGrid", MpGrid_Count},
    };
    if (key == nullptr) return false;
    for (const Row& row : k_rows) {
        if (std::strcmp(row.key, key) == 0) {
            *count = row.counter(max_index, allocated);
            return true;
        }
    }
    return false;
}

void Ds_FreeAll() {
    DsLock lock;
    auto sweep = [](DsTableBase& table, void (*destroy)(int32_t)) {
        for (int32_t i = 0; i < table.count; ++i)
            if (table.slots[i] != nullptr) destroy(i);
    };
    sweep(DsMaps(), DsMap_Destroy);
    sweep(DsLists(), DsList_Destroy);
    sweep(DsStacks(), DsStack_Destroy);
    sweep(DsQueues(), DsQueue_Destroy);
    sweep(DsGrids(), DsGrid_Destroy);
    sweep(DsPriorities(), DsPriority_Destroy);
}
