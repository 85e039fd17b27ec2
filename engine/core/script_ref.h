// CScriptRef: the object behind a method value (function, bound self, statics struct).
#pragma once

#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"

class CScriptRef : public QJObjectBase {
public:
    CScriptRef();
    void DeleteThis(int flag) override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    // The function value (a script or built-in id, or a struct), the bound self and the
    // statics struct; each starts unset.
    RValue m_function;
    RValue m_bound_self;
    RValue m_statics;
    // A native body for methods made by the engine itself (accessor getters and setters).
    ScriptFunction m_native;
};

// The shared prototype of method values (made by the call layer; may stay null).
extern QJObjectBase* g_MethodPrototype;
// A method value calling a native body, bound to self (null: unbound).
void MakeNativeMethodValue(RValue* out, ScriptFunction fn, QJObjectBase* self);
// A "Property" accessor object (kind 4) with its bound object (slot 0, null: the reader's
// self), getter (slot 1) and setter (slot 2) as native method values; out holds it as a struct.
void PropertyAccessor_Create(RValue* out, QJObjectBase* bound, ScriptFunction getter, ScriptFunction setter);
