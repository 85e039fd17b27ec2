// Script-facing type tests, conversions, method values and weak references, and the
// registrar of the whole maths group in its fixed order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/number.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/script_ref.h"
#include "engine/core/weak_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/script/array_ops.h"
#include "engine/script/calls.h"
#include "engine/script/instance_world.h"
#include "engine/script/maths_group.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_access.h"

namespace {

using K = RValueKind;

bool exactly(const RValue& v, K k) { return v.kind == uint32_t(k); }

void boolean(RValue& result, bool b)
{
    value_from_bool(&result, b);
    result.flags = 0;
}

void text(RValue& result, const char* s) { RValue_AssignString(&result, s); }

QJObjectBase* object_of(const RValue& v) { return v.Is(K::Object) ? v.obj : nullptr; }

CScriptRef* method_of(const RValue& v)
{
    QJObjectBase* obj = exactly(v, K::Object) ? v.obj : nullptr;
    return obj && obj->Kind() == ObjectKind::ScriptRef ? static_cast<CScriptRef*>(obj) : nullptr;
}

// ---- type tests ----

template <K Kind>
void is_exactly(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, exactly(pad.args()[0], Kind));
}

void F_IsHandle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, pad.args()[0].Is(K::Ref));
}

void F_IsNumeric(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    K k = pad.args()[0].Kind();
    boolean(result, k == K::Number || k == K::Int32 || k == K::Int64 || k == K::Bool || k == K::Ref);
}

void F_IsStruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    const RValue& v = pad.args()[0];
    boolean(result, exactly(v, K::Object) && v.obj != nullptr && v.obj->Kind() != ObjectKind::Instance);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, method_of(pad.args()[0]) != nullptr);
}

void F_IsCallable(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, IsMethodOrFunction(&pad.args()[0]));
}

// QJGR with the raise-suppression switch on: a failed read raises nothing, leaves no mark
// and gives 0.
double read_quietly(RValue* args, int i)
{
    bool was_ignoring = Error_IgnoreErrors();
    bool was_suppressed = Error_Suppressed();
    Error_SetIgnoreErrors(true);
    double d = QJGR(args, i);
    bool failed = Error_Suppressed() && !was_suppressed;
    Error_SetIgnoreErrors(was_ignoring);
    if (!was_suppressed) Error_ClearSuppressed();
    return failed ? 0.0 : d;
}

void F_IsNan(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    const RValue& v = pad.args()[0];
    switch (v.Kind()) {
    case K::String: {
        const char* s = RValue_GetTextOrNull(&v);
        double d;
        boolean(result, v.str == nullptr || s == nullptr || !ParseNumberString(s, &d));
        return;
    }
    case K::Array:
    case K::Undefined:
    case K::Object: boolean(result, true); return;
    default: boolean(result, std::isnan(read_quietly(pad.args(), 0)));
    }
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, std::isinf(read_quietly(pad.args(), 0)));
}

// ---- conversions ----

void F_Real(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    const RValue& v = pad.args()[0];
    value_from_real(&result, v.Is(K::Number) ? v.real : RValue_ToReal(&v));
    result.flags = 0;
}

void F_Bool(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    boolean(result, RValue_ToBool(&pad.args()[0]));
}

void F_Int64(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    value_from_int64(&result, RValue_ToInt64(&pad.args()[0]));
    result.flags = 0;
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    value_from_ptr(&result, RValue_ToPointer(&pad.args()[0]));
    result.flags = 0;
}

