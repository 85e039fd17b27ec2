// Property access of the language layer: the ordinary get, put and delete hooks, the hooks of
// "Array" and "Arguments" objects, and the walks along the prototype chain.
#include "engine/script/property.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/hash_map.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"
#include "engine/script/intrinsics.h"
#include "engine/script/variable_names.h"

namespace {

int32_t name_id(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }

bool is_unset(const RValue& v) { return v.Is(RValueKind::Unset); }

bool has_class(const QJObjectBase* object, const char* name)
{
    return object != nullptr && object->m_class_name != nullptr && std::strcmp(object->m_class_name, name) == 0;
}

// A name of decimal digits only (the empty name counts as index 0 where empty_is_zero).
bool index_of_name(const char* name, bool empty_is_zero, int64_t* index)
{
    if (name == nullptr) return false;
    if (*name == '\0') {
        *index = 0;
        return empty_is_zero;
    }
    int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) n = INT32_MAX;
    }
    *index = n;
    return true;
}

QJObjectBase* backing_of(QJObjectBase* object)
{
    if (object == nullptr || object->m_slots == nullptr || object->m_slot_capacity < 2) return nullptr;
    const RValue& slot = object->m_slots[1];
    return slot.Is(RValueKind::Object) ? slot.obj : nullptr;
}

// Stores a copy of value as object's member id with the attribute word attr.
void store_member(QJObjectBase* object, int32_t id, const RValue* value, uint32_t attr)
{
    PushWriteBarrierOwner(object);
    RValue* cell = object->GetOrCreateMapMember(id);
    assign_value(cell, value);
    cell->flags = attr;
    PopWriteBarrierOwners(1);
}

int reject(bool strict) { return strict ? 2 : 0; }

bool hook_get(QJObjectBase* object, RValue* out, const char* name) { return JS_OrdinaryGet(object, out, name); }
bool hook_put(QJObjectBase* object, const char* name, RValue* value, uint32_t strict)
{
    return JS_OrdinaryPut(object, name, value, strict != 0) == 1;
}
bool hook_delete(QJObjectBase* object, RValue* out, const char* name, bool strict)
{
    JS_OrdinaryDelete(object, out, name, strict);
    return out->real != 0.0;
}
bool hook_arguments_get(QJObjectBase* object, RValue* out, const char* name)
{
    return JS_ArgumentsGet(object, out, name);
}

// The nearest put hook from the object upwards, or the ordinary put.
int call_put_hook(QJObjectBase* object, const char* name, RValue* value, bool strict)
{
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_put_property == nullptr) continue;
        if (o->m_put_property == hook_put) break;
        return o->m_put_property(object, name, value, strict ? 1u : 0u) ? 1 : reject(strict);
    }
    return JS_OrdinaryPut(object, name, value, strict);
}

} // namespace

void JS_SetOrdinaryHooks(QJObjectBase* object)
{
    object->m_get_own_property = hook_get;
    object->m_put_property = hook_put;
    object->m_delete_property = hook_delete;
}

void JS_SetArgumentsHooks(QJObjectBase* object)
{
    JS_SetOrdinaryHooks(object);
    object->m_get_own_property = hook_arguments_get;
}

bool JS_OrdinaryGet(QJObjectBase* object, RValue* out, const char* name)
{
    value_init_unset(out);
    out->flags = 0;
    if (object == nullptr || object->m_members == nullptr) return false;
    RValue* cell = object->m_members->Find(name_id(name));
    if (cell == nullptr) return false;
    *out = *cell;
    return !is_unset(*out);
}

void JS_CallGetHook(QJObjectBase* object, RValue* out, const char* name)
{
    value_init_unset(out);
    out->flags = 0;
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_get_own_property == nullptr) continue;
        o->m_get_own_property(object, out, name);
        return;
    }
}

void JS_GetProperty(QJObjectBase* object, RValue* out, const char* name)
{
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        JS_CallGetHook(o, out, name);
        if (!is_unset(*out)) return;
    }
    value_init_unset(out);
    out->flags = 0;
}

bool JS_HasProperty(QJObjectBase* object, const char* name)
{
    RValue v;
    JS_CallGetHook(object, &v, name);
    if (!is_unset(v)) return true;
    if (object == nullptr || object->m_prototype == nullptr) return false;
    JS_GetProperty(object->m_prototype, &v, name);
    return !is_unset(v);
}

