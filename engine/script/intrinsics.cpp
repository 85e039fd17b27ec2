// The object layer of the language: base prototype, plain objects, function objects and their
// calls, accessor pairs, "Arguments" and error objects, target resolution, the interpreter's
// exception state, and the hooks through which the runtime below reaches this layer.
#include "engine/script/intrinsics.h"

#include <cstring>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/core/value_text.h"
#include "engine/core/write_barrier.h"
#include "engine/script/calls.h"
#include "engine/script/instance_world.h"
#include "engine/script/property.h"
#include "engine/script/variable_access.h"
#include "engine/script/intrinsics_internal.h"
#include "engine/script/with_iterator.h"

const char* const k_ClassObject = "Object";
const char* const k_ClassFunction = "Function";
const char* const k_ClassArguments = "Arguments";
const char* const k_ClassArray = "Array";
const char* const k_ClassError = "Error";
const char* const k_ClassAccessorPair = "[[AccessorPair]]";

namespace {

QJObjectBase* g_base_prototype = nullptr;
RValue g_pending = {{0}, 0, uint32_t(RValueKind::Unset)};
bool g_exception_pending = false;
RValue g_handler = {{0}, 0, uint32_t(RValueKind::Undefined)};

// Pops the write-barrier owner however the call it was pushed for ends.
class OwnerScope {
public:
    explicit OwnerScope(QJObjectBase* owner) { PushWriteBarrierOwner(owner); }
    ~OwnerScope() { PopWriteBarrierOwners(1); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;
};

CScriptRef* as_function(QJObjectBase* object)
{
    return object != nullptr && object->Kind() == ObjectKind::ScriptRef ? static_cast<CScriptRef*>(object) : nullptr;
}

bool is_number_like(const RValue& v)
{
    return v.Is(RValueKind::Number) || v.Is(RValueKind::Int32) || v.Is(RValueKind::Int64) || v.Is(RValueKind::Bool);
}

RValue* struct_to_text_body(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    StructToText_Object(reinterpret_cast<QJObjectBase*>(self), result);
    return result;
}

// Makes a method object a function object: class, prototype, hooks, "length", constructor flag.
QJObjectBase* finish_function(const RValue& value, int32_t length, bool constructible)
{
    QJObjectBase* object = value.obj;
    object->m_class_name = k_ClassFunction;
    object->m_prototype = Method_GetPrototype();
    JS_SetOrdinaryHooks(object);
    object->AddReal("length", double(length), k_AttrHidden);
    if (constructible) object->m_flags |= k_ObjMethodFlag;
    return object;
}

// ---- the hooks installed into the runtime below ----

void service_init_plain_struct(QJObjectBase* object) { JS_InitPlainObject(object); }

bool service_get_property(QJObjectBase* object, const char* name, RValue* out)
{
    JS_GetProperty(object, out, name);
    return !out->Is(RValueKind::Unset);
}

// The toString of struct text. The function prototype's own toString describes methods; a
// struct that only reaches it through a constructor's statics is printed as a struct.
bool struct_to_string_hook(QJObjectBase* object, RValue* result)
{
    RValue method;
    value_init_unset(&method);
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o == g_MethodPrototype && !IsFunctionObject(object)) break;
        JS_CallGetHook(o, &method, "toString");
        if (!method.Is(RValueKind::Unset)) break;
    }
    if (method.Is(RValueKind::Unset)) {
        StructToText_Object(object, result);
        return true;
    }
    if (!method.Is(RValueKind::Object) || !IsFunctionObject(method.obj)) return false;
    auto* self = reinterpret_cast<CInstance*>(object);
    CallFunctionObject(self, self, result, method.obj, 0, nullptr);
    return true;
}

bool to_number_hook(RValue* out, const RValue* value, bool want_int64)
{
    return JS_ToNumber(out, value, want_int64) == k_JsOk;
}

void to_string_hook(const RValue& value, TErrStreamConsole& out)
{
    RValue text;
    value_init_unset(&text);
    if (JS_ToString(&text, &value) == k_JsOk) out.Print("%s", RValue_GetTextOrEmpty(&text));
    free_value(&text);
}

void exception_prototype_hook(QJObjectBase* prototype)
{
    RValue fn;
    value_from_object(&fn, JS_CreateNativeFunctionObject(struct_to_text_body, 0, false));
    fn.flags = 0;
    bool extensible = prototype->IsExtensible();
    prototype->m_flags |= k_ObjExtensible;
    prototype->AddRValue("toString", &fn, k_AttrHidden);
    if (!extensible) prototype->m_flags &= ~k_ObjExtensible;
}

