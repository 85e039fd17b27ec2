// Live-wallpaper configuration and subscriptions: the definition a script gives turned into a
// struct of values, the subscriptions, the companion's updates, the two built-ins and the two
// variables. The wrappers ({"type": "config", "value": ...} and {"type": "subscription_data",
// "value": ...}) are kept in the collector's global container while they are the current ones,
// so the structs they hold live as long as they do.
#include <json-c/json.h>

#include <memory>
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/io/json.h"
#include "engine/net/wallpaper.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/dispatch.h"

namespace {

constexpr int32_t k_other_event = 7;
constexpr int32_t k_config_event = 79;
constexpr int32_t k_subscription_event = 81;
constexpr uint32_t k_member_attr = 7;

WallpaperModeQuery g_mode = nullptr;
WallpaperHooks g_hooks;

struct WallpaperState {
    std::string definition_message;
    QJObjectBase* config_wrapper = nullptr;
    std::string initial_config_text;
    std::string subscriptions_message;
    QJObjectBase* subscription_wrapper = nullptr;
};
WallpaperState g_state;

struct TreePut {
    void operator()(json_object* tree) const { json_object_put(tree); }
};
using Tree = std::unique_ptr<json_object, TreePut>;

std::string json_text_of(const RValue* value)
{
    Tree tree(Value_ToJsonObject("", value));
    return Json_Write(tree.get(), JsonForm::Plain);
}

std::string json_text_of(QJObjectBase* object)
{
    RValue v;
    value_from_object(&v, object);
    return json_text_of(&v);
}

// {"type": type, "value": value} as text.
std::string message_text(const char* type, json_object* value)
{
    Tree tree(json_object_new_object());
    json_object_object_add(tree.get(), "type", json_object_new_string(type));
    json_object_object_add(tree.get(), "value", value);
    return Json_Write(tree.get(), JsonForm::Plain);
}

// A wrapper {"type": type, "value": a new empty struct}, kept alive in the global container;
// value_out receives the empty struct's object.
QJObjectBase* new_wrapper(const char* type, QJObjectBase** value_out)
{
    RValue wrapper;
    RValue_NewStruct(&wrapper);
    QJObjectBase* w = wrapper.obj;
    AddToGlobalContainer(w);
    w->AddString("type", type, k_member_attr);
    RValue value;
    RValue_NewStruct(&value);
    w->AddRValue("value", &value, k_member_attr);
    *value_out = value.obj;
    return w;
}

void drop_wrapper(QJObjectBase*& wrapper)
{
    if (wrapper != nullptr) GC_UnregisterObject(wrapper);
    wrapper = nullptr;
}

// Drops a wrapper made for a call that failed (a raised error may unwind past the call).
class WrapperGuard {
public:
    explicit WrapperGuard(QJObjectBase* wrapper) : m_wrapper(wrapper) {}
    ~WrapperGuard() { drop_wrapper(m_wrapper); }
    QJObjectBase* Release()
    {
        QJObjectBase* w = m_wrapper;
        m_wrapper = nullptr;
        return w;
    }

private:
    QJObjectBase* m_wrapper;
};

bool is_struct(const RValue* v) { return v != nullptr && v->Is(RValueKind::Object) && v->obj != nullptr; }

// An own member that is there (looking one up by name would make an empty one).
RValue* member(QJObjectBase* object, const char* name)
{
    return object != nullptr && object->HasMember(name) ? object->FindMemberByName(name) : nullptr;
}

// Fills target from the definition array; false once an error was raised.
bool parse_definition(QJObjectBase* target, RefArray* items)
{
    const int32_t n = items != nullptr ? RefArray::Length(items) : 0;
    for (int32_t i = 0; i < n; ++i) {
        RValue* item = RefArray::Item(items, i);
        if (!is_struct(item)) {
            RaiseError("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        QJObjectBase* o = item->obj;
        const RValue* type = member(o, "type");
        const RValue* name = member(o, "name");
        const RValue* value = member(o, "value");
        const RValue* children = member(o, "children");
        const bool section = type != nullptr && type->Is(RValueKind::String) && RValue_TextOf(type) == "section";
        const std::string key = name != nullptr && name->Is(RValueKind::String) ? RValue_TextOf(name) : std::string();
        const bool named = name != nullptr && name->Is(RValueKind::String);
        if (section && children != nullptr) {
            if (!children->Is(RValueKind::Array)) {
                RaiseError("Error in LiveWallpaper config definition. Expected array in children property in section.");
                return false;
            }
            // A section without a name has nowhere to go; its children are still checked.
            RValue sub;
            RValue_NewStruct(&sub);
            if (named) target->AddRValue(key.c_str(), &sub, k_member_attr);
            if (!parse_definition(sub.obj, children->arr)) return false;
            continue;
        }
        if (!named || value == nullptr) continue;
        RValue stored;
        switch (RValueKind(value->kind & k_RValueKindMask)) {
        case RValueKind::Number:
        case RValueKind::Bool: value_from_real(&stored, value_as_real(value)); break;
        case RValueKind::String: RValue_InitString(&stored, RValue_TextOf(value).c_str()); break;
        case RValueKind::Int32:
        case RValueKind::Int64: stored = *value; break;
        default:
            RaiseError("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                       key.c_str(), int(value->kind & k_RValueKindMask));
            return false;
        }
        target->AddRValue(key.c_str(), &stored, k_member_attr);
        free_value(&stored);
    }
    return true;
}

// Replaces a wrapper's value by the struct given; false with the message when it is no struct.
bool update_wrapper(QJObjectBase* wrapper, const RValue* value, int32_t event, std::string* error)
{
    if (wrapper == nullptr) return true;
    if (!is_struct(value)) {
        *error = "Error in LiveWallpaper config update. Expected object as argument.";
        return false;
    }
    if (!is_struct(member(wrapper, "value"))) return true;
    wrapper->AddRValue("value", value, k_member_attr);
    PerformEventAll(k_other_event, event);
    return true;
}

bool wrapper_value(QJObjectBase* wrapper, RValue* out)
{
    const RValue* v = member(wrapper, "value");
    if (v != nullptr) value_copy_construct(out, v);
    return true;
}

void F_WallpaperSetConfig(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, 0);
    result.flags = 0;
    if (argc < 1 || !args[0].Is(RValueKind::Array)) {
        RaiseError("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    QJObjectBase* config = nullptr;
    WrapperGuard made(new_wrapper("config", &config));
    if (!parse_definition(config, args[0].arr)) return;

    WallpaperState& s = g_state;
    drop_wrapper(s.config_wrapper);
    s.config_wrapper = made.Release();
    s.definition_message = message_text("config_definition", Value_ToJsonObject("", &args[0]));
    s.initial_config_text = json_text_of(config);
    PerformEventAll(k_other_event, k_config_event);
    if (Wallpaper_Mode()) {
        Wallpaper_SendConfigDefinition();
        Wallpaper_SendConfig();
    }
}

void F_WallpaperSetSubscriptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, 0);
    result.flags = 0;
    if (!Wallpaper_Mode()) return;
    if (argc < 1 || !args[0].Is(RValueKind::Array)) {
        RaiseError("Error in LiveWallpaper subscriptions definition. Expected array.");
        return;
    }
    RefArray* names = args[0].arr;
    const int32_t n = names != nullptr ? RefArray::Length(names) : 0;
    Tree list(json_object_new_array());
    bool mouse = false;
    for (int32_t i = 0; i < n; ++i) {
        const RValue* name = RefArray::Item(names, i);
        if (!name->Is(RValueKind::String)) {
            RaiseError("Error in LiveWallpaper subscriptions definition. Array members should be strings.");
            return;
        }
        const std::string text = RValue_TextOf(name);
        mouse = mouse || text == "desktop_mouse";
        json_object_array_add(list.get(), json_object_new_string(text.c_str()));
    }
    if (g_hooks.set_mouse_hook) g_hooks.set_mouse_hook(mouse);

    QJObjectBase* data = nullptr;
    WallpaperState& s = g_state;
    drop_wrapper(s.subscription_wrapper);
    s.subscription_wrapper = new_wrapper("subscription_data", &data);
    json_object* value = json_object_new_object();
    json_object_object_add(value, "subscriber", json_object_new_string("win_runner"));
    json_object_object_add(value, "subscriptions", list.release());
    s.subscriptions_message = message_text("subscriptions", value);
    Wallpaper_SendSubscriptions();
}

const BuiltinSupply k_supplies[] = {
    {"wallpaper_set_config", F_WallpaperSetConfig},
    {"wallpaper_set_subscriptions", F_WallpaperSetSubscriptions},
};

}  // namespace

WallpaperHooks& Wallpaper_Hooks() { return g_hooks; }
void Wallpaper_SetModeQuery(WallpaperModeQuery query) { g_mode = query; }
bool Wallpaper_Mode() { return g_mode != nullptr && g_mode(); }

bool Wallpaper_GetConfig(RValue* out) { return wrapper_value(g_state.config_wrapper, out); }
bool Wallpaper_GetSubscriptionData(RValue* out) { return wrapper_value(g_state.subscription_wrapper, out); }

bool Wallpaper_UpdateConfig(const RValue* value, std::string* error)
{
    return update_wrapper(g_state.config_wrapper, value, k_config_event, error);
}

bool Wallpaper_UpdateSubscriptionData(const RValue* value, std::string* error)
{
    return update_wrapper(g_state.subscription_wrapper, value, k_subscription_event, error);
}

bool Wallpaper_ApplyConfigJson(const char* text, std::string* error)
{
    RValue parsed;
    if (!Json_ParseText(&parsed, text)) {
        *error = "JSON parse error of LiveWallpaper config update.";
        return false;
    }
    const bool ok = Wallpaper_UpdateConfig(&parsed, error);
    free_value(&parsed);
    return ok;
}

bool Wallpaper_ResetConfig(std::string* error)
{
    if (g_state.config_wrapper == nullptr) return true;
    const std::string initial = g_state.initial_config_text;
    if (!Wallpaper_ApplyConfigJson(initial.c_str(), error)) return false;
    Wallpaper_SendConfig();
    return true;
}

void Wallpaper_SendConfigDefinition()
{
    if (Wallpaper_Mode() && !g_state.definition_message.empty()) Wallpaper_SendMessage(g_state.definition_message);
}

void Wallpaper_SendConfig()
{
    if (Wallpaper_Mode() && g_state.config_wrapper != nullptr) Wallpaper_SendMessage(json_text_of(g_state.config_wrapper));
}

void Wallpaper_SendSubscriptions()
{
    if (Wallpaper_Mode() && !g_state.subscriptions_message.empty()) Wallpaper_SendMessage(g_state.subscriptions_message);
}

void Wallpaper_Init() {}

void Wallpaper_Shutdown()
{
    Wallpaper_CloseLink();
    drop_wrapper(g_state.config_wrapper);
    drop_wrapper(g_state.subscription_wrapper);
    g_state = WallpaperState{};
}

void Wallpaper_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
