// variable_clone: deep copies of arrays and structs that keep shared and cyclic structure,
// and re-bind methods whose bound struct was cloned to the clone.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtins_variable.h"
#include "engine/script/calls.h"
#include "engine/script/variable_access.h"

namespace {

CScriptRef* method_object(const RValue& v)
{
    if (!v.Is(RValueKind::Object) || v.obj == nullptr || v.obj->Kind() != ObjectKind::ScriptRef) return nullptr;
    return static_cast<CScriptRef*>(v.obj);
}

bool bound_to_struct(const CScriptRef* method)
{
    return method->m_bound_self.Is(RValueKind::Object) && method->m_bound_self.obj != nullptr;
}

class Cloner {
public:
    ~Cloner()
    {
        for (auto& [source, clone] : m_visited) free_value(&clone);
    }

    void clone(RValue* out, const RValue* src, int32_t depth)
    {
        value_from_undefined(out);
        out->flags = 0;
        switch (src->Kind()) {
        case RValueKind::Number:
        case RValueKind::String:
        case RValueKind::Ptr:
        case RValueKind::Undefined:
        case RValueKind::Int32:
        case RValueKind::Int64:
        case RValueKind::Bool:
        case RValueKind::Ref: value_copy_construct(out, src); return;
        case RValueKind::Array: clone_array(out, src, depth); return;
        case RValueKind::Object: clone_struct(out, src, depth); return;
        case RValueKind::Unset: RaiseError("STRING argument is unset"); return;
        default: return;
        }
    }

    // Re-binds, down to depth levels of the clone, each method bound to a struct that was
    // cloned; the map of walked containers keeps cycles from looping.
    void fixup(const RValue& value, int32_t depth)
    {
        if (depth <= 0) return;
        if (value.Is(RValueKind::Array)) {
            RefArray* array = value.arr;
            if (array == nullptr) {
                RaiseError("Fixup_Scriptrefs: NULL array pointer");
                return;
            }
            if (!m_walked.insert(array).second) return;
            for (int32_t i = 0; i < array->m_length; ++i) fixup_item(array->m_items[i], array->m_proxy, depth);
        } else if (value.Is(RValueKind::Object)) {
            QJObjectBase* obj = value.obj;
            if (obj == nullptr) {
                RaiseError("Fixup_Scriptrefs: NULL object pointer");
                return;
            }
            if (obj->Kind() != ObjectKind::Struct || !m_walked.insert(obj).second) return;
            if (CHashMap* map = obj->m_members) {
                for (int32_t i = 0; i < map->m_capacity; ++i)
                    if (map->m_entries[i].hash != 0 && map->m_entries[i].value)
                        fixup_item(*map->m_entries[i].value, obj, depth);
            }
        }
    }

private:
    bool find_visited(const void* key, RValue* out)
    {
        auto it = m_visited.find(key);
        if (it == m_visited.end()) return false;
        value_copy_construct(out, &it->second);
        return true;
    }

    void remember(const void* key, const RValue& clone)
    {
        RValue& slot = m_visited[key];
        value_copy_construct(&slot, &clone);
    }

    // A new method object like the source, for a method bound to a struct.
    QJObjectBase* copy_method(CScriptRef* source)
    {
        RValue made;
        RValue_NewMethodObject(&made);
        auto* copy = static_cast<CScriptRef*>(made.obj);
        copy->m_class_name = source->m_class_name;
        copy->m_flags = CopiedObjectFlags(copy->m_flags, source->m_flags);
        copy->m_prototype = source->m_prototype;
        copy->m_native = source->m_native;
        PushWriteBarrierOwner(copy);
        assign_value(&copy->m_function, &source->m_function);
        assign_value(&copy->m_statics, &source->m_statics);
        assign_value(&copy->m_bound_self, &source->m_bound_self);
        PopWriteBarrierOwners(1);
        if (copy->m_prototype) GC_WriteBarrier(copy, copy->m_prototype);
        m_rebind[source] = copy;
        return copy;
    }

    // An element or member that is a method: as it is, or a copy when bound to a struct.
    bool method_item(RValue* out, const RValue& item)
    {
        CScriptRef* method = method_object(item);
        if (method == nullptr) return false;
        if (bound_to_struct(method)) {
            value_from_object(out, copy_method(method));
            out->flags = item.flags;
        } else {
            value_copy_construct(out, &item);
        }
        return true;
    }

