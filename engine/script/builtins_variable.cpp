// Variable and struct built-ins: reading, writing, listing and removing variables by name on
// the global object, instances and structs, struct iteration, static structs and variable ids.
#include "engine/script/builtins_variable.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/calls.h"
#include "engine/script/instance_world.h"
#include "engine/script/maths_group.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

namespace {

// What the instance iteration skips: deleted and deactivated instances.
constexpr uint32_t k_IterationSkip = k_InstDeletedFlag | k_InstDeactivatedFlag;
// What the existence tests also skip: instances scheduled for destruction.
constexpr uint32_t k_ExistsSkip = k_IterationSkip | k_InstScheduledDestroyFlag;

bool is_struct_value(const RValue& v) { return v.Is(RValueKind::Object) && v.obj != nullptr; }

bool is_instance(const QJObjectBase* obj) { return obj != nullptr && obj->Kind() == ObjectKind::Instance; }

int32_t target_number(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Ref: return Ref_Index(v.v64);
    case RValueKind::Int32: return v.v32;
    case RValueKind::Int64: return int32_t(v.v64);
    case RValueKind::Number:
    case RValueKind::Bool:
        return v.real > -2147483649.0 && v.real < 2147483648.0 ? int32_t(v.real) : k_TargetNoone;
    default: return k_TargetNoone;
    }
}

// Calls visit for each instance a number target names, in iteration order, until it
// answers false. Self and other pass through as they are (they may be structs).
template <typename Visit>
void for_each_target(int32_t target, CInstance* self, CInstance* other, Visit visit)
{
    IInstanceWorld* world = Variable_InstanceWorld();
    switch (target) {
    case k_TargetSelf:
        if (self) visit(static_cast<QJObjectBase*>(self));
        return;
    case k_TargetOther:
        if (other) visit(static_cast<QJObjectBase*>(other));
        return;
    case k_TargetNoone: return;
    case k_TargetGlobal:
        if (g_GlobalObject) visit(g_GlobalObject);
        return;
    default: break;
    }
    if (world == nullptr) return;
    struct Walk {
        Visit* visit;
        static bool step(CInstance* inst, void* user) { return (*static_cast<Walk*>(user)->visit)(inst); }
    } walk{&visit};
    if (target == k_TargetAll) {
        if (world->has_current_room()) world->visit_room(Walk::step, &walk);
    } else if (target >= 0 && target < k_InstanceIdBase) {
        world->visit_object(target, Walk::step, &walk);
    } else if (target >= k_InstanceIdBase) {
        if (CInstance* inst = world->find_instance(target)) visit(inst);
    }
}

bool skipped(QJObjectBase* obj, uint32_t mask)
{
    return is_instance(obj) && (static_cast<CInstance*>(obj)->m_inst_flags & mask) != 0;
}

void set_undefined(RValue& result)
{
    free_value(&result);
    value_from_undefined(&result);
    result.flags = 0;
}

// Reads member or variable id of object into result; undefined when the read fails or the
// value is unset.
void read_into(RValue& result, QJObjectBase* object, int32_t id)
{
    set_undefined(result);
    if (object == nullptr || id < 0) return;
    RValue value;
    value_from_undefined(&value);
    value.flags = 0;
    bool ok = Variable_GetFromObject(object, id, k_NoArrayIndex, &value);
    if (ok && !value.Is(RValueKind::Unset)) {
        result = value;  // hand the reference over
        return;
    }
    free_value(&value);
}

// The global object's variable id; a built-in global is read through its getter, since its
// value is engine state rather than a member of the global object.
bool read_global(int32_t id, RValue* out)
{
    if (id < k_VariableIdBase) return BuiltinVar_Get(nullptr, id, k_NoArrayIndex, out);
    return Variable_GetFromObject(g_GlobalObject, id, k_NoArrayIndex, out);
}

bool check_set_name(const char* name, const char* empty_message)
{
    if (name[0] == '@' && name[1] == '@') {
        RaiseError("illegal to use internal names (names that start with @@)");
        return false;
    }
    if (name[0] == '\0') {
        RaiseError("%s", empty_message);
        return false;
    }
    return true;
}

