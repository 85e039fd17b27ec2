// Variable access by target: reads and writes through objects, instance ids, object indices,
// all instances and the global object, with the messages compiled code expects on failure.
#include "engine/script/variable_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"
#include "engine/script/instance_world.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

IInstanceWorld* g_VariableInstanceWorld = nullptr;
constinit ManagedWriteGuard g_ManagedWriteGuard;

namespace {

bool g_no_instance = false;
std::vector<uint8_t> g_global_flags;
std::string g_working_directory;
bool g_working_directory_done = false;

CInstance* as_instance(QJObjectBase* obj)
{
    return obj != nullptr && obj->Kind() == ObjectKind::Instance ? static_cast<CInstance*>(obj) : nullptr;
}

// Objects stand in for self when a member read or write runs on a struct: the indexed-value
// routines take the owner as a CInstance pointer but use it only as an object.
CInstance* owner_arg(QJObjectBase* obj) { return reinterpret_cast<CInstance*>(obj); }

bool is_builtin_instance_id(int32_t id) { return id >= 0 && id < BuiltinVar_InstanceBoundary(); }

// Restores the member owner when a read ends, however it ends.
class MemberOwnerScope {
public:
    MemberOwnerScope() : m_saved(g_IndexedAccessOwner) {}
    ~MemberOwnerScope() { g_IndexedAccessOwner = m_saved; }
    void set(QJObjectBase* owner) { g_IndexedAccessOwner = owner; }

private:
    QJObjectBase* m_saved;
};

struct FirstActive {
    int32_t object_index;  // -1: any
    CInstance* found = nullptr;
};

bool take_first_active(CInstance* inst, void* user)
{
    auto* state = static_cast<FirstActive*>(user);
    if (!Instance_IsActive(inst)) return true;
    if (state->object_index >= 0 && g_VariableInstanceWorld &&
        !g_VariableInstanceWorld->object_is_or_inherits(inst->m_object_index, state->object_index))
        return true;
    state->found = inst;
    return false;
}

CInstance* first_active_of_object(int32_t object_index)
{
    if (g_VariableInstanceWorld == nullptr) return nullptr;
    FirstActive own{-1};
    g_VariableInstanceWorld->visit_object(object_index, take_first_active, &own);
    if (own.found) return own.found;
    for (int32_t list = 0; list < 2; ++list) {
        FirstActive creating{object_index};
        g_VariableInstanceWorld->visit_creating(list, take_first_active, &creating);
        if (creating.found) return creating.found;
    }
    return nullptr;
}

CInstance* first_active_in_room()
{
    if (g_VariableInstanceWorld == nullptr) return nullptr;
    FirstActive any{-1};
    g_VariableInstanceWorld->visit_room(take_first_active, &any);
    return any.found;
}

CInstance* live_instance_by_id(int32_t id)
{
    CInstance* inst = g_VariableInstanceWorld ? g_VariableInstanceWorld->find_instance(id) : nullptr;
    return inst != nullptr && Instance_IsAlive(inst) ? inst : nullptr;
}

const char* object_name_or(int32_t object_index, const char* fallback)
{
    const char* name = g_VariableInstanceWorld ? g_VariableInstanceWorld->object_name(object_index) : nullptr;
    return name ? name : fallback;
}

const char* variable_name_text(int32_t target, int32_t id)
{
    const char* name = Variable_GetName(target, id);
    return name ? name : "";
}

// A number target's value: integers and references as they stand, reals truncated.
int32_t target_number(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Int32: return v.v32;
    case RValueKind::Ref: return Ref_Index(v.v64);
    case RValueKind::Int64: return int32_t(v.v64);
    case RValueKind::Number:
    case RValueKind::Bool: return std::isfinite(v.real) ? int32_t(std::trunc(v.real)) : 0;
    default: return 0;
    }
}

bool is_number_target(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: return true;
    default: return false;
    }
}

