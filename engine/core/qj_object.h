// QJObjectBase: the garbage-collected script object behind every struct and method value,
// with its members by variable id, its prototype chain and the routines that build objects
// from native code. The collector that frees objects is gc.h; the object table is
// object_table.h.
#pragma once

#include <cstdint>

#include "engine/core/hash_map.h"
#include "engine/core/rvalue.h"

class CWeakRef;
struct GCDeferredLists;

// The object kinds a constructor stores (the collector's recycling keys on them).
enum class ObjectKind : int32_t {
    Struct = 0,          // plain structs and "Locals" objects
    Instance = 1,        // CInstance
    ArrayLike = 2,       // the language's "Array" and "Arguments" objects
    ScriptRef = 3,       // CScriptRef (a method value)
    Accessor = 4,        // a "Property" accessor
    ArrayThing = 5,      // GCArrayThing
    WeakRef = 6,         // CWeakRef
    Container = 7,       // GCObjectContainer and the collector proxies of other subsystems
    ZipFile = 28,        // a zip archive being put together (QJZipFile)
    NativePrototype = 29,
};
constexpr int32_t k_ObjectKindCount = 30;

// Object flags.
constexpr uint32_t k_ObjExtensible = 0x1;
constexpr uint32_t k_ObjDisposed = 0x2;
constexpr uint32_t k_ObjMethodFlag = 0x4;
constexpr uint32_t k_ObjQueued = 0x10;
constexpr uint32_t k_ObjRemembered = 0x20;
// The flags that record the collector's work on one object: never copied to another.
constexpr uint32_t k_ObjCollectorFlags = k_ObjDisposed | k_ObjQueued | k_ObjRemembered;
// An object's flags taken over from another object: its own collector flags are kept.
inline uint32_t CopiedObjectFlags(uint32_t own, uint32_t from) {
    return (from & ~k_ObjCollectorFlags) | (own & k_ObjCollectorFlags);
}

// The id a read or write of "no index" carries, and the index an accessor getter sees then.
constexpr int32_t k_NoIndex = INT32_MIN;

// Language-level property hooks (installed by the language layer).
using GetOwnPropertyHook = bool (*)(QJObjectBase* obj, RValue* out, const char* name);
using DeletePropertyHook = bool (*)(QJObjectBase* obj, RValue* out, const char* name, bool flag);
using PutPropertyHook = bool (*)(QJObjectBase* obj, const char* name, RValue* value, uint32_t flags);

class QJObjectBase {
public:
    // Every field as a new object has it: extensible, kind 0, no slot array, no table slot,
    // creation epoch = the collector's current epoch. Does not enter the object table.
    QJObjectBase(uint32_t slot_count, uint32_t default_member_kind);

    // ---- the ten operations, in slot order ----
    // Releases every member, frees the map, slots and weak-reference array and clears the
    // prototype; with flag bit 0 frees the object itself.
    virtual void DeleteThis(int flag);
    // Own member, else a prototype's cell itself, else a new own member of the default kind.
    // A "Property" accessor member is read through its getter into a nursery cell.
    virtual RValue* GetVarForRead(int32_t id);
    // Own member only, created when absent.
    virtual RValue* GetVarForWrite(int32_t id);
    virtual bool Mark(uint32_t* bitmap, int32_t bit_count);
    virtual bool MarkOnly(uint32_t* bitmap, int32_t bit_count);
    virtual bool MarkMembers(uint32_t* bitmap, int32_t bit_count);
    // PreFree, then FreeMembers(flag, none); a base object of a kind that is not recycled is
    // then deleted.
    virtual void Free(int flag);
    // FreeMembers with the collector's deferred lists (runs on the freeing thread); deletes as
    // Free does.
    virtual void FreeDeferred(int flag, GCDeferredLists* lists);
    // Detaches every weak reference that points at this object.
    virtual void PreFree();
    // The member at the reserved "@@Dispose@@" id when it holds a struct or method.
    virtual RValue* GetReservedStruct();

    virtual ~QJObjectBase();

