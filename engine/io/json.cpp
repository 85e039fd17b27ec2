// Values to json-c trees and back: the tagged strings, the replacer and reviver, the set of
// containers in progress that turns cycles into null, and json-c's tokener and writers.
#include "engine/io/json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

namespace {

// A decoded string as a map or list stores it: tags decoded, other text as it is.
void stored_string(const char* text, RValue* out)
{
    if (text[0] != '@' || !Json_DecodeTag(text, out)) set_string(out, text);
}

// A nested object or array, made a map or list of its own, as its parent stores it.
void stored_structure(int32_t index, bool map, RValue* out)
{
    free_value(out);
    value_from_real(out, double(index));
    out->flags = 0;
    out->kind |= map ? DS_MARK_MAP : DS_MARK_LIST;
}

}  // namespace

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
    case json_type_string: stored_string(json_object_get_string(scalar), out); break;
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
        stored_structure(index, type == json_type_object, out);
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

// ---- plain JSON objects straight into maps ----
//
// json_decode's usual road parses into a json-c tree and converts the tree. Data files are
// mostly plain JSON, which is read here into a light tree of its own and converted from it in
// the order the usual road converts (a structure's slot is taken before its members are, the
// members in the order of the text), so both give the same maps and lists. Anything outside
// the plain subset takes the usual road: comments, \u escapes, bytes outside printable ASCII
// in strings, duplicate keys, integers of more than 18 digits, numbers or words json-c alone
// would accept, deep nesting, or text after the object.

namespace {

enum class PlainKind : uint8_t { Object, Array, String, Number, True, False, Null };

struct PlainNode {
    PlainKind kind;
    std::string_view key{};   // a member's name
    std::string_view text{};  // a string's text
    double number = 0;
    int32_t first = -1, last = -1, next = -1;
};

class PlainParser {
public:
    explicit PlainParser(const char* text) : m_at(text) {}

    // The root object's node, or -1 when the text is not a plain object.
    int32_t Document() {
        skip_space();
        if (*m_at != '{') return -1;
        const int32_t root = value(0);
        skip_space();
        return root >= 0 && *m_at == '\0' ? root : -1;
    }
    const PlainNode& Node(int32_t n) const { return m_nodes[size_t(n)]; }

private:
    // Far below k_JsonMaxDepth, so json-c's own limit never decides anything here.
    static constexpr int k_MaxDepth = 32;

    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // What may follow a number or a word: json-c reads on over anything else.
    static bool ends_token(char c) {
        return c == '\0' || c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }
    void skip_space() {
        while (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t') ++m_at;
    }
    int32_t add(PlainKind kind) {
        m_nodes.push_back(PlainNode{kind});
        return int32_t(m_nodes.size() - 1);
    }
    void link(int32_t parent, int32_t child) {
        PlainNode& p = m_nodes[size_t(parent)];
        if (p.first < 0) p.first = child;
        else m_nodes[size_t(p.last)].next = child;
        p.last = child;
    }

    // At the opening quote. Text without escapes stays a view of the input.
    bool string(std::string_view* out) {
        const char* start = ++m_at;
        for (;; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                *out = std::string_view(start, size_t(m_at - start));
                ++m_at;
                return true;
            }
            if (c < 0x20 || c >= 0x7F) return false;
            if (c == '\\') break;
        }
        std::string& text = m_unescaped.emplace_back(start, size_t(m_at - start));
        for (;;) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                *out = text;
                return true;
            }
            if (c < 0x20 || c >= 0x7F) return false;
            ++m_at;
            if (c != '\\') {
                text.push_back(char(c));
                continue;
            }
            switch (*m_at++) {
            case '"': text.push_back('"'); break;
            case '\\': text.push_back('\\'); break;
            case '/': text.push_back('/'); break;
            case 'b': text.push_back('\b'); break;
            case 'f': text.push_back('\f'); break;
            case 'n': text.push_back('\n'); break;
            case 'r': text.push_back('\r'); break;
            case 't': text.push_back('\t'); break;
            default: return false;
            }
        }
    }

    // Integers as json-c keeps them (int64, then saturated to the int32 range); numbers with
    // a fraction or an exponent through strtod, as json-c reads them.
    bool number(double* out) {
        const char* start = m_at;
        const bool negative = *m_at == '-';
        if (negative) ++m_at;
        const char* digits = m_at;
        if (*m_at == '0') ++m_at;
        else if (digit(*m_at)) while (digit(*m_at)) ++m_at;
        else return false;
        const size_t integer_digits = size_t(m_at - digits);
        bool fraction = false;
        if (*m_at == '.') {
            fraction = true;
            if (!digit(*++m_at)) return false;
            while (digit(*m_at)) ++m_at;
        }
        if (*m_at == 'e' || *m_at == 'E') {
            fraction = true;
            ++m_at;
            if (*m_at == '+' || *m_at == '-') ++m_at;
            if (!digit(*m_at)) return false;
            while (digit(*m_at)) ++m_at;
        }
        if (!ends_token(*m_at)) return false;
        if (fraction) {
            // Out of double's range: whatever json-c makes of it, it makes it on its road.
            errno = 0;
            *out = std::strtod(start, nullptr);
            return errno != ERANGE;
        }
        if (integer_digits > 18) return false;
        int64_t v = 0;
        for (const char* d = digits; d < digits + integer_digits; ++d) v = v * 10 + (*d - '0');
        // A negative zero is left to json-c too, which may keep its sign.
        if (negative && v == 0) return false;
        if (negative) v = -v;
        *out = double(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        return true;
    }

    bool word(const char* w, size_t n) {
        if (std::strncmp(m_at, w, n) != 0 || !ends_token(m_at[n])) return false;
        m_at += n;
        return true;
    }

    int32_t value(int depth) {
        skip_space();
        switch (*m_at) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': {
            std::string_view text;
            if (!string(&text)) return -1;
            const int32_t n = add(PlainKind::String);
            m_nodes[size_t(n)].text = text;
            return n;
        }
        case 't': return word("true", 4) ? add(PlainKind::True) : -1;
        case 'f': return word("false", 5) ? add(PlainKind::False) : -1;
        case 'n': return word("null", 4) ? add(PlainKind::Null) : -1;
        default: {
            double v = 0;
            if (*m_at != '-' && !digit(*m_at)) return -1;
            if (!number(&v)) return -1;
            const int32_t n = add(PlainKind::Number);
            m_nodes[size_t(n)].number = v;
            return n;
        }
        }
    }

    int32_t object(int depth) {
        if (depth > k_MaxDepth) return -1;
        ++m_at;
        const int32_t self = add(PlainKind::Object);
        std::vector<std::string_view> keys;
        skip_space();
        if (*m_at == '}') {
            ++m_at;
            return self;
        }
        for (;;) {
            skip_space();
            std::string_view key;
            if (*m_at != '"' || !string(&key)) return -1;
            skip_space();
            if (*m_at++ != ':') return -1;
            const int32_t child = value(depth);
            if (child < 0) return -1;
            m_nodes[size_t(child)].key = key;
            link(self, child);
            keys.push_back(key);
            skip_space();
            if (*m_at == ',') {
                ++m_at;
                continue;
            }
            if (*m_at++ != '}') return -1;
            break;
        }
        // Two equal keys are left to the usual road, which settles which one counts.
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) == keys.end() ? self : -1;
    }

    int32_t array(int depth) {
        if (depth > k_MaxDepth) return -1;
        ++m_at;
        const int32_t self = add(PlainKind::Array);
        skip_space();
        if (*m_at == ']') {
            ++m_at;
            return self;
        }
        for (;;) {
            const int32_t child = value(depth);
            if (child < 0) return -1;
            link(self, child);
            skip_space();
            if (*m_at == ',') {
                ++m_at;
                continue;
            }
            return *m_at++ == ']' ? self : -1;
        }
    }

    const char* m_at;
    std::vector<PlainNode> m_nodes;
    std::deque<std::string> m_unescaped;  // strings with escapes, which views point into
};

