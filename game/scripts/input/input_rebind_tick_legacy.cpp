// Script file input_rebind_tick_legacy: the legacy rebinding of one slot of one player (a verb and
// an alternate of the player's current source) to whatever the player operates next, driven by
// one call per frame; and its retired name input_rebind_tick. The state lives in the player:
// 0 idle, 1 started (waiting until every input of the source is let go), 2 listening, -2 done,
// -1 failed. The player's tick sets it back to 0 after a frame without a call.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"input_rebind_tick_legacy"};
Fn retired_fn{"input_rebind_tick"};
Var m_rebind_source{"rebind_source"};
Var m_rebind_verb{"rebind_verb"};
Var m_rebind_alternate{"rebind_alternate"};
Var m_rebind_backup_val{"rebind_backup_val"};
Var m_rebind_backup_collision_ref{"rebind_backup_collision_ref"};
Var m_rebind_backup_collision_val{"rebind_backup_collision_val"};
Var m_rebind_backup_collision_verb{"rebind_backup_collision_verb"};
Var m_rebind_backup_collision_alternate{"rebind_backup_collision_alternate"};
Fn binding_overwrite{"__input_binding_overwrite"};

bool same_binding(const Value& a, const Value& b)
{
    return Value(a[m_type]) == Value(b[m_type]) && Value(a[m_value]) == Value(b[m_value]) &&
           Value(a[m_axis_negative]) == Value(b[m_axis_negative]);
}

// A guard that failed: its trace, state -1, the answer -1.
RValue& failed(Frame& f, Value& player, std::initializer_list<Value> trace)
{
    const std::vector<Value> pieces(trace);
    input_trace.call(pieces.data(), int(pieces.size()));
    player[m_rebind_state] = -1;
    return f.ret(Value(-1));
}

struct Slot {
    Value verb;
    int alternate;
    Value binding;
};

// Every slot of the player's current source that holds a binding equal to the new one, in the
// order of the verbs' names and then of the alternates, the target slot included.
std::vector<Slot> collisions(const Value& player, const Value& binding)
{
    std::vector<Slot> found;
    const Value source_verbs = variable_struct_get(player[m_config], SourceName(player[m_source]));
    if (!source_verbs.is_struct()) return found;
    const Value verbs = variable_struct_get_names(source_verbs);
    const int count = LengthOf(verbs);
    for (int v = 0; v < count; ++v) {
        const Value slots = variable_struct_get(source_verbs, verbs.at(v));
        const int length = LengthOf(slots);
        for (int a = 0; a < length; ++a) {
            const Value held = slots.at(a);
            if (held.is_struct() && same_binding(held, binding)) found.push_back({verbs.at(v), a, held});
        }
    }
    return found;
}

// The collision step and the store. A second equal binding means the configuration already
// held a duplicate: that is reported before anything changes. The colliding slot takes the
// target's old binding in place; when the target was empty it is emptied.
void store(const Value& player, const Value& index, const Value& binding)
{
    const std::vector<Slot> found = collisions(player, binding);
    if (found.size() > 1) Fail({"Duplicate bindings found, please check your bindings"});
    const Value source = player[m_source];
    const Value backup = player[m_rebind_backup_val];
    if (!found.empty()) {
        const Slot& hit = found.front();
        player[m_rebind_backup_collision_ref] = hit.binding;
        player[m_rebind_backup_collision_val] = binding_overwrite(hit.binding, Struct({}));
        player[m_rebind_backup_collision_verb] = hit.verb;
        player[m_rebind_backup_collision_alternate] = hit.alternate;
        if (backup.is_struct()) binding_overwrite(backup, hit.binding);
        else player[m_set_binding](source, hit.verb, hit.alternate, Value());
        input_trace("Rebinding collision: Player ", index, " verb=", hit.verb, " (alternate=", hit.alternate, ") set to ",
                    backup);
    }
    player[m_set_binding](source, player[m_rebind_verb], player[m_rebind_alternate], binding);
}

} // namespace

