// Reading the content manifest from JSON text and filling the gaps between pinned indices.
#include "tools/datapack/lib/manifest.h"

#include <json-c/json.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/datafile/format/compiled_table_format.h"

namespace datapack {

void JsonDeleter::operator()(json_object* j) const { json_object_put(j); }

namespace {

// Indices are asset indices in the data file; ids from 100000 up mean other things.
constexpr int64_t k_max_index = 99999;

const char* const k_kind_keys[] = {"objects", "sprites", "sounds", "fonts", "rooms",
                                   "shaders", "curves",  "scripts"};
const char* const k_kind_singular[] = {"object", "sprite", "sound", "font", "room",
                                       "shader", "curve",  "script"};

bool is_identifier(const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char ch : s)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '_'))
            return false;
    return true;
}

struct Parser {
    std::string* error;

    bool fail(const std::string& message)
    {
        if (error) *error = message;
        return false;
    }

    bool get_int(json_object* obj, const char* key, int64_t* out, bool required, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(obj, key, &v)) {
            if (required) return fail(where + ": missing \"" + key + "\"");
            return true;
        }
        if (!json_object_is_type(v, json_type_int))
            return fail(where + ": \"" + key + "\" must be an integer");
        *out = json_object_get_int64(v);
        return true;
    }

    bool get_string(json_object* obj, const char* key, std::string* out, bool required,
                    const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(obj, key, &v)) {
            if (required) return fail(where + ": missing \"" + key + "\"");
            return true;
        }
        if (!json_object_is_type(v, json_type_string))
            return fail(where + ": \"" + key + "\" must be a string");
        *out = json_object_get_string(v);
        return true;
    }

    bool get_u32(json_object* obj, const char* key, uint32_t* out, const std::string& where)
    {
        int64_t v = *out;
        if (!get_int(obj, key, &v, false, where)) return false;
        if (v < 0 || v > 0xFFFFFFFFll) return fail(where + ": \"" + key + "\" is out of range");
        *out = uint32_t(v);
        return true;
    }

    bool game(json_object* g, Manifest& m, std::vector<std::string>* room_order)
    {
        const std::string where = "game";
        if (!json_object_is_type(g, json_type_object)) return fail("\"game\" must be an object");
        GeneralInfo& info = m.general;
        if (!get_string(g, "name", &info.project_name, false, where)) return false;
        if (!get_string(g, "display_name", &info.display_name, false, where)) return false;
        if (!get_string(g, "config", &info.config_name, false, where)) return false;
        if (!get_u32(g, "game_id", &info.game_id, where)) return false;
        if (!get_u32(g, "window_width", &info.window_width, where)) return false;
        if (!get_u32(g, "window_height", &info.window_height, where)) return false;
        if (!get_u32(g, "info_flags", &info.info_flags, where)) return false;
        if (!get_u32(g, "instance_id_counter", &info.instance_id_counter, where)) return false;
        if (!get_u32(g, "saved_id_counter", &info.saved_id_counter, where)) return false;
        json_object* v = nullptr;
        if (json_object_object_get_ex(g, "quiet", &v)) {
            if (!json_object_is_type(v, json_type_boolean)) return fail("game: \"quiet\" must be true or false");
            info.quiet = json_object_get_boolean(v) ? 1 : 0;
        }
        if (json_object_object_get_ex(g, "speed", &v)) {
            if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                return fail("game: \"speed\" must be a number");
            info.game_speed = float(json_object_get_double(v));
            // 0 leaves the speed unset: the game runs in real time.
            if (!(info.game_speed >= 0)) return fail("game: \"speed\" must be 0 (not set) or above");
        }
        if (json_object_object_get_ex(g, "room_order", &v)) {
            if (!json_object_is_type(v, json_type_array)) return fail("game: \"room_order\" must be an array of room names");
            for (size_t i = 0; i < json_object_array_length(v); ++i) {
                json_object* e = json_object_array_get_idx(v, i);
                if (!json_object_is_type(e, json_type_string)) return fail("game: \"room_order\" must hold room names");
                room_order->push_back(json_object_get_string(e));
            }
        }
        return true;
    }

    bool assets(json_object* root, ManifestKind kind, Manifest& m)
    {
        const char* key = k_kind_keys[int(kind)];
        const char* singular = k_kind_singular[int(kind)];
        json_object* arr = nullptr;
        if (!json_object_object_get_ex(root, key, &arr)) return true;
        if (!json_object_is_type(arr, json_type_array)) return fail(std::string("\"") + key + "\" must be an array");
        std::map<int64_t, ManifestAsset> by_index;
        std::set<std::string> names;
        for (size_t i = 0; i < json_object_array_length(arr); ++i) {
            json_object* e = json_object_array_get_idx(arr, i);
            std::string where = std::string(key) + "[" + std::to_string(i) + "]";
            if (!json_object_is_type(e, json_type_object)) return fail(where + " must be an object");
            ManifestAsset a;
            int64_t index = -1;
            if (!get_int(e, "index", &index, true, where)) return false;
            if (!get_string(e, "name", &a.name, true, where)) return false;
            if (index < 0 || index > k_max_index)
                return fail(where + ": index " + std::to_string(index) + " is outside 0-99999");
            if (!is_identifier(a.name) || a.name == "k_count")
                return fail(where + ": name \"" + a.name + "\" is not an identifier (or is the reserved k_count)");
            if (by_index.count(index)) return fail(where + ": index " + std::to_string(index) + " is pinned twice");
            if (!names.insert(a.name).second) return fail(where + ": name \"" + a.name + "\" is used twice");
            a.index = int(index);
            a.json = e;
            if (kind == ManifestKind::Object && !events(e, a, where)) return false;
            if (kind == ManifestKind::Room && !room_code(e, a, where)) return false;
            by_index.emplace(index, std::move(a));
        }
        std::vector<ManifestAsset>& out = m.assets[int(kind)];
        out.clear();
        int next = 0;
        for (auto& [index, asset] : by_index) {
            for (; next < index; ++next) {
                ManifestAsset gap;
                gap.index = next;
                gap.placeholder = true;
                gap.name = std::string(singular) + "_placeholder_" + std::to_string(next);
                if (names.count(gap.name)) return fail(std::string(key) + ": \"" + gap.name + "\" is the name of a gap's placeholder");
                out.push_back(std::move(gap));
            }
            out.push_back(std::move(asset));
            next = int(index) + 1;
        }
        return true;
    }

    bool events(json_object* e, ManifestAsset& a, const std::string& where)
    {
        json_object* arr = nullptr;
        if (!json_object_object_get_ex(e, "events", &arr)) return true;
        if (!json_object_is_type(arr, json_type_array)) return fail(where + ": \"events\" must be an array");
        for (size_t i = 0; i < json_object_array_length(arr); ++i) {
            json_object* ev = json_object_array_get_idx(arr, i);
            std::string at = where + ".events[" + std::to_string(i) + "]";
            if (!json_object_is_type(ev, json_type_object)) return fail(at + " must be an object");
            ManifestEvent event;
            int64_t number = 0;
            if (!get_string(ev, "event", &event.event, true, at)) return false;
            if (!get_int(ev, "number", &number, false, at)) return false;
            if (!is_identifier(event.event)) return fail(at + ": event \"" + event.event + "\" is not an identifier");
            if (number < 0 || number > k_max_index) return fail(at + ": number is out of range");
            event.number = int(number);
            event.function = "knl_Object_" + a.name + "_" + event.event + "_" + std::to_string(number);
            a.events.push_back(std::move(event));
        }
        return true;
    }

    // "creation_code": true gives knl_RoomCC_<room>_0_Create; a name or a list of names
    // gives knl_RoomCC_<name> for each (the room's code and its instances' creation code).
    bool room_code(json_object* e, ManifestAsset& a, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(e, "creation_code", &v)) return true;
        if (json_object_is_type(v, json_type_boolean)) {
            if (json_object_get_boolean(v)) a.creation_code.push_back("knl_RoomCC_" + a.name + "_0_Create");
            return true;
        }
        auto add = [&](json_object* n) {
            if (!json_object_is_type(n, json_type_string) || !is_identifier(json_object_get_string(n)))
                return fail(where + ": \"creation_code\" must be true, a name or a list of names");
            a.creation_code.push_back(std::string("knl_RoomCC_") + json_object_get_string(n));
            return true;
        };
        if (!json_object_is_type(v, json_type_array)) return add(v);
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            if (!add(json_object_array_get_idx(v, i))) return false;
        return true;
    }

    bool string_list(json_object* root, const char* key, std::vector<std::string>* out)
    {
        json_object* arr = nullptr;
        if (!json_object_object_get_ex(root, key, &arr)) return true;
        if (!json_object_is_type(arr, json_type_array)) return fail(std::string("\"") + key + "\" must be an array of names");
        std::set<std::string> seen;
        for (size_t i = 0; i < json_object_array_length(arr); ++i) {
            json_object* e = json_object_array_get_idx(arr, i);
            if (!json_object_is_type(e, json_type_string) || !is_identifier(json_object_get_string(e)))
                return fail(std::string("\"") + key + "\" must hold identifiers");
            if (!seen.insert(json_object_get_string(e)).second)
                return fail(std::string("\"") + key + "\": \"" + json_object_get_string(e) + "\" is listed twice");
            out->push_back(json_object_get_string(e));
        }
        return true;
    }

    static FunctionKind kind_of(const std::string& name)
    {
        auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
        if (starts("knl_Script_")) return FunctionKind::Script;
        if (starts("knl_Object_")) return FunctionKind::ObjectEvent;
        if (starts("knl_GlobalScript_")) return FunctionKind::GlobalScript;
        if (starts("knl_RoomCC_")) return FunctionKind::RoomCreation;
        return FunctionKind::Placeholder;
    }

    // The compiled script table: pinned rows first, then every function the assets imply
    // that is not pinned, appended in the order scripts, object events, global scripts,
    // room creation code. Gaps hold placeholder rows without a function.
    bool functions(json_object* root, Manifest& m)
    {
        std::map<int64_t, std::string> pinned;
        std::set<std::string> names;
        json_object* arr = nullptr;
        if (json_object_object_get_ex(root, "functions", &arr)) {
            if (!json_object_is_type(arr, json_type_array)) return fail("\"functions\" must be an array");
            for (size_t i = 0; i < json_object_array_length(arr); ++i) {
                json_object* e = json_object_array_get_idx(arr, i);
                std::string where = "functions[" + std::to_string(i) + "]";
                if (!json_object_is_type(e, json_type_object)) return fail(where + " must be an object");
                int64_t index = -1;
                std::string name;
                if (!get_int(e, "index", &index, true, where) || !get_string(e, "name", &name, true, where)) return false;
                if (index < 0 || index > k_max_index) return fail(where + ": index is outside 0-99999");
                if (kind_of(name) == FunctionKind::Placeholder || !is_identifier(name))
                    return fail(where + ": \"" + name + "\" is not a knl_Script_, knl_Object_, knl_GlobalScript_ or knl_RoomCC_ name");
                if (pinned.count(index)) return fail(where + ": row " + std::to_string(index) + " is pinned twice");
                if (!names.insert(name).second) return fail(where + ": \"" + name + "\" is pinned twice");
                pinned.emplace(index, name);
            }
        }
        std::vector<std::string> implied;
        for (const ManifestAsset& s : m.list(ManifestKind::Script))
            if (!s.placeholder) implied.push_back("knl_Script_" + s.name);
        for (const ManifestAsset& o : m.list(ManifestKind::Object))
            for (const ManifestEvent& ev : o.events) implied.push_back(ev.function);
        for (const std::string& g : m.global_scripts) implied.push_back("knl_GlobalScript_" + g);
        for (const ManifestAsset& r : m.list(ManifestKind::Room))
            for (const std::string& cc : r.creation_code) implied.push_back(cc);

        int64_t rows = pinned.empty() ? 0 : pinned.rbegin()->first + 1;
        m.functions.assign(size_t(rows), ManifestFunction{});
        for (int64_t i = 0; i < rows; ++i) m.functions[size_t(i)].name = datafile::k_PlaceholderRowPrefix + std::to_string(i);
        for (auto& [index, name] : pinned) m.functions[size_t(index)] = {name, kind_of(name)};
        std::set<std::string> implied_seen;
        for (const std::string& name : implied) {
            if (!implied_seen.insert(name).second) return fail("compiled function \"" + name + "\" is implied twice");
            if (names.count(name)) continue;
            m.functions.push_back({name, kind_of(name)});
        }
        return true;
    }
};

} // namespace