class PlainBuilder {
public:
    explicit PlainBuilder(const PlainParser& parser) : m_parser(parser) {}

    int32_t Map(int32_t n) {
        DsLock lock;
        auto* map = new CDS_Map();
        const int32_t index = DsMap_AllocSlot(map);
        for (int32_t c = m_parser.Node(n).first; c >= 0; c = m_parser.Node(c).next) {
            OwnedValue key, value;
            set_string(&key.v, terminated(m_parser.Node(c).key));
            stored(c, &value.v);
            // The parser sends objects with a repeated key down the other road, so every key
            // here is new to the map.
            map->AddUnchecked(&key.v, &value.v);
        }
        return index;
    }

private:
    int32_t List(int32_t n) {
        DsLock lock;
        const int32_t index = DsList_CreateIndex();
        CDS_List* list = DsLists().At(index);
        if (list == nullptr) return index;
        for (int32_t c = m_parser.Node(n).first; c >= 0; c = m_parser.Node(c).next) {
            OwnedValue element;
            stored(c, &element.v);
            if (!list->Add(&element.v, "json_decode")) break;
        }
        return index;
    }

    // As json_to_stored and JsonScalar_ToValue store the same value.
    void stored(int32_t n, RValue* out) {
        const PlainNode& node = m_parser.Node(n);
        if (node.kind == PlainKind::Object || node.kind == PlainKind::Array) {
            const bool map = node.kind == PlainKind::Object;
            stored_structure(map ? Map(n) : List(n), map, out);
            return;
        }
        free_value(out);
        value_from_undefined(out);
        out->flags = 0;
        switch (node.kind) {
        case PlainKind::True: value_from_real(out, 1.0); break;
        case PlainKind::False: value_from_real(out, 0.0); break;
        case PlainKind::Number: value_from_real(out, node.number); break;
        case PlainKind::String: stored_string(terminated(node.text), out); break;
        default: break;
        }
        out->flags = 0;
    }

    const char* terminated(std::string_view text) {
        m_scratch.assign(text);
        return m_scratch.c_str();
    }

    const PlainParser& m_parser;
    std::string m_scratch;
};

}  // namespace

bool Json_DecodePlainObject(const char* text, int32_t* index)
{
    PlainParser parser(text);
    const int32_t root = parser.Document();
    if (root < 0) return false;
    *index = PlainBuilder(parser).Map(root);
    return true;
}
