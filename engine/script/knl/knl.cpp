// The game-script layer: slot resolution, values and their operators, members, elements,
// literals, frames and thrown values, all over the script runtime's registries and calls.
#include "engine/script/knl/knl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/operators.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/trace.h"
#include "engine/core/value_text.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"
#include "engine/script/script_table.h"
#include "engine/script/instance_world.h"
#include "engine/script/variable_access.h"
#include "engine/script/with_iterator.h"
#include "engine/script/knl/knl_args.h"
#include "engine/script/knl/knl_methods.h"
#include "engine/script/variable_names.h"

namespace knl {

static_assert(Member::k_NoElement == k_NoArrayIndex, "the layer's no-element index is the runtime's");
static_assert(Member::k_FirstVariableId == k_VariableIdBase, "the layer's first variable id is the runtime's");

const detail::InstanceAccessors* detail::g_instance_accessor_table = nullptr;
uint32_t detail::g_instance_accessor_count = 0;

namespace {

Var* g_vars = nullptr;
Fn* g_fns = nullptr;
CInstance* current_self() { return g_TraceHead != nullptr ? g_TraceHead->self : nullptr; }
CInstance* current_other() { return g_TraceHead != nullptr ? g_TraceHead->other : nullptr; }

// A method value with a native body or a function id, bound to self.
Value bound_copy(const Value& method, QJObjectBase* self)
{
    auto* ref = static_cast<CScriptRef*>(method.object());
    RValue out;
    if (ref->m_native != nullptr) {
        MakeNativeMethodValue(&out, ref->m_native, self);
    } else {
        MakeMethodValue(&out, RValue_ToInt32(&ref->m_function), self);
    }
    return Value::Adopt(out);
}

bool is_unbound_method(const Value& v)
{
    QJObjectBase* obj = v.object();
    if (obj == nullptr || obj->Kind() != ObjectKind::ScriptRef) return false;
    auto* ref = static_cast<CScriptRef*>(obj);
    return !ref->m_bound_self.Is(RValueKind::Object);
}

} // namespace

// ---- slots ----

Var::Var(const char* name) : m_name(name)
{
    m_next = g_vars;
    if (g_vars) g_vars->m_prev = this;
    g_vars = this;
}

Var::~Var()
{
    if (m_prev) m_prev->m_next = m_next;
    else g_vars = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

void Var::unresolved() const { RaiseError("variable %s used before its slot was resolved", m_name); }

Fn::Fn(const char* name) : m_name(name)
{
    m_next = g_fns;
    if (g_fns) g_fns->m_prev = this;
    g_fns = this;
}

Fn::~Fn()
{
    if (m_prev) m_prev->m_next = m_next;
    else g_fns = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

void Fn::unresolved() const
{
    // Start-up has looked the name up and found nothing: the call names no built-in, script or
    // extension function, which says more than a slot that is merely not resolved yet.
    if (m_id == k_NoFunction) RaiseError("no function called %s", m_name);
    else RaiseError("function %s used before its slot was resolved", m_name);
}

Value Fn::call(const Value* args, int argc) const
{
    ArgPointers pointers(args, argc);
    return call_argv(pointers.data(), argc);
}

void Fn::call_by_id(RValue& result, RValue** argv, int argc) const
{
    const int32_t function_id = id();
    const TraceFrame* frame = g_TraceHead;
    CInstance* self = frame ? frame->self : nullptr;
    CInstance* other = frame ? frame->other : nullptr;
    if (function_id < k_ScriptIdBase) {
        // A built-in's id is its index: straight to the built-in call.
        Builtin_Call(self, other, result, argc, function_id, argv);
    } else if (m_script != nullptr) {
        CodeProfileSection section(k_ProfileKindCode, m_code);
        m_script(self, other, result, argc, argv);
    } else {
        Code_CallFunctionId(self, other, result, argc, function_id, argv);
    }
}

Value Fn::method() const
{
    RValue out;
    MakeMethodValue(&out, id(), nullptr);
    return Value::Adopt(out);
}

int32_t FunctionIdOf(const char* name)
{
    // Scripts first, so that they hide built-ins of the same name; the data file may list a
    // script under its plain name or its compiled name ("knl_Script_" + name), and a caller
    // may use either.
    int32_t id = Script_FindByName(name);
    if (id < 0 && !Code_FindFunctionId(name, &id) && std::strncmp(name, "knl_Script_", 11) == 0)
        Code_FindFunctionId(name + 11, &id);
    return id < 0 ? -1 : id;
}

int32_t VariableIdOf(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }

namespace {
// async_load and event_data sit in the instance table but hold one engine-wide map index
// each, which their getters read whatever self is: they read like the global built-ins.
int32_t g_async_load_id = -1;
int32_t g_event_data_id = -1;

using detail::InstanceAccessors;
std::vector<InstanceAccessors> g_instance_accessors;

const InstanceAccessors* instance_accessors_of_id(int32_t id)
{
    return uint32_t(id) < g_instance_accessors.size() ? &g_instance_accessors[size_t(id)] : nullptr;
}

const InstanceAccessors* instance_accessors(QJObjectBase* object, int32_t id)
{
    if (object == nullptr || uint32_t(id) >= g_instance_accessors.size() || object->Kind() != ObjectKind::Instance)
        return nullptr;
    return &g_instance_accessors[size_t(id)];
}
} // namespace

void Fn::link_script()
{
    CScript* script = m_id >= k_ScriptIdBase && m_id < k_ExtensionIdBase ? Script_AtIndex(m_id - k_ScriptIdBase) : nullptr;
    m_script = script != nullptr ? script->m_compiledFunction : nullptr;
    m_code = script != nullptr ? script->m_codeIndex & 0x7FFFFFFF : -1;
}

void LinkScripts()
{
    for (Fn* f = g_fns; f != nullptr; f = f->m_next) f->link_script();
}

int ResolveSlots()
{
    g_async_load_id = BuiltinVar_Find("async_load");
    g_event_data_id = BuiltinVar_Find("event_data");
    g_instance_accessors.assign(size_t(std::max(0, BuiltinVar_InstanceBoundary())), InstanceAccessors{});
    for (int32_t id = 0; id < int32_t(g_instance_accessors.size()); ++id) {
        if (id == g_async_load_id || id == g_event_data_id) continue;
        g_instance_accessors[size_t(id)] = {BuiltinVar_GetterOf(id), BuiltinVar_SetterOf(id), BuiltinVar_FieldOf(id)};
    }
    detail::g_instance_accessor_table = g_instance_accessors.data();
    detail::g_instance_accessor_count = uint32_t(g_instance_accessors.size());
    for (Var* v = g_vars; v != nullptr; v = v->m_next) {
        v->m_id = VariableIdOf(v->m_name);
        v->m_hash = CHashMap::HashOf(v->m_id);
        v->m_accessors = instance_accessors_of_id(v->m_id);
    }
    int missing = 0;
    // Several slots may share a name (one per file that calls it); each missing name is
    // named once.
    std::set<std::string> reported;
    for (Fn* f = g_fns; f != nullptr; f = f->m_next) {
        int32_t id = FunctionIdOf(f->m_name);
        f->m_id = id < 0 ? Fn::k_NoFunction : id;
        f->link_script();
        if (id < 0 && reported.insert(f->m_name).second) {
            DebugConsole().Output("knl: no function called %s\n", f->m_name);
            ++missing;
        }
    }
    return missing;
}

// ---- values ----


Value Value::Ref(int32_t type, int32_t index)
{
    Value out;
    value_from_ref(&out.m_v, type, index);
    out.m_v.flags = 0;
    return out;
}

Value Value::Object(QJObjectBase* object)
{
    Value out;
    if (object != nullptr) value_from_object(&out.m_v, object);
    return out;
}

namespace detail {
void add_ref(RValue v)
{
    RValue copy = v;
    copy_value_ref(&copy, &v);
}
void release(RValue v) { release_value_ref(&v); }
RValue assign(RValue dst, RValue src)
{
    add_ref(src);
    release(dst);
    return src;
}
RValue replace(RValue dst, RValue src)
{
    release(dst);
    return src;
}
int32_t to_int(RValue v) { return RValue_ToInt32(&v); }
bool truthy(RValue v) { return RValue_ToBool(&v); }
double real(RValue v) { return RValue_ToReal(&v); }
namespace {
// A runtime operation that changes its left cell in place, done on a copy that is answered.
RValue changed(RValue* (*op)(RValue*, const RValue*), RValue l, const RValue& r)
{
    op(&l, &r);
    return l;
}
RValue changed(RValue* (*op)(RValue*), RValue v)
{
    op(&v);
    return v;
}
} // namespace
RValue add_assign(RValue l, RValue r) { return changed(value_add_assign, l, r); }
RValue sub_assign(RValue l, RValue r) { return changed(value_sub_assign, l, r); }
RValue mul_assign(RValue l, RValue r) { return changed(value_mul_assign, l, r); }
RValue div_assign(RValue l, RValue r) { return changed(value_div_assign, l, r); }
RValue mod_assign(RValue l, RValue r) { return changed(value_mod_assign, l, r); }
RValue increment(RValue v) { return changed(value_increment, v); }
RValue decrement(RValue v) { return changed(value_decrement, v); }
bool equals(RValue l, RValue r) { return value_equals(&l, &r); }
bool less(RValue l, RValue r) { return value_less(&l, &r); }
bool less_equal(RValue l, RValue r) { return value_less_equal(&l, &r); }
bool greater(RValue l, RValue r) { return value_greater(&l, &r); }
bool greater_equal(RValue l, RValue r) { return value_greater_equal(&l, &r); }
} // namespace detail
std::string Value::text() const { return RValue_TextOf(&m_v); }


Value Value::at(int index) const
{
    RValue copy;
    value_copy_construct(&copy, &m_v);
    Value holder = Adopt(copy);
    return holder[index].get();
}

Value Value::call(const Value* args, int argc) const
{
    ArgPointers pointers(args, argc);
    RValue result;
    value_from_undefined(&result);
    CallMethodValue(current_self(), current_other(), result, argc, m_v, pointers.data());
    return Adopt(result);
}


RValue binary_slow(RValue* (*op)(RValue*, const RValue*, const RValue*), RValue l, RValue r)
{
    // Made a value while the operator runs, so that a thrown error lets go of what it holds.
    Value out;
    op(&out.raw(), &l, &r);
    return out.release_cell();
}

Value join_literal(const char* literal, size_t n, const Value& text, bool literal_first)
{
    const RValue& cell = text.raw();
    // Texts near the string size limit take the general addition, which reports it.
    if (cell.Is(RValueKind::String) && cell.str != nullptr && cell.str->m_text != nullptr && n < 0x10000 &&
        cell.str->Length() < 0x7FFE0000) {
        RValue out;
        const RefString& own = *cell.str;
        if (literal_first) RValue_InitStringJoin(&out, literal, int32_t(n), own.m_text, own.Length());
        else RValue_InitStringJoin(&out, own.m_text, own.Length(), literal, int32_t(n));
        // The general addition's result carries the flags of its left operand.
        out.flags = literal_first ? 0 : cell.flags;
        return Value::Adopt(out);
    }
    return literal_first ? Value(literal) + text : text + Value(literal);
}

bool EqualsText(const Value& v, const char* text)
{
    if (v.is_string()) return std::strcmp(RValue_GetTextOrEmpty(&v.raw()), text) == 0;
    return v == Value(text);
}

Value operator-(const Value& v)
{
    RValue out;
    value_from_undefined(&out);
    real_sub_value(&out, 0.0, &v.raw());
    return Value::Adopt(out);
}

// ---- members and elements ----

namespace {
bool is_instance(const QJObjectBase* object) { return object->Kind() == ObjectKind::Instance; }
bool reads_engine_state(int32_t id)
{
    return BuiltinVar_IsGlobal(id) || (id >= 0 && (id == g_async_load_id || id == g_event_data_id));
}
} // namespace


namespace {
// The live instance a target value names by its id (a number or an instance reference of an
// id), or null for every other target, which takes the general path with its own rules.
CInstance* instance_named(const RValue& target)
{
    int32_t number;
    switch (target.Kind()) {
    case RValueKind::Number:
        if (!(target.real >= k_InstanceIdBase && target.real < 2147483648.0)) return nullptr;
        number = int32_t(target.real);
        break;
    case RValueKind::Int32: number = target.v32; break;
    case RValueKind::Int64: number = int32_t(target.v64); break;
    case RValueKind::Ref:
        if (Ref_Type(target.v64) != k_RefInstance) return nullptr;
        number = Ref_Index(target.v64);
        break;
    default: return nullptr;
    }
    if (number < k_InstanceIdBase) return nullptr;
    CInstance* inst = FindInstanceById(number);
    return inst != nullptr && Instance_IsAlive(inst) ? inst : nullptr;
}

// Whether copy_plain_cell copies the cell as it lies, with nothing to check or stamp: no struct
// (which may be an accessor), array, accessor or unset cell.
inline bool plain_kind(const RValue* cell)
{
    return !cell->Is(RValueKind::Object) && !cell->Is(RValueKind::Array) && !cell->Is(RValueKind::Accessor) &&
           !cell->Is(RValueKind::Unset);
}

// A variable's cell copied whole, as the general read ends up copying it: a struct that is no
// accessor, an array (stamped as a read stamps it), or any other value but an accessor property
// or an unset cell. False leaves the read to the general path.
bool copy_plain_cell(const RValue* cell, Value* out)
{
    if (cell->Is(RValueKind::Object)) {
        if (Value_AccessorObject(cell) != nullptr) return false;
    } else if (cell->Is(RValueKind::Array)) {
        if (cell->arr == nullptr) return false;
        if (cell->arr->m_owner == 0 && g_ArrayCopyOnWrite) cell->arr->m_owner = g_ArrayCurrentOwner;
    } else if (cell->Is(RValueKind::Accessor) || cell->Is(RValueKind::Unset)) {
        return false;
    }
    *out = Value(*cell);
    return true;
}
} // namespace

RValue* detail::find_member_and_hint(const CHashMap* map, int32_t id, int32_t* hint)
{
    int32_t at = map->FindPosition(id);
    if (at < 0) return nullptr;
    *hint = at;
    return map->m_entries[at].value;
}

Value Member::get_general() const
{
    // A game variable of the global object holding a plain value is copied from its cell, as
    // get_at would copy it after finding the same cell.
    if (m_via == Via::Global && m_id >= k_FirstVariableId && g_GlobalObject != nullptr) {
        const RValue* cell = g_GlobalObject->FindMemberById(m_id);
        if (cell != nullptr && plain_kind(cell)) return Value(*cell);
    }
    if (m_id >= k_FirstVariableId && m_via == Via::Object && m_object != nullptr) {
        // The object's own cell is looked up once and copied as get_at would copy it after
        // looking it up again; an unset cell reads as undefined. An accessor, and a variable the
        // object lacks, take the general path.
        if (const RValue* cell = own_cell()) {
            if (cell->Is(RValueKind::Unset)) return Value();
            // A text, a reference or any other plain value is copied straight into the result,
            // as copy_plain_cell copies it, without a second copy out of a local.
            if (plain_kind(cell)) return Value(*cell);
            if (Value copied; copy_plain_cell(cell, &copied)) return copied;
        }
    }
    if (const detail::InstanceAccessors* a = instance_builtin(); a != nullptr && a->get != nullptr)
        return detail::read_instance_builtin(static_cast<CInstance*>(m_object), a->get);
    return get_at(k_NoElement);
}

RValue Member::get_general_cell() const { return get_general().release_cell(); }

RValue detail::read_instance_builtin_cell(CInstance* inst, BuiltinVarGetter get)
{
    return read_instance_builtin(inst, get).release_cell();
}

Value detail::read_instance_builtin(CInstance* inst, BuiltinVarGetter get)
{
    RValue out;
    value_init_unset(&out);
    if (!get(inst, Member::k_NoElement, &out) || out.Is(RValueKind::Unset)) value_from_undefined(&out);
    return Value::Adopt(out);
}

Value Member::get_at(int32_t index) const
{
    RValue out;
    // A game variable read whole from the object that holds it (the object, the global object,
    // or an instance named by its id, which is found once): copied where it lies, as the general
    // path ends up doing, when the holder has it and it is no accessor property; an array gets
    // the copy-on-write stamp a read gives it. A variable the holder lacks, an unset global, a
    // missing instance and elements keep the general path, with its errors.
    if (index == k_NoElement && m_id >= k_FirstVariableId) {
        QJObjectBase* holder = nullptr;
        bool global = m_via == Via::Global;
        if (m_via == Via::Object) {
            holder = m_object;
        } else if (m_via == Via::Number) {
            if (m_target.to_int() == k_TargetGlobal) global = true;
            else holder = instance_named(m_target.raw());
        }
        if (global) holder = g_GlobalObject;
        // The object's own cell is found where the slot hint points, as the plain reads find it.
        const RValue* cell = nullptr;
        if (holder != nullptr) cell = m_via == Via::Object ? own_cell() : holder->FindMemberById(m_id);
        if (cell != nullptr && plain_kind(cell)) return Value(*cell);
        if (Value copied; cell != nullptr && copy_plain_cell(cell, &copied)) return copied;
    }
    // A built-in variable of an instance named by its id goes straight to its getter, when the
    // getter answers.
    if (m_via == Via::Number && index == k_NoElement && m_id >= 0 && !reads_engine_state(m_id)) {
        if (CInstance* inst = instance_named(m_target.raw())) {
            if (const InstanceAccessors* a = instance_accessors(inst, m_id); a != nullptr && a->get != nullptr) {
                value_init_unset(&out);
                if (a->get(inst, index, &out) && !out.Is(RValueKind::Unset)) return Value::Adopt(out);
                free_value(&out);
            }
        }
    }
    if (m_via == Via::Object) {
        if (const InstanceAccessors* a = instance_accessors(m_object, m_id); a != nullptr && a->get != nullptr) {
            value_init_unset(&out);
            if (!a->get(static_cast<CInstance*>(m_object), index, &out) || out.Is(RValueKind::Unset))
                value_from_undefined(&out);
            return Value::Adopt(out);
        }
    }
    value_from_undefined(&out);
    if (reads_engine_state(m_id)) {
        // Engine state (room, score, event_type, async_load ...): one value, whichever target
        // names it.
        BuiltinVar_Get(current_self(), m_id, index, &out);
    } else {
        switch (m_via) {
        case Via::Object:
            // An instance's own built-in variable (x, y, speed ...) goes straight to its getter.
            if (m_object != nullptr && is_instance(m_object) && m_id >= 0 && m_id < BuiltinVar_InstanceBoundary()) {
                if (!BuiltinVar_Get(static_cast<CInstance*>(m_object), m_id, index, &out)) value_from_undefined(&out);
            } else if (!Variable_GetFromObject(m_object, m_id, index, &out)) {
                value_from_undefined(&out);
            }
            break;
        case Via::Number:
            if (m_target.to_int() == k_TargetGlobal) {
                Variable_GetGlobal(m_id, index, &out);
            } else {
                Variable_GetFromTarget(m_target.raw(), m_id, index, &out, current_self(), current_other());
            }
            break;
        case Via::Global: Variable_GetGlobal(m_id, index, &out); break;
        }
    }
    if (out.Is(RValueKind::Unset)) value_from_undefined(&out);
    return Value::Adopt(out);
}

void Member::set_at(int32_t index, const Value& v) const
{
    // inst.name = v with the instance named by its id: written as a member of the instance, as
    // the general path writes it once it has found the instance.
    if (m_via == Via::Number && !BuiltinVar_IsGlobal(m_id)) {
        if (CInstance* inst = instance_named(m_target.raw())) {
            Member(inst, m_id).set_at(index, v);
            return;
        }
    }
    RValue* value = const_cast<RValue*>(&v.raw());
    // Writes into managed objects are checked on the general path.
    if (m_via == Via::Object && !managed_guard_on()) {
        if (const InstanceAccessors* a = instance_accessors(m_object, m_id); a != nullptr && a->set != nullptr) {
            a->set(static_cast<CInstance*>(m_object), index, value);
            return;
        }
    }
    if (BuiltinVar_IsGlobal(m_id)) {
        if (!BuiltinVar_IsWritable(m_id)) {
            RaiseError("unable to set built in variable %s\n", BuiltinVar_GetName(m_id));
            return;
        }
        BuiltinVar_Set(current_self(), m_id, index, value);
        return;
    }
    switch (m_via) {
    case Via::Object: Variable_SetOnObject(m_object, m_id, index, value); break;
    case Via::Number: {
        int32_t number = m_target.to_int();
        if (number == k_TargetSelf) Variable_SetOnObject(current_self(), m_id, index, value);
        else if (number == k_TargetOther) Variable_SetOnObject(current_other(), m_id, index, value);
        else if (number == k_TargetGlobal) GlobalVar_Set(m_id, index, value);
        else Variable_SetOnId(number, m_id, index, value);
        break;
    }
    case Via::Global: GlobalVar_Set(m_id, index, value); break;
    }
}

void Member::compound_member_slow(Member l, Compound op, Member r)
{
    const Value right = r.get();
    switch (op) {
    case Compound::Add: l += right; return;
    case Compound::Sub: l -= right; return;
    case Compound::Mul: l *= right; return;
    }
}

void Member::compound_slow(Compound op, const Value& r)
{
    // A number in an instance's own built-in variable (x += 4) is read through its getter and
    // written through its setter, as the general path below does, without values on the way.
    if (const detail::InstanceAccessors* a = instance_builtin(); a != nullptr && a->get != nullptr &&
                                                                 a->set != nullptr && detail::is_number(r.raw()) &&
                                                                 !managed_guard_on()) {
        auto* inst = static_cast<CInstance*>(m_object);
        RValue current;
        value_init_unset(&current);
        if (a->get(inst, k_NoElement, &current) && detail::is_number(current)) {
            const double right = r.raw().real;
            current.real = applied(op, current.real, right);
            a->set(inst, k_NoElement, &current);
            return;
        }
        free_value(&current);
    }
    const Value current = get();
    switch (op) {
    case Compound::Add: *this = current + r; return;
    case Compound::Sub: *this = current - r; return;
    case Compound::Mul: *this = current * r; return;
    }
}

namespace {

// The object that holds a member named through its target: the object itself, the global
// object, or the running self or other; null for an instance id or all.
QJObjectBase* holder_of(Member::Via via, QJObjectBase* object, const Value& target)
{
    if (via == Member::Via::Object) return object;
    if (via == Member::Via::Global || target.to_int() == k_TargetGlobal) return g_GlobalObject;
    if (target.to_int() == k_TargetSelf) return current_self();
    if (target.to_int() == k_TargetOther) return current_other();
    return nullptr;
}

// Whether the member's nearest holder of its name (the object, then its prototypes, as a write
// to the member finds it) holds an accessor property there.
bool accessor_member(QJObjectBase* holder, int32_t id)
{
    for (QJObjectBase* o = holder; o != nullptr; o = o->m_prototype)
        if (const RValue* cell = o->FindMemberById(id)) return Value_AccessorObject(cell) != nullptr;
    return false;
}

}  // namespace

RValue* Member::cell_for_write() const
{
    QJObjectBase* object = holder_of(m_via, m_object, m_target);
    if (object == nullptr) {
        RaiseError("unable to write an element of variable %s of that target", Variable_GetName(0, m_id));
        return nullptr;
    }
    return object_get_var_for_write(object, m_id);
}

Element Member::operator[](int index) const { return Element(this, index); }
Element Member::operator[](const Value& index) const { return Element(this, index.to_int()); }
Element Element::operator[](const Value& index) const { return Element(this, index.to_int()); }

Value Element::get_slow() const
{
    // Elements of built-in array variables and of accessor properties (a bus's effects) go
    // through the variable's own indexed access, which reaches the engine.
    if (m_member && (m_member->builtin_id() ||
                     accessor_member(holder_of(m_member->m_via, m_member->m_object, m_member->m_target), m_member->m_id)))
        return m_member->get_at(m_index);
    // A local array is read where it lies; a member's or an outer element's is a copy.
    if (m_local != nullptr) {
        RValue* element = value_array_get(&m_local->raw(), m_index);
        if (element == nullptr || element == &m_local->raw()) return Value();
        return Value(*element);
    }
    Value container = m_member ? m_member->get() : m_outer->get();
    RValue* element = value_array_get(&container.raw(), m_index);
    if (element == nullptr || element == &container.raw()) return Value();
    return Value(*element);
}

RValue* Element::container_for_write() const
{
    if (m_local) return &m_local->raw();
    if (m_member) return m_member->cell_for_write();
    RValue* outer = m_outer->container_for_write();
    return outer ? RValue_ArrayElementForWrite(outer, m_outer->m_index) : nullptr;
}

Element& Element::assign_slow(const Value& v)
{
    if (m_member && (m_member->builtin_id() ||
                     accessor_member(holder_of(m_member->m_via, m_member->m_object, m_member->m_target), m_member->m_id))) {
        m_member->set_at(m_index, v);
        return *this;
    }
    RValue* cell = container_for_write();
    if (cell != nullptr && !RefArray_StorePlain(cell, m_index, &v.raw()))
        SetIndexedValue(cell, const_cast<RValue*>(&v.raw()), current_self(), m_index);
    return *this;
}

Member Target::operator[](const Var& var) const
{
    if (number == k_TargetGlobal) return Member(Member::Via::Global, Value(), var.id());
    return Member(Member::Via::Number, Value(number), var.id());
}

// ---- literals ----

bool GlobalExists(const Var& var)
{
    const int32_t id = var.id();
    if (id < 0 || g_GlobalObject == nullptr) return false;
    RValue value;
    value_from_undefined(&value);
    const bool read = id < k_VariableIdBase ? BuiltinVar_Get(nullptr, id, k_NoArrayIndex, &value)
                                            : Variable_GetFromObject(g_GlobalObject, id, k_NoArrayIndex, &value);
    const bool exists = read && !value.Is(RValueKind::Unset);
    free_value(&value);
    return exists;
}

RValue detail::struct_cell(std::initializer_list<Field> fields)
{
    RValue out;
    RValue_NewStruct(&out);
    Value result = Value::Adopt(out);
    QJObjectBase* object = result.object();
    for (const Field& field : fields) {
        Value value = is_unbound_method(field.value) ? bound_copy(field.value, object) : field.value;
        Variable_SetOnObject(object, field.var.id(), k_NoArrayIndex, &value.raw());
    }
    return result.release_cell();
}

RValue detail::array_cell(std::initializer_list<Value> items)
{
    RValue out;
    out.arr = RefArray_Create();
    out.flags = 0;
    out.kind = uint32_t(RValueKind::Array);
    Value result = Value::Adopt(out);
    // Literals are filled with no copy-on-write owner, as compiled array literals are.
    uint64_t saved_owner = g_ArrayCurrentOwner;
    g_ArrayCurrentOwner = 0;
    // Room for every item at once, as a literal of known length is made in one block.
    RefArray_EnsureLength(result.raw().arr, int32_t(items.size()));
    int index = 0;
    for (const Value& item : items)
        SetIndexedValue(&result.raw(), const_cast<RValue*>(&item.raw()), nullptr, index++);
    g_ArrayCurrentOwner = saved_owner;
    return result.release_cell();
}

Value Method(MethodBody body)
{
    RValue out;
    MakeNativeMethodValue(&out, body, nullptr);
    return Value::Adopt(out);
}

Value Bind(const Value& method, const Value& self)
{
    QJObjectBase* obj = method.object();
    if (obj == nullptr || obj->Kind() != ObjectKind::ScriptRef) {
        RaiseError("argument is not a method, unable to call");
        return Value();
    }
    return bound_copy(method, self.object());
}

MethodBody MethodNativeBody(const Value& method, CInstance** bound_instance)
{
    QJObjectBase* obj = method.object();
    if (obj == nullptr || obj->Kind() != ObjectKind::ScriptRef) return nullptr;
    auto* ref = static_cast<CScriptRef*>(obj);
    if (bound_instance != nullptr) {
        QJObjectBase* self = ref->m_bound_self.Is(RValueKind::Object) ? ref->m_bound_self.obj : nullptr;
        auto* inst = self != nullptr && self->Kind() == ObjectKind::Instance ? static_cast<CInstance*>(self) : nullptr;
        *bound_instance = Instance_IsInstance(inst) ? inst : nullptr;
    }
    return ref->m_native;
}

QJObjectBase* MethodBoundObject(const Value& method)
{
    QJObjectBase* obj = method.object();
    if (obj == nullptr || obj->Kind() != ObjectKind::ScriptRef) return nullptr;
    const RValue& self = static_cast<CScriptRef*>(obj)->m_bound_self;
    return self.Is(RValueKind::Object) ? self.obj : nullptr;
}

// ---- frames ----

void Frame::line(int32_t n) { m_trace.line = n; }

Value Frame::self() const { return Value::Object(m_trace.self); }
Value Frame::other() const { return Value::Object(m_trace.other); }



// ---- thrown values ----

void Throw(const Value& v) { throw QJKNLException(v.raw()); }

} // namespace knl