// The failure report shared by the checked reads; the last message is the caller's own.
void report_read_failure(int32_t target, int32_t id, int32_t array_index, const char* fallback_fmt,
                         QJObjectBase* object)
{
    PendingIndexError& pending = PendingIndexErrorRecord();
    if (pending.set) {
        int32_t index = pending.index;
        int32_t length = pending.length;
        PendingIndexError_Clear();
        RaiseError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", index, length, target, id, id,
                   array_index);
    } else if (g_no_instance) {
        RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                   object_name_or(target, "<undefined>"));
    } else if (object != nullptr) {
        RaiseError(fallback_fmt, variable_name_text(target, id), static_cast<void*>(object));
    } else {
        RaiseError("Variable Get %d (%d, %d)", target, id, array_index);
    }
}

// Every active instance that a write to an object index reaches.
struct WriteAll {
    int32_t object_index;  // -1: any
    int32_t id;
    int32_t array_index;
    RValue* value;
    bool slot_only;
    int32_t matched = 0;
    bool result = false;
};

bool write_member_slot(QJObjectBase* obj, int32_t id, int32_t array_index, RValue* value)
{
    PushWriteBarrierOwner(obj);
    RValue* member = obj->GetOrCreateMember(id);
    if (member) SetIndexedValue(member, value, owner_arg(obj), array_index);
    PopWriteBarrierOwners(1);
    return true;
}

bool write_each(CInstance* inst, void* user)
{
    auto* state = static_cast<WriteAll*>(user);
    if (!Instance_IsActive(inst)) return true;
    if (state->object_index >= 0 && g_VariableInstanceWorld &&
        !g_VariableInstanceWorld->object_is_or_inherits(inst->m_object_index, state->object_index))
        return true;
    ++state->matched;
    state->result = state->slot_only ? write_member_slot(inst, state->id, state->array_index, state->value)
                                     : Variable_SetOnObject(inst, state->id, state->array_index, state->value);
    return true;
}

} // namespace

// ---- the instance world ----

void Variable_SetInstanceWorld(IInstanceWorld* world) { g_VariableInstanceWorld = world; }

bool Instance_IsActive(const CInstance* inst)
{
    constexpr uint32_t inactive = k_InstDeletedFlag | k_InstDeactivatedFlag | k_InstScheduledDestroyFlag;
    return inst != nullptr && (inst->m_inst_flags & inactive) == 0;
}

bool Instance_IsAlive(const CInstance* inst)
{
    constexpr uint32_t gone = k_InstDeletedFlag | k_InstScheduledDestroyFlag;
    return inst != nullptr && (inst->m_inst_flags & gone) == 0;
}

bool Variable_NoInstanceFlag() { return g_no_instance; }
void Variable_SetNoInstanceFlag(bool set) { g_no_instance = set; }

// ---- reading ----

bool Variable_GetFromObject(QJObjectBase* object, int32_t id, int32_t array_index, RValue* out, bool create,
                            bool extra)
{
    if (object == nullptr) return false;
    if (CInstance* inst = as_instance(object); inst && is_builtin_instance_id(id))
        return BuiltinVar_Get(inst, id, array_index, out);

    MemberOwnerScope owner;
    owner.set(object);
    RValue* member = object->FindMemberById(id);
    if (member == nullptr) {
        for (QJObjectBase* proto = object->m_prototype; proto != nullptr; proto = proto->m_prototype) {
            if (RValue* inherited = proto->FindMemberById(id)) {
                owner.set(proto);
                return GetIndexedValue(out, inherited, owner_arg(object), array_index, create, extra);
            }
        }
        if (!create) {
            value_init_unset(out);
            return false;
        }
        member = object->GetOrCreateMember(id);
        if (member == nullptr) return false;
        free_value(member);
        RefArray* array = RefArray_Create();
        member->arr = array;
        member->flags = 7;
        member->kind = uint32_t(RValueKind::Array);
        if (array && array->m_proxy) GC_WriteBarrier(object, array->m_proxy);
    }
    return GetIndexedValue(out, member, owner_arg(object), array_index, create, extra);
}

