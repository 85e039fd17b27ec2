// The reader of a run's slot file: one place that turns the saved text into its records and
// tells, once, why a file gives none.
#include "game/scripts/run/slot_file.h"

#include <string>

using namespace knl;

namespace {
Fn file_exists{"file_exists"};
Fn buffer_load{"buffer_load"};
Fn buffer_read{"buffer_read"};
Fn buffer_delete{"buffer_delete"};
Fn buffer_get_size{"buffer_get_size"};
Fn json_parse{"json_parse"};
Fn array_length{"array_length"};
Fn is_array{"is_array"};
Fn show_debug_message{"show_debug_message"};

Value nothing(const Value& path, const char* why)
{
    show_debug_message("slot file " + path.text() + ": " + why + "; nothing is read from it");
    return Value();
}
} // namespace

Value game::slot_file_read(const Value& path)
{
    if (!file_exists(path).truthy()) return nothing(path, "missing");
    const Value buffer = buffer_load(path);
    if (buffer == -1) return nothing(path, "cannot be read");
    if (buffer_get_size(buffer) == 0) {
        buffer_delete(buffer);
        return nothing(path, "empty");
    }
    const Value text = buffer_read(buffer, buffer_string);
    buffer_delete(buffer);
    if (text.text().find_first_not_of(" \t\r\n") == std::string::npos) return nothing(path, "empty");
    Value records;
    try {
        records = json_parse(text);
    } catch (const Thrown&) {
        return nothing(path, "not JSON");
    }
    if (!is_array(records).truthy() || array_length(records) == 0) return nothing(path, "not a list of records");
    return records;
}
