// The core stand-ins for the services of the layers above the object runtime, and the
// main-thread marker.
#include "engine/core/object_services.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"

bool g_Headless = false;

namespace {

// Variable names of the stand-in: ids from 100000 in order of first use.
std::unordered_map<std::string, int32_t>& name_table() {
    static std::unordered_map<std::string, int32_t> table;
    return table;
}

int32_t stub_find_or_add(const char* name) {
    auto& table = name_table();
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    int32_t id = 100000 + static_cast<int32_t>(table.size());
    table.emplace(name, id);
    return id;
}

int32_t stub_find(const char* name) {
    auto& table = name_table();
    auto it = table.find(name);
    return it != table.end() ? it->second : -1;
}

int32_t stub_builtin_variable(const char*) { return -1; }

// A method value whose object carries a native body is called directly; anything else is
// the call layer's business.
bool stub_call_method(const RValue* method, QJObjectBase* self, QJObjectBase* other, RValue* result, int32_t argc,
                      RValue** args) {
    if (method->Kind() != RValueKind::Object || method->obj == nullptr) return false;
    if (method->obj->Kind() != ObjectKind::ScriptRef) return false;
    auto* ref = static_cast<CScriptRef*>(method->obj);
    if (ref->m_native == nullptr) return false;
    QJObjectBase* bound = ref->m_bound_self.Kind() == RValueKind::Object && ref->m_bound_self.obj != nullptr
                              ? ref->m_bound_self.obj
                              : self;
    ref->m_native(reinterpret_cast<CInstance*>(bound), reinterpret_cast<CInstance*>(other), result, argc, args);
    return true;
}

// The stand-in property read: own members and the prototype chain by name.
bool stub_get_property(QJObjectBase* obj, const char* name, RValue* out) {
    int32_t id = Services().find_slot(name);
    if (id < 0) return false;
    for (QJObjectBase* o = obj; o != nullptr; o = o->m_prototype) {
        RValue* cell = o->FindMemberById(id);
        if (cell != nullptr && cell->Kind() != RValueKind::Unset) {
            *out = *cell;
            return true;
        }
    }
    return false;
}

QJObjectBase* no_root() { return nullptr; }
bool room_current() { return true; }
double sixty() { return 60.0; }
int32_t no_builtins() { return 0; }
bool no_script(int32_t) { return false; }

void stub_plain_struct(QJObjectBase* obj) { obj->m_class_name = "Object"; }

const ObjectServices k_stand_ins{stub_find_or_add, stub_find,  stub_builtin_variable, stub_call_method,
                                 stub_get_property, no_root,   no_root,               no_root,
                                 room_current,      sixty,     no_builtins,           no_script,
                                 stub_plain_struct};

ObjectServices g_services = k_stand_ins;

}  // namespace

ObjectServices& Services() {
    // Fill whatever an installer left unset.
    auto* slots = reinterpret_cast<void**>(&g_services);
    auto* defaults = reinterpret_cast<void* const*>(&k_stand_ins);
    for (size_t i = 0; i < sizeof(ObjectServices) / sizeof(void*); ++i) {
        if (slots[i] == nullptr) slots[i] = defaults[i];
    }
    return g_services;
}

void ObjectServices_Reset() { g_services = k_stand_ins; }

void CallIfMethodOnSelf(const RValue* method, QJObjectBase* self) {
    RValue result;
    value_init_unset(&result);
    result.flags = 0;
    if (Services().call_method(method, self, self, &result, 0, nullptr)) free_value(&result);
}