CInstance* Variable_ObjectInstance(int32_t object_index) { return first_active_of_object(object_index); }

bool Variable_GetFromObjectIndexStrict(int32_t object_index, int32_t id, int32_t array_index, RValue* out,
                                       bool create, bool extra)
{
    CInstance* inst = first_active_of_object(object_index);
    if (inst == nullptr) {
        g_no_instance = true;
        return false;
    }
    return Variable_GetFromObject(inst, id, array_index, out, create, extra);
}

bool Variable_GetFromObjectIndex(int32_t object_index, int32_t id, int32_t array_index, RValue* out,
                                 bool create, bool extra)
{
    CInstance* inst = first_active_of_object(object_index);
    if (inst == nullptr) return true;
    return Variable_GetFromObject(inst, id, array_index, out, create, extra);
}

bool Variable_GetFromId(int32_t target, int32_t id, int32_t array_index, RValue* out, bool create, bool extra)
{
    g_no_instance = false;
    CInstance* inst = nullptr;
    if (target == k_TargetAll) {
        inst = first_active_in_room();
    } else if (target >= 0 && target < k_InstanceIdBase) {
        return Variable_GetFromObjectIndexStrict(target, id, array_index, out, create, extra);
    } else if (target >= k_InstanceIdBase) {
        inst = live_instance_by_id(target);
    }
    if (inst == nullptr) {
        g_no_instance = true;
        return false;
    }
    return Variable_GetFromObject(inst, id, array_index, out, create, extra);
}

bool Variable_GetFromIdChecked(int32_t target, int32_t id, int32_t array_index, RValue* out, bool create,
                               bool extra)
{
    if (target >= k_InstanceIdBase) {
        CInstance* inst = live_instance_by_id(target);
        if (inst == nullptr) return true;
        if (Variable_GetFromObject(inst, id, array_index, out, create, extra)) return true;
    } else if (target >= 0) {
        if (Variable_GetFromObjectIndex(target, id, array_index, out, create, extra)) return true;
    } else if (target == k_TargetGlobal) {
        if (Variable_GetFromObject(g_GlobalObject, id, array_index, out, create, extra)) return true;
    } else if (target == k_TargetNoone) {
        value_assign_undefined(out);
        return true;
    } else if (target == k_TargetAll) {
        if (g_VariableInstanceWorld == nullptr || !g_VariableInstanceWorld->has_current_room()) return false;
        if (CInstance* inst = first_active_in_room())
            return Variable_GetFromObject(inst, id, array_index, out, create, extra);
    }
    // Self and other never reach here as numbers (compiled code passes the objects); any
    // other negative number is a failed read.
    report_read_failure(target, id, array_index, nullptr, nullptr);
    return false;
}

bool Variable_GetFromTargetChecked(const RValue& target, int32_t id, int32_t array_index, RValue* out,
                                   bool create, bool extra)
{
    if (target.Is(RValueKind::Object) && target.obj != nullptr) {
        QJObjectBase* object = target.obj;
        CInstance* inst = as_instance(object);
        int32_t number = inst ? inst->m_id : -1;
        if (Variable_GetFromObject(object, id, array_index, out, create, extra)) return true;
        report_read_failure(number, id, array_index, "Unable to get variable %s from object %p\n", object);
        return false;
    }
    int32_t number = is_number_target(target) ? target_number(target) : 0;
    return Variable_GetFromIdChecked(number, id, array_index, out, create, extra);
}

bool Variable_GetFromTarget(const RValue& target, int32_t id, int32_t array_index, RValue* out,
                            CInstance* self, CInstance* other)
{
    if (target.Is(RValueKind::Object) && target.obj != nullptr)
        return Variable_GetFromObject(target.obj, id, array_index, out, false, false);
    int32_t number = target_number(target);
    if (number == k_TargetSelf) {
        if (as_instance(self) == nullptr) return Variable_GetFromObject(self, id, array_index, out);
        number = self->m_id;
    } else if (number == k_TargetOther) {
        if (as_instance(other) == nullptr) return Variable_GetFromObject(other, id, array_index, out);
        number = other->m_id;
    }
    // An object or an instance is read strictly: an object without a live instance, or an id
    // that no longer names one, is the runtime's "Unable to find any instance" error, as a
    // compiled read of target.name reports it. all, noone and global keep their own readings.
    if (number >= 0) return Variable_GetFromIdChecked_2(number, id, array_index, out);
    return Variable_GetFromIdChecked(number, id, array_index, out, false, false);
}

