// Resource built-ins over the asset table: asset_get_index, _type and _ids, the script rows
// (script_exists, _get_name, script_execute and its array form), the object rows and the
// timeline rows. Thin adapters: arguments are read in the asset modes, results preset first.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/object/object_def.h"
#include "engine/object/timeline.h"
#include "engine/runner/resource.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"
#include "engine/script/maths_group.h"
#include "engine/script/padded_args.h"
#include "engine/script/property.h"
#include "engine/script/script_table.h"

namespace {

using Args = PaddedArgs;
using Mode = AssetArgMode;

void number(RValue& r, double d) { value_from_real(&r, d); }

// ---- asset look-up ----

void F_AssetGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    Asset_RefByName(QJGS(a.get(), 0), &r);
}

void F_AssetGetType(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    number(r, -1);
    const RValue& v = a.get()[0];
    if (v.Is(RValueKind::Ref)) {
        const int32_t type = Ref_Type(v.v64);
        if ((type & k_RefAssetBase) != 0) number(r, type & 0xFF);
        return;
    }
    int32_t kind = -1;
    Asset_FindByName(QJGS(a.get(), 0), &kind);
    number(r, kind);
}

void F_AssetGetIds(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const int32_t kind = a.i(0);
    std::vector<int32_t> ids;
    if (Asset_IsKind(kind)) Asset_CollectIds(kind, ids);
    Resource_RefArray(r, k_RefAssetBase + kind, ids.data(), int32_t(ids.size()));
}

// ---- scripts ----

// The function id of script_execute's first argument: a method's function, else the
// argument read as a script reference without a range check.
int32_t function_id(RValue* args)
{
    if (args[0].Is(RValueKind::Object) && args[0].obj && args[0].obj->Kind() == ObjectKind::ScriptRef)
        return Method_GetFunctionIndex(&args[0]);
    return AssetArg_Index(args, 0, k_AssetScript, Mode::Name);
}

// Calls the built-in or script of id with count values; false when id names neither.
bool call_function(int32_t id, RValue& r, CInstance* self, CInstance* other, int count, RValue* values)
{
    if (uint32_t(id) <= 99999u && id < Builtin_Count()) {
        std::vector<RValue*> pointers;
        for (int i = 0; i < count; ++i) pointers.push_back(&values[i]);
        RValue out;
        value_from_undefined(&out);
        Builtin_Call(self, other, out, count, id, pointers.data());
        free_value(&r);
        r = out;
        return true;
    }
    if (!Script_Exists(id - k_ScriptIdBase) || id < k_ScriptIdBase) return false;
    RValue out;
    value_from_undefined(&out);
    Script_Perform(id - k_ScriptIdBase, self, other, count, &out, values);
    free_value(&r);
    r = out;
    return true;
}

void F_ScriptExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const int32_t id = AssetArg_Index(a.get(), 0, k_AssetScript, Mode::Exists);
    number(r, Script_Exists(id) ? 1 : 0);
}

void F_ScriptGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue* v = a.get();
    if (JS_IsCallable(&v[0]) && v[0].Is(RValueKind::Object)) {
        // A method names its function: a script by its name, a built-in by its registered one.
        const int32_t id = Method_GetFunctionIndex(&v[0]);
        if (id >= k_ScriptIdBase) RValue_InitString(&r, Script_GetName(id));
        else if (id >= 0) RValue_InitString(&r, GetFunctionName(Builtin_Entry(id)));
        return;
    }
    bool ok = true;
    const int32_t id = AssetArg_Index(v, 0, k_AssetScript, Mode::Name, &ok);
    if (!ok) return;
    if (id < 0) RValue_InitString(&r, "<undefined>");
    else if (id >= k_ScriptIdBase) RValue_InitString(&r, Script_GetName(id));
    else if (id < Builtin_Count()) RValue_InitString(&r, GetFunctionName(Builtin_Entry(id)));
    else RValue_InitString(&r, "<unknown>");
}

