// Script file __input_class_player: one player: its source and gamepad, its verb states, its
// bindings store (source name -> verb -> 20 alternate slots) with the axis thresholds, and its
// per-frame update, which reads the bindings of its current source into its verbs.
#include "game/scripts/input/input_library.h"

#include <string_view>

#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/script/knl/knl_methods.h"
#include "engine/script/variable_names.h"

using namespace knl;
using namespace input;

namespace {


Var m_rebind_source{"rebind_source"};
Var m_rebind_verb{"rebind_verb"};
Var m_rebind_alternate{"rebind_alternate"};
Var m_rebind_backup_val{"rebind_backup_val"};
Var m_axis_threshold_set{"axis_threshold_set"};
Var m_tick_verbs{"tick_verbs"};
Var m_tick_source{"tick_source"};

// A binding's type as text, read where it lies; empty for anything but a string.
std::string_view type_text(const Value& type)
{
    if (!type.is_string() || type.raw().str == nullptr || type.raw().str->m_text == nullptr) return {};
    return {type.raw().str->m_text, size_t(type.raw().str->Length())};
}

// The variable ids of a struct's members in the runtime's member order: the members
// variable_struct_get_names lists, without making the array of their names. False when the
// value is no struct (the caller then takes the general path).
bool member_ids(const Value& holder, std::vector<int32_t>& ids)
{
    ids.clear();
    const QJObjectBase* object = holder.object();
    if (object == nullptr) return false;
    const CHashMap* map = object->m_members;
    if (map == nullptr) return true;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        const CHashMap::Entry& e = map->m_entries[i];
        if (e.hash == 0) continue;
        const char* name = Variable_GetName(0, e.key);
        if (name == nullptr || (name[0] == '<' && name[1] == 'u')) continue;
        ids.push_back(e.key);
    }
    return true;
}

// The cell a read of the member finds on the struct: its own, else its nearest prototype's.
const RValue* lookup_cell(const QJObjectBase* object, int32_t id)
{
    for (const QJObjectBase* o = object; o != nullptr; o = o->m_prototype)
        if (const RValue* cell = o->FindMemberById(id)) return cell;
    return nullptr;
}

// variable_struct_get(holder, <the name of id>), read by the id.
Value member_by_id(const Value& holder, int32_t id)
{
    const RValue* cell = lookup_cell(holder.object(), id);
    if (cell == nullptr || cell->Is(RValueKind::Unset)) return Value();
    return Value::View(*cell);
}

// target.member(args...) from the frame f: the body is called at once when the member still
// holds the library's own method of that body (unbound, or bound to the target), as the
// method call would call it; anything else goes through the general method call.
void call_member(const Frame& f, const Value& target, const Var& member, MethodBody body, const Value* args, int argc)
{
    QJObjectBase* object = target.object();
    const RValue* cell = object != nullptr ? lookup_cell(object, member.id()) : nullptr;
    if (cell != nullptr && MethodNativeBody(Value::View(*cell)) == body) {
        QJObjectBase* bound = MethodBoundObject(Value::View(*cell));
        if (bound == nullptr || bound == object) {
            RValue* argv[2] = {};
            for (int i = 0; i < argc; ++i) argv[i] = const_cast<RValue*>(&args[i].raw());
            RValue result;
            value_from_undefined(&result);
            result.flags = 0;
            body(reinterpret_cast<CInstance*>(object), f.self_instance(), &result, argc, argv);
            Value::Adopt(result);
            return;
        }
    }
    Value(target[member]).call_on(target, args, argc);
}

// The struct under a name of a struct, made empty there when the member is not a struct.
Value struct_member(const Value& owner, const Value& name)
{
    Value member = variable_struct_get(owner, name);
    if (!member.is_struct()) {
        member = Struct({});
        variable_struct_set(owner, name, member);
    }
    return member;
}

} // namespace

// axis_threshold_set(axis, min, max): the axis's threshold record, made when missing, set in place.
KNL_METHOD(player_axis_threshold_set)
{
    const Value thresholds = f[m_config].get()[m_axis_thresholds];
    Value record = struct_member(thresholds, f.arg(0));
    record[m_mini] = f.arg(1);
    record[m_maxi] = f.arg(2);
    return f.ret(record);
}