void F_HandleParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    std::string s = QJGS(pad.args(), 0);
    if (s.compare(0, 4, "ref ") != 0) return;
    size_t space = s.find(' ', 4);
    if (space == std::string::npos) return;
    int32_t type = RefType_FromName(s.substr(4, space - 4).c_str());
    // A type name the table does not know names nothing: refused rather than typed -1.
    if (type == -1) return;
    int32_t index = std::atoi(s.c_str() + space + 1);
    if (Reference_IsValid(type, index)) value_from_ref(&result, type, index);
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (pad.args()[0].Is(K::Unset)) {
        RaiseError("typeof : argument is unset");
        return;
    }
    text(result, RValue_KindName(&pad.args()[0]));
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("too many arguments to instanceof");
        return;
    }
    QJObjectBase* obj = object_of(args[0]);
    if (obj == nullptr) return;
    switch (obj->Kind()) {
    case ObjectKind::Instance: text(result, "instance"); return;
    case ObjectKind::Accessor: text(result, "accessor"); return;
    case ObjectKind::ScriptRef: text(result, "function"); return;
    case ObjectKind::WeakRef: text(result, "weakref"); return;
    case ObjectKind::Struct: break;
    default: return;
    }
    const char* name = obj->m_prototype ? obj->m_prototype->m_class_name : obj->m_class_name;
    if (name == nullptr) {
        text(result, obj == g_GlobalObject ? "global" : "<unknown>");
    } else if (std::strncmp(name, "knl_Script_", 11) == 0) {
        text(result, name + 11);
    } else if (std::strncmp(name, "___struct___", 12) == 0) {
        text(result, "struct");
    } else {
        text(result, name);
    }
}

// The script whose code index is n (the top flag bit aside), or null.
CScript* script_for_code(int32_t n)
{
    for (int32_t i = 0; i < Script_Count(); ++i) {
        CScript* s = Script_AtIndex(i);
        if (s && (s->m_codeIndex & 0x7FFFFFFF) == n) return s;
    }
    return nullptr;
}

// The script a function number names: below 100,000 by code index, else by table index.
CScript* script_for_number(int32_t n)
{
    if (n >= k_ScriptIdBase) return Script_AtIndex(n - k_ScriptIdBase);
    return script_for_code(n);
}

// The name of what a constructor argument calls, or null.
const char* constructor_name(RValue* args)
{
    const RValue& c = args[1];
    if (c.Is(K::Object)) {
        CScriptRef* m = c.obj && c.obj->Kind() == ObjectKind::ScriptRef ? static_cast<CScriptRef*>(c.obj) : nullptr;
        if (m == nullptr) return nullptr;
        int32_t id = Method_FunctionId(c);
        CScript* s = id >= k_ScriptIdBase ? Script_AtIndex(id - k_ScriptIdBase) : nullptr;
        return s ? s->m_name : nullptr;
    }
    int32_t n = QJGI32(args, 1);
    if (n == -1) return nullptr;
    if (n >= 0 && n < Builtin_Count()) return Builtin_Entry(n)->name;
    if (n & 0x1000000) return nullptr;
    CScript* s = script_for_number(n);
    return s ? s->m_name : nullptr;
}

void F_IsInstanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    boolean(result, false);
    const char* name = constructor_name(args);
    QJObjectBase* obj = object_of(args[0]);
    if (name == nullptr || obj == nullptr) return;
    auto same = [name](const char* other) { return other != nullptr && std::strcmp(other, name) == 0; };
    switch (obj->Kind()) {
    case ObjectKind::Struct:
        for (QJObjectBase* p = obj->m_prototype; p != nullptr; p = p->m_prototype) {
            if (same(p->m_class_name)) {
                boolean(result, true);
                return;
            }
        }
        return;
    case ObjectKind::Instance: {
        IInstanceWorld* world = Variable_InstanceWorld();
        auto* inst = static_cast<CInstance*>(obj);
        boolean(result, world && same(world->object_name(inst->m_object_index)));
        return;
    }
    case ObjectKind::Accessor: boolean(result, same("accessor")); return;
    case ObjectKind::ScriptRef: boolean(result, same("function")); return;
    case ObjectKind::WeakRef: boolean(result, same("weakref")); return;
    default: return;
    }
}

// ---- methods ----