bool unhandled_hook(const RValue& exception, RValue* result)
{
    if (g_handler.Is(RValueKind::Undefined) || g_handler.Is(RValueKind::Unset)) return false;
    RValue argument = exception;
    RValue* args[1] = {&argument};
    CallMethodValue(nullptr, nullptr, *result, 1, g_handler, args);
    return true;
}

} // namespace

// ---- prototypes and plain objects ----

QJObjectBase* JS_CreateBaseObjectPrototype()
{
    if (g_base_prototype != nullptr) return g_base_prototype;
    QJObjectBase* proto = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::NativePrototype, false);
    proto->m_prototype = nullptr;
    proto->m_class_name = k_ClassObject;
    proto->m_flags |= k_ObjExtensible;
    JS_SetOrdinaryHooks(proto);
    AddToGlobalContainer(proto);
    g_base_prototype = proto;
    RValue fn;
    value_from_object(&fn, JS_CreateNativeFunctionObject(struct_to_text_body, 0, false));
    fn.flags = 0;
    proto->AddRValue("toString", &fn, k_AttrHidden);
    return proto;
}

void JS_InitPlainObject(QJObjectBase* object)
{
    object->m_class_name = k_ClassObject;
    object->m_flags |= k_ObjExtensible;
    JS_SetOrdinaryHooks(object);
    QJObjectBase* proto = JS_CreateBaseObjectPrototype();
    if (object == proto) return;
    object->m_prototype = proto;
    GC_WriteBarrier(object, proto);
}

void JS_NewPlainObject(RValue* out)
{
    QJObjectBase* object = AllocObject(g_DefaultSlotCount, uint32_t(RValueKind::Undefined), ObjectKind::Struct, false);
    JS_InitPlainObject(object);
    value_from_object(out, object);
    out->flags = 0;
}

// ---- function objects ----

QJObjectBase* JS_CreateFunctionObject(BuiltinFn native, int32_t length, bool constructible)
{
    RValue value;
    int32_t index = -1;
    for (int32_t i = 0; i < Builtin_Count() && native != nullptr; ++i) {
        const BuiltinFunction* entry = Builtin_Entry(i);
        if (entry != nullptr && entry->function == native) {
            index = i;
            break;
        }
    }
    Method_GetPrototype();
    if (index >= 0) MakeMethodValue(&value, index, nullptr);
    else RValue_NewMethodObject(&value);
    return finish_function(value, length, constructible);
}

QJObjectBase* JS_CreateNativeFunctionObject(ScriptFunction body, int32_t length, bool constructible)
{
    Method_GetPrototype();
    RValue value;
    MakeNativeMethodValue(&value, body, nullptr);
    return finish_function(value, length, constructible);
}

bool IsFunctionObject(const QJObjectBase* object)
{
    return object != nullptr && object->Kind() == ObjectKind::ScriptRef;
}

QJObjectBase* Function_ConstructorPrototype(QJObjectBase* function)
{
    CScriptRef* ref = as_function(function);
    if (ref == nullptr || !ref->m_statics.Is(RValueKind::Object)) return nullptr;
    return ref->m_statics.obj;
}

bool Function_IsConstructor(const QJObjectBase* function)
{
    return IsFunctionObject(function) && (function->m_flags & k_ObjMethodFlag) != 0;
}

bool Function_HasConstructHook(const QJObjectBase* function) { return Function_IsConstructor(function); }

int CallFunctionObject(CInstance* self, CInstance* other, RValue* result, QJObjectBase* function, int32_t argc,
                       RValue** args)
{
    CScriptRef* ref = as_function(function);
    if (ref == nullptr) return k_JsFailed;
    if (ref->m_bound_self.Is(RValueKind::Object) && ref->m_bound_self.obj != nullptr)
        self = reinterpret_cast<CInstance*>(ref->m_bound_self.obj);
    OwnerScope owner(reinterpret_cast<QJObjectBase*>(self));
    if (ref->m_native != nullptr) {
        ref->m_native(self, other, result, argc, args);
    } else if (is_number_like(ref->m_function)) {
        Code_CallFunctionId(self, other, *result, argc, RValue_ToInt32(&ref->m_function), args);
    }
    return g_exception_pending ? k_JsPending : k_JsOk;
}

int CallIfMethod(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                 RValue** args)
{
    if (!value->Is(RValueKind::Object) || !IsFunctionObject(value->obj)) return k_JsFailed;
    return CallFunctionObject(self, other, result, value->obj, argc, args);
}

int CallIfMethodOnSelf(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue** args)
{
    return CallIfMethod(self, self, result, value, argc, args);
}

// ---- accessor pairs ----

