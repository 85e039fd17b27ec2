// The intrinsic built-ins compiled code calls by reserved names (`new`, array and object
// literals, this, other, global, typeof, instanceof, throw) and their registration order.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/core/value_text.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/intrinsics.h"
#include "engine/script/intrinsics_internal.h"
#include "engine/script/property.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"

namespace {

class OwnerScope {
public:
    explicit OwnerScope(QJObjectBase* owner) { PushWriteBarrierOwner(owner); }
    ~OwnerScope() { PopWriteBarrierOwners(1); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;
};

// A counted copy that lives for one built-in call.
class HeldValue {
public:
    HeldValue() { value_init_unset(&m_v); }
    ~HeldValue() { free_value(&m_v); }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;
    void set(const RValue& v) { assign_value(&m_v, &v); }
    RValue& get() { return m_v; }

private:
    RValue m_v;
};

bool is_unset_arg(int argc, RValue* args, int i) { return i >= argc || args[i].Is(RValueKind::Unset); }

QJObjectBase* function_in(const RValue& v)
{
    return v.Is(RValueKind::Object) && IsFunctionObject(v.obj) ? v.obj : nullptr;
}

void set_object(RValue& result, QJObjectBase* object)
{
    free_value(&result);
    value_from_object(&result, object);
    result.flags = 0;
}

// Calls constructor with made as self (bound to it, as `new` binds), other, and the
// arguments that follow the constructor.
void run_constructor(QJObjectBase* made, const RValue& constructor, CInstance* other, int argc, RValue* args)
{
    auto* ref = static_cast<CScriptRef*>(constructor.obj);
    if (QJObjectBase* proto = Function_ConstructorPrototype(ref)) {
        made->m_prototype = proto;
        GC_WriteBarrier(made, proto);
    }
    free_value(&ref->m_bound_self);
    value_from_object(&ref->m_bound_self, made);
    ref->m_bound_self.flags = 0;
    GC_WriteBarrier(ref, made);
    int count = argc > 1 ? argc - 1 : 0;
    std::vector<RValue*> pointers(size_t(count) + 1);
    for (int i = 0; i < count; ++i) pointers[size_t(i)] = &args[i + 1];
    RValue scratch;
    value_from_undefined(&scratch);
    scratch.flags = 0;
    {
        OwnerScope owner(made);
        struct Release {
            RValue* v;
            ~Release() { free_value(v); }
        } release{&scratch};
        CallMethodValue(reinterpret_cast<CInstance*>(made), other, scratch, count, constructor, pointers.data());
    }
}

// The global variable named after script n (the name without its "knl_Script_" prefix),
// made a method value of the script when it holds nothing yet.
void constructor_of_script(int32_t n, HeldValue& out)
{
    const char* name = Script_GetName(n);
    QJObjectBase* global = g_GlobalObject;
    int32_t id = Variable_FindOrAddSlot(nullptr, name);
    RValue* cell = global ? global->FindMemberById(id) : nullptr;
    if (cell != nullptr && !cell->Is(RValueKind::Unset)) {
        out.set(*cell);
        return;
    }
    RValue method;
    MakeMethodValue(&method, n, nullptr);
    if (global != nullptr) {
        OwnerScope owner(global);
        RValue* slot = global->GetOrCreateMember(id);
        assign_value(slot, &method);
    }
    out.set(method);
    free_value(&method);
}

void new_knl_object(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JS_NewPlainObject(&result);
    QJObjectBase* made = result.obj;
    if (is_unset_arg(argc, args, 0)) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    HeldValue constructor;
    if (args[0].Is(RValueKind::Object)) {
        constructor.set(args[0]);
    } else {
        int32_t n = QJGI32(args, 0);
        if (n < k_ScriptIdBase) constructor.set(args[0]);
        else constructor_of_script(n, constructor);
    }
    const RValue& c = constructor.get();
    if (function_in(c) == nullptr) {
        RaiseError("Trying to construct something that isn't a function");
        return;
    }
    if (!Function_IsConstructor(c.obj)) RaiseError("target function for 'new' must be a constructor");
    run_constructor(made, c, self, argc, args);
}

void new_knl_array(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    free_value(&result);
    result.arr = RefArray_Create();
    result.flags = 0;
    result.kind = uint32_t(RValueKind::Array);
    uint64_t saved_owner = g_ArrayCurrentOwner;
    g_ArrayCurrentOwner = 0;
    OwnerScope owner(reinterpret_cast<QJObjectBase*>(self));
    for (int i = argc - 1; i >= 0; --i) SetIndexedValue(&result, &args[i], self, i);
    g_ArrayCurrentOwner = saved_owner;
}

void this_intrinsic(RValue& result, CInstance* self, CInstance*, int, RValue*) { set_object(result, self); }
void other_intrinsic(RValue& result, CInstance*, CInstance* other, int, RValue*) { set_object(result, other); }
void global_intrinsic(RValue& result, CInstance*, CInstance*, int, RValue*) { set_object(result, g_GlobalObject); }
void null_object(RValue& result, CInstance*, CInstance*, int, RValue*) { set_object(result, nullptr); }

void null_intrinsic(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = uint32_t(RValueKind::Null);
}

// The interpreter's try machinery: without an interpreter context there is nothing to hook.
void no_interpreter(RValue&, CInstance*, CInstance*, int, RValue*) {}

void throw_intrinsic(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined;
    value_from_undefined(&undefined);
    undefined.flags = 0;
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

void finish_catch(RValue&, CInstance*, CInstance*, int, RValue*) {}

void finish_finally(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // With no interpreter frame nothing is ever left pending between calls.
    if (JS_ExceptionPending()) value_assign_undefined(&result);
}

void print_intrinsic(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text = argc > 0 ? RValue_TextOf(&args[0]) : std::string();
    DebugConsole().Output("%s", text.c_str());
}

void fail_intrinsic(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text = argc > 0 ? RValue_TextOf(&args[0]) : std::string();
    RaiseErrorText(text.c_str());
}

const char* type_name(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Ref: return "number";
    case RValueKind::String: return "string";
    case RValueKind::Undefined:
    case RValueKind::Unset: return "undefined";
    case RValueKind::Object: return function_in(v) ? "function" : "object";
    case RValueKind::Null: return "object";
    case RValueKind::Bool: return "boolean";
    default: return "[[unknown]]";
    }
}

void typeof_intrinsic(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue unset;
    value_init_unset(&unset);
    RValue_AssignString(&result, type_name(argc > 0 ? args[0] : unset));
}

void new_intrinsic(RValue& result, CInstance*, CInstance* other, int argc, RValue* args)
{
    if (is_unset_arg(argc, args, 0)) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    const RValue& f = args[0];
    if (!f.Is(RValueKind::Object) || f.obj == nullptr) {
        RaiseError("Trying to construct something which isn't an object");
        return;
    }
    if (!IsFunctionObject(f.obj)) {
        RaiseError("Trying to construct something that isn't a function");
        return;
    }
    if (!Function_HasConstructHook(f.obj)) {
        RaiseError("Trying to construct something that does not have a constructor");
        return;
    }
    // The construct hook: a new plain struct, made by the function.
    OwnerScope owner(f.obj);
    JS_NewPlainObject(&result);
    run_constructor(result.obj, f, other, argc, args);
}

void delete_intrinsic(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The argument is the caller's value seen without a reference of its own, so it is made
    // undefined without releasing what the caller still holds.
    if (argc > 0) {
        value_from_undefined(&args[0]);
        args[0].flags = 0;
    }
    value_assign_undefined(&result);
}

bool names_function(int64_t n)
{
    return (n >= 0 && n < Builtin_Count()) || (n >= k_ScriptIdBase && Script_Exists(int32_t(n)));
}

void unhandled_handler_intrinsic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue handler;
    value_from_undefined(&handler);
    handler.flags = 0;
    if (argc > 0) value_copy_construct(&handler, &args[0]);
    switch (handler.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: {
        int64_t n = RValue_ToInt64(&handler);
        if (names_function(n)) {
            MakeMethodValue(&handler, int32_t(n), nullptr);
        } else {
            RaiseError("attempting to call invalid function with script index %d", int32_t(n));
        }
        break;
    }
    default:
        if (!handler.Is(RValueKind::Undefined) && !JS_IsCallable(&handler)) RaiseError("argument needs to be callable");
        break;
    }
    (void)self;
    (void)other;
    RValue previous;
    value_init_unset(&previous);
    Intrinsics_SetUnhandledHandler(&handler, &previous);
    free_value(&handler);
    free_value(&result);
    result = previous;
}

// The ordinary has-instance hook: 1 when the function's prototype is on the chain of the
// left side, 0 when not, 2 when the function has no prototype object.
int ordinary_has_instance(QJObjectBase* function, const RValue& left)
{
    if (!left.Is(RValueKind::Object) || left.obj == nullptr) return 0;
    QJObjectBase* proto = Function_ConstructorPrototype(function);
    if (proto == nullptr) return 2;
    for (QJObjectBase* o = left.obj->m_prototype; o != nullptr; o = o->m_prototype)
        if (o == proto) return 1;
    return 0;
}

void instanceof_intrinsic(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_assign_bool(&result, false);
    if (is_unset_arg(argc, args, 1)) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (is_unset_arg(argc, args, 0)) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    const RValue& right = args[0];
    if (!right.Is(RValueKind::Object)) {
        RaiseError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (right.obj == nullptr) return;
    if (!IsFunctionObject(right.obj)) {
        RaiseError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    // Every function object carries the ordinary has-instance hook.
    switch (ordinary_has_instance(right.obj, args[1])) {
    case 1: value_assign_bool(&result, true); break;
    case 2: RaiseError("Left-hand side of instanceof is not an object"); break;
    default: break;
    }
}

void get_instance_intrinsic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int32_t target = argc > 0 ? QJGI32(args, 0) : -4;
    set_object(result, ResolveTargetObject(self, other, target));
}

void new_object_intrinsic(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewPlainObject(&result);
    QJObjectBase* object = result.obj;
    OwnerScope owner(object);
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!args[i].Is(RValueKind::String)) continue;
        int32_t id = Variable_FindOrAddSlot(nullptr, RValue_GetTextOrEmpty(&args[i]));
        RValue* cell = object->GetOrCreateMapMember(id);
        assign_value(cell, &args[i + 1]);
        cell->flags = k_AttrAll;
    }
}