std::unordered_map<int32_t, QJObjectBase*>& method_cache()
{
    static std::unordered_map<int32_t, QJObjectBase*> cache;
    return cache;
}

struct FirstFound {
    CInstance* inst = nullptr;
};

bool take_first(CInstance* inst, void* user)
{
    if (!Instance_IsActive(inst)) return true;
    static_cast<FirstFound*>(user)->inst = inst;
    return false;
}

// The object a context id names: self, other, the global object, one instance by id, or the
// first active instance of an object or of the room.
QJObjectBase* context_for_id(int32_t id, CInstance* self, CInstance* other)
{
    if (id == k_TargetSelf) return reinterpret_cast<QJObjectBase*>(self);
    if (id == k_TargetOther) return reinterpret_cast<QJObjectBase*>(other);
    if (id == k_TargetGlobal) return g_GlobalObject;
    IInstanceWorld* world = Variable_InstanceWorld();
    if (world == nullptr) return nullptr;
    if (id >= k_InstanceIdBase) {
        CInstance* inst = world->find_instance(id);
        return inst && Instance_IsAlive(inst) ? reinterpret_cast<QJObjectBase*>(inst) : nullptr;
    }
    FirstFound found;
    if (id >= 0) world->visit_object(id, take_first, &found);
    else if (id == k_TargetAll) world->visit_room(take_first, &found);
    return reinterpret_cast<QJObjectBase*>(found.inst);
}

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    QJObjectBase* context = nullptr;
    if (!args[0].Is(K::Undefined)) {
        if (args[0].Is(K::Object)) {
            context = args[0].obj;
        } else {
            int32_t id = QJGI32(args, 0);
            context = context_for_id(id, self, other);
            if (context == nullptr && id != -16) {
                RaiseError("Unable to find instance for id %d", id);
                return;
            }
        }
    }
    if (args[1].Is(K::Object)) {
        if (method_of(args[1]) == nullptr) return;
        int32_t id = Method_FunctionId(args[1]);
        if (id >= k_ScriptIdBase && id < k_ExtensionIdBase && Script_Exists(id)) {
            MakeMethodValue(&result, id, context);
        } else {
            value_copy_construct(&result, &args[1]);
        }
        return;
    }
    int32_t n = QJGI32(args, 1);
    if (context == nullptr) {
        auto it = method_cache().find(n);
        if (it != method_cache().end()) {
            value_from_object(&result, it->second);
            result.flags = 0;
            return;
        }
    }
    if (n == -1 || (n & 0x1000000)) return;
    int32_t id;
    if ((n & 0xFFFFFF) < Builtin_Count() && n >= 0) {
        id = n & 0xFFFFFF;
    } else {
        CScript* script = script_for_number(n);
        // A number that names neither a built-in nor a script gives undefined.
        if (script == nullptr) return;
        int32_t index = -1;
        for (int32_t i = 0; i < Script_Count(); ++i)
            if (Script_AtIndex(i) == script) index = i;
        id = k_ScriptIdBase + index;
    }
    MakeMethodValue(&result, id, context);
    if (context == nullptr && result.Is(K::Object) && result.obj) {
        method_cache()[n] = result.obj;
        AddToGlobalContainer(result.obj);
    }
}

