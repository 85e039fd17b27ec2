// Debug references: the table (references are never removed), their names, and the reads and
// writes that follow parents and keys down to a variable or an array element.
#include <cstdio>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/weak_ref.h"
#include "engine/debug/debug_views.h"
#include "engine/script/variable_access.h"
#include "engine/script/with_iterator.h"

namespace {

DBGRef** g_refs = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

int32_t register_ref(DBGRef* r)
{
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_refs[i] == nullptr) {
            g_refs[i] = r;
            return i;
        }
    }
    if (g_count >= g_capacity) {
        const int32_t grown = 3 * (g_count < 11 ? 10 : g_count) / 2;
        g_refs = static_cast<DBGRef**>(KNL_REALLOC(g_refs, uint64_t(grown) * sizeof(DBGRef*)));
        for (int32_t i = g_capacity; i < grown; ++i) g_refs[i] = nullptr;
        g_capacity = grown;
    }
    g_refs[g_count] = r;
    return g_count++;
}

DBGRef* new_ref(const std::string& name)
{
    DBGRef* r = new DBGRef();
    r->name = MemoryManager_DupString(name.c_str());
    return r;
}

std::string with_index(const char* base, int32_t index)
{
    std::string name = base != nullptr ? base : "";
    if (index >= 0) name += "@" + std::to_string(index);
    return name;
}

CWeakRef* weak_to(QJObjectBase* object)
{
    CWeakRef* weak = WeakRef_Create(object);
    AddToGlobalContainer(weak);
    return weak;
}

// The struct or instance a value names, or null.
QJObjectBase* object_of(const RValue& v)
{
    if (v.Kind() == RValueKind::Object) return v.obj;
    if (v.Kind() == RValueKind::Ref && Ref_Type(v.v64) == k_RefInstance) return FindInstanceById(Ref_Index(v.v64));
    return nullptr;
}

bool read_key(const DBGRef* key, int32_t* index)
{
    RValue k;
    value_from_undefined(&k);
    const bool ok = DBGRef_Read(key, &k);
    if (ok) *index = RValue_ToInt32(&k);
    free_value(&k);
    return ok;
}

// An element of an array value inside its bounds (no index error is left behind).
bool read_element(RValue* array, int32_t index, RValue* out)
{
    if (array->Kind() != RValueKind::Array || array->arr == nullptr) return false;
    if (index < 0 || index >= array->arr->m_length) return false;
    return GetIndexedValue(out, array, nullptr, index, false, false);
}

// Writes into the array the value refers to (not into a copy of it).
bool write_element(RValue* array, int32_t index, RValue* value)
{
    if (array->Kind() != RValueKind::Array || array->arr == nullptr || index < 0) return false;
    RefArray_WriteGrow(array, value, nullptr, index);
    return true;
}

}  // namespace

DBGRef* DBGRef_Get(int32_t handle) { return handle >= 0 && handle < g_count ? g_refs[handle] : nullptr; }
int32_t DBGRef_Count() { return g_count; }
int32_t DBGRef_Capacity() { return g_capacity; }

int32_t DBGRef_CreateFromObject(const char* name, QJObjectBase* object, int32_t variable_id, int32_t array_index)
{
    if (object == nullptr) return -1;
    DBGRef* r = new_ref(with_index(name, array_index));
    r->target = weak_to(object);
    r->variable_id = variable_id;
    r->array_index = array_index;
    return register_ref(r);
}

int32_t DBGRef_CreateFromWeakObject(const char* name, QJObjectBase* object, int32_t variable_id, int32_t key)
{
    DBGRef* k = DBGRef_Get(key);
    if (object == nullptr || k == nullptr) return -1;
    DBGRef* r = new_ref(std::string(name ? name : "") + "@" + (k->name ? k->name : ""));
    r->target = weak_to(object);
    r->variable_id = variable_id;
    r->key = k;
    return register_ref(r);
}

int32_t DBGRef_CreateMember(int32_t parent, int32_t array_index)
{
    DBGRef* p = DBGRef_Get(parent);
    if (p == nullptr) return -1;
    DBGRef* r = new_ref(with_index(p->name, array_index));
    r->parent = p;
    r->array_index = array_index;
    return register_ref(r);
}

int32_t DBGRef_CreateMemberIndex(int32_t parent, int32_t variable_id, int32_t array_index)
{
    DBGRef* p = DBGRef_Get(parent);
    if (p == nullptr) return -1;
    DBGRef* r = new_ref(with_index(p->name, array_index));
    r->parent = p;
    r->variable_id = variable_id;
    r->array_index = array_index;
    return register_ref(r);
}

int32_t DBGRef_CreateFromRefs(int32_t parent, int32_t key)
{
    DBGRef* p = DBGRef_Get(parent);
    if (p == nullptr) return -1;
    DBGRef* k = DBGRef_Get(key);
    std::string name = p->name ? p->name : "";
    if (k != nullptr) name += std::string("@") + (k->name ? k->name : "");
    DBGRef* r = new_ref(name);
    r->parent = p;
    r->key = k;
    return register_ref(r);
}

bool DBGRef_Read(const DBGRef* r, RValue* out);

namespace {

// Finds where a reference's value lives and hands that place to one of two operations:
// element(array value, index) for a slot of an array, member(object, variable id, index) for
// a variable. A parent is read first; false when any step finds nothing.
template <typename Element, typename Member>
bool resolve(const DBGRef* r, Element element, Member member)
{
    if (r == nullptr) return false;
    if (r->parent == nullptr) {
        int32_t index = r->array_index;
        if (r->key != nullptr) read_key(r->key, &index);
        QJObjectBase* target = r->target != nullptr ? r->target->Target() : nullptr;
        return target != nullptr && member(target, r->variable_id, index);
    }
    RValue parent;
    value_from_undefined(&parent);
    bool ok = DBGRef_Read(r->parent, &parent);
    if (ok && r->key != nullptr) {
        int32_t index = 0;
        ok = parent.Kind() == RValueKind::Array && read_key(r->key, &index) && element(&parent, index);
    } else if (ok) {
        if (parent.Kind() == RValueKind::Array) {
            ok = element(&parent, r->array_index);
        } else if (QJObjectBase* object = object_of(parent)) {
            ok = member(object, r->variable_id, r->array_index);
        } else {
            ok = false;
        }
    }
    free_value(&parent);
    return ok;
}

}  // namespace

bool DBGRef_Read(const DBGRef* r, RValue* out)
{
    free_value(out);
    value_from_undefined(out);
    return resolve(
        r, [out](RValue* array, int32_t index) { return read_element(array, index, out); },
        [out](QJObjectBase* object, int32_t id, int32_t index) { return Variable_GetFromObject(object, id, index, out); });
}

bool DBGRef_Write(const DBGRef* r, RValue* value)
{
    return resolve(
        r, [value](RValue* array, int32_t index) { return write_element(array, index, value); },
        [value](QJObjectBase* object, int32_t id, int32_t index) { return Variable_SetOnObject(object, id, index, value); });
}
