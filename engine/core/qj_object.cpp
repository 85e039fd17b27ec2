// QJObjectBase: construction, members by variable id, the prototype chain, the property
// setters for native code, freeing and recycling, and the global keep-alive container.
#include "engine/core/qj_object.h"

#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/gc_object_container.h"
#include "engine/core/memory_manager.h"
#include "engine/core/memory_pools.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/weak_ref.h"
#include "engine/core/write_barrier.h"

uint32_t g_DefaultSlotCount = 0;

namespace {
constexpr uint32_t k_Unset = static_cast<uint32_t>(RValueKind::Unset);

// A new member cell of the object's default kind with a null payload.
RValue* new_member_cell(uint32_t default_kind) {
    auto* cell = static_cast<RValue*>(RValue_Alloc());
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = default_kind;
    return cell;
}

// A small ring of scratch cells for accessor reads through GetVarForRead: each result lives
// until the ring comes round again, as the nursery of temporary values would keep it.
RValue* scratch_cell() {
    static RValue ring[64];
    static int next = 0;
    static bool ready = false;
    if (!ready) {
        for (auto& v : ring) {
            value_init_unset(&v);
            v.flags = 0;
        }
        ready = true;
    }
    RValue* cell = &ring[next];
    next = (next + 1) & 63;
    free_value(cell);
    value_init_unset(cell);
    cell->flags = 0;
    return cell;
}
}  // namespace

QJObjectBase::QJObjectBase(uint32_t slot_count, uint32_t default_member_kind)
    : m_slots(nullptr),
      m_recycle_next(nullptr),
      m_recycle_prev(nullptr),
      m_prototype(nullptr),
      m_class_name(nullptr),
      m_get_own_property(nullptr),
      m_delete_property(nullptr),
      m_put_property(nullptr),
      m_members(nullptr),
      m_weak_refs(nullptr),
      m_weak_ref_count(0),
      m_slot_count(slot_count),
      m_flags(k_ObjExtensible),
      m_slot_capacity(slot_count),
      m_mark_epoch(0),
      m_generation(0),
      m_creation_epoch(GC().epoch),
      m_table_slot(-1),
      m_kind(0),
      m_default_kind(default_member_kind) {
    // The first object makes the value pool and its lock.
    (void)MemoryManager_ValuePool();
}

QJObjectBase::~QJObjectBase() = default;

void QJObjectBase::Register() {
    GCObjectTable_Add(this);
    GCState& gc = GC();
    if (gc.on) {
        m_generation = GC_GetAllocGeneration();
        m_creation_epoch = gc.epoch;
        GC_ObjectEntered(this);
    }
}

void QJObjectBase::ReleaseBase() {
    if (m_members != nullptr) {
        CHashMap* map = m_members;
        m_members = nullptr;
        for (int32_t i = 0; i < map->m_capacity; ++i) {
            CHashMap::Entry& e = map->m_entries[i];
            if (e.hash == 0) continue;
            free_value(e.value);
            value_from_undefined(e.value);
            RValue_FreeCell(e.value);
        }
        CHashMap::Destroy(map);
    }
    if (m_slots != nullptr) {
        for (uint32_t i = 0; i < m_slot_capacity; ++i) {
            free_value(&m_slots[i]);
            value_from_undefined(&m_slots[i]);
        }
        KNL_FREE(m_slots);
        m_slots = nullptr;
    }
    if (m_weak_refs != nullptr) {
        for (uint32_t i = 0; i < m_weak_ref_count; ++i) {
            if (m_weak_refs[i] != nullptr) m_weak_refs[i]->m_target = nullptr;
        }
        KNL_FREE(m_weak_refs);
        m_weak_refs = nullptr;
        m_weak_ref_count = 0;
    }
    m_prototype = nullptr;
}

void QJObjectBase::DeleteThis(int flag) {
    GC_ObjectDestroyed(this);
    ReleaseBase();
    if ((flag & 1) != 0) delete this;
}

RValue* QJObjectBase::GetVarForRead(int32_t id) {
    RValue* cell = nullptr;
    for (QJObjectBase* o = this; o != nullptr && cell == nullptr; o = o->m_prototype) {
        if (o->m_members == nullptr) o->m_members = CHashMap::Create();
        cell = o->m_members->Find(id);
    }
    if (cell == nullptr) {
        cell = new_member_cell(m_default_kind);
        m_members->InsertValue(id, cell);
        return cell;
    }
    if (Value_AccessorObject(cell) != nullptr) {
        RValue* out = scratch_cell();
        GetIndexedValue(out, cell, reinterpret_cast<CInstance*>(this), k_NoIndex, false, false);
        return out;
    }
    return cell;
}

