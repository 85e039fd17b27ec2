// Stack and variable instructions: push of constants, strings and variables of every selector,
// stores, discarding, duplication and the swap modes.
#include <cstring>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtins_variable.h"
#include "engine/script/calls.h"
#include "engine/script/code_entries.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

namespace {

constexpr int32_t k_none = k_NoIndex;

// The id of "argument_relative"; "argument" follows it and "argument0".. after that.
int32_t argument_base()
{
    static int32_t base = -2;
    if (base == -2) base = BuiltinVar_Find("argument_relative");
    return base;
}

struct VarRef {
    int32_t id = -1;
    int32_t index = k_none;
    int32_t selector = 0;
    bool array_ref = false;   // bit 28
    bool grow = false;        // bits 31 and 28
};

// Reads the variable operand and pops what it asks for: the index (on top), then the selector.
uint8_t* read_ref(uint32_t word, uint8_t* sp, const uint8_t* operand, bool push, VarRef* r)
{
    if (!(VM_Opcode(word) & k_VMOperandBit)) {
        r->selector = VM_Immediate(word);
        return sp;
    }
    const uint32_t ref = vm::read<uint32_t>(operand);
    r->id = int32_t(ref & 0x07FFFFFF);
    const bool scalar = (ref & 0x80000000u) != 0;
    r->array_ref = (ref & (1u << 28)) != 0;
    r->grow = scalar && r->array_ref;
    if (!scalar || (push && r->grow)) {
        r->index = vm::read<int32_t>(sp);
        sp += 4;
    }
    if (ref & (1u << 29)) {
        r->selector = VM_Immediate(word);
    } else {
        r->selector = vm::read<int32_t>(sp);
        sp += 4;
    }
    if (ref & (1u << 30)) r->selector += 100000;
    return sp;
}

const char* var_name(int32_t id)
{
    const char* n = Variable_GetName(0, id);
    return n != nullptr ? n : "<unknown variable>";
}

QJObjectBase* statics_of(VMContext* c)
{
    if (c->code == nullptr) return nullptr;
    if (c->code->m_statics == nullptr) c->code->m_statics = NewStaticsObject();
    return c->code->m_statics;
}

// The target values a reference consumed from the stack (one for -9, two for -10), copied out:
// the stack packs 4-byte entries, so a value on it need not be 8-byte aligned.
RValue* stack_targets(uint8_t* sp, int32_t selector, RValue (&buf)[2])
{
    const size_t bytes = selector == -9 ? 16 : selector == -10 ? 32 : 0;
    if (bytes == 0) return vm::value_at(sp);
    std::memcpy(static_cast<void*>(buf), sp, bytes);
    return buf;
}

// The object a stack-top target names, or null (after the error) when it names none.
QJObjectBase* resolve_target(const RValue& target, int32_t id, int32_t index, bool* handled)
{
    *handled = false;
    switch (target.Kind()) {
    case RValueKind::Ptr:
    case RValueKind::Object: return target.obj;
    case RValueKind::Undefined:
    case RValueKind::Unset:
        if (VM_BadRefsIgnored()) {
            *handled = true;
            return nullptr;
        }
        if (target.Kind() == RValueKind::Unset) {
            char text[256];
            std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unset>", var_name(id), id, index);
            JS_ThrowReferenceError(text);
        }
        RaiseError("Variable %s.%s(%d, %d) cannot be resolved.", "undefined", var_name(id), id, index);
        *handled = true;
        return nullptr;
    default: return nullptr;
    }
}

// Reads a variable into out; false when the read failed.
bool read_variable(VMContext* c, const VarRef& r, RValue* target, RValue* out)
{
    CInstance* self = c->self;
    switch (r.selector) {
    case -16: {
        QJObjectBase* s = statics_of(c);
        return s != nullptr && Variable_GetFromObject(s, r.id, r.index, out, r.array_ref);
    }
    case -15: {
        const int32_t a = argument_base();
        if (a < 0 || r.id <= a) return false;
        int32_t n = r.id - (a + 2);
        int32_t index = r.index;
        if (r.id == a + 1) {
            n = r.index;
            index = k_none;
        }
        if (n < 0 || n >= c->arg_count) {
            value_from_undefined(out);
            return true;
        }
        return GetIndexedValue(out, &c->args[n], self, index, false, false);
    }
    case -14: return true;
    case -10: {
        // The object on top, the key beneath it.
        RValue* object = target;
        RValue* key = target + 1;
        if (object->Is(RValueKind::Array)) return GetIndexedValue(out, object, self, int32_t(key->real), false, false);
        bool handled = false;
        QJObjectBase* o = resolve_target(*object, r.id, r.index, &handled);
        if (o == nullptr) {
            if (handled) value_from_undefined(out);
            return handled;
        }
        RValue text;
        value_init_unset(&text);
        if (JS_ToString(&text, key) != 0) return false;
        JS_GetValue(o, out, RValue_GetTextOrEmpty(&text));
        free_value(&text);
        if (out->Kind() == RValueKind::Unset) value_from_undefined(out);
        return true;
    }
    case -9: {
        bool handled = false;
        QJObjectBase* o = resolve_target(*target, r.id, r.index, &handled);
        if (handled) {
            value_from_undefined(out);
            return true;
        }
        if (o != nullptr) return Variable_GetFromObject(o, r.id, r.index, out, r.array_ref);
        return Variable_GetFromId(RValue_ToInt32(target), r.id, r.index, out, r.array_ref);
    }
    case -8:
        if (r.id >= 100000 && c->locals_object != nullptr) {
            if (RValue* m = c->locals_object->FindMemberById(r.id))
                if (GetIndexedValue(out, m, self, r.index, false, false)) return true;
        }
        return Variable_GetFromObject(self, r.id, r.index, out, r.array_ref);
    case -7: {
        if (c->locals_object == nullptr) return false;
        RValue* m = r.array_ref ? c->locals_object->GetOrCreateMapMember(r.id) : c->locals_object->FindMemberById(r.id);
        if (m == nullptr) return true;  // stays unset: "not set before reading it"
        return GetIndexedValue(out, m, self, r.index, r.array_ref, r.grow);
    }
    case -6: {
        const int32_t a = argument_base();
        if (r.id < a || r.id > 9999) return Variable_GetFromObject(self, r.id, r.index, out, r.array_ref);
        return BuiltinVar_Get(self, r.id, r.index, out);
    }
    case -5: return Variable_GetGlobal(r.id, r.index, out, r.array_ref);
    case -4: Variable_SetNoInstanceFlag(true); return false;
    case -2: return Variable_GetFromObject(c->other, r.id, r.index, out, r.array_ref);
    case -1: return Variable_GetFromObject(self, r.id, r.index, out, r.array_ref);
    default: return Variable_GetFromId(r.selector, r.id, r.index, out, r.array_ref);
    }
}

void read_failed(VMContext* c, const VarRef& r)
{
    if (Variable_NoInstanceFlag()) {
        RaiseFatalError(c, "Unable to find any instance for object index '%d' name '%s'", r.selector,
                        GetInstanceOrStructName(c->self, c->other, r.selector));
        return;
    }
    int32_t shown = r.selector;
    if (shown == -1 && c->self != nullptr && c->self->Kind() == ObjectKind::Instance) shown = c->self->m_object_index;
    RaiseFatalError(c, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, var_name(r.id), r.id, r.index);
}

} // namespace

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    switch (VM_Type1(word)) {
    case k_VMDouble:
    case k_VMInt64:
        sp -= 8;
        std::memcpy(sp, operand, 8);
        return sp;
    case k_VMFloat:
    case k_VMInt32:
    case k_VMBool:
        sp -= 4;
        std::memcpy(sp, operand, 4);
        return sp;
    case k_VMSmall:
        sp -= 4;
        vm::write<int32_t>(sp, VM_Immediate(word));
        return sp;
    case k_VMString: {
        const int32_t n = vm::read<int32_t>(operand);
        const char* text = VM_NameHooks().string_entry ? VM_NameHooks().string_entry(n) : nullptr;
        sp -= 8;
        vm::write<RefString*>(sp, vm::new_string(text));
        return sp;
    }
    case k_VMDebugString: {
        const char* text = VM_DebugString(vm::read<int32_t>(operand));
        sp -= 8;
        vm::write<RefString*>(sp, text != nullptr ? vm::new_string(text) : nullptr);
        return sp;
    }
    case k_VMVariable: break;
    default: return sp;
    }
    VarRef r;
    sp = read_ref(word, sp, operand, true, &r);
    Variable_SetNoInstanceFlag(false);
    RValue out;
    value_init_unset(&out);
    out.flags = 0;
    RValue buf[2];
    RValue* targets = stack_targets(sp, r.selector, buf);
    bool ok;
    if (r.selector == -14) {
        ok = true;
    } else {
        ok = read_variable(c, r, targets, &out);
    }
    if (r.selector == -9) {
        free_value(targets);
        sp += 16;
    } else if (r.selector == -10) {
        free_value(targets);
        free_value(targets + 1);
        sp += 32;
    }
    if (ok && out.Kind() == RValueKind::Unset) {
        RaiseFatalError(c, "Variable %s.%s(%d, %d) not set before reading it.",
                        GetInstanceOrStructName(c->self, c->other, r.selector), var_name(r.id), r.id, r.index);
        value_from_undefined(&out);
    } else if (!ok) {
        read_failed(c, r);
        free_value(&out);
        value_from_undefined(&out);
    }
    sp -= 16;
    std::memcpy(sp, &out, 16);
    return sp;
}

