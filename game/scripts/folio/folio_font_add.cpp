// Script file folio_font_add: makes a font asset usable by the library. The asset gives the
// glyph images on its texture page; its description file among the included files (the font's
// name with ".qj" by default) gives each glyph's rectangle in the font's image, its offset from
// the pen and its advance. The glyph table goes into a new "standard" font record.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/ds_map.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_start.h"

using namespace knl;

namespace {

Fn folio_font_add{"folio_font_add"};
Fn folio_error{"__folio_error"};
Fn folio_class_font{"__folio_class_font"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_find_first{"ds_map_find_first"};
Fn ds_map_find_next{"ds_map_find_next"};
Fn ds_map_size{"ds_map_size"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_set{"ds_map_set"};
Fn ds_map_destroy{"ds_map_destroy"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn is_string{"is_string"};
Fn is_real{"is_real"};
Fn font_exists{"font_exists"};
Fn font_get_name{"font_get_name"};
Fn asset_get_type{"asset_get_type"};
Fn asset_get_index{"asset_get_index"};
Fn font_get_texture{"font_get_texture"};
Fn font_get_uvs{"font_get_uvs"};
Fn texture_get_uvs{"texture_get_uvs"};
Fn texture_get_texel_width{"texture_get_texel_width"};
Fn texture_get_texel_height{"texture_get_texel_height"};
Fn file_exists{"file_exists"};
Fn buffer_load{"buffer_load"};
Fn buffer_read{"buffer_read"};
Fn buffer_delete{"buffer_delete"};
Fn json_decode{"json_decode"};
Fn array_create{"array_create"};
Fn chr{"chr"};
Fn ord{"ord"};

Var v_folio_font_add{"folio_font_add"};
Var v_font_data{"__folio_font_data"};
Var v_font_directory{"__folio_font_directory"};
Var v_default_font{"__folio_default_font"};
Var glyph_min{"glyph_min"}, glyph_max{"glyph_max"}, glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"};


// One glyph of a description: its fields as the decoded description gives them (undefined
// where a field is missing).
struct Glyph {
    Value code, x, y, w, h, offset, shift;
};

// The glyphs of a decoded description, in the order their rows are written: the entries'
// "Value" maps of the older layout's list, or the values of the newer layout's object in the
// map's own key order. The decoded map owns them all.
std::vector<Glyph> decoded_glyphs(const Value& decoded)
{
    std::vector<Value> objects;
    const Value glyphs = ds_map_find_value(decoded, "glyphs");
    if (ds_map_exists(decoded, "mvc").truthy()) {
        const int n = ds_list_size(glyphs).to_int();
        for (int i = 0; i < n; ++i) objects.push_back(ds_map_find_value(ds_list_find_value(glyphs, i), "Value"));
    } else {
        const int n = ds_map_size(glyphs).to_int();
        Value key = ds_map_find_first(glyphs);
        for (int i = 0; i < n; ++i) {
            objects.push_back(ds_map_find_value(glyphs, key));
            key = ds_map_find_next(glyphs, key);
        }
    }
    std::vector<Glyph> out;
    for (const Value& g : objects)
        out.push_back({ds_map_find_value(g, "character"), ds_map_find_value(g, "x"), ds_map_find_value(g, "y"),
                       ds_map_find_value(g, "w"), ds_map_find_value(g, "h"), ds_map_find_value(g, "offset"),
                       ds_map_find_value(g, "shift")});
    return out;
}

// The quick road for the descriptions the game ships: the newer layout written plainly, with
// "glyphs" the only key at the top and each glyph object holding the seven fields once each as
// integers of up to nine digits, and no escapes anywhere. Such text decodes to numbers exactly
// as written, so its glyphs are read straight from the text, with no map per glyph. Anything
// else answers false and is decoded as a whole.
class PlainDescription {
public:
    explicit PlainDescription(const char* text) : m_at(text) {}

    bool Read(std::vector<Glyph>* out)
    {
        std::vector<Entry> entries;
        if (!read_all(&entries) || entries.empty()) return false;
        // The decoded map hands its values out bucket by bucket (a key's bucket is its hash
        // over the map's bucket count), each bucket in the order its keys were added, which is
        // the order of the text.
        std::vector<std::string_view> keys;
        for (const Entry& e : entries) keys.push_back(e.key);
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;  // decoded another way
        for (Entry& e : entries) {
            RValue key;
            RValue_InitString(&key, std::string(e.key).c_str());
            e.bucket = CDS_Map::Hash(&key) % k_decoded_buckets;
            free_value(&key);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
        for (const Entry& e : entries) {
            const double* v = e.fields;
            out->push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        }
        return true;
    }

private:
    // A decoded description is a map of the default size.
    static constexpr uint32_t k_decoded_buckets = 256;
    static constexpr const char* k_fields[7] = {"character", "x", "y", "w", "h", "offset", "shift"};

    struct Entry {
        std::string_view key;
        double fields[7];
        uint32_t bucket = 0;
    };

    void space()
    {
        while (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t') ++m_at;
    }
    bool take(char c)
    {
        space();
        if (*m_at != c) return false;
        ++m_at;
        return true;
    }
    // A key, or any string: printable text without escapes.
    bool text(std::string_view* out)
    {
        if (!take('"')) return false;
        const char* start = m_at;
        for (; *m_at != '"'; ++m_at)
            if (static_cast<unsigned char>(*m_at) < 0x20 || static_cast<unsigned char>(*m_at) >= 0x7F || *m_at == '\\')
                return false;
        *out = std::string_view(start, size_t(m_at - start));
        ++m_at;
        return true;
    }
    // An integer of one to nine digits without a leading zero, signed only when not zero.
    bool integer(double* out)
    {
        space();
        const bool negative = *m_at == '-';
        if (negative) ++m_at;
        const char* digits = m_at;
        int64_t v = 0;
        while (*m_at >= '0' && *m_at <= '9') v = v * 10 + (*m_at++ - '0');
        const size_t n = size_t(m_at - digits);
        if (n == 0 || n > 9 || (n > 1 && *digits == '0') || (negative && v == 0)) return false;
        *out = double(negative ? -v : v);
        return true;
    }
    bool glyph(Entry* e)
    {
        if (!take('{')) return false;
        bool seen[7] = {};
        for (int i = 0; i < 7; ++i) {
            std::string_view name;
            if ((i > 0 && !take(',')) || !text(&name) || !take(':')) return false;
            int field = 0;
            while (field < 7 && name != k_fields[field]) ++field;
            if (field == 7 || seen[field] || !integer(&e->fields[field])) return false;
            seen[field] = true;
        }
        return take('}');
    }
    bool read_all(std::vector<Entry>* entries)
    {
        std::string_view name;
        if (!take('{') || !text(&name) || name != "glyphs" || !take(':') || !take('{')) return false;
        space();
        if (*m_at != '}') {
            do {
                Entry e;
                if (!text(&e.key) || !take(':') || !glyph(&e)) return false;
                entries->push_back(e);
            } while (take(','));
        }
        if (!take('}') || !take('}')) return false;
        space();
        return *m_at == '\0';
    }

    const char* m_at;
};

// Raises the error after freeing the decoded description, so a refused file leaves no map.
void refuse(const Value& decoded, const Value& a, const Value& b, const Value& c)
{
    ds_map_destroy(decoded);
    folio_error(a, b, c);
}

} // namespace

KNL_SCRIPT(folio_font_add)
{
    const Value font = f.arg(0);
    Value path = f.arg(1);
    Value texture = f.arg(2);

    folio_start(f);
    if (ds_map_exists(global[v_font_data].get(), font).truthy()) {
        folio_error("Font \"", font,
                    "\" has already been defined\n\n(Set FOLIO_WARNING_REDEFINITION to <false> to turn off this error)");
        return f.ret();
    }
    if (!is_string(font).truthy()) {
        if (is_real(font).truthy() && font_exists(font).truthy() &&
            asset_get_type(font_get_name(font)) == asset_font)
            folio_error("Fonts should be initialised using their name as a string.\n(Input was \"", font,
                        "\", which might be font \"", font_get_name(font), "\")");
        else
            folio_error("Fonts should be initialised using their name as a string.\n(Input was an invalid datatype)");
        return f.ret();
    }
    if (asset_get_type(font) == asset_sprite) {
        folio_error("To add a spritefont, please use folio_font_add_from_sprite()");
        return f.ret();
    }
    if (asset_get_type(font) != asset_font) {
        folio_error("Font \"", font, "\" not found in the project.\nFolio font \"", font, "\" will not be available");
        return f.ret();
    }

    if (path.is_undefined()) path = font + ".qj";
    path = global[v_font_directory].get() + path;
    if (!file_exists(path).truthy()) {
        folio_error("Could not find \"", path, "\" in Included Files. Please add this file to your project.\nFolio font \"",
                    font, "\" will not be available");
        return f.ret();
    }

    if (global[v_default_font].get().is_undefined()) global[v_default_font] = font;
    Value record = New(folio_class_font, font, "standard");

    Value rect;
    if (texture.is_undefined()) {
        const Value index = asset_get_index(font);
        texture = font_get_texture(index);
        rect = font_get_uvs(index);
    } else {
        rect = texture_get_uvs(texture);
    }
    const Value tw = texture_get_texel_width(texture);
    const Value th = texture_get_texel_height(texture);
    const Value left = rect.at(0), top = rect.at(1);

    const Value buffer = buffer_load(path);
    const Value text = buffer_read(buffer, buffer_text);
    buffer_delete(buffer);
    std::vector<Glyph> glyphs;
    // Undefined while the quick road reads the text.
    Value decoded;
    if (!text.is_string() || !PlainDescription(RValue_GetTextOrEmpty(&text.raw())).Read(&glyphs)) {
        decoded = json_decode(text);
        if (decoded < 0) {
            folio_error("Failed to decode JSON for \"", path, "\"");
            return f.ret();
        }
        if (!ds_map_exists(decoded, "glyphs").truthy()) {
            refuse(decoded, "Failed to find \"glyphs\" key for \"", path, "\"");
            return f.ret();
        }
        glyphs = decoded_glyphs(decoded);
        // A description without glyphs has nothing to start the code range from.
        if (glyphs.empty()) {
            refuse(decoded, "Failed to find any glyph under the \"glyphs\" key for \"", path, "\"");
            return f.ret();
        }
    }

    // The code range, and which codes of it have a glyph.
    std::set<double> present;
    Value low = glyphs[0].code, high = low;
    for (const Glyph& g : glyphs) {
        present.insert(g.code.real());
        if (g.code < low) low = g.code;
        if (g.code > high) high = g.code;
    }
    record[glyph_min] = low;
    record[glyph_max] = high;

    // Storage: a map for a wide or sparse range, an array otherwise (half missing still fits).
    const Value range = high + 1 - low;
    bool use_map = range - 1 > 300;
    if (!use_map) {
        double missing = 0;
        for (Value c = low; c <= high; ++c)
            if (!present.count(c.real())) ++missing;
        use_map = missing / range.real() > 0.5;
    }
    Value table = use_map ? ds_map_create() : array_create(range, Value());
    if (use_map) record[glyphs_map] = table;

    for (const Glyph& g : glyphs) {
        const Value uv_left = g.x * tw + left;
        const Value uv_top = g.y * th + top;
        const Value character = chr(g.code);
        const Value row = Array({character, g.code, g.w, g.h, g.offset, 0, g.shift, texture, uv_left, uv_top,
                                 uv_left + g.w * tw, uv_top + g.h * th});
        if (use_map) ds_map_set(table, ord(character), row);
        else table[g.code - low] = row;
    }
    if (!use_map) record[glyphs_array] = table;
    if (!decoded.is_undefined()) ds_map_destroy(decoded);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_add)
{
    global[v_folio_font_add] = Bind(folio_font_add.method(), f.self());
}