RValue* QJObjectBase::GetVarForWrite(int32_t id) { return GetOrCreateMapMember(id); }

// A base object of a kind that is not recycled (a prototype, say) is deleted here; the
// recycled kinds keep their memory for the recycle list, and derived objects delete
// themselves in their own overrides.
void QJObjectBase::Free(int flag) {
    PreFree();
    FreeMembers(flag, nullptr);
    if (!ObjectKind_IsRecycled(m_kind)) DeleteThis(1);
}

void QJObjectBase::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    if (!ObjectKind_IsRecycled(m_kind)) DeleteThis(1);
}

void QJObjectBase::PreFree() {
    for (uint32_t i = 0; i < m_weak_ref_count; ++i) {
        if (m_weak_refs[i] != nullptr) m_weak_refs[i]->m_target = nullptr;
    }
    KNL_FREE(m_weak_refs);
    m_weak_refs = nullptr;
    m_weak_ref_count = 0;
}

RValue* QJObjectBase::GetReservedStruct() {
    GCState& gc = GC();
    if (!g_DisposeCallsEnabled) return nullptr;
    if (!gc.dispose_looked_up) {
        gc.dispose_id = Services().find_slot("@@Dispose@@");
        gc.dispose_looked_up = true;
    }
    if (gc.dispose_id < 0) return nullptr;
    RValue* cell = nullptr;
    if (m_slots != nullptr) {
        if (static_cast<uint32_t>(gc.dispose_id) < m_slot_capacity) cell = &m_slots[gc.dispose_id];
    } else if (m_members != nullptr) {
        cell = m_members->Find(gc.dispose_id);
    }
    if (cell == nullptr || cell->Kind() != RValueKind::Object) return nullptr;
    return cell;
}

void QJObjectBase::FreeMembers(int flag, GCDeferredLists* lists) {
    if (m_slots != nullptr) {
        for (uint32_t i = 0; i < m_slot_capacity; ++i) {
            RValue* v = &m_slots[i];
            RValueKind k = v->Kind();
            if (lists != nullptr && (k == RValueKind::String || k == RValueKind::Array)) {
                // Array counts belong to the main thread: hand the value over in a pool cell.
                auto* cell = static_cast<RValue*>(MemoryManager_ValuePool().Alloc(false));
                std::memcpy(cell, v, sizeof(RValue));
                lists->AddDecref(cell, 1);
            } else {
                free_value(v);
            }
            value_from_undefined(v);
        }
        KNL_FREE(m_slots);
        m_slots = nullptr;
        m_slot_count = 0;
        m_slot_capacity = 0;
    }
    if (m_members != nullptr) {
        CHashMap* map = m_members;
        m_members = nullptr;
        for (int32_t i = 0; i < map->m_capacity; ++i) {
            CHashMap::Entry& e = map->m_entries[i];
            if (e.hash == 0) continue;
            RValue* v = e.value;
            RValueKind k = v->Kind();
            if (lists != nullptr) {
                if (k == RValueKind::String || k == RValueKind::Array) {
                    lists->AddDecref(v, 1);
                } else {
                    free_value(v);
                    lists->AddCell(v);
                }
            } else {
                free_value(v);
                RValue_FreeCell(v);
            }
        }
        CHashMap::Destroy(map);
    }
    m_prototype = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Members

RValue* QJObjectBase::GetOrCreateMember(int32_t id) {
    if (m_slots != nullptr && id >= 0 && static_cast<uint32_t>(id) < m_slot_capacity) return &m_slots[id];
    return GetOrCreateMapMember(id);
}

RValue* QJObjectBase::GetOrCreateMapMember(int32_t id) {
    if (m_members == nullptr) m_members = CHashMap::Create();
    RValue* cell = m_members->Find(id);
    return cell != nullptr ? cell : AddMapMember(id);
}

RValue* QJObjectBase::AddMapMember(int32_t id) {
    if (m_members == nullptr) m_members = CHashMap::Create();
    RValue* cell = new_member_cell(m_default_kind);
    m_members->InsertAbsent(id, cell);
    return cell;
}

RValue* QJObjectBase::MemberByName(const char* name) { return GetOrCreateMember(Services().find_or_add_slot(name)); }

RValue* QJObjectBase::FindMemberByName(const char* name) {
    int32_t id = Services().find_slot(name);
    if (id < 0) return nullptr;
    // A look-up only: a member made here for an absent name would join the object's names
    // and count, and (in the default member kind) read as a value the object was given.
    if (m_slots != nullptr && static_cast<uint32_t>(id) < m_slot_capacity) return &m_slots[id];
    return FindMemberById(id);
}

bool QJObjectBase::HasMember(const char* name) const {
    if (m_members == nullptr) return false;
    int32_t id = Services().find_slot(name);
    if (id < 0) return false;
    RValue* cell = m_members->Find(id);
    return cell != nullptr && cell->kind != k_Unset;
}

namespace {
// The member a setter writes: null unless the object is extensible; the old value released.
RValue* setter_cell(QJObjectBase* obj, const char* name) {
    if (!obj->IsExtensible()) return nullptr;
    RValue* cell = obj->GetOrCreateMember(Services().find_or_add_slot(name));
    free_value(cell);
    return cell;
}
}  // namespace

void QJObjectBase::AddString(const char* name, const char* text, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        RValue_InitString(cell, text);
        cell->flags = attr;
    }
}

