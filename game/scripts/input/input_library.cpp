// The checks and small steps the input library's script files share.
#include "game/scripts/input/input_library.h"

#include <vector>

#include "engine/core/errors.h"

using namespace knl;

namespace input {

namespace {
Fn variable_global_set{"variable_global_set"};
Fn is_numeric{"is_numeric"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
} // namespace

void Fail(std::initializer_list<Value> pieces)
{
    std::vector<Value> args(pieces);
    input_error.call(args.data(), int(args.size()));
    // __input_error raised and the runtime let it return (its errors are ignored, or a handler
    // took the message): the caller still goes no further, so the same text is thrown.
    Value text = "Input:\n";
    for (const Value& piece : args) text = text + to_string(piece);
    throw Thrown((text + "\n ").raw());
}

Value CheckedPlayer(Value index)
{
    if (index.is_undefined()) index = 0;
    if (index < Value(0)) Fail({"Invalid player index provided (", index, ")"});
    if (index >= Value(k_max_players))
        Fail({"Player index too large (", index, " vs. ", k_max_players,
              ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return global[g_players].get().at(index.to_int());
}

void CheckPlayerIndexOrAll(const Value& index)
{
    if (index < Value(0) && index != Value(k_all)) Fail({"Invalid player index provided (", index, ")"});
    if (index >= Value(k_max_players))
        Fail({"Player index too large (", index, " vs. ", k_max_players,
              ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
}

Value CheckedCursor(const Value& index) { return CheckedPlayer(index)[m_cursor].get(); }

Value OnCamera(const Value& cursor, const Var& member, bool horizontal)
{
    const Value camera = cursor[m_camera];
    const Value at = cursor[member];
    if (is_numeric(camera).truthy() && camera >= Value(0))
        return (horizontal ? camera_get_view_x(camera) : camera_get_view_y(camera)) + at;
    return at;
}

Value NewBinding(const Var& setter, std::initializer_list<Value> args)
{
    Value binding = New(class_binding);
    const std::vector<Value> values(args);
    Value(binding[setter]).call_on(binding, values.data(), int(values.size()));
    return binding;
}

Value ListenKeyboardAndMouse()
{
    const Value key = keyboard_key_fn();
    if (key > Value(0) && !key_is_ignored(key).truthy()) return NewBinding(m_set_key, {key});
    if (mouse_button_fn() > Value(0)) return NewBinding(m_set_mouse_button, {mouse_button_fn()});
    if (mouse_wheel_up().truthy()) return NewBinding(m_set_mouse_wheel_up, {});
    if (mouse_wheel_down().truthy()) return NewBinding(m_set_mouse_wheel_down, {});
    return Value();
}

namespace {
const int k_listen_inputs[] = {gp_face1, gp_face2, gp_face3, gp_face4, gp_padu, gp_padd, gp_padl, gp_padr,
                               gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb, gp_start, gp_select,
                               gp_stickl, gp_stickr, gp_axislh, gp_axislv, gp_axisrh, gp_axisrv};
} // namespace

Value ListenGamepad(const Value& gamepad, const Value& player_index)
{
    Value binding;
    for (int input : k_listen_inputs) {
        if (fn_input_gamepad_is_axis(gamepad, input).truthy()) {
            const Value v = fn_input_gamepad_value(gamepad, input);
            const Value mini = fn_input_axis_threshold_get(input, player_index)[m_mini];
            if (abs_fn(v) - mini > Value(0)) binding = NewBinding(m_set_gamepad_axis, {input, Value(v < Value(0))});
        } else if (fn_input_gamepad_check(gamepad, input).truthy()) {
            binding = NewBinding(m_set_gamepad_button, {input});
        }
    }
    return binding;
}

void Deprecated()
{
    Fail({"This function has been deprecated\n(Set INPUT_WARNING_DEPRECATED to <false> to ignore this warning)"});
}

void CheckAlternate(const Value& alternate)
{
    if (alternate < Value(0)) Fail({"Invalid \"alternate\" argument (", alternate, ")"});
    if (alternate >= Value(k_max_alternate_bindings))
        Fail({"\"alternate\" argument too large (", alternate, " vs. ", k_max_alternate_bindings,
              ")\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for more alternate binding slots"});
}

void RaiseText(const std::string& text)
{
    RaiseErrorText(text.c_str());
    // The runtime let the raise return (errors ignored, or a handler took it): the caller still
    // goes no further.
    throw Thrown(Value(text).raw());
}

Value SourceName(const Value& source)
{
    const Value names = global[g_source_names];
    if (source >= Value(0) && source < Value(LengthOf(names))) return names.at(source.to_int());
    return Value();
}

int LengthOf(const Value& array) { return array.is_array() ? array_length(array).to_int() : 0; }

void DuplicateInto(const Value& source_verbs, const Value& player, const Value& source)
{
    if (!source_verbs.is_struct()) return;
    const Value verbs = variable_struct_get_names(source_verbs);
    const int count = LengthOf(verbs);
    for (int v = 0; v < count; ++v) {
        const Value slots = variable_struct_get(source_verbs, verbs.at(v));
        const int length = LengthOf(slots);
        for (int a = 0; a < length; ++a) {
            const Value binding = slots.at(a);
            if (binding.is_struct()) player[m_set_binding](source, verbs.at(v), a, binding_duplicate(binding));
        }
    }
}

namespace {

// Every occurrence of `from` replaced by `to`, scanning from the start.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    return out.append(text, at, std::string::npos);
}

} // namespace

std::vector<std::vector<std::string>> SplitCells(const std::string& bytes, unsigned char separator,
                                                 unsigned char quote, const std::string& quote_text)
{
    constexpr unsigned char lf = 10, cr = 13;
    std::vector<std::vector<std::string>> rows;
    bool in_string = false, string_cell = false, read = false, newline = false, have_row = false;
    size_t word_start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const bool has_previous = i > 0;
        const unsigned char p = has_previous ? static_cast<unsigned char>(bytes[i - 1]) : 0;
        if (b == quote) {
            in_string = !in_string;
            if (in_string) string_cell = true;
            continue;
        }
        if (b == 0) {
            // A quote never closed runs to here and its cell ends here, also when its last byte
            // is a line break (which would otherwise lose the cell).
            const bool unclosed = in_string;
            if (in_string) string_cell = true;
            in_string = false;
            if (unclosed || !has_previous || (p != separator && p != lf && p != cr)) read = true;
        }
        if (in_string) continue;
        if (b == lf || b == cr) {
            if (!has_previous || (p != lf && p != cr)) {
                newline = true;
                if (!has_previous || p != separator) read = true;
                else ++word_start;
            } else {
                ++word_start;
            }
        }
        if (read || b == separator) {
            read = false;
            std::string cell = word_start < i ? bytes.substr(word_start, i - word_start) : std::string();
            cell = cell.substr(0, cell.find('\0'));
            if (string_cell && !cell.empty() && static_cast<unsigned char>(cell.front()) == quote &&
                static_cast<unsigned char>(cell.back()) == quote)
                cell = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string();
            cell = replace_all(cell, quote_text + quote_text, quote_text);
            if (!have_row) {
                rows.emplace_back();
                have_row = true;
            }
            rows.back().push_back(cell);
            string_cell = false;
            word_start = i + 1;
        }
        if (newline) {
            newline = false;
            have_row = false;
        }
    }
    return rows;
}

Value ReadTextFile(const Value& path)
{
    const Value buffer = buffer_load(path);
    if (buffer < Value(0)) return Value("");
    const Value text = buffer_read(buffer, buffer_text);
    buffer_delete(buffer);
    return text;
}

Value RowsValue(const std::vector<std::vector<std::string>>& rows)
{
    Value out = array_create(int(rows.size()), Value());
    for (size_t r = 0; r < rows.size(); ++r) {
        Value row = array_create(int(rows[r].size()), Value());
        for (size_t c = 0; c < rows[r].size(); ++c) row[int(c)] = Value(rows[r][c]);
        out[int(r)] = row;
    }
    return out;
}

Value CheckedVerb(const Value& player, const Value& verb)
{
    Value state = variable_struct_get(player[m_verbs], verb);
    if (!state.is_struct()) Fail({"Verb not recognised (", verb, ")"});
    return state;
}

void Publish(Frame& f, const Fn& function)
{
    variable_global_set(function.name(), Bind(function.method(), f.self()));
}

Value KeyCode(const Value& key)
{
    if (key.is_string()) return ord(string_upper(key));
    return key;
}

Value GamepadSlot(const Value& index, bool& outside)
{
    const Value slots = global[g_gamepads];
    const Value length = slots.is_array() ? array_length(slots) : Value(0);
    outside = index < Value(0) || index >= length;
    if (outside) return Value();
    Value slot = slots.at(index.to_int());
    return slot.is_struct() ? slot : Value();
}

} // namespace input

namespace input {

Value VerbCheck(Frame& f, const Fn& self, const Var& flag, const Var& time)
{
    const Value verb = f.arg(0);
    Value index = f.arg(1);
    Value buffer = f.arg(2);
    if (index.is_undefined()) index = 0;
    if (buffer.is_undefined()) buffer = 0;
    const Value player = CheckedPlayer(index);
    if (verb.is_array()) {
        const int count = array_length(verb).to_int();
        for (int i = 0; i < count; ++i)
            if (self(verb.at(i), index, buffer).truthy()) return true;
        return false;
    }
    const Value state = CheckedVerb(player, verb);
    if (Value(state[m_consumed]).truthy()) return false;
    if (buffer <= Value(0)) return state[flag];
    const Value at = state[time];
    return Value(at >= Value(0) && input_get_time() - at <= buffer);
}

} // namespace input

namespace input {

void DeclareDefault(const Value& source, const Var& device_flag, const Var& setter,
                    std::initializer_list<Value> setter_args, const Value& verb, Value alternate)
{
    if (alternate.is_undefined()) alternate = 0;
    global[device_flag] = true;
    const std::vector<Value> args(setter_args);
    auto make = [&] {
        Value binding = New(class_binding);
        Value(binding[setter]).call_on(binding, args.data(), int(args.size()));
        return binding;
    };
    global[g_default_player].get()[m_set_binding](source, verb, alternate, make());
    for (int p = 0; p < k_max_players; ++p)
        global[g_players].get().at(p)[m_set_binding](source, verb, alternate, make());
}

} // namespace input
