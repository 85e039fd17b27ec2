// The call paths of compiled code (built-ins, extension functions, scripts, method values)
// and the method, statics and locals objects they use.
#include "engine/script/calls.h"
#include "engine/script/code_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/extension_functions.h"
#include "engine/script/property.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

namespace {

constexpr int k_stack_args = 16;

// Argument storage of one call: on the stack for the usual few, on the heap past that. Slots
// past the arguments given hold undefined, at least up to the registered count: a built-in
// that reads an argument the call left out reads undefined, never stale stack bytes.
class ArgumentCopies {
public:
    explicit ArgumentCopies(int argc, int registered = 0)
    {
        const int slots = std::max({argc, registered, k_stack_args});
        if (slots > k_stack_args) {
            m_heap = std::make_unique<RValue[]>(size_t(slots));
            m_values = m_heap.get();
        }
        for (int i = argc; i < slots; ++i) value_from_undefined(&m_values[i]);
    }
    RValue* data() { return m_values; }

private:
    RValue m_stack[k_stack_args];
    std::unique_ptr<RValue[]> m_heap;
    RValue* m_values = m_stack;
};

// Argument slots of built-in calls: one row of k_stack_args slots per nesting level (a
// built-in that runs a script that calls a built-in takes the next row), kept undefined
// between calls. A call copies its arguments into its row and, however it ends, puts undefined
// back into the slots it used, so the slots past its arguments already read undefined and the
// row is not filled again on every call. Built-ins write only their own arguments' slots, if
// any; the slots up to the registered count are put back too. Rows are filled the first time
// a level is reached; calls nested deeper than the rows, or with more arguments than a row
// holds, take ArgumentCopies. The rows are zero at thread start (no initialiser runs on
// access: every built-in call comes through here).
struct ArgumentRows {
    static constexpr int k_rows = 64;
    RValue values[k_rows][k_stack_args];
    int depth;
    int ready;
};
constinit thread_local ArgumentRows t_rows{};

// One built-in call's hold on its row, the current built-in it replaced and its profiler
// section: all given back when the call returns or an error unwinds it.
class BuiltinCallScope {
public:
    BuiltinCallScope(ArgumentRows& rows, RValue* values, int used, const BuiltinFunction* entry, int32_t index)
        : m_rows(rows), m_values(values), m_used(used), m_saved(Builtin_Current()), m_section(0, index)
    {
        Builtin_SetCurrent(entry);
    }
    ~BuiltinCallScope()
    {
        Builtin_SetCurrent(m_saved);
        for (int i = 0; i < m_used; ++i) {
            value_from_undefined(&m_values[i]);
            m_values[i].flags = 0;
        }
        --m_rows.depth;
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

private:
    ArgumentRows& m_rows;
    RValue* m_values;
    int m_used;
    const BuiltinFunction* m_saved;
    CodeProfileSection m_section;
};

// Restores the current built-in however the call ends.
class CurrentBuiltinScope {
public:
    explicit CurrentBuiltinScope(const BuiltinFunction* entry) : m_saved(Builtin_Current())
    {
        Builtin_SetCurrent(entry);
    }
    ~CurrentBuiltinScope() { Builtin_SetCurrent(m_saved); }

private:
    const BuiltinFunction* m_saved;
};

void make_undefined(RValue& result)
{
    free_value(&result);
    value_from_undefined(&result);
    result.flags = 0;
}

// A built-in call whose arguments do not fit a row, or nested deeper than the rows go: its
// argument slots are its own, filled with undefined past the arguments given.
[[gnu::noinline]] RValue& call_with_copies(const BuiltinFunction& entry, CInstance* self, CInstance* other,
                                           RValue& result, int argc, int32_t index, RValue** args)
{
    ArgumentCopies copies(argc, entry.argc);
    for (int i = 0; i < argc; ++i) copies.data()[i] = *args[i];
    make_undefined(result);
    CurrentBuiltinScope current(&entry);
    CodeProfileSection section(0, index);
    entry.function(result, self, other, argc, copies.data());
    return result;
}

CScriptRef* as_method(const RValue& value)
{
    if (!value.Is(RValueKind::Object) || value.obj == nullptr) return nullptr;
    if (value.obj->Kind() != ObjectKind::ScriptRef) return nullptr;
    return static_cast<CScriptRef*>(value.obj);
}

bool is_number_like(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool: return true;
    default: return false;
    }
}

bool names_function(int32_t n)
{
    return (n >= 0 && n < Builtin_Count()) || (n >= k_ScriptIdBase && n < k_ExtensionIdBase && Script_Exists(n));
}

// The "toString" of method values, as a native body: self is the method.
RValue* method_to_string_body(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue method;
    value_from_object(&method, reinterpret_cast<QJObjectBase*>(self));
    char text[256];
    RValue_AssignString(result, MethodToString(method, text, int32_t(sizeof text)));
    return result;
}

bool service_call_method(const RValue* method, QJObjectBase* self, QJObjectBase* other, RValue* result,
                         int32_t argc, RValue** args)
{
    if (as_method(*method) == nullptr) return false;
    CallMethodValue(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), *result, argc,
                    *method, args);
    return true;
}

