// Values to json-c trees and back: the tagged strings, the replacer and reviver, the set of
// containers in progress that turns cycles into null, and json-c's tokener and writers.
#include "engine/io/json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/gc.h"
#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/script/calls.h"
#include "engine/script/intrinsics.h"
#include "engine/script/maths_group.h"
#include "engine/script/variable_names.h"

namespace {

JsonConversionState g_state;
std::string g_last_error;

// The reserved member that never reaches JSON text.
constexpr int32_t k_ReservedMemberId = 99999;
// The member attributes of a parsed struct: enumerable, configurable, writable.
constexpr uint32_t k_MemberAttributes = 7;
const char* const k_ParsedStructClass = "___struct___";

// ---- the containers being converted: a container met again inside itself is a cycle ----
std::vector<const void*>& in_progress()
{
    static std::vector<const void*> set;
    return set;
}

class ProgressScope {
public:
    explicit ProgressScope(const void* container) { in_progress().push_back(container); }
    ~ProgressScope() { in_progress().pop_back(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// A container nested deeper than the value-text bound counts as met again too, so a chain a
// script built far deeper than any real data converts to null there instead of running out
// of stack.
bool is_in_progress(const void* container)
{
    const auto& set = in_progress();
    if (set.size() >= size_t(k_ValueTextMaxDepth)) return true;
    return std::find(set.begin(), set.end(), container) != set.end();
}

// A tree under construction: freed when a replacer, reviver or error unwinds past it.
struct TreePut {
    void operator()(json_object* tree) const { json_object_put(tree); }
};
using Tree = std::unique_ptr<json_object, TreePut>;

// A value the code owns for the length of a scope.
struct OwnedValue {
    RValue v;
    OwnedValue()
    {
        value_from_undefined(&v);
        v.flags = 0;
    }
    ~OwnedValue() { free_value(&v); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
};

// Calls a replacer or reviver with (key, value), the global object as self; the result.
void call_hook(const RValue* hook, const char* key, const RValue* value, RValue* result)
{
    OwnedValue k, v;
    RValue_InitString(&k.v, key != nullptr ? key : "");
    k.v.flags = 0;
    value_copy_construct(&v.v, value);
    RValue* args[2] = {&k.v, &v.v};
    auto* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallMethodValue(self, self, *result, 2, *hook, args);
}

bool hook_active(const RValue* hook) { return hook != nullptr && IsMethodOrFunction(hook); }

std::string index_key(size_t i) { return std::to_string(i); }

json_object* convert(const RValue* value);

json_object* list_to_json(int32_t index)
{
    CDS_List* list = DsLists().At(index);
    if (list == nullptr || is_in_progress(list)) return nullptr;
    ProgressScope scope(list);
    Tree out(json_object_new_array());
    for (int32_t i = 0; i < list->m_count; ++i)
        json_object_array_add(out.get(), Value_ToJsonObject(index_key(size_t(i)).c_str(), &list->m_elements[i]));
    return out.release();
}

json_object* array_to_json(RefArray* array)
{
    if (array == nullptr) return json_object_new_array();
    if (is_in_progress(array)) return nullptr;
    ProgressScope scope(array);
    Tree out(json_object_new_array());
    // A replacer may shrink the array while it runs: the length is read on every step.
    for (int32_t i = 0; i < array->m_length; ++i)
        json_object_array_add(out.get(), Value_ToJsonObject(index_key(size_t(i)).c_str(), &array->m_items[i]));
    return out.release();
}

// The struct's own members, then those of its prototypes that it does not hold itself. Each
// object's members go in the order of their variable ids (the order in which the game first
// named them), not in the order of the member table's slots.
json_object* struct_to_json(QJObjectBase* object)
{
    if (is_in_progress(object)) return nullptr;
    ProgressScope scope(object);
    Tree out(json_object_new_object());
    std::vector<CHashMap::Entry> members;
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        members.clear();
        if (const CHashMap* table = o->m_members) {
            for (int32_t i = 0; i < table->m_capacity; ++i) {
                const CHashMap::Entry& e = table->m_entries[i];
                if (e.hash != 0 && e.value != nullptr && e.key != k_ReservedMemberId) members.push_back(e);
            }
        }
        std::sort(members.begin(), members.end(),
                  [](const CHashMap::Entry& a, const CHashMap::Entry& b) { return a.key < b.key; });
        for (const CHashMap::Entry& e : members) {
            const RValue* member = e.value;
            if (member->Is(RValueKind::Unset)) continue;
            if (member->Is(RValueKind::Object) && member->obj != nullptr && IsFunctionObject(member->obj)) continue;
            const char* name = Variable_GetName(0, e.key);
            if (name == nullptr || json_object_object_get_ex(out.get(), name, nullptr)) continue;
            // Names starting "@@" are the runtime's own bookkeeping (the marker of a constructor's
            // statics, a struct's dispose hook), hidden as the text form of a struct hides them:
            // text written here and read back must not gain them as members.
            if (std::strncmp(name, "@@", 2) == 0) continue;
            json_object_object_add(out.get(), name, Value_ToJsonObject(name, member));
        }
    }
    return out.release();
}

json_object* reference_to_json(int64_t packed)
{
    const int32_t type = Ref_Type(packed);
    const int32_t index = Ref_Index(packed);
    const char* type_name = RefType_Name(type);
    std::string text = "@ref ";
    text += type_name;
    if (RefType_FromName(type_name) != type) return json_object_new_string(text.c_str());  // unknown type
    if (((uint32_t(type) >> 24) & 0xFF) == 0x01) {
        const char* name = Asset_NameOf(type & 0xFFFFFF, index);
        text += "(";
        text += name != nullptr ? name : "";
        text += ")";
    } else {
        text += "(" + std::to_string(index) + ")";
    }
    return json_object_new_string(text.c_str());
}

json_object* number_to_json(double d)
{
    if (std::isnan(d)) return json_object_new_string(k_JsonNaN);
    if (std::isinf(d)) return json_object_new_string(d > 0 ? k_JsonInfinity : k_JsonNegInfinity);
    return json_object_new_double(d);
}

json_object* int64_to_json(int64_t i)
{
    if (i >= -2147483647 && i <= 2147483646) return json_object_new_int64(i);
    const double d = double(i);
    // A double holds the value exactly when converting back gives it again (2^63 itself is
    // outside the int64 range).
    if (d > -9223372036854775808.0 - 1.0 && d < 9223372036854775808.0 && int64_t(d) == i)
        return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "@i64@%" PRIx64 "$i64$", uint64_t(i));
    return json_object_new_string(text);
}

int32_t marked_index(const RValue* value)
{
    RValue plain = *value;
    plain.kind &= k_RValueKindMask;
    return RValue_ToInt32(&plain);
}

json_object* convert(const RValue* value)
{
    if ((value->kind & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMaps().At(marked_index(value));
        return map != nullptr && !is_in_progress(map) ? DsMap_ToJsonObject(map) : nullptr;
    }
    if ((value->kind & DS_MARK_LIST) != 0) return list_to_json(marked_index(value));
    switch (value->Kind()) {
    case RValueKind::Number: return number_to_json(value->real);
    case RValueKind::String: return json_object_new_string(RValue_GetTextOrEmpty(value));
    case RValueKind::Array: return array_to_json(value->arr);
    case RValueKind::Ptr: {
        if (value->ptr == nullptr) return nullptr;
        char text[32];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case RValueKind::Object: return value->obj != nullptr ? struct_to_json(value->obj) : nullptr;
    case RValueKind::Int32: return json_object_new_int(value->v32);
    case RValueKind::Int64: return int64_to_json(value->v64);
    case RValueKind::Bool: return json_object_new_boolean(value->real != 0.0);
    case RValueKind::Ref: return reference_to_json(value->v64);
    default: return nullptr;  // undefined, vectors, matrices, accessors, null, iterators
    }
}

// ---- JSON to values ----

void set_string(RValue* out, const char* text)
{
    RValue_InitString(out, text);
    out->flags = 0;
}

bool decode_int64_tag(const char* text, RValue* out)
{
    const size_t n = std::strlen(text);
    if (n <= 10 || std::strncmp(text, "@i64@", 5) != 0 || std::strcmp(text + n - 5, "$i64$") != 0) return false;
    unsigned long long bits = 0;
    if (std::sscanf(text, "@i64@%llx", &bits) != 1) return false;
    value_from_int64(out, int64_t(bits));
    out->flags = 0;
    return true;
}

void revive(RValue* out, const char* key)
{
    if (!hook_active(g_state.reviver)) return;
    OwnedValue result;
    call_hook(g_state.reviver, key, out, &result.v);
    free_value(out);
    *out = result.v;
    value_from_undefined(&result.v);
}

void convert_tree(RValue* out, json_object* tree)
{
    switch (tree != nullptr ? json_object_get_type(tree) : json_type_null) {
    case json_type_null: break;
    case json_type_boolean: value_from_bool(out, json_object_get_boolean(tree) ? 1 : 0); break;
    case json_type_double: value_from_real(out, json_object_get_double(tree)); break;
    case json_type_int: {
        const int64_t i = json_object_get_int64(tree);
        if (i > 2147483647 || i < -2147483647) value_from_int64(out, i);
        else value_from_real(out, double(i));
        break;
    }
    case json_type_object: {
        RValue_NewStruct(out);
        QJObjectBase* object = out->obj;
        object->m_class_name = k_ParsedStructClass;
        json_object_object_foreach(tree, name, member)
        {
            OwnedValue child;
            Json_ToValue(&child.v, name, member);
            object->AddRValue(name, &child.v, k_MemberAttributes);
        }
        break;
    }
    case json_type_array: {
        out->arr = RefArray_Create();
        out->kind = uint32_t(RValueKind::Array);
        const size_t n = json_object_array_length(tree);
        // Filled from the last element, so the array is sized once; with no copy-on-write
        // owner, as array literals are.
        for (size_t i = n; i-- > 0;) {
            OwnedValue element;
            Json_ToValue(&element.v, index_key(i).c_str(), json_object_array_get_idx(tree, i));
            const uint64_t saved_owner = g_ArrayCurrentOwner;
            g_ArrayCurrentOwner = 0;
            SetIndexedValue(out, &element.v, nullptr, int32_t(i));
            g_ArrayCurrentOwner = saved_owner;
        }
        break;
    }
    case json_type_string: {
        const char* text = json_object_get_string(tree);
        if (g_state.no_tags || text[0] != '@' || !Json_DecodeTag(text, out)) set_string(out, text);
        break;
    }
    }
    out->flags = 0;
}

}  // namespace

// ---- the conversion state ----

JsonStateScope::JsonStateScope(const JsonConversionState& state) : m_saved(g_state) { g_state = state; }
JsonStateScope::~JsonStateScope() { g_state = m_saved; }

// ---- text ----

std::string Json_Write(json_object* tree, JsonForm form)
{
    int flags = JSON_C_TO_STRING_PLAIN;
    if (form == JsonForm::Spaced) flags = JSON_C_TO_STRING_SPACED;
    if (form == JsonForm::Pretty) flags = JSON_C_TO_STRING_PRETTY;
    return json_object_to_json_string_ext(tree, flags);
}

json_object* Json_ParseTree(const char* text, bool* ok, std::string* error)
{
    json_tokener* tokener = json_tokener_new_ex(k_JsonMaxDepth);
    // The terminating zero is part of the input, so a number at the very end is complete.
    json_object* tree = json_tokener_parse_ex(tokener, text, int(std::strlen(text)) + 1);
    const json_tokener_error status = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    *ok = status == json_tokener_success;
    if (!*ok) {
        json_object_put(tree);
        if (error != nullptr) *error = json_tokener_error_desc(status);
        return nullptr;
    }
    return tree;
}

// ---- values to JSON ----

json_object* Value_ToJsonObject(const char* key, const RValue* value)
{
    if (hook_active(g_state.replacer)) {
        OwnedValue replaced;
        call_hook(g_state.replacer, key, value, &replaced.v);
        DsLock lock;
        return convert(&replaced.v);
    }
    DsLock lock;
    return convert(value);
}

json_object* DsMap_ToJsonObject(CDS_Map* map)
{
    DsLock lock;
    if (map == nullptr || is_in_progress(map)) return nullptr;
    ProgressScope scope(map);
    Tree out(json_object_new_object());
    for (DsMapNode* node = map->FindFirst(); node != nullptr; node = map->Next(node)) {
        const std::string key = node->key.Is(RValueKind::String) ? RValue_GetTextOrEmpty(&node->key)
                                                                   : RValue_TextOf(&node->key);
        json_object_object_add(out.get(), key.c_str(), Value_ToJsonObject(key.c_str(), &node->value));
    }
    return out.release();
}

bool DsMap_ToJsonText(int32_t index, std::string* text)
{
    DsLock lock;
    CDS_Map* map = DsMaps().At(index);
    if (map == nullptr) return false;
    Tree tree(DsMap_ToJsonObject(map));
    *text = Json_Write(tree.get(), JsonForm::Spaced);
    return true;
}

// ---- JSON to values ----

void Json_ToValue(RValue* out, const char* key, json_object* tree)
{
    free_value(out);
    value_from_undefined(out);
    convert_tree(out, tree);
    revive(out, key);
}

bool Json_ParseText(RValue* out, const char* text)
{
    free_value(out);
    value_from_undefined(out);
    out->flags = 0;
    if (text == nullptr) return true;
    bool ok = false;
    Tree tree(Json_ParseTree(text, &ok, &g_last_error));
    if (!ok) return false;
    Json_ToValue(out, "", tree.get());
    return true;
}

const std::string& Json_LastError() { return g_last_error; }

bool Json_DecodeTag(const char* text, RValue* out)
{
    free_value(out);
    value_from_undefined(out);
    out->flags = 0;
    if (std::strncmp(text, "@ref ", 5) == 0) {
        Json_ParseRefTag(out, text);
        return true;
    }
    if (decode_int64_tag(text, out)) return true;
    if (std::strcmp(text, k_JsonNaN) == 0) value_from_real(out, std::nan(""));
    else if (std::strcmp(text, k_JsonInfinity) == 0) value_from_real(out, INFINITY);
    else if (std::strcmp(text, k_JsonNegInfinity) == 0) value_from_real(out, -INFINITY);
    else return false;
    return true;
}

void Json_ParseRefTag(RValue* out, const char* text)
{
    free_value(out);
    value_from_undefined(out);
    out->flags = 0;
    if (std::strncmp(text, "@ref ", 5) != 0) return;
    const char* open = std::strchr(text + 5, '(');
    if (open == nullptr) return;
    const std::string type_name(text + 5, size_t(open - (text + 5)));
    const char* close = std::strchr(open + 1, ')');
    const std::string inner = close != nullptr ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
    const int32_t type = RefType_FromName(type_name.c_str());
    if (type == -1) return;
    const uint32_t family = (uint32_t(type) >> 24) & 0xFF;
    int32_t index = -1;
    if (family == 0x01) {
        OwnedValue found;
        if (!Asset_RefByName(inner.c_str(), &found.v) || !found.v.Is(RValueKind::Ref) || Ref_Type(found.v.v64) != type)
            return;
        index = Ref_Index(found.v.v64);
    } else if (family == 0x02 || family == 0x04 || family == 0x08) {
        if (inner.empty()) return;
        char* end = nullptr;
        const long n = std::strtol(inner.c_str(), &end, 10);
        if (*end != '\0' || n < INT32_MIN || n > INT32_MAX) return;
        index = int32_t(n);
    } else {
        return;
    }
    if (Reference_IsValid(type, index)) value_from_ref(out, type, index);
}

// ---- JSON to data structures ----

void JsonScalar_ToValue(json_object* scalar, RValue* out)
{
    free_value(out);
    value_from_undefined(out);
    out->flags = 0;
    switch (scalar != nullptr ? json_object_get_type(scalar) : json_type_null) {
    case json_type_boolean: value_from_real(out, json_object_get_boolean(scalar) ? 1.0 : 0.0); break;
    case json_type_double: value_from_real(out, json_object_get_double(scalar)); break;
    case json_type_int: {
        const int64_t i = json_object_get_int64(scalar);
        value_from_real(out, double(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX)));
        break;
    }
    case json_type_string: {
        const char* text = json_object_get_string(scalar);
        if (text[0] != '@' || !Json_DecodeTag(text, out)) set_string(out, text);
        break;
    }
    default: break;
    }
    out->flags = 0;
}

namespace {

// A member or element as a map or list stores it: nested objects and arrays become new marked
// structures.
void json_to_stored(json_object* tree, RValue* out)
{
    const json_type type = tree != nullptr ? json_object_get_type(tree) : json_type_null;
    if (type == json_type_object || type == json_type_array) {
        const int32_t index = type == json_type_object ? JsonObject_ToDsMap(tree) : JsonArray_ToDsList(tree);
        free_value(out);
        value_from_real(out, double(index));
        out->flags = 0;
        out->kind |= type == json_type_object ? DS_MARK_MAP : DS_MARK_LIST;
        return;
    }
    JsonScalar_ToValue(tree, out);
}

void fill_map(CDS_Map* map, json_object* object)
{
    json_object_object_foreach(object, name, member)
    {
        OwnedValue key, value;
        set_string(&key.v, name);
        json_to_stored(member, &value.v);
        map->Add(&key.v, &value.v);
    }
}

}  // namespace

int32_t JsonObject_ToDsMap(json_object* object)
{
    DsLock lock;
    auto* map = new CDS_Map();
    const int32_t index = DsMap_AllocSlot(map);
    if (object != nullptr && json_object_is_type(object, json_type_object)) fill_map(map, object);
    return index;
}

int32_t JsonArray_ToDsList(json_object* array)
{
    DsLock lock;
    const int32_t index = DsList_CreateIndex();
    CDS_List* list = DsLists().At(index);
    if (list == nullptr || array == nullptr || !json_object_is_type(array, json_type_array)) return index;
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        OwnedValue element;
        json_to_stored(json_object_array_get_idx(array, i), &element.v);
        if (!list->Add(&element.v, "json_decode")) break;
    }
    return index;
}

int32_t DsMap_FromJsonText(const char* text, int32_t index)
{
    if (text == nullptr) return -1;
    bool ok = false;
    Tree tree(Json_ParseTree(text, &ok, &g_last_error));
    if (!ok || tree == nullptr || !json_object_is_type(tree.get(), json_type_object)) return -1;
    if (index < 0) return JsonObject_ToDsMap(tree.get());
    DsLock lock;
    CDS_Map* map = DsMaps().At(index);
    if (map != nullptr) fill_map(map, tree.get());
    return -1;
}