void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 2) return;
    if (!exactly(args[1], K::Array)) {
        RaiseError("method_call : argument 1 must be an array");
        return;
    }
    RefArray* array = args[1].arr;
    int32_t L = array ? array->m_length : 0;
    int64_t offset = argc > 2 ? QJGI32(args, 2) : 0;
    int64_t length = argc > 3 ? QJGI32(args, 3) : L;
    // The range rule's variant of method_call: a backward walk from just past the end begins
    // at the last element without giving up one of its elements.
    ArrayWalk walk;
    int64_t start = offset >= 0 ? std::min<int64_t>(offset, L) : std::max<int64_t>(offset + L, 0);
    int64_t count;
    if (length >= 0) {
        count = std::min<int64_t>(length, L - start);
    } else {
        walk.step = -1;
        count = std::min<int64_t>(-length, start + 1);
        if (start == L) {
            start = L - 1;
            count = std::min<int64_t>(count, L);
        }
    }
    walk.start = int32_t(start < 0 ? 0 : start);
    walk.count = int32_t(count > 0 ? count : 0);
    std::vector<RValue*> chosen(size_t(walk.count));
    for (int32_t m = 0; m < walk.count; ++m) chosen[size_t(m)] = &array->m_items[walk.At(m)];
    Builtins_CallFunction(&result, self, other, &args[0], walk.count, chosen.data());
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (method_of(pad.args()[0]) == nullptr) return;
    value_from_ref(&result, k_RefScript, Method_GetFunctionIndex(&pad.args()[0]));
    result.flags = 0;
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    CScriptRef* m = method_of(pad.args()[0]);
    if (m == nullptr || !m->m_bound_self.Is(K::Object) || m->m_bound_self.obj == nullptr) return;
    QJObjectBase* bound = m->m_bound_self.obj;
    if (bound->Kind() == ObjectKind::Instance) {
        value_from_real(&result, static_cast<CInstance*>(bound)->m_id);
    } else {
        value_from_object(&result, bound);
    }
    result.flags = 0;
}

// ---- weak references ----

void F_WeakRefCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("incorrect number of arguments to weak_ref_create");
        return;
    }
    QJObjectBase* target = object_of(args[0]);
    if (target == nullptr) {
        RaiseError("invalid argument passed to weak_ref_create");
        return;
    }
    value_from_object(&result, WeakRef_Create(target));
    result.flags = 0;
}