// A name argument's string record remembers the id its text resolved to (see RefString), so
// a key used again is neither hashed nor read. Only ids found are remembered: a name not
// there yet may be added later.
inline int32_t remembered_id(const RValue& name)
{
    if (!name.Is(RValueKind::String) || name.str == nullptr) return k_VariableIdNone;
    const RefString* record = name.str;
    return record->m_name_stamp == g_VariableNameGeneration ? record->m_name_id : k_VariableIdNone;
}

void remember_id(const RValue& name, int32_t id)
{
    if (id < 0 || !name.Is(RValueKind::String) || name.str == nullptr) return;
    name.str->m_name_id = id;
    name.str->m_name_stamp = g_VariableNameGeneration;
}

// The id of argument i taken as a name, for a read: -1 when no variable has that name.
int32_t id_for_read(RValue* args, int i)
{
    int32_t id = remembered_id(args[i]);
    if (id >= 0) return id;
    id = Variable_IdForRead(QJGS(args, i));
    remember_id(args[i], id);
    return id;
}

bool struct_set_id(const RValue& target, int32_t id, RValue* value, CInstance* self, CInstance* other)
{
    QJObjectBase* object = Variable_TargetObject(target, self, other);
    if (object == nullptr) return false;
    return Variable_SetOnObject(object, id, k_NoArrayIndex, value);
}

bool struct_set(const RValue& target, const char* name, RValue* value, CInstance* self, CInstance* other,
                const char* empty_message)
{
    if (!check_set_name(name, empty_message)) return false;
    QJObjectBase* object = Variable_TargetObject(target, self, other);
    if (object == nullptr) return false;
    int32_t id = Variable_IdForWrite(name);
    if (id < 0) return false;
    return Variable_SetOnObject(object, id, k_NoArrayIndex, value);
}

// The cell a plain value (no reference to take, nothing for the collector) is stored into
// when target is a struct and id a game variable's: its own member holding a plain value, or
// a new member unless its prototype holds an accessor of that name. Null when the write
// needs the general path (instances, accessors, counted values on either side).
[[gnu::always_inline]] inline RValue* plain_struct_cell_for_write(const RValue& target, int32_t id, const RValue& value)
{
    if (id < k_VariableIdBase || RValue_IsCounted(value) || !target.Is(RValueKind::Object) || target.obj == nullptr)
        return nullptr;
    QJObjectBase* object = target.obj;
    if (object->Kind() == ObjectKind::Instance) return nullptr;
    RValue* cell = object->FindMemberById(id);
    if (cell == nullptr) {
        // An accessor the prototype holds under the name takes the write instead.
        if (object->m_prototype != nullptr) {
            const RValue* inherited = object->m_prototype->FindMemberById(id);
            if (inherited != nullptr && Value_AccessorObject(inherited) != nullptr) return nullptr;
        }
        // Not in the map (just looked): a slot array's cell, or a new member added at once.
        const bool slotted = object->m_slots != nullptr && static_cast<uint32_t>(id) < object->m_slot_capacity;
        cell = slotted ? object->GetOrCreateMember(id) : object->AddMapMember(id);
    }
    return cell != nullptr && !RValue_IsCounted(*cell) ? cell : nullptr;
}

// struct_set with the name given as argument i: a remembered id stands for a name already
// checked (a text that changes forgets its id).
bool struct_set_arg(const RValue& target, RValue* args, int i, RValue* value, CInstance* self, CInstance* other,
                    const char* empty_message)
{
    int32_t id = remembered_id(args[i]);
    if (RValue* cell = plain_struct_cell_for_write(target, id, *value)) {
        RValue_StoreWords(cell, value);
        return true;
    }
    if (id >= 0) return struct_set_id(target, id, value, self, other);
    const char* name = QJGS(args, i);
    if (!check_set_name(name, empty_message)) return false;
    QJObjectBase* object = Variable_TargetObject(target, self, other);
    if (object == nullptr) return false;
    id = Variable_IdForWrite(name);
    if (id < 0) return false;
    remember_id(args[i], id);
    return Variable_SetOnObject(object, id, k_NoArrayIndex, value);
}

} // namespace