bool Variable_GetGlobal(int32_t id, int32_t array_index, RValue* out, bool create, bool extra)
{
    QJObjectBase* global = g_GlobalObject;
    if (global == nullptr) return false;
    // Reading a global that was never assigned makes no member for it.
    RValue* slot = create ? global->GetOrCreateMember(id) : global->FindMemberById(id);
    bool ok = false;
    if (slot == nullptr) {
        value_init_unset(out);
    } else {
        if (create && !slot->Is(RValueKind::Array)) {
            free_value(slot);
            RefArray* array = RefArray_Create();
            slot->arr = array;
            slot->flags = 7;
            slot->kind = uint32_t(RValueKind::Array);
            if (array && array->m_proxy) GC_WriteBarrier(global, array->m_proxy);
        }
        MemberOwnerScope owner;
        owner.set(global);
        ok = GetIndexedValue(out, slot, owner_arg(global), array_index, create, extra);
    }
    g_IndexedAccessOwner = nullptr;
    if (out->Is(RValueKind::Unset)) {
        // An unset global named like a built-in reads as that built-in's function value.
        int32_t function_id = k_FunctionIdNone;
        const char* name = Variable_GetName(0, id);
        if (name && Code_FindFunctionId(name, &function_id) && function_id < k_ScriptIdBase) {
            MakeMethodValue(out, function_id, nullptr);
            return true;
        }
    }
    return ok;
}

const char* GetInstanceOrStructName(CInstance* self, CInstance* other, int32_t target)
{
    QJObjectBase* first = nullptr;
    switch (target) {
    case k_TargetSelf: first = self; break;
    case k_TargetOther: first = other; break;
    case k_TargetAll: first = first_active_in_room(); break;
    case k_TargetGlobal: first = g_GlobalObject; break;
    case k_TargetNoone: break;
    default:
        if (target >= k_InstanceIdBase) {
            CInstance* inst = g_VariableInstanceWorld ? g_VariableInstanceWorld->find_instance(target) : nullptr;
            first = Instance_IsActive(inst) ? inst : nullptr;
        } else if (target >= 0) {
            FirstActive own{-1};
            if (g_VariableInstanceWorld) g_VariableInstanceWorld->visit_object(target, take_first_active, &own);
            first = own.found;
        }
        break;
    }
    const char* name = nullptr;
    if (CInstance* inst = as_instance(first)) {
        name = object_name_or(inst->m_object_index, "<unknown_object>");
    } else if (first != nullptr) {
        if (first->Kind() == ObjectKind::Accessor) {
            name = "accessor";
        } else if (first->Kind() == ObjectKind::ScriptRef) {
            name = "function";
        } else if ((name = first->m_class_name) != nullptr) {
            if (std::strncmp(name, "knl_Script", 10) == 0) name += std::strlen(name) >= 11 ? 11 : 10;
            else if (std::strncmp(name, "___struct___", 12) == 0) name = "struct";
        }
    }
    if (name == nullptr) {
        g_no_instance = true;
        return "<unknown_object>";
    }
    return name;
}

// ---- writing ----

