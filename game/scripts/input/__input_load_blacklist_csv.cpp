// Script file __input_load_blacklist_csv: reads the controller blacklist file into
// __input_blacklist_dictionary (section -> kind -> set of values, or list of words for
// "description contains").
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"__input_load_blacklist_csv"};
} // namespace

// __input_load_blacklist_csv(path): each row is a section, a kind (both lowered) and values. A
// row the file could hold by mistake that would stop the start-up (one cell, an empty section,
// kind or set value) is skipped with a warning instead.
KNL_SCRIPT(__input_load_blacklist_csv)
{
    const Value path = f.arg(0);
    const Value started = get_timer();
    input_trace("Loading controller blacklist CSV from ", "\"", path, "\"");
    const Value rows = csv_to_array(ReadTextFile(path), ",", "\"");
    int count = 0;
    const int row_count = LengthOf(rows);
    for (int r = 0; r < row_count; ++r) {
        const Value row = rows.at(r);
        const int cells = LengthOf(row);
        if (cells < 2 || row.at(0) == Value("") || row.at(1) == Value("")) {
            input_trace("Warning! Controller blacklist row ", r + 1, " needs a section and a kind, skipping it");
            continue;
        }
        const Value section_name = string_lower(row.at(0)), kind = string_lower(row.at(1));
        const Value dictionary = global[g_blacklist_dictionary];
        Value section = variable_struct_get(dictionary, section_name);
        if (!section.is_struct()) {
            section = Struct({});
            variable_struct_set(dictionary, section_name, section);
        }
        if (kind == Value("description contains")) {
            Value words = variable_struct_get(section, kind);
            if (!words.is_array()) {
                words = Array({});
                variable_struct_set(section, kind, words);
            }
            for (int c = 2; c < cells; ++c, ++count) array_push(words, row.at(c));
            continue;
        }
        Value set = variable_struct_get(section, kind);
        if (!set.is_struct()) {
            set = Struct({});
            variable_struct_set(section, kind, set);
        }
        for (int c = 2; c < cells; ++c) {
            if (row.at(c) == Value("")) {
                input_trace("Warning! Empty value in controller blacklist row ", r + 1, ", skipping it");
                continue;
            }
            variable_struct_set(set, row.at(c), true);
            ++count;
        }
    }
    input_trace(count, " controller blacklist definitions found");
    input_trace("Loaded in ", (get_timer() - started) / Value(1000), "ms");
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(__input_load_blacklist_csv) { Publish(f, self_fn); }