    // ---- members ----
    // Releases members and slots; with deferred lists strings and arrays go to the main thread.
    void FreeMembers(int flag, GCDeferredLists* lists);
    RValue* GetOrCreateMember(int32_t id);
    RValue* GetOrCreateMapMember(int32_t id);
    // A new map member of the default kind under an id the object's map does not hold (its
    // caller has just looked) and its slot array does not cover.
    RValue* AddMapMember(int32_t id);
    RValue* FindMemberById(int32_t id) const { return m_members != nullptr ? m_members->Find(id) : nullptr; }
    RValue* MemberByName(const char* name);
    // The member of that name without creating it: the slot array's cell when the name's id
    // falls in it, else the map's member; null when the name has no id or there is none.
    RValue* FindMemberByName(const char* name);
    bool HasMember(const char* name) const;
    bool IsExtensible() const { return (m_flags & k_ObjExtensible) != 0; }
    ObjectKind Kind() const { return static_cast<ObjectKind>(m_kind); }

    // Property setters for native code: nothing unless extensible; attr goes to the flags word.
    void AddString(const char* name, const char* text, uint32_t attr);
    void AddRValue(const char* name, const RValue* value, uint32_t attr);
    void AddInt(const char* name, int32_t value, uint32_t attr);
    void AddReal(const char* name, double value, uint32_t attr);
    void AddObject(const char* name, QJObjectBase* object, uint32_t attr);
    void AddPtr(const char* name, void* ptr, uint32_t attr);
    void AddInt64(const char* name, int64_t value, uint32_t attr);
    void AddBool(const char* name, int value, uint32_t attr);

    // Appends a weak reference to the target's list and tells the write barrier.
    static void AddWeakRef(QJObjectBase* target, CWeakRef* ref);

    // The free routine of the collector's sweep (gives the slot back, then Free or recycling).
    static void FreeObject(QJObjectBase* obj);

    // Makes obj a native object of a class: extensible, with the plain-struct hooks, the class
    // name and, as prototype, the class's shared prototype. The first object of the class makes
    // that prototype (class name prototype_class_name, kind NativePrototype, a child of the
    // root object prototype) with one "Property" accessor member per row, keeps it in the
    // global container and stores it in the holder; later objects take the holder's prototype
    // as it is. getter and setter are ScriptFunction bodies (setter null: read-only).
    struct NativeProperty {
        const char* name;
        void* getter;
        void* setter;
    };
    static void InitNativeObject(QJObjectBase* obj, QJObjectBase** prototype_holder, const char* class_name,
                                 const char* prototype_class_name, const NativeProperty* rows, int32_t row_count);

    // ---- fields (order as the record) ----
    RValue* m_slots;
    QJObjectBase* m_recycle_next;
    QJObjectBase* m_recycle_prev;
    QJObjectBase* m_prototype;
    const char* m_class_name;
    GetOwnPropertyHook m_get_own_property;
    DeletePropertyHook m_delete_property;
    PutPropertyHook m_put_property;
    CHashMap* m_members;
    CWeakRef** m_weak_refs;
    uint32_t m_weak_ref_count;
    uint32_t m_slot_count;
    uint32_t m_flags;
    uint32_t m_slot_capacity;
    uint32_t m_mark_epoch;
    int32_t m_generation;
    uint32_t m_creation_epoch;
    int32_t m_table_slot;
    int32_t m_kind;
    uint32_t m_default_kind;

protected:
    // Releases what the base owns (members, map, slots, weak references, prototype).
    void ReleaseBase();
    // Enters the object table and takes the collector's generation and epoch.
    void Register();
};

// Empties every prototype holder InitNativeObject filled: the collector's shutdown at the end of
// a pass frees the prototypes, and the next pass makes its own.
void NativeObject_ForgetPrototypes();

// ---- creation ----
// A plain object of a kind: from the kind's recycle list, else new; enters the object table.
QJObjectBase* AllocObject(uint32_t slot_count, uint32_t default_member_kind, ObjectKind kind, bool with_slots);
// kind struct holding a new empty struct ("Object"); releases nothing the value held.
void RValue_NewStruct(RValue* v);
// The engine's default slot count (set while the game data file loads).
extern uint32_t g_DefaultSlotCount;

// ---- the global keep-alive container ----
void AddToGlobalContainer(QJObjectBase* obj);
// Takes the object out of the global container (the set shrinks when under a quarter full).
void GC_UnregisterObject(QJObjectBase* obj);

// ---- small helpers ----
struct PointerList {
    void** items;
    int32_t count;
    int32_t capacity;
};
// Index of an equal pointer, else appended; a full list doubles first either way.
int32_t AddUniquePointer(PointerList* list, void* ptr);
// A method value, or a number-like / script reference naming a built-in or a script.
bool IsMethodOrFunction(const RValue* value);
// The object of kind "Property" accessor behind a struct value, or null.
QJObjectBase* Value_AccessorObject(const RValue* value);
