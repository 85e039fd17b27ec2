// Script file input_binding_scan_tick: one frame of a scan for a new binding. The game calls it
// in every frame while it waits: it waits until the player lets go of the target source, then
// answers the next key, mouse button, wheel step, gamepad button or stick push as a new binding
// record, or a negative code when the scan fails. It stores nothing itself.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"input_binding_scan_tick"};
Fn window_has_focus{"window_has_focus"};
Fn os_is_paused{"os_is_paused"};
Fn is_numeric{"is_numeric"};
Var current_time{"current_time"};
Var m_rebind_target_source{"rebind_target_source"};
Var m_rebind_start_time{"rebind_start_time"};
constexpr int k_timeout_ms = 10000;

// The first input of this frame the scan takes, and its source; undefined when none.
Value found_input(const Value& player, const Value& index, Value& source)
{
    Value binding = ListenKeyboardAndMouse();
    if (!binding.is_undefined()) {
        source = SourceKeyboardAndMouse();
        return binding;
    }
    binding = ListenGamepad(player[m_gamepad], index);
    if (!binding.is_undefined()) source = SourceGamepad();
    return binding;
}

// Ends the scan as failed: state -1, the trace, the code.
RValue& failed(Frame& f, Value& player, const Value& code, std::initializer_list<Value> trace)
{
    player[m_rebind_state] = -1;
    const std::vector<Value> pieces(trace);
    input_trace.call(pieces.data(), int(pieces.size()));
    return f.ret(code);
}

} // namespace

// input_binding_scan_tick(source, player index = 0)
KNL_SCRIPT(input_binding_scan_tick)
{
    const Value target = f.arg(0);
    Value index = f.arg(1);
    if (index.is_undefined()) index = 0;
    if (target.is_undefined()) Fail({"Binding source must be specified"});
    // Anything but an INPUT_SOURCE value is refused here, where the game made the mistake: the
    // scan keeps the source, and the player's tick would fail on it in the next frame.
    if (!is_numeric(target).truthy() || target < SourceNone() || target > SourceGamepad())
        Fail({"Invalid source provided (", target, ")\nPlease use the INPUT_SOURCE enum"});
    Value player = CheckedPlayer(index);
    global[g_rebind_last_player] = player;
    player[m_rebind_this_frame] = true;

    const Value state = player[m_rebind_state];
    if (state == Value(-2)) return f.ret(Value(-1));
    if (state == Value(-1)) return f.ret(Value(-2));
    if (state == Value(0)) {
        player[m_rebind_state] = 1;
        player[m_rebind_gamepad] = player[m_gamepad];
        player[m_rebind_target_source] = target;
        player[m_rebind_start_time] = global[current_time];
        input_trace("Binding scan started for player ", index, " (target source=", fn_input_source_get_name(target),
                    ", gamepad=", player[m_gamepad], ")");
        if (Value(player[m_source]) != target) {
            input_trace("Warning! Player not using target source \"", fn_input_source_get_name(target),
                        "\", force-setting their source");
            fn_input_player_source_set(target, index);
        }
        return f.ret(Value());
    }

    if (!window_has_focus().truthy() || os_is_paused().truthy())
        return failed(f, player, -21, {"Binding scan failed: Game lost focus"});
    if (target == SourceNone())
        return failed(f, player, -10, {"Binding scan failed: Source for player ", index, " is INPUT_SOURCE.NONE"});
    const Value gamepad = player[m_gamepad], scan_gamepad = player[m_rebind_gamepad];
    if (target == SourceGamepad() && scan_gamepad != gamepad)
        return failed(f, player, -12,
                      {"Binding scan failed: Gamepad for player ", index, " changed (from ", scan_gamepad, " to ", gamepad, ")"});
    if (target == SourceGamepad() && gamepad == Value(k_no_gamepad))
        return failed(f, player, -13, {"Binding scan failed: Gamepad for player ", index, " is INPUT_NO_GAMEPAD"});
    if (Value(global[current_time]) - Value(player[m_rebind_start_time]) > Value(k_timeout_ms))
        return failed(f, player, -20, {"Binding scan failed: Timed out"});

    if (state == Value(1)) {
        if (!player[m_any_input](target).truthy()) {
            input_trace("Now scanning for a new binding from player ", index);
            player[m_rebind_state] = 2;
        }
        return f.ret(Value());
    }

    if (target != Value(player[m_source])) return f.ret(Value());
    Value source;
    const Value binding = found_input(player, index, source);
    if (binding.is_undefined()) return f.ret(Value());
    if (source != target)
        return failed(f, player, -14,
                      {"Binding scan failed: New binding source (", fn_input_source_get_name(source), ") for ", index,
                       " doesn't match desired rebinding source (", fn_input_source_get_name(target), ")"});
    input_trace("Binding found for player ", index, ": \"", fn_input_binding_get_name(binding), "\"");
    player[m_rebind_state] = -2;
    return f.ret(binding);
}

KNL_GLOBAL_SCRIPT(input_binding_scan_tick) { Publish(f, self_fn); }