// input_rebind_tick_legacy(verb, player index = 0, alternate = 0): 0 under way, 1 rebound, -1 failed.
KNL_SCRIPT(input_rebind_tick_legacy)
{
    const Value verb = f.arg(0);
    Value index = f.arg(1), alternate = f.arg(2);
    if (index.is_undefined()) index = 0;
    if (alternate.is_undefined()) alternate = 0;
    Value player = CheckedPlayer(index);
    CheckAlternate(alternate);
    global[g_rebind_last_player] = player;
    player[m_rebind_this_frame] = true;

    const Value state = player[m_rebind_state];
    if (state == Value(-2)) return f.ret(Value(1));
    if (state == Value(-1)) return f.ret(Value(-1));
    if (state == Value(0)) {
        player[m_rebind_state] = 1;
        player[m_rebind_source] = player[m_source].get();
        player[m_rebind_gamepad] = player[m_gamepad].get();
        player[m_rebind_verb] = verb;
        player[m_rebind_alternate] = alternate;
        player[m_rebind_backup_val] = fn_input_binding_get(verb, player[m_rebind_source], index, alternate);
        player[m_rebind_backup_collision_ref] = Value();
        player[m_rebind_backup_collision_val] = Value();
        input_trace("Rebinding started for player ", index, " (source=", player[m_rebind_source], ", verb=",
                    player[m_rebind_verb], ", alternate=", player[m_rebind_alternate], "), backup=",
                    player[m_rebind_backup_val]);
        return f.ret(Value(0));
    }

    const Value source = player[m_source], gamepad = player[m_gamepad];
    const Value rebind_verb = player[m_rebind_verb], rebind_alternate = player[m_rebind_alternate];
    const Value rebind_source = player[m_rebind_source], rebind_gamepad = player[m_rebind_gamepad];
    if (source == SourceNone())
        return failed(f, player, {"Rebinding failed: Source for player ", index, " is INPUT_SOURCE.NONE"});
    if (rebind_verb != verb)
        return failed(f, player,
                      {"Rebinding failed: Target verb for player ", index, " changed (from ", rebind_verb, " to ", verb, ")"});
    if (rebind_alternate != alternate)
        return failed(f, player, {"Rebinding failed: Target alternate for player ", index, " changed (from ",
                                  rebind_alternate, " to ", alternate, ")"});
    if (rebind_source != source)
        return failed(f, player,
                      {"Rebinding failed: Source for player ", index, " changed (from ", rebind_source, " to ", source, ")"});
    if (source == SourceGamepad() && rebind_gamepad != gamepad)
        return failed(f, player, {"Rebinding failed: Gamepad for player ", index, " changed (from ", rebind_gamepad,
                                  " to ", gamepad, ")"});
    if (source == SourceGamepad() && gamepad == Value(k_no_gamepad))
        return failed(f, player, {"Rebinding failed: Gamepad for player ", index, " is INPUT_NO_GAMEPAD"});

    if (state == Value(1)) {
        if (!player[m_any_input]().truthy()) {
            input_trace("Rebinding for player ", index, " now listening for input");
            player[m_rebind_state] = 2;
        }
        return f.ret(Value(0));
    }
    if (state != Value(2)) return f.ret(Value(0));

    Value binding;
    if (source == SourceKeyboardAndMouse()) binding = ListenKeyboardAndMouse();
    else if (source == SourceGamepad()) binding = ListenGamepad(gamepad, index);
    if (binding.is_undefined()) return f.ret(Value(0));

    store(player, index, binding);
    input_trace("Rebinding success: Player ", index, " verb=", rebind_verb, " (alternate=", rebind_alternate, ") set to ",
                binding);
    fn_input_consume(rebind_verb, index);
    player[m_rebind_state] = -2;
    return f.ret(Value(1));
}

// input_rebind_tick(verb, player index = 0, alternate = 0): retired.
KNL_SCRIPT(input_rebind_tick)
{
    Fail({"input_rebind_tick() has been deprecated, please use input_rebind_tick_legacy() instead\nThis feature will be "
          "replaced in a future update"});
}

KNL_GLOBAL_SCRIPT(input_rebind_tick_legacy)
{
    Publish(f, self_fn);
    Publish(f, retired_fn);
}
