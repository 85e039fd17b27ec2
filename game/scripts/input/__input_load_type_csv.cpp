// Script file __input_load_type_csv: reads the controller type file into
// __input_raw_type_dictionary (vendor-and-product key -> type name).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"__input_load_type_csv"};
} // namespace

// __input_load_type_csv(path): each row is a type name followed by the keys of that type; a
// later key replaces an earlier one. An empty key, which the struct store would refuse and so
// stop the start-up, is skipped with a warning.
KNL_SCRIPT(__input_load_type_csv)
{
    const Value path = f.arg(0);
    const Value started = get_timer();
    input_trace("Loading controller type CSV from ", "\"", path, "\"");
    const Value rows = csv_to_array(ReadTextFile(path), ",", "\"");
    int count = 0;
    const int row_count = LengthOf(rows);
    for (int r = 0; r < row_count; ++r) {
        const Value row = rows.at(r);
        const int cells = LengthOf(row);
        for (int c = 1; c < cells; ++c) {
            const Value key = row.at(c);
            if (key == Value("")) {
                input_trace("Warning! Empty controller type key in row ", r + 1, " (type \"", row.at(0), "\"), skipping it");
                continue;
            }
            variable_struct_set(global[g_raw_type_dictionary], key, row.at(0));
            ++count;
        }
    }
    input_trace(count, " controller type definitions found");
    input_trace("Loaded in ", (get_timer() - started) / Value(1000), "ms");
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(__input_load_type_csv) { Publish(f, self_fn); }