void JS_NewAccessorPair(RValue* out, const RValue* getter, const RValue* setter)
{
    QJObjectBase* pair = AllocObject(2, uint32_t(RValueKind::Unset), ObjectKind::ArrayLike, true);
    pair->m_class_name = k_ClassAccessorPair;
    pair->m_prototype = nullptr;
    pair->m_slot_count = 2;
    const RValue* parts[2] = {getter, setter};
    for (int i = 0; i < 2; ++i) {
        RValue& slot = pair->m_slots[i];
        value_init_unset(&slot);
        slot.flags = 0;
        const RValue* part = parts[i];
        if (part == nullptr || !part->Is(RValueKind::Object) || part->obj == nullptr) continue;
        slot.obj = part->obj;
        slot.kind = uint32_t(RValueKind::Accessor);
        GC_WriteBarrier(pair, part->obj);
    }
    value_from_object(out, pair);
    out->flags = 0;
}

QJObjectBase* JS_AccessorPairOf(const RValue* value)
{
    if (!value->Is(RValueKind::Object) || value->obj == nullptr) return nullptr;
    QJObjectBase* object = value->obj;
    if (object->Kind() != ObjectKind::ArrayLike || object->m_class_name != k_ClassAccessorPair) return nullptr;
    return object;
}

void CallAccessorGetter(QJObjectBase* self, RValue* out, const RValue* value)
{
    QJObjectBase* pair = JS_AccessorPairOf(value);
    if (pair == nullptr) return;
    const RValue& getter = pair->m_slots[0];
    if (getter.Is(RValueKind::Unset)) {
        value_assign_undefined(out);
        return;
    }
    auto* inst = reinterpret_cast<CInstance*>(self);
    CallFunctionObject(inst, inst, out, getter.obj, 0, nullptr);
}

void CallAccessorSetter(QJObjectBase* self, const RValue* stored, const RValue* value)
{
    QJObjectBase* pair = JS_AccessorPairOf(value);
    if (pair == nullptr) return;
    const RValue& setter = pair->m_slots[1];
    if (setter.Is(RValueKind::Unset)) return;
    RValue argument = *stored;
    RValue* args[1] = {&argument};
    RValue scratch;
    value_from_undefined(&scratch);
    scratch.flags = 0;
    auto* inst = reinterpret_cast<CInstance*>(self);
    CallFunctionObject(inst, inst, &scratch, setter.obj, 1, args);
    free_value(&scratch);
}

// ---- other objects ----

void JS_CreateArgumentsObject(RValue* out, QJObjectBase* function, int32_t argc, RValue** args, bool with_callee)
{
    QJObjectBase* object = AllocObject(2, uint32_t(RValueKind::Unset), ObjectKind::Struct, true);
    JS_InitPlainObject(object);
    object->m_class_name = k_ClassArguments;
    JS_SetArgumentsHooks(object);
    object->m_slot_count = 2;
    object->AddReal("length", double(argc), k_AttrHidden);
    int32_t declared = 0;
    if (function != nullptr) {
        if (RValue* length = function->FindMemberByName("length")) declared = RValue_ToInt32(length);
    }
    int32_t slots = declared > argc ? declared : argc;
    QJObjectBase* backing =
        AllocObject(uint32_t(slots), uint32_t(RValueKind::Undefined), ObjectKind::Struct, slots > 0);
    backing->m_slot_count = uint32_t(slots);
    for (int32_t i = 0; i < slots; ++i) value_from_undefined(&backing->m_slots[i]);
    {
        OwnerScope owner(backing);
        for (int32_t i = argc - 1; i >= 0; --i) {
            value_copy_construct(&backing->m_slots[i], args[i]);
            backing->m_slots[i].flags = k_AttrAll;
        }
    }
    value_from_object(&object->m_slots[1], backing);
    object->m_slots[1].flags = 0;
    GC_WriteBarrier(object, backing);
    value_from_object(out, object);
    out->flags = 0;
    if (with_callee && function != nullptr) {
        RValue callee;
        value_from_object(&callee, function);
        callee.flags = k_AttrHidden;
        JS_OrdinaryPut(object, "callee", &callee, false);
    }
}

void JS_CreateErrorObject(const char* name, QJObjectBase* prototype, RValue* out, int32_t argc, RValue* args)
{
    QJObjectBase* error = AllocObject(1, uint32_t(RValueKind::Unset), ObjectKind::Struct, true);
    JS_InitPlainObject(error);
    error->m_class_name = k_ClassError;
    if (prototype != nullptr) {
        error->m_prototype = prototype;
        GC_WriteBarrier(error, prototype);
    }
    RValue message;
    value_init_unset(&message);
    if (argc > 0) JS_ToString(&message, &args[0]);
    else RValue_InitString(&message, "");
    error->AddString("message", RValue_GetTextOrEmpty(&message), k_AttrAll);
    free_value(&message);
    error->AddString("name", name ? name : "", k_AttrAll);
    error->AddString("callstack", "", k_AttrAll);
    RValue holder;
    JS_NewPlainObject(&holder);
    RValue self_value;
    value_from_object(&self_value, error);
    self_value.flags = 0;
    holder.obj->AddRValue("constructor", &self_value, k_AttrHidden);
    error->m_slot_count = 1;
    error->m_slots[0] = holder;
    GC_WriteBarrier(error, holder.obj);
    value_from_object(out, error);
    out->flags = 0;
}