QJObjectBase* Variable_TargetObject(const RValue& target, CInstance* self, CInstance* other)
{
    if (target.Is(RValueKind::Object)) return target.obj;
    QJObjectBase* found = nullptr;
    for_each_target(target_number(target), self, other, [&](QJObjectBase* obj) {
        if (skipped(obj, k_IterationSkip)) return true;
        found = obj;
        return false;
    });
    return found;
}

// The name is hashed once for both tables.
int32_t Variable_IdForRead(const char* name)
{
    if (name == nullptr) return k_VariableIdNone;
    NameTable::Key key = NameTable::KeyOf(name);
    int32_t id = BuiltinVar_FindKey(key);
    return id >= 0 ? id : Variable_FindSlotKey(key);
}

int32_t Variable_IdForWrite(const char* name)
{
    if (name == nullptr) return k_VariableIdNone;
    NameTable::Key key = NameTable::KeyOf(name);
    int32_t id = BuiltinVar_FindKey(key);
    return id >= 0 ? id : Variable_FindOrAddSlotKey(key);
}

bool Variable_StructSet(const RValue& target, const char* name, RValue* value, CInstance* self, CInstance* other)
{
    return struct_set(target, name, value, self, other, "variable_struct_set: illegal to use empty names");
}

bool Variable_ObjectHas(QJObjectBase* object, int32_t id)
{
    if (object == nullptr || id < 0) return false;
    if (is_instance(object)) {
        RValue value;
        value_from_undefined(&value);
        bool ok = Variable_GetFromObject(object, id, k_NoArrayIndex, &value);
        bool set = ok && !value.Is(RValueKind::Unset);
        free_value(&value);
        return set;
    }
    for (const QJObjectBase* o = object; o != nullptr; o = o->m_prototype)
        if (o->FindMemberById(id) != nullptr) return true;
    return false;
}

bool Variable_RemoveMember(QJObjectBase* object, int32_t id)
{
    CHashMap* map = object ? object->m_members : nullptr;
    RValue* cell = nullptr;
    if (map == nullptr || map->m_used == 0 || !map->Remove(id, &cell)) return false;
    if (cell) {
        free_value(cell);
        value_from_undefined(cell);
        RValue_FreeCell(cell);
    }
    return true;
}

void Variable_StructRemove(const RValue& target, const char* name, CInstance* self, CInstance* other)
{
    QJObjectBase* object = Variable_TargetObject(target, self, other);
    if (object == nullptr || object->m_members == nullptr) return;
    int32_t builtin = BuiltinVar_Find(name);
    int32_t slot = Variable_FindSlotFor(nullptr, name);
    int32_t id = builtin >= 0 ? builtin : slot;
    if (id < 0) return;
    if (!Variable_RemoveMember(object, id) && builtin >= 0 && slot >= 0) Variable_RemoveMember(object, slot);
}

bool Variable_OnPrototypeChain(const QJObjectBase* start, const QJObjectBase* candidate)
{
    for (const QJObjectBase* o = start; o != nullptr; o = o->m_prototype)
        if (o == candidate) return true;
    return false;
}

namespace {

// ---- adapters ----

// Missing trailing arguments read as undefined.
#define PAD(n)                       \
    ArgPad argpad(argc, args, n);    \
    RValue* a = argpad.args()

void variable_global_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(1);
    int32_t id = id_for_read(a, 0);
    bool exists = false;
    if (id >= 0 && g_GlobalObject) {
        RValue value;
        value_from_undefined(&value);
        exists = read_global(id, &value) && !value.Is(RValueKind::Unset);
        free_value(&value);
    }
    value_assign_bool(&result, exists);
}