int32_t service_find_or_add_slot(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }
bool service_script_exists(int32_t index) { return Script_Exists(index); }

void make_method_hook(RValue* out, CInstance*, CInstance*, double function_index)
{
    // A NaN or a number past int32 names no function.
    const bool named = function_index >= -2147483648.0 && function_index <= 2147483647.0;
    MakeMethodValue(out, named ? int32_t(function_index) : -1, nullptr);
}

} // namespace

namespace {

// The general built-in call: the entry looked up, its arguments copied into a row.
[[gnu::noinline]] RValue& call_builtin(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                       RValue** args)
{
    const BuiltinFunction* entry = Builtin_Entry(index);
    if (argc < 0) argc = 0;
    if (entry == nullptr) {
        make_undefined(result);
        return result;
    }
    // Built-ins receive the values themselves, side by side: plain copies, no counts taken,
    // because the caller's values outlive the call. They are taken before the result is
    // cleared, since the result may be one of them.
    const int used = std::max(argc, entry->argc);
    ArgumentRows& rows = t_rows;
    const int depth = rows.depth;
    if (used > k_stack_args || depth >= ArgumentRows::k_rows) [[unlikely]]
        return call_with_copies(*entry, self, other, result, argc, index, args);
    RValue* values = rows.values[depth];
    if (depth == rows.ready) [[unlikely]] {
        for (int i = 0; i < k_stack_args; ++i) {
            value_from_undefined(&values[i]);
            values[i].flags = 0;
        }
        ++rows.ready;
    }
    rows.depth = depth + 1;
    for (int i = 0; i < argc; ++i) values[i] = *args[i];
    make_undefined(result);
    BuiltinCallScope scope(rows, values, used, entry, index);
    entry->function(result, self, other, argc, values);
    return result;
}

} // namespace

RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index, RValue** args)
{
    // The plain case of a built-in that has a fast path is done in place, unless the frame is
    // profiled (the call is then the built-in's section) or the result is one of the
    // arguments (clearing it first would change what the built-in reads).
    if (uint32_t(index) < uint32_t(g_BuiltinFastPathCount)) {
        if (BuiltinFastPath fast = g_BuiltinFastPaths[index]; fast != nullptr && !ProfilerActive) {
            bool result_is_argument = false;
            for (int i = 0; i < argc; ++i) result_is_argument |= args[i] == &result;
            if (!result_is_argument) {
                make_undefined(result);
                if (fast(result, argc, args)) return result;
            }
        }
    }
    return call_builtin(self, other, result, argc, index, args);
}