void F_ScriptExecute(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const int32_t id = function_id(a.get());
    const int count = argc > 0 ? argc - 1 : 0;
    if (!call_function(id, r, self, other, count, argc > 1 ? args + 1 : nullptr))
        RaiseError("Trying to execute non-existing script.");
}

void F_ScriptExecuteExt(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue* elements = nullptr;
    int32_t length = 0;
    if (argc >= 2 && args[1].Is(RValueKind::Array)) {
        if (args[1].arr) {
            elements = args[1].arr->m_items;
            length = args[1].arr->m_length;
        }
        if (argc >= 3) {
            const int32_t offset = QJGI32(args, 2);
            if (offset < 0 || offset > length) {
                RaiseError("array base offset %d is out of range 0..%d", offset, length);
                return;
            }
            elements += offset;
            length -= offset;
        }
        // A count below the length shortens it; a negative count passes nothing (never a
        // negative length).
        if (argc >= 4) {
            const int32_t count = QJGI32(args, 3);
            if (count < length) length = count < 0 ? 0 : count;
        }
    } else if (argc >= 2) {
        RaiseError("script_execute_ext : argument 2 is not an array");
        return;
    }
    const int32_t id = function_id(a.get());
    // The chosen elements are copied, so the callee may change the array freely.
    std::vector<RValue> copies(size_t(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i) value_copy_construct(&copies[size_t(i)], &elements[i]);
    const bool called = call_function(id, r, self, other, length, copies.empty() ? nullptr : copies.data());
    for (RValue& c : copies) free_value(&c);
    if (!called) RaiseError("Trying to execute non-existing script.");
}

// ---- objects ----

ObjectDef* object_arg(RValue* args, int i) { return ObjectDef_Find(AssetArg_Index(args, i, k_AssetObject, Mode::Strict)); }

void F_ObjectExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_bool(&r, Object_Exists(AssetArg_Index(a.get(), 0, k_AssetObject, Mode::Exists)) ? 1 : 0);
}

void F_ObjectGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    bool ok = true;
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetObject, Mode::Name, &ok);
    if (ok) RValue_InitString(&r, Object_GetName(index));
}

// The object getters: absent objects give fallback.
template <typename Get>
void object_getter(RValue& r, int argc, RValue* args, double fallback, Get get)
{
    Args a(argc, args, 1);
    number(r, fallback);
    if (ObjectDef* d = object_arg(a.get(), 0)) number(r, double(get(d)));
}

void F_ObjectGetSprite(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, -1, [](ObjectDef* d) { return d->m_sprite; }); }
void F_ObjectGetSolid(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, 0, [](ObjectDef* d) { return d->Solid() ? 1 : 0; }); }
void F_ObjectGetVisible(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, 0, [](ObjectDef* d) { return d->Visible() ? 1 : 0; }); }
void F_ObjectGetPersistent(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, 0, [](ObjectDef* d) { return d->Persistent() ? 1 : 0; }); }
void F_ObjectGetMask(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, -1, [](ObjectDef* d) { return d->m_mask; }); }
void F_ObjectGetPhysics(RValue& r, CInstance*, CInstance*, int n, RValue* a) { object_getter(r, n, a, 0, [](ObjectDef* d) { return d->m_uses_physics ? 1 : 0; }); }

void F_ObjectGetParent(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    ObjectDef* d = object_arg(a.get(), 0);
    value_from_ref(&r, k_RefObject, d ? d->m_parent_index : -1);
}

void F_ObjectIsAncestor(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    number(r, 0);
    ObjectDef* d = object_arg(a.get(), 0);
    const int32_t ancestor = AssetArg_Index(a.get(), 1, k_AssetObject, Mode::Strict);
    // The walk starts at the parent, so an object is its own ancestor only through a loop;
    // the step limit keeps a looped chain from hanging.
    for (int32_t steps = 0; d != nullptr && steps <= Object_Count(); ++steps) {
        if (d->m_parent_index == ancestor) {
            number(r, 1);
            return;
        }
        d = ObjectDef_Find(d->m_parent_index);
    }
}