CWeakRef* weak_ref_of(const RValue& v)
{
    QJObjectBase* obj = object_of(v);
    return obj && obj->Kind() == ObjectKind::WeakRef ? static_cast<CWeakRef*>(obj) : nullptr;
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (CWeakRef* ref = weak_ref_of(args[0])) boolean(result, ref->Target() != nullptr);
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || argc > 3) {
        RaiseError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (!args[0].Is(K::Array)) {
        RaiseError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefArray* array = args[0].arr;
    if (array == nullptr || array->m_items == nullptr) {
        RaiseError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int64_t L = array->m_length;
    int64_t o = argc > 1 ? QJGI32(args, 1) : 0;
    int64_t c = argc > 2 ? QJGI32(args, 2) : L;
    int64_t start = o > 0 ? o : 0;
    if (start >= L) return;
    // A negative offset does not count from the end here: it shortens the count.
    int64_t n = o >= 0 ? c : c + o;
    if (start + n >= L) n = L - start;
    if (n <= 0) return;
    bool any_alive = false;
    bool all_refs = true;
    for (int64_t i = start; i < start + n; ++i) {
        CWeakRef* ref = weak_ref_of(array->m_items[i]);
        if (ref == nullptr) all_refs = false;
        else if (ref->Target() != nullptr) any_alive = true;
    }
    if (all_refs) boolean(result, any_alive);
}

ReferenceCheck g_reference_check = nullptr;

const BuiltinFunction k_types_builtins[] = {
    // registered 1-22
    {"is_bool", is_exactly<K::Bool>, 1},
    {"is_real", is_exactly<K::Number>, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", is_exactly<K::String>, 1},
    {"is_array", is_exactly<K::Array>, 1},
    {"is_undefined", is_exactly<K::Undefined>, 1},
    {"is_int32", is_exactly<K::Int32>, 1},
    {"is_int64", is_exactly<K::Int64>, 1},
    {"is_ptr", is_exactly<K::Ptr>, 1},
    {"is_struct", F_IsStruct, 1},
    {"is_callable", F_IsCallable, 1},
    {"is_handle", F_IsHandle, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"method_call", F_MethodCall, -1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNan, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},
    {"is_instanceof", F_IsInstanceof, 2},
    // registered 116-117
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    // registered 119-121
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"handle_parse", F_HandleParse, 1},
    // registered 176-178
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

// The group's order as slices of the six tables: {table, first row, row count}.
struct Slice {
    BuiltinTable (*table)();
    int32_t first;
    int32_t count;
};
BuiltinTable types_table() { return {k_types_builtins, int32_t(sizeof k_types_builtins / sizeof k_types_builtins[0])}; }

const Slice k_order[] = {
    {types_table, 0, 22},                       // type tests, methods         1-22
    {MathGroup_ArrayTable, 0, 26},              // arrays                      23-48
    {MathGroup_ArrayHigherOrderTable, 0, 2},    // array_create_ext, find      49-50
    {MathGroup_ArrayTable, 26, 3},              // array searches              51-53
    {MathGroup_ArrayHigherOrderTable, 2, 9},    // callbacks                   54-62
    {MathGroup_ArrayTable, 29, 8},              // sets, reversal, owner       63-70
    {MathGroup_MathsTable, 0, 45},              // random, rounding, trig      71-115
    {types_table, 22, 2},                       // real, bool                  116-117
    {MathGroup_StringTable, 0, 1},              // string                      118
    {types_table, 24, 3},                       // int64, ptr, handle_parse    119-121
    {MathGroup_StringTable, 1, 5},              // string_format .. length     122-126
    {MathGroup_StringSearchTable, 0, 4},        // positions                   127-130
    {MathGroup_StringTable, 6, 14},             // copy .. lettersdigits       131-144
    {MathGroup_StringSearchTable, 4, 3},        // replace, count              145-147
    {MathGroup_StringTable, 20, 2},             // hash_to_newline, ext        148-149
    {MathGroup_StringSearchTable, 7, 12},       // trim .. foreach             150-161
    {MathGroup_MathsTable, 45, 14},             // points, dot products, eps   162-175
    {types_table, 27, 3},                       // weak references             176-178
};

} // namespace

BuiltinTable MathGroup_TypesTable() { return types_table(); }

void Math_RegisterBuiltins()
{
    // Registration runs once per start-up pass; cached methods of an earlier pass belonged to
    // a collector that has since been torn down.
    MethodCache_Clear();
    for (const Slice& slice : k_order) {
        BuiltinTable table = slice.table();
        for (int32_t i = slice.first; i < slice.first + slice.count && i < table.count; ++i) {
            const BuiltinFunction& row = table.rows[i];
            Builtin_Register(row.name, row.function, row.argc, false);
        }
    }
}

void MethodCache_Clear() { method_cache().clear(); }

int32_t Method_GetFunctionIndex(const RValue* method)
{
    if (method_of(*method) == nullptr) return -1;
    int32_t id = Method_FunctionId(*method);
    if (id >= k_ScriptIdBase && id < k_ExtensionIdBase) return Script_Exists(id) ? id : -1;
    return id >= 0 && id < Builtin_Count() ? id : -1;
}

void Reference_SetCheck(ReferenceCheck check) { g_reference_check = check; }
ReferenceCheck Reference_Check() { return g_reference_check; }

bool Reference_IsValid(int32_t type_code, int32_t index)
{
    uint32_t family = uint32_t(type_code) >> 24;
    bool asked = family == 0x01 || family == 0x02;
    switch (type_code) {
    case k_RefInstance:
    case k_RefDbgRef:
    case k_RefParticleSystemInstance:
    case k_RefParticleType:
    case k_RefBuffer:
    case k_RefVertexBuffer:
    case k_RefVertexFormat:
    case k_RefSurface:
    case k_RefTimeSource: asked = true; break;
    default: break;
    }
    if (!asked) return true;
    return g_reference_check != nullptr && g_reference_check(type_code, index);
}