RValue& CallExtensionFunction(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                              RValue** args)
{
    if (argc < 0) argc = 0;
    ArgumentCopies copies(argc);
    for (int i = 0; i < argc; ++i) value_copy_construct(&copies.data()[i], args[i]);
    struct Release {
        RValue* values;
        int count;
        ~Release()
        {
            for (int i = 0; i < count; ++i) free_value(&values[i]);
        }
    } release{copies.data(), argc};

    ExtensionFunctionKind kind;
    int32_t external_id = 0;
    if (!Extension_GetFunction(id - k_ExtensionIdBase, &kind, &external_id)) return result;
    if (kind == ExtensionFunctionKind::NativeLibrary) {
        if (ExtensionCallFn call = Extension_NativeCall()) call(result, self, other, external_id, argc, copies.data());
    } else if (kind == ExtensionFunctionKind::ScriptLanguage) {
        if (ExtensionCallFn call = Extension_ScriptCall()) call(result, self, other, id, argc, copies.data());
    }
    return result;
}

RValue& Code_CallFunctionId(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                            RValue** args)
{
    if (id >= k_ExtensionIdBase) return CallExtensionFunction(self, other, result, argc, id, args);
    if (id >= k_ScriptIdBase) {
        CScript* script = Script_AtIndex(id - k_ScriptIdBase);
        make_undefined(result);
        Script_Invoke(script, self, other, result, argc, args);
        return result;
    }
    return Builtin_Call(self, other, result, argc, id, args);
}

RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                        RValue** args)
{
    const RValue* target = &callee;
    RValue temporary;
    value_init_unset(&temporary);
    struct ReleaseTemporary {
        RValue* value;
        ~ReleaseTemporary() { free_value(value); }
    } release{&temporary};

    if (callee.Is(RValueKind::Ref) && Ref_Type(callee.v64) != k_RefScript) {
        RaiseError("argument is not a method, unable to call");
        return result;
    }
    if (is_number_like(callee) || callee.Is(RValueKind::Ref)) {
        int32_t n = callee.Is(RValueKind::Ref) ? Ref_Index(callee.v64) : RValue_ToInt32(&callee);
        // A script reference carries the script's index; as a function number it is an id.
        if (callee.Is(RValueKind::Ref) && n >= 0 && n < k_ScriptIdBase) n += k_ScriptIdBase;
        if (!names_function(n)) {
            RaiseError("attempting to call invalid function with script index %d", n);
            return result;
        }
        MakeMethodValue(&temporary, n, nullptr);
        target = &temporary;
    }
    CScriptRef* method = as_method(*target);
    if (method == nullptr) {
        RaiseError("argument is not a method, unable to call");
        return result;
    }
    make_undefined(result);
    CInstance* bound = method->m_bound_self.Is(RValueKind::Object) && method->m_bound_self.obj
                           ? reinterpret_cast<CInstance*>(method->m_bound_self.obj)
                           : self;
    if (method->m_native != nullptr) {
        method->m_native(bound, other, &result, argc, args);
        return result;
    }
    if (is_number_like(method->m_function)) {
        Code_CallFunctionId(bound, other, result, argc, RValue_ToInt32(&method->m_function), args);
        return result;
    }
    RaiseError("argument is not a method, unable to call");
    return result;
}

void MakeMethodValue(RValue* out, int32_t function_id, QJObjectBase* self)
{
    Method_GetPrototype();
    auto* method = new CScriptRef();
    value_from_object(out, method);
    out->flags = 0;
    if (self != nullptr) {
        value_from_object(&method->m_bound_self, self);
        GC_WriteBarrier(method, self);
    }
    value_from_int(&method->m_function, function_id);
    if (function_id < k_ScriptIdBase || function_id >= k_ExtensionIdBase) return;
    CScript* script = Script_AtIndex(function_id - k_ScriptIdBase);
    if (script == nullptr) return;
    if (script->m_codeIndex & int32_t(0x80000000u)) method->m_flags |= k_ObjMethodFlag;
    if (QJObjectBase* statics = GetScriptStatics(function_id)) {
        value_from_object(&method->m_statics, statics);
        GC_WriteBarrier(method, statics);
    }
}