void QJObjectBase::AddRValue(const char* name, const RValue* value, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        PushWriteBarrierOwner(this);
        value_copy_construct(cell, value);
        PopWriteBarrierOwners(1);
        cell->flags = attr;
    }
}

void QJObjectBase::AddInt(const char* name, int32_t value, uint32_t attr) { AddReal(name, value, attr); }

void QJObjectBase::AddReal(const char* name, double value, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        value_from_real(cell, value);
        cell->flags = attr;
    }
}

void QJObjectBase::AddObject(const char* name, QJObjectBase* object, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        value_from_object(cell, object);
        cell->flags = attr;
        GC_WriteBarrier(this, object);
    }
}

void QJObjectBase::AddPtr(const char* name, void* ptr, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        value_from_ptr(cell, ptr);
        cell->flags = attr;
    }
}

void QJObjectBase::AddInt64(const char* name, int64_t value, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        value_from_int64(cell, value);
        cell->flags = attr;
    }
}

void QJObjectBase::AddBool(const char* name, int value, uint32_t attr) {
    if (RValue* cell = setter_cell(this, name)) {
        value_from_bool(cell, value);
        cell->flags = attr;
    }
}

void QJObjectBase::AddWeakRef(QJObjectBase* target, CWeakRef* ref) {
    target->m_weak_refs = static_cast<CWeakRef**>(
        KNL_REALLOC(target->m_weak_refs, (target->m_weak_ref_count + 1) * sizeof(CWeakRef*)));
    target->m_weak_refs[target->m_weak_ref_count++] = ref;
    GC_WriteBarrier(target, ref);
}

// ---------------------------------------------------------------------------------------------
// Freeing and recycling

void QJObjectBase::FreeObject(QJObjectBase* obj) {
    if (obj->m_kind == static_cast<int32_t>(ObjectKind::ScriptRef)) {
        GCObjectTable_Remove(obj);
        obj->PreFree();
        obj->DeleteThis(1);
        return;
    }
    if (obj->m_table_slot >= 0) GCObjectTable_Remove(obj);
    obj->m_generation = 0;
    if (obj->m_kind == 0 && obj->m_slots == nullptr && g_DisposeCallsEnabled) {
        RValue method;
        value_init_unset(&method);
        if (Services().get_property(obj, "dispose", &method) && IsMethodOrFunction(&method)) {
            CallIfMethodOnSelf(&method, obj);
        }
    }
    obj->m_class_name = nullptr;
    obj->m_prototype = nullptr;
    obj->m_flags = k_ObjExtensible;
    if (ObjectKind_IsRecycled(obj->m_kind)) {
        obj->Free(0);
        RecycleList& list = RecycleListOf(obj->m_kind);
        obj->m_recycle_prev = nullptr;
        obj->m_recycle_next = list.head;
        if (list.head != nullptr) list.head->m_recycle_prev = obj;
        list.head = obj;
    } else {
        obj->Free(0);
    }
}