bool Variable_SetOnObject(QJObjectBase* object, int32_t id, int32_t array_index, RValue* value)
{
    if (object == nullptr) return false;
    CInstance* inst = as_instance(object);
    if (inst && g_ManagedWriteGuard.mode && g_VariableInstanceWorld && g_VariableInstanceWorld->object_is_managed(inst->m_object_index)) {
        const char* object_name = object_name_or(inst->m_object_index, "<undefined>");
        if (g_ManagedWriteGuard.read_only_depth > 0) {
            RaiseError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                       variable_name_text(-1, id), object_name, g_ManagedWriteGuard.reason);
            return true;
        }
        if (value->Is(RValueKind::Ref) && Ref_Type(value->v64) == k_RefInstance) {
            CInstance* referenced = g_VariableInstanceWorld->find_instance(Ref_Index(value->v64));
            if (referenced && (referenced->m_inst_flags & k_InstManaged) == 0) {
                RaiseError("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                           object_name_or(referenced->m_object_index, "<undefined>"),
                           variable_name_text(-1, id), object_name);
                return true;
            }
        }
    }
    if (inst && is_builtin_instance_id(id)) {
        if (!BuiltinVar_IsWritable(id)) {
            RaiseError("unable to set built in variable %s\n", BuiltinVar_GetName(id));
            return false;
        }
        return BuiltinVar_Set(inst, id, array_index, value);
    }
    PushWriteBarrierOwner(object);
    RValue* member = object->FindMemberById(id);
    if (member == nullptr && object->m_prototype != nullptr) {
        // A Property accessor on the prototype takes the write (its setter runs with object as
        // self) instead of a new own member shadowing it.
        RValue* inherited = object->m_prototype->FindMemberById(id);
        if (inherited && Value_AccessorObject(inherited) != nullptr) member = inherited;
    }
    if (member == nullptr) member = object->GetOrCreateMember(id);
    if (member != nullptr && array_index == k_NoArrayIndex && !RValue_IsCounted(*value) && !RValue_IsCounted(*member)) {
        // A plain value over a plain value (a new member is unset): no reference to take or
        // drop, no accessor and nothing for the collector, so it is stored as it is.
        RValue_StoreWords(member, value);
    } else if (member != nullptr) {
        SetIndexedValue(member, value, owner_arg(object), array_index);
    }
    PopWriteBarrierOwners(1);
    return true;
}

bool Variable_SetOnId(int32_t target, int32_t id, int32_t array_index, RValue* value)
{
    if (target == k_TargetAll) {
        if (g_VariableInstanceWorld == nullptr || !g_VariableInstanceWorld->has_current_room()) return false;
        WriteAll state{-1, id, array_index, value, false};
        g_VariableInstanceWorld->visit_room(write_each, &state);
        if (state.matched == 0) RaiseError("Unable to find any instance for object index '%d'", k_TargetAll);
        return state.result;
    }
    if (target >= k_InstanceIdBase) {
        CInstance* inst = g_VariableInstanceWorld ? g_VariableInstanceWorld->find_instance(target) : nullptr;
        if (inst == nullptr) {
            RaiseError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        if (!Instance_IsAlive(inst)) return false;
        return Variable_SetOnObject(inst, id, array_index, value);
    }
    if (target >= 0) {
        WriteAll own{-1, id, array_index, value, false};
        WriteAll creating{target, id, array_index, value, false};
        if (g_VariableInstanceWorld) {
            g_VariableInstanceWorld->visit_object(target, write_each, &own);
            g_VariableInstanceWorld->visit_creating(0, write_each, &creating);
            g_VariableInstanceWorld->visit_creating(1, write_each, &creating);
        }
        if (own.matched + creating.matched == 0) {
            RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                       object_name_or(target, "(null)"));
            return false;
        }
        return creating.matched ? creating.result : own.result;
    }
    return false;
}

bool Variable_SetOnTarget(const RValue& target, int32_t id, int32_t array_index, RValue* value)
{
    if (target.Is(RValueKind::Object) && target.obj != nullptr)
        return Variable_SetOnObject(target.obj, id, array_index, value);
    if (!is_number_target(target)) return false;
    return Variable_SetOnId(target_number(target), id, array_index, value);
}

void Variable_SetOnTargetOrId(const RValue& target, int32_t id, int32_t array_index, RValue* value)
{
    if (target.Is(RValueKind::Object) && target.obj != nullptr) {
        Variable_SetOnObject(target.obj, id, array_index, value);
        return;
    }
    Variable_SetSlotOnId(target_number(target), id, array_index, value);
}

