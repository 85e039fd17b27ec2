// Script file __input_fix_config_struct: repairs one player's bindings store after it was read
// back from JSON text, in place.
//
// Besides restoring the members JSON cannot carry (a missing value or direction becomes
// undefined, a missing label is computed again), the repair drops what a damaged or hand-edited
// controls file could hold that the player would fail on in every frame: a binding of an
// unknown type, a binding whose value (or an axis binding whose direction) is of the wrong
// kind, a verb entry that is no array of slots, a source entry that is no struct, and axis
// thresholds that are no records of two numbers. Each drop is traced. A config without thresholds
// gets an empty set, and a config that is no struct at all is refused before any player takes it.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"__input_fix_config_struct"};
Fn is_ptr{"is_ptr"};
Fn is_numeric{"is_numeric"};

bool missing_or_pointer(const Value& record, const char* member, const Value& value)
{
    return !variable_struct_exists(record, member).truthy() || is_ptr(value).truthy();
}

// Whether a record's type, value and direction are kinds the player can read every frame.
bool readable(const Value& record)
{
    const Value type = record[m_type];
    if (!type.is_string()) return false;
    const std::string t = type.text();
    if (t == "mouse wheel up" || t == "mouse wheel down") return true;
    if (t != "key" && t != "mouse button" && t != "gamepad button" && t != "gamepad axis") return false;
    if (!is_numeric(Value(record[m_value])).truthy()) return false;
    const Value negative = record[m_axis_negative];
    return t != "gamepad axis" || negative.is_undefined() || is_numeric(negative).truthy();
}

void repair(Value record)
{
    // A binding has exactly its four members: one the text carried besides them (a marker the
    // runtime keeps on a constructor's statics, which the JSON writer follows into its records)
    // would make the record no binding at all, and every binding read back would go unused.
    const Value names = variable_struct_get_names(record);
    const int count = LengthOf(names);
    for (int i = 0; i < count; ++i) {
        const Value name = names.at(i);
        if (name != Value("type") && name != Value("value") && name != Value("axis_negative") && name != Value("label"))
            variable_struct_remove(record, name);
    }
    if (missing_or_pointer(record, "value", record[m_value])) record[m_value] = Value();
    if (missing_or_pointer(record, "axis_negative", record[m_axis_negative])) record[m_axis_negative] = Value();
    if (missing_or_pointer(record, "label", record[m_label]))
        record[m_label] = binding_get_label(record[m_type], record[m_value], record[m_axis_negative]);
}

// Threshold records that are not {mini, maxi} numbers are dropped; a non-struct whole becomes empty.
void repair_thresholds(const Value& config)
{
    const Value thresholds = config[m_axis_thresholds];
    if (!thresholds.is_struct()) {
        input_trace("Warning! Axis thresholds are not a struct, dropping them");
        config[m_axis_thresholds] = Struct({});
        return;
    }
    const Value axes = variable_struct_get_names(thresholds);
    const int count = LengthOf(axes);
    for (int i = 0; i < count; ++i) {
        const Value record = variable_struct_get(thresholds, axes.at(i));
        if (record.is_struct() && is_numeric(Value(record[m_mini])).truthy() && is_numeric(Value(record[m_maxi])).truthy())
            continue;
        input_trace("Warning! Axis threshold for ", axes.at(i), " is not a pair of numbers, dropping it");
        variable_struct_remove(thresholds, axes.at(i));
    }
}

} // namespace

// __input_fix_config_struct(config): the same struct, repaired.
KNL_SCRIPT(__input_fix_config_struct)
{
    const Value config = f.arg(0);
    // Anything else would leave the player without a store to read every frame.
    if (!config.is_struct()) Fail({"Bindings to read are not a struct (", config, ")"});
    const Value names = variable_struct_get_names(config);
    const int count = LengthOf(names);
    for (int n = 0; n < count; ++n) {
        const Value name = names.at(n);
        if (name == Value("axis_thresholds")) {
            repair_thresholds(config);
            continue;
        }
        const Value source_verbs = variable_struct_get(config, name);
        if (!source_verbs.is_struct()) {
            input_trace("Warning! Bindings for source \"", name, "\" are not a struct, dropping them");
            variable_struct_remove(config, name);
            continue;
        }
        const Value verbs = variable_struct_get_names(source_verbs);
        const int verb_count = LengthOf(verbs);
        for (int v = 0; v < verb_count; ++v) {
            const Value verb = verbs.at(v);
            Value slots = variable_struct_get(source_verbs, verb);
            if (!slots.is_array()) {
                input_trace("Warning! Bindings for verb \"", verb, "\" (source \"", name,
                            "\") are not an array, dropping them");
                variable_struct_remove(source_verbs, verb);
                continue;
            }
            const int length = LengthOf(slots);
            for (int a = 0; a < length; ++a) {
                const Value record = slots.at(a);
                if (!record.is_struct()) continue;
                if (readable(record)) {
                    repair(record);
                    continue;
                }
                input_trace("Warning! Binding for verb \"", verb, "\" (source \"", name, "\", alternate ", a,
                            ") has type \"", Value(record[m_type]), "\" and value \"", Value(record[m_value]),
                            "\" that cannot be read, dropping it");
                slots[a] = Value();
            }
            variable_struct_set(source_verbs, verb, slots);
        }
    }
    // Every player reads its thresholds from this member; a text without it gets none set.
    if (!variable_struct_exists(config, "axis_thresholds").truthy()) config[m_axis_thresholds] = Struct({});
    return f.ret(config);
}

KNL_GLOBAL_SCRIPT(__input_fix_config_struct) { Publish(f, self_fn); }