void RValue_NewMethodObject(RValue* out)
{
    Method_GetPrototype();
    value_from_object(out, new CScriptRef());
    out->flags = 0;
}

int32_t Method_FunctionId(const RValue& value)
{
    CScriptRef* method = as_method(value);
    if (method == nullptr || method->m_native != nullptr || !is_number_like(method->m_function)) return -1;
    return RValue_ToInt32(&method->m_function);
}

const char* MethodToString(const RValue& method, char* buffer, int32_t size)
{
    int32_t id = Method_FunctionId(method);
    const char* name = nullptr;
    if (id >= k_ScriptIdBase && id < k_ExtensionIdBase) {
        name = Script_GetName(id);
    } else if (const BuiltinFunction* entry = Builtin_Entry(id)) {
        name = entry->name;
    }
    if (name) std::snprintf(buffer, size_t(size), "function %s", name);
    else std::snprintf(buffer, size_t(size), "function");
    return buffer;
}

QJObjectBase* Method_GetPrototype()
{
    if (g_MethodPrototype != nullptr) return g_MethodPrototype;
    QJObjectBase* proto = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::NativePrototype, false);
    proto->m_prototype = nullptr;
    proto->m_class_name = "[[Method]]";
    proto->m_flags |= k_ObjExtensible;
    // Its members (toString) are read through the ordinary property hooks, as those of the
    // language's other prototypes are: string() of a method finds toString here.
    JS_SetOrdinaryHooks(proto);
    AddToGlobalContainer(proto);
    g_MethodPrototype = proto;
    // The toString method is itself a method value, so it needs the prototype to exist first.
    RValue to_string;
    MakeNativeMethodValue(&to_string, method_to_string_body, nullptr);
    proto->AddRValue("toString", &to_string, 6);
    return proto;
}

QJObjectBase* NewStaticsObject()
{
    QJObjectBase* statics = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::Struct, false);
    statics->m_flags |= k_ObjExtensible;
    statics->m_class_name = "[[Method]]";
    statics->m_prototype = Method_GetPrototype();
    AddToGlobalContainer(statics);
    return statics;
}

QJObjectBase* GetScriptStatics(int32_t script_number)
{
    if (script_number < k_ScriptIdBase) return nullptr;
    // The script record keeps its statics, so the script table itself is the cache.
    CScript* script = Script_AtIndex(script_number - k_ScriptIdBase);
    if (script == nullptr) return nullptr;
    if (script->m_statics == nullptr) {
        script->m_statics = NewStaticsObject();
        script->m_statics->m_class_name = script->m_name ? script->m_name : "[[Method]]";
    }
    return script->m_statics;
}

QJObjectBase* CreateLocalsObject(int32_t slot_count)
{
    QJObjectBase* locals =
        AllocObject(uint32_t(slot_count > 0 ? slot_count : 0), uint32_t(RValueKind::Unset), ObjectKind::Struct, true);
    locals->m_class_name = "Locals";
    locals->m_prototype = nullptr;
    return locals;
}

RValue* object_get_var_for_read(QJObjectBase* object, int32_t id) { return object->GetVarForRead(id); }
RValue* object_get_var_for_write(QJObjectBase* object, int32_t id) { return object->GetVarForWrite(id); }

void ScriptRuntime_InstallServices()
{
    ObjectServices& services = Services();
    services.find_or_add_slot = service_find_or_add_slot;
    services.find_slot = Variable_FindSlot;
    services.builtin_variable_index = BuiltinVar_Find;
    services.call_method = service_call_method;
    services.builtin_count = Builtin_Count;
    services.script_exists = service_script_exists;
    Conversion_SetMakeMethodHook(make_method_hook);
}