bool Variable_SetSlotOnId(int32_t target, int32_t id, int32_t array_index, RValue* value)
{
    if (target == k_TargetAll) {
        if (g_VariableInstanceWorld && g_VariableInstanceWorld->has_current_room()) {
            WriteAll state{-1, id, array_index, value, true};
            g_VariableInstanceWorld->visit_room(write_each, &state);
        }
        return true;
    }
    if (target < 0) return false;
    if (target >= k_InstanceIdBase) {
        if (CInstance* inst = live_instance_by_id(target)) write_member_slot(inst, id, array_index, value);
        return true;
    }
    if (g_VariableInstanceWorld) {
        WriteAll own{-1, id, array_index, value, true};
        WriteAll creating{target, id, array_index, value, true};
        g_VariableInstanceWorld->visit_object(target, write_each, &own);
        g_VariableInstanceWorld->visit_creating(0, write_each, &creating);
    }
    return true;
}

void GlobalVar_Set(int32_t id, int32_t array_index, RValue* value)
{
    QJObjectBase* global = g_GlobalObject;
    if (global == nullptr) return;
    PushWriteBarrierOwner(global);
    // A global that had no member yet counts as unset, whatever kind new members start as.
    RValue* slot = global->FindMemberById(id);
    bool was_unset = slot == nullptr || slot->Is(RValueKind::Unset);
    if (slot == nullptr) slot = global->GetOrCreateMember(id);
    if (slot != nullptr) {
        uint32_t attributes = slot->flags;
        SetIndexedValue(slot, value, owner_arg(global), array_index);
        slot->flags = was_unset ? 7 : attributes;
    }
    PopWriteBarrierOwners(1);
}

// ---- globals ----

void GlobalVarFlags_Init() { g_global_flags.assign(10000, 0); }

uint8_t GlobalVarFlag_Get(int32_t id)
{
    if (id < k_VariableIdBase) return 0;
    size_t index = size_t(id - k_VariableIdBase);
    return index < g_global_flags.size() ? g_global_flags[index] : 0;
}

void GlobalVarFlag_Set(int32_t id, uint8_t flag)
{
    if (id < k_VariableIdBase) return;
    size_t index = size_t(id - k_VariableIdBase);
    if (index >= g_global_flags.size()) g_global_flags.resize(index + 1, 0);
    g_global_flags[index] = flag;
}

int32_t GlobalVar_Count() { return Variable_GlobalNameCount(); }

namespace {

// The globals a script made up while the game ran (variable_global_set of a name the game does
// not declare, a global only compiled code names): their ids follow the declared ones and are
// handed out in the order the names turn up, so they differ from run to run. They are saved by
// name after the declared globals' block, and only while they hold a value.
std::vector<int32_t> made_up_global_ids()
{
    std::vector<int32_t> ids;
    if (g_GlobalObject == nullptr) return ids;
    for (int32_t p = GlobalVar_Count(); p < Variable_SlotNameCount(); ++p) {
        const int32_t id = k_VariableIdBase + p;
        const RValue* slot = g_GlobalObject->FindMemberById(id);
        if (slot != nullptr && !slot->Is(RValueKind::Unset) && Variable_SlotName(id) != nullptr) ids.push_back(id);
    }
    return ids;
}

int64_t bytes_left(IBuffer* buffer)
{
    return buffer->IsWrap() ? buffer->m_size : int64_t(buffer->m_size) - buffer->m_position;
}

}  // namespace

