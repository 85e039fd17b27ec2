// CWeakRef: a weak reference; the collector clears its target when it frees the target.
#include "engine/core/weak_ref.h"

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"

namespace {
// The "ref" getter: the target as a struct value, undefined once it is gone.
RValue* ref_getter(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args) {
    if (argc > 0 && args[0]->Kind() == RValueKind::Int64 && args[0]->v64 != k_NoIndex) {
        RaiseError("trying to index a property which is not an array");
    }
    auto* ref = reinterpret_cast<CWeakRef*>(self);
    free_value(result);
    QJObjectBase* target = ref != nullptr ? ref->Target() : nullptr;
    if (target != nullptr) {
        value_from_object(result, target);
    } else {
        value_from_undefined(result);
    }
    return result;
}
}  // namespace

CWeakRef::CWeakRef() : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)), m_target(nullptr) {
    m_kind = static_cast<int32_t>(ObjectKind::WeakRef);
    Register();
    Services().init_plain_struct(this);
    m_class_name = "WeakRef";
    RValue accessor;
    PropertyAccessor_Create(&accessor, nullptr, ref_getter, nullptr);
    RValue* cell = GetOrCreateMember(Services().find_or_add_slot("ref"));
    value_from_object(cell, accessor.obj);
    cell->flags = 6;
    GC_WriteBarrier(this, accessor.obj);
}

void CWeakRef::DeleteThis(int flag) {
    SetTarget(nullptr);
    QJObjectBase::DeleteThis(flag);
}

void CWeakRef::Free(int flag) {
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CWeakRef::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void CWeakRef::PreFree() {
    SetTarget(nullptr);
    QJObjectBase::PreFree();
}

void CWeakRef::SetTarget(QJObjectBase* target) {
    QJObjectBase* old = m_target;
    if (old != nullptr && old != target) {
        for (uint32_t i = 0; i < old->m_weak_ref_count; ++i) {
            if (old->m_weak_refs[i] == this) {
                old->m_weak_refs[i] = old->m_weak_refs[old->m_weak_ref_count - 1];
                --old->m_weak_ref_count;
                break;
            }
        }
    }
    m_target = target;
}

QJObjectBase* CWeakRef::Target() {
    if (m_target != nullptr && GC_CutOffIfUnreachable(m_target)) return nullptr;
    return m_target;
}

CWeakRef* WeakRef_Create(QJObjectBase* target) {
    auto* ref = new CWeakRef();
    if (target != nullptr) {
        ref->SetTarget(target);
        QJObjectBase::AddWeakRef(target, ref);
    }
    return ref;
}
