// CScriptRef: the object behind a method value.
#include "engine/core/script_ref.h"

#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/memory_pools.h"
#include "engine/core/write_barrier.h"

QJObjectBase* g_MethodPrototype = nullptr;

namespace {
void init_unset(RValue* v) {
    value_init_unset(v);
    v->flags = 0;
}
}  // namespace

CScriptRef::CScriptRef() : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)), m_native(nullptr) {
    init_unset(&m_function);
    init_unset(&m_bound_self);
    init_unset(&m_statics);
    m_kind = static_cast<int32_t>(ObjectKind::ScriptRef);
    m_prototype = g_MethodPrototype;
    Register();
}

void CScriptRef::DeleteThis(int flag) {
    free_value(&m_function);
    free_value(&m_bound_self);
    free_value(&m_statics);
    init_unset(&m_function);
    init_unset(&m_bound_self);
    init_unset(&m_statics);
    QJObjectBase::DeleteThis(flag);
}

bool CScriptRef::Mark(uint32_t* bitmap, int32_t bit_count) {
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    GC_QueueValue(&m_function, this);
    GC_QueueValue(&m_bound_self, this);
    GC_QueueValue(&m_statics, this);
    return true;
}

void CScriptRef::Free(int flag) {
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CScriptRef::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    // The three values hold structs at most (methods bind objects, not strings or arrays);
    // anything counted goes back to the main thread like a member would.
    for (RValue* v : {&m_function, &m_bound_self, &m_statics}) {
        RValueKind k = v->Kind();
        if (lists != nullptr && (k == RValueKind::String || k == RValueKind::Array)) {
            auto* cell = static_cast<RValue*>(MemoryManager_ValuePool().Alloc(false));
            *cell = *v;
            lists->AddDecref(cell, 1);
            init_unset(v);
        }
    }
    DeleteThis(1);
}

void MakeNativeMethodValue(RValue* out, ScriptFunction fn, QJObjectBase* self) {
    auto* ref = new CScriptRef();
    ref->m_native = fn;
    if (self != nullptr) {
        value_from_object(&ref->m_bound_self, self);
        GC_WriteBarrier(ref, self);
    }
    value_from_object(out, ref);
}

void PropertyAccessor_Create(RValue* out, QJObjectBase* bound, ScriptFunction getter, ScriptFunction setter) {
    QJObjectBase* accessor =
        AllocObject(3, static_cast<uint32_t>(RValueKind::Unset), ObjectKind::Accessor, true);
    accessor->m_class_name = "Property";
    if (bound != nullptr) {
        value_from_object(&accessor->m_slots[0], bound);
        GC_WriteBarrier(accessor, bound);
    }
    if (getter != nullptr) {
        MakeNativeMethodValue(&accessor->m_slots[1], getter, nullptr);
        GC_WriteBarrier(accessor, accessor->m_slots[1].obj);
    }
    if (setter != nullptr) {
        MakeNativeMethodValue(&accessor->m_slots[2], setter, nullptr);
        GC_WriteBarrier(accessor, accessor->m_slots[2].obj);
    }
    value_from_object(out, accessor);
}