template <typename Set>
void object_setter(int argc, RValue* args, Set set)
{
    Args a(argc, args, 2);
    if (ObjectDef* d = object_arg(a.get(), 0)) set(d, a);
}

void set_flag(ObjectDef* d, uint32_t flag, bool on) { d->m_flags = on ? (d->m_flags | flag) : (d->m_flags & ~flag); }

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int n, RValue* a) { object_setter(n, a, [](ObjectDef* d, Args& v) { d->m_sprite = v.i(1); }); }
void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int n, RValue* a) { object_setter(n, a, [](ObjectDef* d, Args& v) { d->m_mask = v.i(1); }); }
void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int n, RValue* a) { object_setter(n, a, [](ObjectDef* d, Args& v) { set_flag(d, k_ObjSolid, v.b(1)); }); }
void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int n, RValue* a) { object_setter(n, a, [](ObjectDef* d, Args& v) { set_flag(d, k_ObjVisible, v.b(1)); }); }
void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int n, RValue* a) { object_setter(n, a, [](ObjectDef* d, Args& v) { set_flag(d, k_ObjPersistent, v.b(1)); }); }

// ---- timelines ----

CTimeLine* timeline_arg(RValue* args, int i) { return TimeLine_AtIndex(AssetArg_Index(args, i, k_AssetTimeline, Mode::Strict)); }

void F_TimelineExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_bool(&r, TimeLine_Exists(AssetArg_Index(a.get(), 0, k_AssetTimeline, Mode::Exists)) ? 1 : 0);
}

void F_TimelineGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    bool ok = true;
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetTimeline, Mode::Name, &ok);
    if (ok) RValue_InitString(&r, TimeLine_GetName(index));
}

void F_TimelineAdd(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_ref(&r, k_RefTimeline, TimeLine_Add()); }

void F_TimelineDelete(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    number(r, 0);
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetTimeline, Mode::Strict);
    if (!TimeLine_Exists(index)) {
        RaiseError("Trying to delete non-existing timeline.");
        return;
    }
    number(r, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    if (CTimeLine* t = timeline_arg(a.get(), 0)) t->DeleteMoment(a.i(1));
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (CTimeLine* t = timeline_arg(a.get(), 0)) t->Clear();
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    CTimeLine* t = timeline_arg(a.get(), 0);
    if (!t) return;
    const int32_t step = a.i(1);
    RValue* v = a.get();
    const int32_t script = JS_IsCallable(&v[2]) && v[2].Is(RValueKind::Object) ? Method_GetFunctionIndex(&v[2]) : a.i(2);
    t->AddMomentScript(step, script >= k_ScriptIdBase ? script - k_ScriptIdBase : script);
}

void F_TimelineSize(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CTimeLine* t = timeline_arg(a.get(), 0);
    number(r, t ? t->GetMomentCount() : -1);
}

void F_TimelineMaxMoment(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CTimeLine* t = timeline_arg(a.get(), 0);
    number(r, t && t->GetMomentCount() > 0 ? t->GetMomentTime(t->GetMomentCount() - 1) : -1);
}

const BuiltinFunction k_rows[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
    {"asset_get_ids", F_AssetGetIds, 1},
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_get_name", F_TimelineGetName, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
    {"timeline_size", F_TimelineSize, 1},
    {"timeline_max_moment", F_TimelineMaxMoment, 1},
};

}  // namespace

void Resource_RefArray(RValue& result, int32_t type, const int32_t* indices, int32_t count)
{
    RefArray* array = RefArray_Create();
    if (count > 0) RefArray_EnsureLength(array, count);
    for (int32_t i = 0; i < count; ++i) value_from_ref(&array->m_items[i], type, indices[i]);
    free_value(&result);
    result.arr = array;
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
}

int32_t Resource_SupplyAssetRows() { return Builtin_SupplyAll(k_rows); }