bool SerializeGlobals(IBuffer* buffer)
{
    RValue number;
    value_from_int(&number, GlobalVar_Count());
    buffer->Write(BufferDataType::S32, &number);
    for (int32_t i = 0; i < GlobalVar_Count(); ++i) {
        RValue* slot = g_GlobalObject ? g_GlobalObject->FindMemberById(k_VariableIdBase + i) : nullptr;
        RValue unset;
        value_init_unset(&unset);
        Value_WriteToBuffer(buffer, slot ? slot : &unset);
    }
    value_from_int(&number, int32_t(g_global_flags.size()));
    buffer->Write(BufferDataType::S32, &number);
    for (uint8_t flag : g_global_flags) {
        value_from_int(&number, flag);
        buffer->Write(BufferDataType::S32, &number);
    }
    const std::vector<int32_t> made_up = made_up_global_ids();
    value_from_int(&number, int32_t(made_up.size()));
    buffer->Write(BufferDataType::S32, &number);
    for (int32_t id : made_up) {
        buffer->WriteString(Variable_SlotName(id));
        Value_WriteToBuffer(buffer, g_GlobalObject->FindMemberById(id));
    }
    return true;
}

bool DeserializeGlobals(IBuffer* buffer, bool apply)
{
    bool failed = false;
    const int32_t count = int32_t(buffer->ReadNumber(BufferDataType::S32, &failed));
    if (failed || count != GlobalVar_Count()) {
        if (apply) RaiseError("Save game format has changed");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        RValue value;
        value_init_unset(&value);
        const bool ok = Value_ReadFromBuffer(buffer, &value);
        if (ok && apply) GlobalVar_Set(k_VariableIdBase + i, k_NoArrayIndex, &value);
        free_value(&value);
        if (!ok) return false;
    }
    const double n = buffer->ReadNumber(BufferDataType::S32, &failed);
    // Each flag takes four bytes: a count the rest of the buffer cannot hold is damage.
    if (failed || n * 4.0 > double(bytes_left(buffer))) return false;
    std::vector<uint8_t> flags(n > 0 ? size_t(n) : 0, 0);
    for (uint8_t& flag : flags) flag = buffer->ReadNumber(BufferDataType::S32, &failed) != 0 ? 1 : 0;
    if (failed) return false;

    // The made-up globals by name; each takes at least a name's end and a value's kind.
    const double made_up = buffer->ReadNumber(BufferDataType::S32, &failed);
    if (failed || made_up < 0 || made_up * 5.0 > double(bytes_left(buffer))) return false;
    const std::vector<int32_t> before = apply ? made_up_global_ids() : std::vector<int32_t>();
    std::vector<int32_t> restored;
    for (int32_t i = 0; i < int32_t(made_up); ++i) {
        char* name = buffer->ReadString();
        if (name == nullptr) return false;
        RValue value;
        value_init_unset(&value);
        const bool ok = Value_ReadFromBuffer(buffer, &value);
        // A built-in variable's name is no global of the script's; it is read past.
        if (ok && apply && BuiltinVar_Find(name) < 0) {
            const int32_t id = Variable_FindOrAddSlot(nullptr, name);
            GlobalVar_Set(id, k_NoArrayIndex, &value);
            restored.push_back(id);
        }
        MemoryManager_Free(name);
        free_value(&value);
        if (!ok) return false;
    }
    if (apply) {
        g_global_flags.swap(flags);
        if (g_global_flags.empty()) g_global_flags.shrink_to_fit();
        // A global made up after the save did not exist then: it goes back to unset.
        for (int32_t id : before) {
            if (std::find(restored.begin(), restored.end(), id) != restored.end()) continue;
            RValue unset;
            value_init_unset(&unset);
            GlobalVar_Set(id, k_NoArrayIndex, &unset);
        }
    }
    return true;
}

void WorkingDirectory_Init(const char* data_file_path)
{
    if (g_working_directory_done) return;
    g_working_directory_done = true;
    std::string path = data_file_path ? data_file_path : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    g_working_directory = path.substr(0, cut + 1);
    std::string row(73, '#');
    DebugConsole().Output("%s\n", row.c_str());
    DebugConsole().Output("####!!!!$$$$$$ pwd - %s\n", g_working_directory.c_str());
    DebugConsole().Output("%s\n", row.c_str());
}

const char* WorkingDirectory_Get() { return g_working_directory.c_str(); }

void WorkingDirectory_Clear()
{
    g_working_directory_done = false;
    g_working_directory.clear();
}