void variable_global_get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(1);
    set_undefined(result);
    int32_t id = Variable_IdForRead(QJGS(a, 0));
    if (id < 0 || (id < k_VariableIdBase && !BuiltinVar_IsGlobal(id)) || g_GlobalObject == nullptr) return;
    RValue value;
    value_from_undefined(&value);
    if (read_global(id, &value) && !value.Is(RValueKind::Unset)) {
        result = value;
        return;
    }
    free_value(&value);
}

void variable_global_set(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(2);
    const char* name = QJGS(a, 0);
    RValue* value = &a[1];
    int32_t builtin = BuiltinVar_Find(name);
    if (builtin >= 0) {
        if (BuiltinVar_IsGlobal(builtin)) BuiltinVar_Set(nullptr, builtin, k_NoArrayIndex, value);
        return;
    }
    GlobalVar_Set(Variable_FindOrAddSlot(nullptr, name), k_NoArrayIndex, value);
}

void variable_instance_exists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(2);
    const RValue& target = a[0];
    int32_t id = id_for_read(a, 1);
    bool exists = false;
    if (id >= 0) {
        if (target.Is(RValueKind::Object)) {
            exists = Variable_ObjectHas(target.obj, id);
        } else {
            for_each_target(target_number(target), self, other, [&](QJObjectBase* obj) {
                if (skipped(obj, k_ExistsSkip)) return true;
                exists = Variable_ObjectHas(obj, id);
                return !exists;
            });
        }
    }
    value_assign_bool(&result, exists);
}

// A struct's own member under a name whose id its text remembers, holding neither an array
// nor a struct or method (which may be accessors, or are stamped when read): copied out as
// the general read would copy it. Null when the read needs the general path.
[[gnu::always_inline]] inline const RValue* plain_struct_member(const RValue& target, const RValue& name)
{
    if (!target.Is(RValueKind::Object) || target.obj == nullptr) return nullptr;
    QJObjectBase* object = target.obj;
    if (object->Kind() == ObjectKind::Instance) return nullptr;
    const int32_t id = remembered_id(name);
    if (id < k_VariableIdBase) return nullptr;
    const RValue* cell = object->FindMemberById(id);
    if (cell == nullptr) return nullptr;
    switch (cell->Kind()) {
    case RValueKind::Object:
    case RValueKind::Array:
    case RValueKind::Accessor:
    case RValueKind::Unset: return nullptr;
    default: return cell;
    }
}

void variable_instance_get(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (const RValue* cell = argc >= 2 ? plain_struct_member(args[0], args[1]) : nullptr) {
        free_value(&result);
        value_copy_construct(&result, cell);
        return;
    }
    PAD(2);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    read_into(result, object, object ? id_for_read(a, 1) : -1);
}

void variable_instance_set(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(3);
    struct_set_arg(a[0], a, 1, &a[2], self, other, "variable_struct_set: illegal to use empty names");
}

void variable_struct_set_post(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(3);
    const char* name = QJGS(a, 1);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    int32_t id = object && name[0] && !(name[0] == '@' && name[1] == '@') ? Variable_IdForRead(name) : -1;
    read_into(result, object, id);
    Variable_StructSet(a[0], name, &a[2], self, other);
}

void variable_struct_set_pre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(3);
    struct_set(a[0], QJGS(a, 1), &a[2], self, other, "illegal to use empty names");
    assign_value(&result, &a[2]);
}

void variable_instance_get_names(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(1);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    free_value(&result);
    result.arr = RefArray_Create();
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
    CHashMap* map = object ? object->m_members : nullptr;
    if (map == nullptr) return;
    std::vector<const char*> names;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        if (map->m_entries[i].hash == 0) continue;
        const char* name = Variable_GetName(0, map->m_entries[i].key);
        if (name == nullptr || (name[0] == '<' && name[1] == 'u')) continue;
        names.push_back(name);
    }
    if (names.empty()) return;
    RefArray_EnsureLength(result.arr, int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) RValue_InitString(&result.arr->m_items[i], names[i]);
}

