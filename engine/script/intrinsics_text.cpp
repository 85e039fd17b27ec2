// The text form of structs: the "toString" of the base object prototype.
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
