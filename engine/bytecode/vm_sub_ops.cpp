// The sub-operations of opcode 0xFF other than the breakpoint: array index checks, indexed
// reads and writes through values on the stack, the array owner, statics, the nullish test and
// asset references. Their words carry no types, so each has one fixed stack form:
//
//   -1 chkindex     int32 index on top, left in place; a bad index is an error
//   -2 pushaf       [value array, int32 index] -> [element]
//   -3 popaf        [value v, value array, int32 index] -> [];  array[index] = v
//   -4 pushac       [value array, int32 index] -> [element made an array, for a nested write]
//   -5 setowner     [value owner] -> [];  the copy-on-write owner becomes the owner's number
//   -6 isstaticok   [] -> [int32 1 when the running function's statics are initialised]
//   -7 setstatic    [] -> [];  marks them initialised
//   -8 savearef     [] -> [int64 the current copy-on-write owner]
//   -9 restorearef  [int64 owner] -> [];  makes it the current owner again
//   -10 isnullish   [value] -> [value, int32 1 when it is undefined or a null pointer]
//   -11 pushref     [int32 asset constant] -> [the reference value it names]
//
// (Stack lists run from the bottom to the top; a "value" is a whole 16-byte slot.)
#include <cstring>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/script/code_entries.h"

namespace {

uint8_t* push_value(uint8_t* sp, const RValue& v)
{
    sp -= 16;
    std::memcpy(sp, &v, 16);
    return sp;
}

uint8_t* push_int(uint8_t* sp, int32_t v)
{
    sp -= 4;
    vm::write<int32_t>(sp, v);
    return sp;
}

RValue undefined_value()
{
    RValue v;
    value_from_undefined(&v);
    v.flags = 0;
    return v;
}

int32_t length_of(const RValue& array)
{
    return array.Is(RValueKind::Array) && array.arr != nullptr ? array.arr->m_length : 0;
}

// [array, index] -> [element]; for_write makes the element an array for a nested write.
uint8_t* indexed_read(uint8_t* sp, VMContext* c, bool for_write)
{
    const int32_t index = vm::read<int32_t>(sp);
    sp += 4;
    RValue array;
    std::memcpy(&array, sp, 16);
    sp += 16;
    RValue out = undefined_value();
    if (!array.Is(RValueKind::Array) || array.arr == nullptr) {
        RaiseError("variable is not an array");
    } else if (index < 0 || (!for_write && index >= array.arr->m_length)) {
        RaiseError("Variable Index [%d] out of range [%d]", index, length_of(array));
    } else if (!for_write) {
        value_copy_construct(&out, &array.arr->m_items[index]);
    } else {
        // The element of the array the slot names (copied first when this code may not write
        // to it, grown to hold the index), made an array when it is not one.
        RValue* element = RValue_ArrayElementForWrite(&array, index);
        if (element != nullptr) {
            if (!element->Is(RValueKind::Array) || element->arr == nullptr) RValue_ArrayElementForWrite(element, -1);
            value_copy_construct(&out, element);
        }
    }
    (void)c;
    free_value(&array);
    return push_value(sp, out);
}

// [value, array, index] -> []
uint8_t* indexed_write(uint8_t* sp, VMContext* c)
{
    const int32_t index = vm::read<int32_t>(sp);
    sp += 4;
    RValue array, value;
    std::memcpy(&array, sp, 16);
    std::memcpy(&value, sp + 16, 16);
    sp += 32;
    if (!array.Is(RValueKind::Array) || array.arr == nullptr) {
        RaiseError("Array setup incorrect");
    } else if (index < 0) {
        RaiseError("Variable Index [%d] out of range [%d]", index, length_of(array));
    } else {
        SetIndexedValue(&array, &value, c->self, index);
    }
    free_value(&value);
    free_value(&array);
    return sp;
}

int64_t owner_number(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Int64:
    case RValueKind::Ref: return v.v64;
    case RValueKind::Int32: return v.v32;
    case RValueKind::Number:
    case RValueKind::Bool: return int64_t(v.real);
    default: return 0;
    }
}

} // namespace

uint8_t* VM_SubOperation(int32_t sub, uint8_t* sp, VMContext* c)
{
    switch (sub) {
    case -1: {
        // chkindex: the int32 index on top stays; a bad one is a runtime error.
        const int32_t index = vm::read<int32_t>(sp);
        if (index < 0) RaiseError("Array index must be positive");
        else if (index >= 32000) RaiseError("Array index must be < %d", 32000);
        return sp;
    }
    case -2: return indexed_read(sp, c, false);
    case -3: return indexed_write(sp, c);
    case -4: return indexed_read(sp, c, true);
    case -5: {
        RValue owner;
        std::memcpy(&owner, sp, 16);
        g_ArrayCurrentOwner = uint64_t(owner_number(owner));
        free_value(&owner);
        return sp + 16;
    }
    case -6: {
        // Code without an entry (the debugger's evaluations) has no statics to set up.
        const bool ready = c->code == nullptr || c->code->m_statics_ready;
        return push_int(sp, ready ? 1 : 0);
    }
    case -7:
        if (c->code != nullptr) c->code->m_statics_ready = true;
        return sp;
    case -8:
        sp -= 8;
        vm::write<int64_t>(sp, int64_t(g_ArrayCurrentOwner));
        return sp;
    case -9:
        g_ArrayCurrentOwner = uint64_t(vm::read<int64_t>(sp));
        return sp + 8;
    case -10: {
        const RValue* v = vm::value_at(sp);
        const bool nullish = v->Is(RValueKind::Undefined) || (v->Is(RValueKind::Ptr) && v->ptr == nullptr);
        return push_int(sp, nullish ? 1 : 0);
    }
    case -11: {
        const uint32_t constant = vm::read<uint32_t>(sp);
        RValue ref;
        ref.flags = 0;
        value_from_asset_constant(&ref, constant);
        return push_value(sp + 4, ref);
    }
    default:
        RaiseFatalError(c, "Unhandled break instruction %08x", 0xFFFF0000u | (uint32_t(sub) & 0xFFFF));
        return sp;
    }
}