void variable_instance_names_count(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(1);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    int32_t count = object == nullptr ? -1 : (object->m_members ? object->m_members->m_used : 0);
    value_assign_real(&result, count);
}

void variable_struct_remove(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(2);
    Variable_StructRemove(a[0], QJGS(a, 1), self, other);
}

void struct_foreach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(2);
    set_undefined(result);
    const RValue& target = a[0];
    if (!is_struct_value(target)) {
        RaiseError("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    RValue* method = GetArgMethod(a, 1, self, other);
    if (method == nullptr) return;
    RValue callee;
    value_copy_construct(&callee, method);
    QJObjectBase* object = target.obj;
    // The ids first: the callback may add or remove members while the walk goes on.
    std::vector<int32_t> ids;
    if (CHashMap* map = object->m_members) {
        for (int32_t i = 0; i < map->m_capacity; ++i)
            if (map->m_entries[i].hash != 0) ids.push_back(map->m_entries[i].key);
    }
    for (int32_t id : ids) {
        RValue* member = object->FindMemberById(id);
        if (member == nullptr) continue;
        RValue call_args[2];
        const char* name = Variable_GetName(0, id);
        RValue_InitString(&call_args[0], name ? name : "");
        value_copy_construct(&call_args[1], member);
        RValue* pointers[2] = {&call_args[0], &call_args[1]};
        RValue call_result;
        value_from_undefined(&call_result);
        call_result.flags = 0;
        CallMethodValue(self, other, call_result, 2, callee, pointers);
        free_value(&call_result);
        free_value(&call_args[0]);
        free_value(&call_args[1]);
    }
    free_value(&callee);
}

void variable_get_hash(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(1);
    const char* name = QJGS(a, 0);
    value_assign_real(&result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_FindOrAddSlot(nullptr, name));
}

void struct_get_from_hash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(2);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    read_into(result, object, object ? QJGI32(a, 1) : -1);
}

void struct_set_from_hash(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PAD(3);
    set_undefined(result);
    QJObjectBase* object = Variable_TargetObject(a[0], self, other);
    int32_t id = QJGI32(a, 1);
    if (object) Variable_SetOnObject(object, id, k_NoArrayIndex, &a[2]);
}

void static_get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(1);
    set_undefined(result);
    const RValue& x = a[0];
    QJObjectBase* found = nullptr;
    if (x.Is(RValueKind::Object)) {
        QJObjectBase* obj = x.obj;
        if (obj == nullptr || is_instance(obj)) return;
        bool method = obj->Kind() == ObjectKind::ScriptRef ||
                      (obj->m_class_name && std::strcmp(obj->m_class_name, "method") == 0);
        if (method) {
            if (obj->Kind() == ObjectKind::ScriptRef) {
                const RValue& statics = static_cast<CScriptRef*>(obj)->m_statics;
                if (statics.Is(RValueKind::Object)) found = statics.obj;
            }
        } else {
            found = obj->m_prototype;
        }
    } else if (x.Is(RValueKind::Number) || x.Is(RValueKind::Int32) || x.Is(RValueKind::Int64) ||
               x.Is(RValueKind::Ref)) {
        int32_t number = x.Is(RValueKind::Ref) ? Ref_Index(x.v64) : RValue_ToInt32(&x);
        found = GetScriptStatics(number);
    }
    if (found) value_from_object(&result, found);
}

void static_set(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PAD(2);
    QJObjectBase* target = GetArgStruct(a, 0);
    if (target == nullptr) return;
    QJObjectBase* statics = GetArgStruct(a, 1);
    if (statics == nullptr) return;
    if (Variable_OnPrototypeChain(statics, target)) {
        RaiseError("static_set :: infinite loop detected, unable to set");
        return;
    }
    target->m_prototype = statics;
    GC_WriteBarrier(target, statics);
}

void variable_clone(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        set_undefined(result);
        return;
    }
    int32_t depth = 128;
    if (argc > 1) {
        depth = QJGI32(args, 1);
        if (depth < 1) depth = 0;
    }
    free_value(&result);
    Variable_Clone(&result, &args[0], depth);
}