    void clone_array(RValue* out, const RValue* src, int32_t depth)
    {
        RefArray* source = src->arr;
        if (depth == 0 || source == nullptr) {
            value_copy_construct(out, src);
            return;
        }
        if (find_visited(source, out)) return;
        RValue made;
        made.arr = RefArray_Create();
        made.kind = uint32_t(RValueKind::Array);
        made.flags = src->flags;
        RefArray* copy = made.arr;
        remember(source, made);
        if (source->m_proxy) m_rebind[source->m_proxy] = copy->m_proxy;
        int32_t length = source->m_length;
        if (length > 0) RefArray_EnsureLength(copy, length);
        for (int32_t i = length - 1; i >= 0; --i) {
            // The source may be changed by nothing here, but a getter could: read it afresh.
            if (i >= source->m_length) continue;
            RValue item;
            if (!method_item(&item, source->m_items[i])) clone(&item, &source->m_items[i], depth - 1);
            RValue* cell = &copy->m_items[i];
            free_value(cell);
            *cell = item;  // the clone's reference moves into the array
            if (item.Is(RValueKind::Object) && item.obj && copy->m_proxy) GC_WriteBarrier(copy->m_proxy, item.obj);
        }
        *out = made;
    }

    void clone_struct(RValue* out, const RValue* src, int32_t depth)
    {
        QJObjectBase* source = src->obj;
        if (source == nullptr) {
            RaiseError("variable_clone(): Trying to clone variable of object type but object pointer is null");
            return;
        }
        ObjectKind kind = source->Kind();
        if (kind == ObjectKind::NativePrototype) RaiseError("variable_clone(): Unable to clone a static structure");
        if (kind == ObjectKind::ScriptRef) {
            // A method on its own is copied as a method, so the clone stays callable.
            if (depth == 0) {
                value_copy_construct(out, src);
                return;
            }
            CScriptRef* method = static_cast<CScriptRef*>(source);
            value_from_object(out, copy_method(method));
            out->flags = src->flags;
            return;
        }
        if (kind != ObjectKind::Struct) {
            DebugConsole().Output(
                "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
            value_copy_construct(out, src);
            return;
        }
        if (depth == 0) {
            value_copy_construct(out, src);
            return;
        }
        if (find_visited(source, out)) return;
        QJObjectBase* copy = AllocObject(g_DefaultSlotCount, uint32_t(RValueKind::Undefined), ObjectKind::Struct, false);
        Services().init_plain_struct(copy);
        copy->m_class_name = source->m_class_name;
        copy->m_prototype = source->m_prototype;
        if (copy->m_prototype) GC_WriteBarrier(copy, copy->m_prototype);
        RValue made;
        value_from_object(&made, copy);
        made.flags = src->flags;
        remember(source, made);
        m_rebind[source] = copy;
        // The ids first: cloning a member may add slot names but never members here.
        std::vector<int32_t> ids;
        if (CHashMap* map = source->m_members) {
            for (int32_t i = 0; i < map->m_capacity; ++i)
                if (map->m_entries[i].hash != 0) ids.push_back(map->m_entries[i].key);
        }
        for (int32_t id : ids) {
            RValue* member = source->FindMemberById(id);
            if (member == nullptr) continue;
            RValue item;
            if (!method_item(&item, *member)) clone(&item, member, depth - 1);
            Variable_SetOnObject(copy, id, k_NoArrayIndex, &item);
            if (RValue* cell = copy->FindMemberById(id)) cell->flags = member->flags;
            free_value(&item);
        }
        *out = made;
    }

    void fixup_item(RValue& item, QJObjectBase* holder, int32_t depth)
    {
        if (CScriptRef* method = method_object(item)) {
            m_walked.insert(method);
            if (!bound_to_struct(method)) return;
            auto it = m_rebind.find(method->m_bound_self.obj);
            if (it == m_rebind.end()) return;
            QJObjectBase* clone = static_cast<QJObjectBase*>(it->second);
            value_from_object(&method->m_bound_self, clone);
            GC_WriteBarrier(method, clone);
            (void)holder;
            return;
        }
        fixup(item, depth - 1);
    }

    std::unordered_map<const void*, RValue> m_visited;
    std::unordered_map<const void*, void*> m_rebind;
    std::unordered_set<const void*> m_walked;
};

} // namespace

void Variable_Clone(RValue* out, const RValue* value, int32_t depth)
{
    Cloner cloner;
    cloner.clone(out, value, depth);
    cloner.fixup(*out, depth);
}
