// Shared helpers of the object, array and collector tests: a fixture that brings the
// collector to a known state, and small builders for structs and members.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/weak_ref.h"
#include "engine/core/write_barrier.h"

namespace objtest {

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}
inline void CaptureError(const char* message) { Errors().push_back(message); }

// A new struct (kind 0).
inline QJObjectBase* NewStruct() {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    return v.obj;
}

// obj.name = value, charged to obj as write-barrier owner (as native code must do).
inline void SetMember(QJObjectBase* obj, const char* name, const RValue& value) {
    RValue* cell = obj->GetVarForWrite(Services().find_or_add_slot(name));
    PushWriteBarrierOwner(obj);
    assign_value(cell, &value);
    PopWriteBarrierOwners(1);
}

inline void SetObjectMember(QJObjectBase* obj, const char* name, QJObjectBase* target) {
    RValue v;
    v.flags = 0;
    value_from_object(&v, target);
    SetMember(obj, name, v);
}

inline RValue* Member(QJObjectBase* obj, const char* name) {
    return obj->FindMemberById(Services().find_or_add_slot(name));
}

// A rooted weak reference that tells whether its target is still alive.
struct Watch {
    CWeakRef* ref;
    explicit Watch(QJObjectBase* target) : ref(WeakRef_Create(target)) { AddToGlobalContainer(ref); }
    ~Watch() { GC_UnregisterObject(ref); }
    bool Alive() const { return ref->m_target != nullptr; }
};

// Full collections until nothing more is freed, with the freeing thread's work taken back.
inline void CollectAll() {
    for (int i = 0; i < 3; ++i) {
        GC_CollectNow();
        GC_WaitForThread();
    }
}

class ObjectTest : public testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        GC_Init();
        Errors().clear();
        SetRaiseErrorHandler(CaptureError);
        GCState& gc = GC();
        gc.on = true;
        gc.enabled = true;
        gc.dispose_looked_up = false;
        gc.budget_micros = 100;
        g_ArrayCurrentOwner = 0;
        g_ArrayCopyOnWrite = true;
        PendingIndexError_Clear();
    }
    void TearDown() override {
        SetRaiseErrorHandler(nullptr);
        GC_SetThreadOption(true);
    }
};

}  // namespace objtest