// ---- fast paths for compiled callers: the plain cases above, over argument pointers ----

bool struct_get_fast(RValue& result, int argc, RValue** argv)
{
    const RValue* cell = argc == 2 ? plain_struct_member(*argv[0], *argv[1]) : nullptr;
    if (cell == nullptr) return false;
    value_copy_construct(&result, cell);
    return true;
}

// The id of a text not yet taken as a name, for a plain write into a struct: looked up (made
// when new) and remembered here, as the general path would, so that a dictionary's first write
// of each key needs no general call. None for any other write, and for the names the general
// path refuses with an error (empty, internal), which it then raises.
int32_t id_for_plain_struct_write(const RValue& target, const RValue& name, const RValue& value)
{
    if (RValue_IsCounted(value) || !target.Is(RValueKind::Object) || target.obj == nullptr ||
        target.obj->Kind() == ObjectKind::Instance || !name.Is(RValueKind::String) || name.str == nullptr)
        return k_VariableIdNone;
    const char* text = name.str->m_text;
    if (text == nullptr || text[0] == '\0' || (text[0] == '@' && text[1] == '@')) return k_VariableIdNone;
    const int32_t id = Variable_IdForWrite(text);
    remember_id(name, id);
    return id;
}

bool struct_set_fast(RValue&, int argc, RValue** argv)
{
    if (argc != 3) return false;
    int32_t id = remembered_id(*argv[1]);
    if (id == k_VariableIdNone) id = id_for_plain_struct_write(*argv[0], *argv[1], *argv[2]);
    RValue* cell = plain_struct_cell_for_write(*argv[0], id, *argv[2]);
    if (cell == nullptr) return false;
    RValue_StoreWords(cell, argv[2]);
    return true;
}

const BuiltinFunction k_rows[] = {
    {"variable_global_exists", variable_global_exists, 1},
    {"variable_global_get", variable_global_get, 1},
    {"variable_global_set", variable_global_set, 2},
    {"variable_instance_exists", variable_instance_exists, 2},
    {"variable_instance_get", variable_instance_get, 2},
    {"variable_instance_set", variable_instance_set, 3},
    {"variable_instance_get_names", variable_instance_get_names, 1},
    {"variable_instance_names_count", variable_instance_names_count, 1},
    {"variable_struct_exists", variable_instance_exists, 2},
    {"variable_struct_get", variable_instance_get, 2},
    {"variable_struct_set", variable_instance_set, 3},
    {"variable_struct_set_pre", variable_struct_set_pre, 3},
    {"variable_struct_set_post", variable_struct_set_post, 3},
    {"variable_struct_get_names", variable_instance_get_names, 1},
    {"variable_struct_names_count", variable_instance_names_count, 1},
    {"variable_struct_remove", variable_struct_remove, 2},
    {"variable_clone", variable_clone, -1},
    {"variable_get_hash", variable_get_hash, 1},
    {"struct_exists", variable_instance_exists, 2},
    {"struct_get", variable_instance_get, 2},
    {"struct_get_from_hash", struct_get_from_hash, 2},
    {"struct_set", variable_instance_set, 3},
    {"struct_set_from_hash", struct_set_from_hash, 3},
    {"struct_get_names", variable_instance_get_names, 1},
    {"struct_names_count", variable_instance_names_count, 1},
    {"struct_remove", variable_struct_remove, 2},
    {"struct_foreach", struct_foreach, 2},
    {"static_get", static_get, 1},
    {"static_set", static_set, 2},
};

} // namespace

BuiltinFastPath Builtin_VariableFastPath(BuiltinFn function)
{
    if (function == variable_instance_get) return struct_get_fast;
    if (function == variable_instance_set) return struct_set_fast;
    return nullptr;
}

BuiltinTable Variable_BuiltinTable() { return {k_rows, int32_t(sizeof k_rows / sizeof k_rows[0])}; }