QJObjectBase* AllocObject(uint32_t slot_count, uint32_t default_member_kind, ObjectKind kind, bool with_slots) {
    int32_t k = static_cast<int32_t>(kind);
    RecycleList& list = RecycleListOf(k);
    QJObjectBase* obj = list.head;
    if (obj != nullptr) {
        list.head = obj->m_recycle_next;
        if (list.head != nullptr) list.head->m_recycle_prev = nullptr;
        if (with_slots && obj->m_slots != nullptr && obj->m_slot_capacity < slot_count) {
            obj->m_slots = static_cast<RValue*>(KNL_REALLOC(obj->m_slots, slot_count * sizeof(RValue)));
            obj->m_slot_capacity = slot_count;
        }
        if (obj->m_slots != nullptr && default_member_kind != static_cast<uint32_t>(RValueKind::Undefined)) {
            for (uint32_t i = 0; i < obj->m_slot_capacity; ++i) obj->m_slots[i].kind = default_member_kind;
        }
        obj->m_mark_epoch = 0;
    } else {
        obj = new QJObjectBase(slot_count, default_member_kind);
    }
    obj->m_slot_count = slot_count;
    obj->m_default_kind = default_member_kind;
    obj->m_kind = k;
    obj->m_recycle_next = obj->m_recycle_prev = nullptr;
    obj->m_prototype = nullptr;
    if (with_slots && obj->m_slots == nullptr && slot_count > 0) {
        obj->m_slots = static_cast<RValue*>(KNL_ALLOC(slot_count * sizeof(RValue), true));
        for (uint32_t i = 0; i < slot_count; ++i) obj->m_slots[i].kind = default_member_kind;
        obj->m_slot_capacity = slot_count;
    }
    GCObjectTable_Add(obj);
    GCState& gc = GC();
    obj->m_generation = GC_GetAllocGeneration();
    obj->m_creation_epoch = gc.epoch;
    obj->m_flags = k_ObjExtensible;
    GC_ObjectEntered(obj);
    return obj;
}

void RValue_NewStruct(RValue* v) {
    QJObjectBase* obj =
        AllocObject(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Undefined), ObjectKind::Struct, false);
    Services().init_plain_struct(obj);
    value_from_object(v, obj);
}

// ---------------------------------------------------------------------------------------------
// The global container

void AddToGlobalContainer(QJObjectBase* obj) {
    auto* container = static_cast<GCObjectContainer*>(g_GlobalContainer);
    if (container == nullptr || obj == nullptr) return;
    container->m_set.Insert(obj, obj);
    GC_WriteBarrier(container, obj);
}

void GC_UnregisterObject(QJObjectBase* obj) {
    auto* container = static_cast<GCObjectContainer*>(g_GlobalContainer);
    if (container == nullptr || obj == nullptr) return;
    PointerSet& set = container->m_set;
    PointerSet_Remove(&set, obj);
    if (set.m_used < set.m_capacity / 4) {
        int32_t want = static_cast<int32_t>(set.m_used * 1.6666666);
        if (want < 8) want = 8;
        int32_t capacity = 1;
        while (capacity < want) capacity <<= 1;
        if (capacity < set.m_capacity) set.Rebuild(capacity);
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers

int32_t AddUniquePointer(PointerList* list, void* ptr) {
    if (list->count == list->capacity) {
        int32_t capacity = list->capacity > 0 ? list->capacity * 2 : 1;
        list->items = static_cast<void**>(KNL_REALLOC(list->items, capacity * sizeof(void*)));
        list->capacity = capacity;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items[i] == ptr) return i;
    }
    list->items[list->count] = ptr;
    return list->count++;
}

bool IsMethodOrFunction(const RValue* value) {
    int64_t n;
    switch (value->Kind()) {
        case RValueKind::Object:
            return value->obj != nullptr && value->obj->m_kind == static_cast<int32_t>(ObjectKind::ScriptRef);
        case RValueKind::Number:
        case RValueKind::Bool:
            // No function index lies outside int32; NaN and far numbers name none.
            if (!(value->real >= -1.0 && value->real < 2147483648.0)) return false;
            n = static_cast<int64_t>(value->real);
            break;
        case RValueKind::Int32:
            n = value->v32;
            break;
        case RValueKind::Int64:
            n = value->v64;
            break;
        case RValueKind::Ref:
            if ((value->v64 >> 32) != 0x1000005) return false;
            n = static_cast<int32_t>(value->v64 & 0xFFFFFFFF);
            break;
        default:
            return false;
    }
    if (n < 0) return false;
    if (n < Services().builtin_count()) return true;
    return n > 99999 && Services().script_exists(static_cast<int32_t>(n - 100000));
}

QJObjectBase* Value_AccessorObject(const RValue* value) {
    if (value->Kind() != RValueKind::Object || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == static_cast<int32_t>(ObjectKind::Accessor) ? value->obj : nullptr;
}