// axis_threshold_get(axis): the axis's record; an axis without one gets the defaults, stored.
KNL_METHOD(player_axis_threshold_get)
{
    const Value axis = f.arg(0);
    const Value record = variable_struct_get(f[m_config].get()[m_axis_thresholds], axis);
    if (record.is_struct()) return f.ret(record);
    return f.ret(f.self()[m_axis_threshold_set](axis, k_axis_default_min_threshold, k_axis_default_max_threshold));
}

// set_verb(verb, value): a verb's value set from code and ticked at once, without history.
KNL_METHOD(player_set_verb)
{
    Value state = variable_struct_get(f[m_verbs], f.arg(0));
    if (!state.is_struct()) return f.ret(Value());
    state[m_value] = f.arg(1);
    state[m_tick]();
    return f.ret(Value());
}

// The gamepad buttons any_input tries, in its order (guide and misc 1 are switched off).
const int k_any_buttons[] = {gp_face1, gp_face2, gp_face3, gp_face4, gp_padu, gp_padd, gp_padl, gp_padr,
                             gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb, gp_start, gp_select,
                             gp_stickl, gp_stickr};

// any_input(source): whether the source (undefined: the player's own; -3: keyboard and mouse,
// then gamepad) shows activity this frame: a key outside the ignore set, mouse movement, a
// mouse button or the wheel; a gamepad button or a stick pushed beyond 0.3.
KNL_METHOD(player_any_input)
{
    Value source = f.arg(0);
    if (source.is_undefined()) source = f[m_source];
    const Value self = f.self();
    if (source == Value(k_all))
        return f.ret(Value(self[m_any_input](SourceKeyboardAndMouse()).truthy() ||
                           self[m_any_input](SourceGamepad()).truthy()));
    if (source == SourceKeyboardAndMouse()) {
        const bool keyboard = Value(global[g_keyboard_valid]).truthy() && keyboard_check(vk_anykey).truthy() &&
                              !key_is_ignored(keyboard_key_fn()).truthy();
        return f.ret(Value(keyboard || Value(global[g_mouse_moved]).truthy() || fn_input_mouse_check(mb_any).truthy() ||
                           mouse_wheel_up().truthy() || mouse_wheel_down().truthy()));
    }
    if (source == SourceGamepad()) {
        const Value gamepad = f[m_gamepad];
        if (!gamepad_is_connected(gamepad).truthy()) return f.ret(Value(false));
        for (int button : k_any_buttons)
            if (fn_input_gamepad_check(gamepad, button).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_guide && fn_input_gamepad_check(gamepad, k_gp_guide).truthy()) return f.ret(Value(true));
        if (k_sdl2_allow_misc1 && fn_input_gamepad_check(gamepad, k_gp_misc1).truthy()) return f.ret(Value(true));
        for (int axis = gp_axislh; axis <= gp_axisrv; ++axis)
            if (abs_fn(fn_input_gamepad_value(gamepad, axis)) - 0.3 > Value(0)) return f.ret(Value(true));
    }
    return f.ret(Value(false));
}

// tick_verbs and tick_source, which tick calls at once while the player still holds them.
static RValue* player_tick_verbs(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);
static RValue* player_tick_source(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);

// tick(): scan watchdog, clear the verbs, read the source, tick the verbs, cut the history,
// move the cursor.
KNL_METHOD(player_tick)
{
    if (!f[m_rebind_this_frame].get().truthy()) {
        if (f[m_rebind_state].get() > Value(0))
            input_trace("Binding scan failed: input_binding_scan_tick() not called last frame");
        f[m_rebind_state] = 0;
    }
    f[m_rebind_this_frame] = false;

    // Each verb state in the runtime's member order, read when its turn comes.
    const Value verbs = f[m_verbs];
    std::vector<int32_t> ids;
    if (member_ids(verbs, ids)) {
        for (int32_t id : ids) call_member(f, member_by_id(verbs, id), m_clear, verb_clear_body, nullptr, 0);
    } else {
        const Value names = variable_struct_get_names(verbs);
        const int count = array_length(names).to_int();
        for (int i = 0; i < count; ++i) variable_struct_get(verbs, names.at(i))[m_clear]();
    }

    // A source outside the three names reads no bindings (it would index past the names).
    const Value source = f[m_source];
    const Value source_names = global[g_source_names];
    Value name;
    if (source >= Value(0) && source < array_length(source_names)) name = source_names.at(source.to_int());
    const Value self = f.self();
    call_member(f, self, m_tick_source, player_tick_source, &name, 1);

    const bool history_do = f[m_history_do].get().truthy();
    const Value history = history_do ? f[m_history_array].get() : Value();
    call_member(f, self, m_tick_verbs, player_tick_verbs, &history, 1);
    if (history_do) array_delete(history, 0, array_length(history) - k_history_max_entries);

    const Value cursor = f[m_cursor];
    cursor[m_tick](f[m_rebind_state]);
    cursor[m_limit]();
    return f.ret(Value());
}