void JS_GetValue(QJObjectBase* self, RValue* out, const char* name)
{
    RValue found;
    JS_GetProperty(self, &found, name);
    if (JS_AccessorPairOf(&found) != nullptr) {
        value_from_undefined(out);
        out->flags = 0;
        CallAccessorGetter(self, out, &found);
        return;
    }
    value_copy_construct(out, &found);
}

bool JS_ArrayGet(const RValue* object_value, const RValue* key, RValue* out)
{
    QJObjectBase* object = object_value->Is(RValueKind::Object) ? object_value->obj : nullptr;
    if (object == nullptr) return false;
    if (has_class(object, k_ClassArray)) {
        QJObjectBase* backing = backing_of(object);
        value_assign_undefined(out);
        if (backing == nullptr || key->Is(RValueKind::Undefined) || key->Is(RValueKind::Unset)) return true;
        RValue n;
        JS_ToNumber(&n, key, false);
        double d = n.Is(RValueKind::Int64) ? double(n.v64) : n.real;
        if (d >= 0 && d < double(backing->m_slot_count)) assign_value(out, &backing->m_slots[int32_t(d)]);
        return true;
    }
    RValue text;
    JS_ToString(&text, key);
    RValue* member = object->FindMemberByName(RValue_GetTextOrEmpty(&text));
    free_value(&text);
    if (member == nullptr || is_unset(*member)) return false;
    assign_value(out, member);
    return true;
}

int JS_OrdinaryPut(QJObjectBase* object, const char* name, RValue* value, bool strict)
{
    RValue current;
    JS_CallGetHook(object, &current, name);
    uint32_t want = value->flags & k_AttrAll;
    if (is_unset(current)) {
        if (!object->IsExtensible()) return reject(strict);
        store_member(object, name_id(name), value, want);
        return 1;
    }
    uint32_t have = current.flags & k_AttrAll;
    if (is_unset(*value) || (JS_SameValue(value, &current) && want == have)) return 1;
    bool configurable = (have & k_AttrConfigurable) != 0;
    if (!configurable &&
        ((want & k_AttrConfigurable) != 0 || (want & k_AttrEnumerable) != (have & k_AttrEnumerable)))
        return reject(strict);
    bool current_accessor = JS_AccessorPairOf(&current) != nullptr;
    bool new_accessor = JS_AccessorPairOf(value) != nullptr;
    uint32_t attr = want;
    if (current_accessor != new_accessor) {
        if (!configurable) return reject(strict);
        attr = (want & k_AttrWritable) | (have & (k_AttrEnumerable | k_AttrConfigurable));
    } else if (current_accessor) {
        RaiseError("these are both accessors i guess??");
    } else if (!configurable && (have & k_AttrWritable) == 0 &&
               ((want & k_AttrWritable) != 0 || !JS_SameValue(value, &current))) {
        return reject(strict);
    }
    store_member(object, name_id(name), value, attr);
    return 1;
}

bool JS_CanPut(QJObjectBase* object, const char* name)
{
    RValue own;
    JS_CallGetHook(object, &own, name);
    if (!is_unset(own)) {
        if (QJObjectBase* pair = JS_AccessorPairOf(&own)) return !is_unset(pair->m_slots[1]);
        return (own.flags & k_AttrWritable) != 0;
    }
    if (object->m_prototype == nullptr) return object->IsExtensible();
    RValue inherited;
    JS_GetProperty(object->m_prototype, &inherited, name);
    if (is_unset(inherited) || inherited.Is(RValueKind::Undefined) || JS_AccessorPairOf(&inherited) != nullptr)
        return object->IsExtensible();
    return (inherited.flags & k_AttrWritable) != 0;
}

