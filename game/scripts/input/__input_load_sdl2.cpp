// Script file __input_load_sdl2: reads controller database text (one definition a line: GUID,
// name, mapping entries, platform) into __input_sdl2_database's two indexes, by GUID and by
// vendor and product, keeping the definitions of this platform and those naming none.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn from_file{"__input_load_sdl2_from_file"};
Fn from_string{"__input_load_sdl2_from_string"};
Fn from_buffer{"__input_load_sdl2_from_buffer"};
Fn show_message{"show_message"};
Fn buffer_resize{"buffer_resize"};
Fn buffer_get_size{"buffer_get_size"};
Fn buffer_tell{"buffer_tell"};
Fn string_byte_length{"string_byte_length"};

struct Platform {
    const char* entry;
    int code;
};
const Platform k_platforms[] = {
    {"platform:windows", 0}, {"platform:mac", 1},   {"platform:macos", 1},   {"platform:macosx", 1},
    {"platform:mac os", 1},  {"platform:mac os x", 1}, {"platform:linux", 6}, {"platform:ubuntu", 6},
    {"platform:android", 4}, {"platform:ios", 3},    {"platform:tvos", 20},
};

// The platform code of a row, from its last cell to its first; -1 when it names none.
int platform_of(const Value& row)
{
    for (int c = LengthOf(row) - 1; c >= 0; --c) {
        const std::string cell = string_lower(row.at(c)).text();
        for (const Platform& p : k_platforms)
            if (cell == p.entry) return p.code;
    }
    return -1;
}

// The buffer's bytes, all of them: text up to each zero byte, the zero bytes kept.
std::string buffer_bytes(const Value& buffer)
{
    const int size = buffer_get_size(buffer).to_int();
    std::string bytes;
    buffer_seek(buffer, buffer_seek_start, 0);
    while (buffer_tell(buffer) < Value(size)) {
        const int at = buffer_tell(buffer).to_int();
        const std::string piece = buffer_read(buffer, buffer_text).text();
        bytes += piece;
        if (at + int(piece.size()) < size) bytes += '\0';
        if (buffer_tell(buffer) <= Value(at)) break;
    }
    return bytes;
}

} // namespace

// __input_load_sdl2_from_file(path): false, with a message box, when the file cannot be read.
KNL_SCRIPT(__input_load_sdl2_from_file)
{
    const Value path = f.arg(0);
    input_trace("Loading SDL2 database from \"", path, "\"");
    const Value buffer = buffer_load(path);
    if (buffer < Value(0)) {
        show_message(Value("Could not load external SDL2 database \"") + to_string(path) + "\"");
        return f.ret(Value(false));
    }
    buffer_resize(buffer, buffer_get_size(buffer) + 1);
    const Value result = from_buffer(buffer);
    buffer_delete(buffer);
    return f.ret(result);
}

KNL_SCRIPT(__input_load_sdl2_from_string)
{
    const Value text = f.arg(0);
    input_trace("Loading SDL2 database from string \"", text, "\"");
    const Value buffer = buffer_create(string_byte_length(text) + 1, buffer_fixed, 1);
    buffer_write(buffer, buffer_string, text);
    buffer_seek(buffer, buffer_seek_start, 0);
    const Value result = from_buffer(buffer);
    buffer_delete(buffer);
    return f.ret(result);
}

// __input_load_sdl2_from_buffer(buffer): splits the bytes into rows of cells, then keeps each
// row that is no comment and is active here: every one under its vendor-and-product key (in
// text order), the last of a GUID under the GUID. A row with an empty GUID is skipped, traced.
KNL_SCRIPT(__input_load_sdl2_from_buffer)
{
    const Value started = get_timer();
    input_trace("Unpacking SDL2 buffer...");
    const Value rows = RowsValue(SplitCells(buffer_bytes(f.arg(0)), ',', '"', "\""));
    const Value database = global[g_sdl2_database];
    const Value by_guid = database[m_by_guid], by_vendor_product = database[m_by_vendor_product];
    int found = 0, active = 0;
    const int count = LengthOf(rows);
    for (int r = 0; r < count; ++r) {
        const Value row = rows.at(r);
        const Value guid = row.at(0);
        if (string_pos("#", guid) > Value(0)) continue;
        ++found;
        const Value ids = gamepad_guid_parse(guid, false, true);
        const Value key = Value(ids[m_vendor]) + Value(ids[m_product]);
        const int platform = platform_of(row);
        if (platform < 0) input_trace("Warning! Platform not found for ", row);
        if (platform > 0) continue;
        ++active;
        // An empty GUID names nothing; the struct store would refuse it and stop the start-up.
        if (guid == Value("")) {
            input_trace("Warning! Definition without a GUID skipped: ", row);
            continue;
        }
        if (key != Value("")) {
            Value list = variable_struct_get(by_vendor_product, key);
            if (!list.is_array()) {
                list = Array({});
                variable_struct_set(by_vendor_product, key, list);
            }
            array_push(list, row);
        }
        if (variable_struct_exists(by_guid, guid).truthy())
            input_trace("Warning! Overwriting GUID \"", guid, "\" with ", row, " (old=", variable_struct_get(by_guid, guid), ")");
        variable_struct_set(by_guid, guid, row);
    }
    input_trace(found, " controller definitions found, of which ", active, " are active for this platform");
    input_trace("Loaded in ", (get_timer() - started) / Value(1000), "ms");
    return f.ret(Value(true));
}

KNL_GLOBAL_SCRIPT(__input_load_sdl2)
{
    Publish(f, from_file);
    Publish(f, from_string);
    Publish(f, from_buffer);
}