namespace {

uint8_t* push_member(uint8_t* sp, QJObjectBase* object, int32_t id)
{
    RValue out;
    value_init_unset(&out);
    out.flags = 0;
    if (object != nullptr) {
        const RValue* m = object->FindMemberById(id);
        if (m != nullptr) value_copy_construct(&out, m);
    }
    sp -= 16;
    std::memcpy(sp, &out, 16);
    return sp;
}

} // namespace

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const int32_t id = int32_t(vm::read<uint32_t>(operand) & 0x07FFFFFF);
    sp = push_member(sp, c->locals_object, id);
    if (vm::value_at(sp)->Kind() == RValueKind::Unset) {
        RaiseFatalError(c, "local variable %s(%d) not set before reading it.", var_name(id), id);
        value_from_undefined(vm::value_at(sp));
    }
    return sp;
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const int32_t id = int32_t(vm::read<uint32_t>(operand) & 0x07FFFFFF);
    RValue out;
    value_init_unset(&out);
    out.flags = 0;
    Variable_GetGlobal(id, k_none, &out, false);
    sp -= 16;
    std::memcpy(sp, &out, 16);
    if (out.Kind() == RValueKind::Unset) {
        RaiseFatalError(c, "global variable name '%s' index (%d) not set before reading it.", var_name(id), id);
        value_from_undefined(vm::value_at(sp));
    }
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const int32_t id = int32_t(vm::read<uint32_t>(operand) & 0x07FFFFFF);
    RValue out;
    value_from_real(&out, 0.0);
    out.flags = 0;
    if (id < BuiltinVar_Count()) {
        BuiltinVar_Get(nullptr, id, k_none, &out);
    } else {
        RaiseFatalError(c, "DoPushBuiltin :: variable index is out of range %d max is %d", id, BuiltinVar_Count());
    }
    sp -= 16;
    std::memcpy(sp, &out, 16);
    return sp;
}

uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMContext*)
{
    sp -= 4;
    vm::write<int32_t>(sp, VM_Immediate(word));
    return sp;
}

// ---- stores ----

namespace {

// Pops a value of a data type for a store (numbers as the language stores them).
uint8_t* pop_value(uint32_t type, uint8_t* sp, RValue* out, bool first_is_value, VMContext* c, bool* ok)
{
    *ok = true;
    out->flags = 0;
    switch (type) {
    case k_VMDouble: value_from_real(out, vm::read<double>(sp)); return sp + 8;
    case k_VMInt32: value_from_real(out, double(vm::read<int32_t>(sp))); return sp + 4;
    case k_VMInt64:
        if (first_is_value) value_from_real(out, double(vm::read<int64_t>(sp)));
        else value_from_int64(out, vm::read<int64_t>(sp));
        return sp + 8;
    case k_VMBool: value_from_bool(out, vm::read<int32_t>(sp) != 0); return sp + 4;
    case k_VMVariable: std::memcpy(out, sp, 16); return sp + 16;
    case k_VMString: VM_StackItemToRValue(k_VMString, &sp, out); return sp;
    case k_VMUnsetMark:
        if (!first_is_value) {
            value_init_unset(out);
            return sp;
        }
        [[fallthrough]];
    default:
        RaiseFatalError(c, "Pop :: Execution Engine");
        *ok = false;
        value_from_undefined(out);
        return sp;
    }
}

bool store_variable(VMContext* c, const VarRef& r, RValue* target, RValue* value)
{
    CInstance* self = c->self;
    switch (r.selector) {
    case -16: {
        QJObjectBase* s = statics_of(c);
        if (s == nullptr) return true;
        return Variable_SetOnObject(s, r.id, r.index, value);
    }
    case -15: {
        const int32_t a = argument_base();
        if (a < 0 || r.id <= a) return false;
        int32_t n = r.id - (a + 2);
        int32_t index = r.index;
        if (r.id == a + 1) {
            n = r.index;
            index = k_none;
        }
        if (n < 0 || n >= c->arg_count) return false;
        SetIndexedValue(&c->args[n], value, self, index);
        return true;
    }
    case -10: {
        RValue* object = target;
        RValue* key = target + 1;
        if (object->Is(RValueKind::Array)) {
            SetIndexedValue(object, value, self, int32_t(key->real));
            return true;
        }
        bool handled = false;
        QJObjectBase* o = resolve_target(*object, r.id, r.index, &handled);
        if (o == nullptr) {
            if (!handled) RaiseError("Variable %s[%s](%d, %d) cannot be resolved.", "<object>", "<key>", r.id, r.index);
            return true;
        }
        RValue text;
        value_init_unset(&text);
        if (JS_ToString(&text, key) != 0) {
            RaiseError("could not convert array-style access key to a string");
            return true;
        }
        JS_PutValue(o, value, RValue_GetTextOrEmpty(&text), false);
        free_value(&text);
        return true;
    }
    case -9: {
        bool handled = false;
        QJObjectBase* o = resolve_target(*target, r.id, r.index, &handled);
        if (handled) return true;
        if (o != nullptr) return Variable_SetOnObject(o, r.id, r.index, value);
        if (target->Is(RValueKind::Ptr) || target->Is(RValueKind::Object)) return true;
        return Variable_SetOnId(RValue_ToInt32(target), r.id, r.index, value);
    }
    case -8:
        if (BuiltinVar_IsGlobal(r.id)) {
            GlobalVar_Set(r.id, r.index, value);
            return true;
        }
        return Variable_SetOnObject(self, r.id, r.index, value);
    case -7: {
        if (c->locals_object == nullptr) return true;
        RValue* m = c->locals_object->GetOrCreateMapMember(r.id);
        if (m == nullptr) return true;
        SetIndexedValue(m, value, reinterpret_cast<CInstance*>(c->locals_object), r.index);
        return true;
    }
    case -6: {
        const int32_t a = argument_base();
        if (r.id < a || r.id > 9999) return Variable_SetOnObject(self, r.id, r.index, value);
        if (!BuiltinVar_IsWritable(r.id)) {
            RaiseError("unable to set built in variable %s\n", var_name(r.id));
            return false;
        }
        return BuiltinVar_Set(self, r.id, r.index, value);
    }
    case -5: GlobalVar_Set(r.id, r.index, value); return true;
    case -2: return Variable_SetOnObject(c->other, r.id, r.index, value);
    case -1: return Variable_SetOnObject(self, r.id, r.index, value);
    case -3:
    case -4:
    case -11:
    case -12:
    case -14:
        RaiseFatalError(c, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.selector, var_name(r.id));
        return true;
    default:
        if (r.selector < 0) {
            RaiseFatalError(c, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.selector,
                            var_name(r.id));
            return true;
        }
        return Variable_SetOnId(r.selector, r.id, r.index, value);
    }
}

// Delete mode ("pop" with the delete marker): a struct member named by a key is removed by the
// struct's own delete routine, one named through a stack-top struct by its id; the result is
// pushed; a
// local answers whether it holds undefined and stays; any other variable cannot be deleted
// and false is pushed. The targets the reference consumed are released.
uint8_t* delete_variable(VMContext* c, const VarRef& r, RValue* target, uint8_t* after)
{
    RValue result;
    value_from_bool(&result, false);
    result.flags = 0;
    const auto remove = [&](QJObjectBase* o, const char* name) {
        if (o == nullptr || name == nullptr) return;
        for (QJObjectBase* p = o; p != nullptr; p = p->m_prototype) {
            if (p->m_delete_property == nullptr) continue;
            p->m_delete_property(o, &result, name, false);
            return;
        }
    };
    if ((r.selector == -9 || r.selector == -10) && target->Kind() == RValueKind::Unset) {
        JS_ThrowReferenceError("Cannot find variable to delete");
    } else if (r.selector == -10) {
        if (target->Is(RValueKind::Object) && target->obj != nullptr) {
            RValue text;
            value_init_unset(&text);
            if (JS_ToString(&text, target + 1) == 0) remove(target->obj, RValue_GetTextOrEmpty(&text));
            else RaiseError("could not convert array-style access key to a string");
            free_value(&text);
        }
    } else if (r.selector == -9) {
        // The member the operand names, by its id (as struct_remove removes one).
        if (target->Is(RValueKind::Object) && target->obj != nullptr && target->obj->Kind() != ObjectKind::Instance)
            value_from_bool(&result, Variable_RemoveMember(target->obj, r.id));
    } else if (r.selector == -7) {
        const RValue* m = c->locals_object != nullptr ? c->locals_object->FindMemberById(r.id) : nullptr;
        if (m != nullptr) value_from_bool(&result, m->Is(RValueKind::Undefined));
    }
    if (r.selector == -9) free_value(target);
    if (r.selector == -10) {
        free_value(target);
        free_value(target + 1);
    }
    after -= 16;
    std::memcpy(after, &result, 16);
    return after;
}

} // namespace

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (t1 == k_VMSmall) {
        // Swap mode: the top item moves e bytes down, the bytes it passes move up.
        const int32_t d = VM_StackSize(t2) == 0 || t2 >= 7 ? 0 : VM_StackSize(t2);
        const int32_t e = 4 * int8_t(word & 0xFF);
        const int32_t n = 4 * int8_t((word >> 8) & 0xFF);
        if (d > 0 && e >= d && e <= 1024) {
            // Save the top item; the e bytes e below the top move up by d; the item goes e below.
            uint8_t saved[16];
            std::memcpy(saved, sp, size_t(d));
            std::memmove(sp + e - d, sp + e, size_t(e));
            std::memcpy(sp + e, saved, size_t(d));
        }
        return sp + n;
    }
    if (t1 != k_VMInt32 && t1 != k_VMVariable) {
        RaiseFatalError(c, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    RValue value;
    value_init_unset(&value);
    bool ok = true;
    if (t1 == k_VMInt32) sp = pop_value(t2, sp, &value, true, c, &ok);
    if (!ok) return sp;
    VarRef r;
    sp = read_ref(word, sp, operand, false, &r);
    RValue buf[2];
    RValue* target = stack_targets(sp, r.selector, buf);
    uint8_t* after = sp + (r.selector == -9 ? 16 : r.selector == -10 ? 32 : 0);
    if (t1 == k_VMVariable) {
        if (t2 == k_VMDelete) return delete_variable(c, r, target, after);
        after = pop_value(t2, after, &value, false, c, &ok);
        if (!ok) return after;
    }
    if (r.array_ref && (value.flags & 2)) value.flags &= ~2u;
    const bool stored = store_variable(c, r, target, &value);
    if (!stored) {
        RaiseFatalError(c, "Pop :: Execution Error - Variable set failed %s - read only variable?", var_name(r.id));
    }
    free_value(&value);
    if (r.selector == -9) free_value(target);
    if (r.selector == -10) {
        free_value(target);
        free_value(target + 1);
    }
    return after;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    extern uint8_t* VM_Break(uint32_t, uint8_t*, const uint8_t*, VMContext*);
    if (VM_Opcode(word) == vmop::brk) return VM_Break(word, sp, operand, c);
    switch (VM_Type1(word)) {
    case k_VMVariable:
        if (vm::value_at(sp)->Kind() == RValueKind::Unset) {
            sp += 16;
            JS_ThrowReferenceError("DoPopNull : Could not find variable");
            return sp;
        }
        free_value(vm::value_at(sp));
        return sp + 16;
    case k_VMString: vm::release_string(vm::read<RefString*>(sp)); return sp + 8;
    case k_VMDouble:
    case k_VMInt64: return sp + 8;
    case k_VMFloat:
    case k_VMInt32:
    case k_VMBool: return sp + 4;
    default: return sp;
    }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const uint32_t type = (word >> 16) & 0xFF;
    const uint32_t imm = word & 0xFFFF;
    if (imm & 0x8000) {
        const int32_t n = int32_t(imm & 0x7FF), m = int32_t((imm >> 11) & 0xF);
        int32_t unit;
        if (type == k_VMInt32) unit = 4;
        else if (type == k_VMVariable) unit = 16;
        else if (type < 7) {
            RaiseError("Argument type %d currently unhandled by DoDup swap mode", int(type));
            return sp;
        } else {
            return sp;
        }
        // The top n units and the m units beneath them change places.
        const size_t top = size_t(n * unit), below = size_t(m * unit);
        if (top + below > 4096) {
            RaiseFatalError(c, "DoDup swap mode moves more than the stack allows");
            return sp;
        }
        uint8_t saved[4096];
        std::memcpy(saved, sp, top);
        std::memmove(sp, sp + top, below);
        std::memcpy(sp + below, saved, top);
        return sp;
    }
    const int32_t count = int32_t(imm & 0x7FFF) + 1;
    const int32_t size = type == k_VMVariable ? 16 : type == k_VMString ? 8 : type < 7 ? VM_StackSize(type) : 0;
    if (size == 0) return sp;
    const int32_t bytes = size * count;
    if (sp - bytes - c->stack_block < 4096) {
        RaiseFatalError(c, "Bytecode stack overflow in dup");
        return sp;
    }
    uint8_t* dest = sp - bytes;
    std::memcpy(dest, sp, size_t(bytes));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* item = dest + i * size;
        if (type == k_VMVariable) {
            RValue* v = vm::value_at(item);
            if (RValue_IsCounted(*v)) copy_value_ref(v, vm::value_at(sp + i * size));
        } else if (type == k_VMString) {
            RefString* s = vm::read<RefString*>(item);
            vm::write<RefString*>(item, vm::new_string(s != nullptr ? s->m_text : nullptr));
        }
    }
    return dest;
}
