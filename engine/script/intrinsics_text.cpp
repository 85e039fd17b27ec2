// The text and JSON forms of structs: the "toString" of the base object prototype and the
// member walk that json_stringify builds its objects from.
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/script/intrinsics.h"
#include "engine/script/variable_names.h"

namespace {

// The structs this file is printing or converting now: a struct met again inside itself is
// a cycle. (The value text keeps its own set for the structs it prints; a struct printed
// straight through toString is in this one.)
std::vector<const QJObjectBase*>& in_progress()
{
    static std::vector<const QJObjectBase*> set;
    return set;
}

class ProgressScope {
public:
    explicit ProgressScope(const QJObjectBase* object) { in_progress().push_back(object); }
    ~ProgressScope() { in_progress().pop_back(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

bool is_in_progress(const QJObjectBase* object)
{
    auto& set = in_progress();
    return std::find(set.begin(), set.end(), object) != set.end();
}

const char* member_name(int32_t id)
{
    const char* name = Variable_GetName(0, id);
    return name ? name : "";
}

bool hidden_name(const char* name) { return std::strncmp(name, "@@", 2) == 0; }

template <class Visit>
void each_member(const QJObjectBase* object, Visit visit)
{
    const CHashMap* map = object->m_members;
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        const CHashMap::Entry& e = map->m_entries[i];
        if (e.hash != 0 && e.value != nullptr) visit(e.key, e.value);
    }
}

void append_member_value(std::string& out, const RValue* v)
{
    if (v->Is(RValueKind::Undefined)) {
        out += "undefined";
    } else if (v->Is(RValueKind::Object) && v->obj != nullptr && is_in_progress(v->obj)) {
        out += "\"Warning: recursive struct found\"";
    } else {
        RValue_AppendText(out, v);
    }
}

bool holds_property_accessor(const RValue* v)
{
    return v->Is(RValueKind::Object) && v->obj != nullptr && v->obj->Kind() == ObjectKind::Accessor;
}

json_object* value_to_json(const RValue* v);

// How many arrays and structs the JSON walk is inside; past k_ValueTextMaxDepth a container
// becomes null, as a cycle does, so a deep chain converts without running out of stack.
int32_t g_json_depth = 0;

class JsonDepth {
public:
    JsonDepth() { ++g_json_depth; }
    ~JsonDepth() { --g_json_depth; }
    JsonDepth(const JsonDepth&) = delete;
    JsonDepth& operator=(const JsonDepth&) = delete;
};

json_object* array_to_json(RefArray* array)
{
    JsonDepth depth;
    json_object* out = json_object_new_array();
    if (array == nullptr) return out;
    for (int32_t i = 0; i < array->m_length; ++i) json_object_array_add(out, value_to_json(&array->m_items[i]));
    return out;
}

json_object* value_to_json(const RValue* v)
{
    switch (v->Kind()) {
    case RValueKind::Number:
    case RValueKind::Bool: {
        if (v->Is(RValueKind::Bool)) return json_object_new_boolean(v->real != 0.0);
        double d = v->real;
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return json_object_new_int64(int64_t(d));
        return json_object_new_double(d);
    }
    case RValueKind::Int32: return json_object_new_int64(v->v32);
    case RValueKind::Int64: return json_object_new_int64(v->v64);
    case RValueKind::String: return json_object_new_string(RValue_GetTextOrEmpty(v));
    case RValueKind::Array:
        if (g_json_depth >= k_ValueTextMaxDepth) return nullptr;
        return array_to_json(v->arr);
    case RValueKind::Object:
        if (v->obj == nullptr || is_in_progress(v->obj) || g_json_depth >= k_ValueTextMaxDepth) return nullptr;
        return StructToJson(v->obj);
    default: return nullptr;  // JSON null
    }
}

} // namespace

void StructToText_Object(QJObjectBase* object, RValue* out)
{
    std::string text = "{ ";
    if (object != nullptr) {
        ProgressScope scope(object);
        bool first = true;
        auto add = [&](const char* name, const RValue* value) {
            if (!first) text += ", ";
            first = false;
            text += name;
            text += " : ";
            append_member_value(text, value);
        };
        each_member(object, [&](int32_t id, const RValue* value) {
            const char* name = member_name(id);
            if (!value->Is(RValueKind::Unset) && !hidden_name(name)) add(name, value);
        });
        for (QJObjectBase* proto = object->m_prototype; proto != nullptr; proto = proto->m_prototype) {
            each_member(proto, [&](int32_t id, const RValue* value) {
                const char* name = member_name(id);
                if (!holds_property_accessor(value) || hidden_name(name)) return;
                // An accessor reads through its getter with the struct as the reader.
                add(name, object->GetVarForRead(id));
            });
        }
    }
    text += " }";
    RValue_AssignString(out, text.c_str());
}

void StructToText(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    StructToText_Object(reinterpret_cast<QJObjectBase*>(self), &result);
}

json_object* StructToJson(QJObjectBase* object)
{
    JsonDepth depth;
    json_object* out = json_object_new_object();
    if (object == nullptr) return out;
    ProgressScope scope(object);
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        each_member(o, [&](int32_t id, const RValue* value) {
            if (value->Is(RValueKind::Unset)) return;
            if (value->Is(RValueKind::Object) && IsFunctionObject(value->obj)) return;
            const char* name = member_name(id);
            if (json_object_object_get_ex(out, name, nullptr)) return;
            json_object_object_add(out, name, value_to_json(value));
        });
    }
    return out;
}