// tick_verbs(history): every verb state's tick, in the runtime's member order.
KNL_METHOD(player_tick_verbs)
{
    const Value history = f.arg(0);
    const Value verbs = f[m_verbs];
    std::vector<int32_t> ids;
    if (member_ids(verbs, ids)) {
        for (int32_t id : ids) call_member(f, member_by_id(verbs, id), m_tick, verb_tick_body, &history, 1);
        return f.ret(Value());
    }
    const Value names = variable_struct_get_names(verbs);
    const int count = array_length(names).to_int();
    for (int i = 0; i < count; ++i) variable_struct_get(verbs, names.at(i))[m_tick](history);
    return f.ret(Value());
}

namespace {

// One verb's reading for this frame from its bindings.
struct VerbReading {
    Value value = 0, raw = 0, analogue, raw_analogue, min_threshold, max_threshold;
};

// Folds one binding slot into the verb's reading (a slot holding no struct reads nothing).
void read_binding(const Frame& f, const Value& gamepad, const Value& binding, VerbReading& r)
{
    if (!binding.is_struct()) return;
    const Value type = binding[m_type];
    const std::string_view kind = type_text(type);
    bool active = false;
    if (kind == "key") {
        active = keyboard_check(binding[m_value]).truthy();
    } else if (kind == "gamepad button") {
        active = fn_input_gamepad_check(gamepad, binding[m_value]).truthy();
    } else if (kind == "mouse button") {
        active = fn_input_mouse_check(binding[m_value]).truthy();
    } else if (kind == "mouse wheel up") {
        active = mouse_wheel_up().truthy();
    } else if (kind == "mouse wheel down") {
        active = mouse_wheel_down().truthy();
    } else if (kind == "gamepad axis") {
        Value raw = fn_input_gamepad_value(gamepad, binding[m_value]);
        const Value t = f.self()[m_axis_threshold_get](binding[m_value]);
        if (Value(binding[m_axis_negative]).truthy()) raw = -raw;
        const Value mini = t[m_mini], maxi = t[m_maxi];
        const Value a = clamp((raw - mini) / (maxi - mini), 0, 1);
        if (raw > r.raw) {
            r.raw = raw;
            r.raw_analogue = true;
            r.min_threshold = mini;
            r.max_threshold = maxi;
        }
        if (a > r.value) {
            r.value = a;
            r.analogue = true;
        }
    }
    if (active) {
        r.value = 1;
        r.raw = 1;
        r.analogue = false;
        r.raw_analogue = false;
    }
}

// Stores the reading in the verb's state.
void store_reading(Value state, const VerbReading& r)
{
    state[m_value] = r.value;
    state[m_raw] = r.raw;
    if (!r.raw_analogue.is_undefined()) state[m_raw_analogue] = r.raw_analogue;
    if (!r.analogue.is_undefined()) state[m_analogue] = r.analogue;
    state[m_min_threshold] = r.min_threshold;
    state[m_max_threshold] = r.max_threshold;
}

} // namespace