namespace {

struct FirstActive {
    CInstance* found = nullptr;
};

bool take_first(CInstance* inst, void* user)
{
    if (!Instance_IsActive(inst)) return true;
    static_cast<FirstActive*>(user)->found = inst;
    return false;
}

} // namespace

QJObjectBase* ResolveTargetObject(CInstance* self, CInstance* other, int32_t target)
{
    switch (target) {
    case -1: return self;
    case -2: return other;
    case -5: return g_GlobalObject;
    default: break;
    }
    IInstanceWorld* world = Variable_InstanceWorld();
    if (world == nullptr || target < -3) return nullptr;
    if (target >= 100000) {
        CInstance* inst = FindInstanceById(target);
        return Instance_IsAlive(inst) ? inst : nullptr;
    }
    FirstActive first;
    if (target == -3) world->visit_room(take_first, &first);
    else world->visit_object(target, take_first, &first);
    return first.found;
}

// ---- exceptions ----

void JS_Throw(const RValue* value)
{
    assign_value(&g_pending, value);
    g_exception_pending = true;
    // No interpreter frame exists to catch it, so the search for a handler ends at once.
    g_exception_pending = false;
    RValue thrown = g_pending;
    value_init_unset(&g_pending);
    struct Release {
        RValue* v;
        ~Release() { free_value(v); }
    } release{&thrown};
    if (QJKNLException::IsErrorStruct(thrown)) throw QJKNLException(thrown);
    RValue text;
    value_init_unset(&text);
    JS_ToString(&text, &thrown);
    std::string shown = RValue_GetTextOrEmpty(&text);
    free_value(&text);
    RValue* callstack = thrown.Is(RValueKind::Object) && thrown.obj ? thrown.obj->FindMemberByName("callstack") : nullptr;
    if (callstack != nullptr && !callstack->Is(RValueKind::Unset)) {
        std::string stack = RValue_TextOf(callstack);
        RaiseError("Unable to find a handler for exception %s\n%s\n", shown.c_str(), stack.c_str());
    } else {
        RaiseError("Unable to find a handler for exception %s\n", shown.c_str());
    }
}

void JS_ThrowReferenceError(const char* message)
{
    RValue text;
    RValue_InitString(&text, message);
    text.flags = 0;
    RValue error;
    JS_CreateErrorObject("ReferenceError", nullptr, &error, 1, &text);
    free_value(&text);
    JS_Throw(&error);
}

bool JS_ExceptionPending() { return g_exception_pending; }

const RValue& JS_UnhandledExceptionHandler() { return g_handler; }

// Stores a new handler (the built-in's half): the old one leaves the global container.
void Intrinsics_SetUnhandledHandler(const RValue* handler, RValue* previous)
{
    value_copy_construct(previous, &g_handler);
    if (g_handler.Is(RValueKind::Object) && g_handler.obj != nullptr) GC_UnregisterObject(g_handler.obj);
    if (handler->Is(RValueKind::Object) && handler->obj != nullptr) AddToGlobalContainer(handler->obj);
    assign_value(&g_handler, handler);
}

// ---- start-up ----

void Language_InstallServices()
{
    ObjectServices& services = Services();
    services.init_plain_struct = service_init_plain_struct;
    services.get_property = service_get_property;
    ValueText_SetStructToStringHook(struct_to_string_hook);
    Conversion_SetToNumberHook(to_number_hook);
    Exception_SetToStringHook(to_string_hook);
    Exception_SetPrototypeHook(exception_prototype_hook);
    Exception_SetUnhandledHook(unhandled_hook);
}

void Language_Reset()
{
    ValueText_SetStructToStringHook(nullptr);
    Conversion_SetToNumberHook(nullptr);
    Exception_SetToStringHook(nullptr);
    Exception_SetPrototypeHook(nullptr);
    Exception_SetUnhandledHook(nullptr);
    g_base_prototype = nullptr;
    free_value(&g_pending);
    value_init_unset(&g_pending);
    g_exception_pending = false;
    free_value(&g_handler);
    value_from_undefined(&g_handler);
    g_handler.flags = 0;
}