void JS_PutValue(QJObjectBase* object, RValue* value, const char* name, bool strict)
{
    if (!JS_CanPut(object, name)) {
        if (strict) RaiseError("NoMessage");
        return;
    }
    RValue existing;
    JS_GetProperty(object, &existing, name);
    if (JS_AccessorPairOf(&existing) != nullptr) {
        CallAccessorSetter(object, value, &existing);
        return;
    }
    RValue carried = *value;
    carried.flags = is_unset(existing) ? k_AttrAll : existing.flags & k_AttrAll;
    if (has_class(object, k_ClassArray)) {
        JS_ArrayPut(object, name, &carried, strict);
    } else if (has_class(object, k_ClassArguments)) {
        JS_ArgumentsPut(object, name, &carried, strict);
    } else {
        call_put_hook(object, name, &carried, strict);
    }
}

void JS_OrdinaryDelete(QJObjectBase* object, RValue* out, const char* name, bool strict)
{
    int64_t index = 0;
    if ((has_class(object, k_ClassArray) || has_class(object, k_ClassArguments)) &&
        index_of_name(name, false, &index)) {
        QJObjectBase* backing = backing_of(object);
        bool inside = backing != nullptr && index < int64_t(backing->m_slot_count);
        if (inside) value_assign_undefined(&backing->m_slots[index]);
        value_from_bool(out, inside);
        return;
    }
    RValue current;
    JS_CallGetHook(object, &current, name);
    if (is_unset(current)) {
        value_from_bool(out, 1);
        return;
    }
    if ((current.flags & k_AttrConfigurable) == 0) {
        if (strict) RaiseError("Trying to delete a non-configurable variable in a strict mode script.");
        value_from_bool(out, 0);
        return;
    }
    if (RValue* cell = object->m_members ? object->m_members->Find(name_id(name)) : nullptr) {
        free_value(cell);
        value_init_unset(cell);
        cell->flags = 0;
    }
    value_from_bool(out, 1);
}

bool JS_ArgumentsGet(QJObjectBase* object, RValue* out, const char* name)
{
    int64_t index = 0;
    QJObjectBase* backing = backing_of(object);
    if (backing != nullptr && index_of_name(name, true, &index) && index < int64_t(backing->m_slot_count)) {
        // The hook hands values over as they stand, as the ordinary get does.
        *out = backing->m_slots[index];
        return true;
    }
    return JS_OrdinaryGet(object, out, name);
}

int JS_ArgumentsPut(QJObjectBase* object, const char* name, RValue* value, bool strict)
{
    int64_t index = 0;
    if (index_of_name(name, true, &index)) {
        QJObjectBase* backing = backing_of(object);
        if (backing == nullptr || index >= int64_t(backing->m_slot_count)) return 1;
        PushWriteBarrierOwner(backing);
        assign_value(&backing->m_slots[index], value);
        PopWriteBarrierOwners(1);
        return 1;
    }
    return call_put_hook(object, name, value, strict);
}

int JS_ArrayPut(QJObjectBase* object, const char* name, RValue* value, bool strict)
{
    (void)strict;
    int64_t index = 0;
    if (index_of_name(name, true, &index)) {
        QJObjectBase* backing = backing_of(object);
        JS_ArraySetElement(backing ? backing : object, int32_t(index), value);
        return 1;
    }
    store_member(object, name_id(name), value, 0);
    return 1;
}

bool JS_ArraySetElement(QJObjectBase* object, int32_t index, const RValue* value)
{
    if (index < 0) return true;
    uint32_t at = uint32_t(index);
    if (at >= object->m_slot_capacity) {
        uint32_t grown = std::max(uint32_t(object->m_slot_capacity * 3 / 2), at + 1);
        size_t bytes = size_t(grown) * sizeof(RValue);
        object->m_slots = static_cast<RValue*>(object->m_slots ? KNL_REALLOC(object->m_slots, bytes)
                                                                : KNL_ALLOC(bytes, true));
        for (uint32_t i = object->m_slot_capacity; i < grown; ++i) {
            value_init_unset(&object->m_slots[i]);
            object->m_slots[i].flags = 0;
        }
        object->m_slot_capacity = grown;
    }
    if (at >= object->m_slot_count) {
        for (uint32_t i = object->m_slot_count; i < at; ++i) value_assign_undefined(&object->m_slots[i]);
        object->m_slot_count = at + 1;
    }
    PushWriteBarrierOwner(object);
    assign_value(&object->m_slots[at], value);
    object->m_slots[at].flags = k_AttrHidden;
    PopWriteBarrierOwners(1);
    return true;
}