// tick_source(source name): each bound verb's value, raw value, analogue flags and thresholds
// for this frame, the largest reading over its alternate slots.
KNL_METHOD(player_tick_source)
{
    const Value source_verbs = variable_struct_get(f[m_config], f.arg(0));
    if (!source_verbs.is_struct()) return f.ret(Value());
    const Value gamepad = f[m_gamepad];
    const Value verbs = f[m_verbs];
    std::vector<int32_t> ids;
    member_ids(source_verbs, ids);
    for (int32_t id : ids) {
        VerbReading r;
        // The slots are read where they lie; the length is read again at each slot, as a
        // binding's reading may run code of the game's.
        const Value alternates = member_by_id(source_verbs, id);
        const int slots = alternates.is_array() ? alternates.raw().arr->m_length : 0;
        for (int i = 0; i < slots; ++i) {
            const RefArray* items = alternates.raw().arr;
            if (i >= items->m_length) break;
            read_binding(f, gamepad, Value(Value::View(items->m_items[i])), r);
        }
        // A verb only bindings read back as text name has no state; it is skipped.
        const Value state = verbs.is_struct() ? member_by_id(verbs, id) : variable_struct_get(verbs, Variable_GetName(0, id));
        if (!state.is_struct()) continue;
        store_reading(state, r);
    }
    return f.ret(Value());
}

// set_binding(source, verb, alternate, binding): stores the binding itself in the slot, making
// the source's verb struct, the verb's 20 slots and the verb's state when missing.
KNL_METHOD(player_set_binding)
{
    const Value source = f.arg(0), verb = f.arg(1), alternate = f.arg(2), binding = f.arg(3);
    if (source < Value(0) || source >= Value(3)) Fail({"Invalid source (", source, ")"});
    CheckAlternate(alternate);

    const Value name = global[g_source_names].get().at(source.to_int());
    const Value source_verbs = struct_member(f[m_config], name);
    Value slots = variable_struct_get(source_verbs, verb);
    if (!slots.is_array()) slots = array_create(k_max_alternate_bindings, Value());
    slots[alternate] = binding;
    // Stored back: a write the runtime had to copy lands in the struct too.
    variable_struct_set(source_verbs, verb, slots);

    const Value verbs = f[m_verbs];
    if (!variable_struct_get(verbs, verb).is_struct()) {
        Value state = New(class_verb);
        state[m_name] = verb;
        variable_struct_set(verbs, verb, state);
    }
    return f.ret(binding);
}

// get_binding(source, verb, alternate): the binding in the slot (source undefined: the
// player's own), undefined when there is none.
KNL_METHOD(player_get_binding)
{
    Value source = f.arg(0);
    if (source.is_undefined()) source = f[m_source];
    const Value source_names = global[g_source_names];
    Value name;
    if (source >= Value(0) && source < array_length(source_names)) name = source_names.at(source.to_int());
    const Value source_verbs = variable_struct_get(f[m_config], name);
    if (!source_verbs.is_struct()) return f.ret(Value());
    const Value slots = variable_struct_get(source_verbs, f.arg(1));
    if (!slots.is_array()) return f.ret(Value());
    const Value binding = slots.at(f.arg(2).to_int());
    return f.ret(binding.is_struct() ? binding : Value());
}

// function __input_class_player() constructor
KNL_CONSTRUCTOR(__input_class_player)
{
    if (f.statics_once()) {
        Value statics = f.statics();
        statics[m_axis_threshold_set] = Method(player_axis_threshold_set);
        statics[m_axis_threshold_get] = Method(player_axis_threshold_get);
        statics[m_set_verb] = Method(player_set_verb);
        statics[m_tick] = Method(player_tick);
        statics[m_tick_verbs] = Method(player_tick_verbs);
        statics[m_tick_source] = Method(player_tick_source);
        statics[m_set_binding] = Method(player_set_binding);
        statics[m_get_binding] = Method(player_get_binding);
        statics[m_any_input] = Method(player_any_input);
    }
    f[m_source] = SourceNone();
    f[m_gamepad] = k_no_gamepad;
    f[m_verbs] = Struct({});
    f[m_last_input_time] = -1;
    f[m_cursor] = New(class_cursor);
    f[m_rebind_state] = 0;
    f[m_rebind_source] = Value();
    f[m_rebind_gamepad] = Value();
    f[m_rebind_verb] = Value();
    f[m_rebind_alternate] = Value();
    f[m_rebind_this_frame] = false;
    f[m_rebind_backup_val] = Value();
    f[m_history_do] = false;
    f[m_history_array] = Value();
    f[m_config] = Struct({{m_axis_thresholds, Struct({})}});
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_player) { Publish(f, class_player); }