const char* manifest_kind_key(ManifestKind kind) { return k_kind_keys[int(kind)]; }
const char* manifest_kind_singular(ManifestKind kind) { return k_kind_singular[int(kind)]; }

int Manifest::function_row(const std::string& name) const
{
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].kind != FunctionKind::Placeholder && functions[i].name == name) return int(i);
    return -1;
}

bool parse_manifest(const std::string& json_text, Manifest& m, std::string* error)
{
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, json_text.c_str(), int(json_text.size()) + 1);
    json_tokener_error jerr = json_tokener_get_error(tok);
    size_t offset = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    if (!root || jerr != json_tokener_success) {
        if (root) json_object_put(root);
        if (error) *error = std::string("manifest is not valid JSON (") + json_tokener_error_desc(jerr) +
                            " near byte " + std::to_string(offset) + ")";
        return false;
    }
    for (size_t i = offset; i < json_text.size(); ++i) {
        char ch = json_text[i];
        if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t' && ch != '\0') {
            json_object_put(root);
            if (error) *error = "manifest has text after its JSON object (byte " + std::to_string(i) + ")";
            return false;
        }
    }
    m = Manifest{};
    m.root.reset(root);
    Parser p{error};
    if (!json_object_is_type(root, json_type_object)) return p.fail("manifest must be a JSON object");

    std::vector<std::string> room_order;
    json_object* g = nullptr;
    if (json_object_object_get_ex(root, "game", &g) && !p.game(g, m, &room_order)) return false;
    for (int k = 0; k < int(ManifestKind::Count); ++k)
        if (!p.assets(root, ManifestKind(k), m)) return false;
    if (!p.string_list(root, "global_scripts", &m.global_scripts)) return false;
    if (!p.string_list(root, "variables", &m.variables)) return false;
    if (!p.functions(root, m)) return false;
    // "bytecode": {"knl_...": "listing" or ["line", ...]}: the function's code as bytecode.
    if (json_object* b = nullptr; json_object_object_get_ex(root, "bytecode", &b)) {
        if (!json_object_is_type(b, json_type_object)) return p.fail("\"bytecode\" must be an object of listings");
        json_object_object_foreach(b, name, listing) {
            if (m.function_row(name) < 0) return p.fail(std::string("bytecode: \"") + name + "\" is not a function of the game");
            std::string text;
            if (json_object_is_type(listing, json_type_string)) {
                text = json_object_get_string(listing);
            } else if (json_object_is_type(listing, json_type_array)) {
                for (size_t i = 0; i < json_object_array_length(listing); ++i) {
                    json_object* line = json_object_array_get_idx(listing, i);
                    if (!json_object_is_type(line, json_type_string)) return p.fail(std::string("bytecode: \"") + name + "\" lines must be strings");
                    text += json_object_get_string(line);
                    text += '\n';
                }
            } else {
                return p.fail(std::string("bytecode: \"") + name + "\" must be a listing");
            }
            m.bytecode[name] = text;
        }
    }

    // The room order: the named rooms, or every room that is not a placeholder by index.
    const std::vector<ManifestAsset>& rooms = m.list(ManifestKind::Room);
    if (room_order.empty()) {
        for (const ManifestAsset& r : rooms)
            if (!r.placeholder) m.general.room_order.push_back(r.index);
    } else {
        for (const std::string& name : room_order) {
            int found = -1;
            for (const ManifestAsset& r : rooms)
                if (!r.placeholder && r.name == name) found = r.index;
            if (found < 0) return p.fail("game: room_order names \"" + name + "\", which is not a room");
            m.general.room_order.push_back(found);
        }
    }
    return true;
}

bool load_manifest(const std::string& path, Manifest& m, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!parse_manifest(text.str(), m, error)) return false;
    const size_t slash = path.find_last_of('/');
    m.directory = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return true;
}

} // namespace datapack