void new_property_intrinsic(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue unset;
    value_init_unset(&unset);
    free_value(&result);
    JS_NewAccessorPair(&result, argc > 1 ? &args[1] : &unset, argc > 0 ? &args[0] : &unset);
}

struct Row {
    const char* name;
    BuiltinFn function;
    int32_t argc;
};

const Row k_rows[] = {
    {"@@NewKNLObject@@", new_knl_object, 0},
    {"@@NewKNLArray@@", new_knl_array, 0},
    {"@@This@@", this_intrinsic, 0},
    {"@@Global@@", global_intrinsic, 0},
    {"@@try_hook@@", no_interpreter, 2},
    {"@@try_unhook@@", no_interpreter, 0},
    {"@@throw@@", throw_intrinsic, 1},
    {"@@finish_catch@@", finish_catch, 0},
    {"@@finish_finally@@", finish_finally, 0},
    {"$PRINT", print_intrinsic, 1},
    {"$FAIL", fail_intrinsic, 1},
    {"$ERROR", fail_intrinsic, 1},
    {"ERROR", fail_intrinsic, 1},
    {"testFailed", fail_intrinsic, 1},
    {"@@typeof@@", typeof_intrinsic, 1},
    {"@@new@@", new_intrinsic, 1},
    {"@@delete@@", delete_intrinsic, 1},
    {"exception_unhandled_handler", unhandled_handler_intrinsic, 1},
    {"@@instanceof@@", instanceof_intrinsic, 2},
    {"@@Null@@", null_intrinsic, 0},
    {"@@NullObject@@", null_object, 0},
    {"@@Other@@", other_intrinsic, 0},
    {"@@GetInstance@@", get_instance_intrinsic, 1},
    {"@@GlobalScope@@", global_intrinsic, 0},
    {"@@NewObject@@", new_object_intrinsic, 0},
    {"@@NewProperty@@", new_property_intrinsic, 0},
    {"@@CopyStatic@@", no_interpreter, 1},
};

} // namespace

void Intrinsics_Register()
{
    for (const Row& row : k_rows) Builtin_Register(row.name, row.function, row.argc);
}

void Intrinsic_NewKNLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    new_knl_object(result, self, other, argc, args);
}

void Intrinsic_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    instanceof_intrinsic(result, self, other, argc, args);
}

void Intrinsic_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    typeof_intrinsic(result, self, other, argc, args);
}
