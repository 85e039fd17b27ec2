// Script file folio_font_add: makes a font asset usable by the library. The asset gives the
// glyph images on its texture page; its description file among the included files (the font's
// name with ".qj" by default) gives each glyph's rectangle in the font's image, its offset from
// the pen and its advance. The glyph table goes into a new "standard" font record.
#include <set>
#include <vector>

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


// The glyph objects of a decoded description, in the order their rows are written: the
// entries' "Value" maps of the older layout's list, or the values of the newer layout's object
// in the map's own key order. The decoded map owns them all.
std::vector<Value> glyph_objects(const Value& decoded)
{
    std::vector<Value> out;
    const Value glyphs = ds_map_find_value(decoded, "glyphs");
    if (ds_map_exists(decoded, "mvc").truthy()) {
        const int n = ds_list_size(glyphs).to_int();
        for (int i = 0; i < n; ++i) out.push_back(ds_map_find_value(ds_list_find_value(glyphs, i), "Value"));
        return out;
    }
    const int n = ds_map_size(glyphs).to_int();
    Value key = ds_map_find_first(glyphs);
    for (int i = 0; i < n; ++i) {
        out.push_back(ds_map_find_value(glyphs, key));
        key = ds_map_find_next(glyphs, key);
    }
    return out;
}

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
    const Value decoded = json_decode(text);
    if (decoded < 0) {
        folio_error("Failed to decode JSON for \"", path, "\"");
        return f.ret();
    }
    if (!ds_map_exists(decoded, "glyphs").truthy()) {
        refuse(decoded, "Failed to find \"glyphs\" key for \"", path, "\"");
        return f.ret();
    }

    const std::vector<Value> glyphs = glyph_objects(decoded);
    // A description without glyphs has nothing to start the code range from.
    if (glyphs.empty()) {
        refuse(decoded, "Failed to find any glyph under the \"glyphs\" key for \"", path, "\"");
        return f.ret();
    }

    // The code range, and which codes of it have a glyph.
    std::vector<Value> codes;
    std::set<double> present;
    Value low = ds_map_find_value(glyphs[0], "character"), high = low;
    for (const Value& g : glyphs) {
        const Value code = ds_map_find_value(g, "character");
        codes.push_back(code);
        present.insert(code.real());
        if (code < low) low = code;
        if (code > high) high = code;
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

    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Value& g = glyphs[i];
        const Value code = codes[i];
        const Value w = ds_map_find_value(g, "w"), h = ds_map_find_value(g, "h");
        const Value uv_left = ds_map_find_value(g, "x") * tw + left;
        const Value uv_top = ds_map_find_value(g, "y") * th + top;
        const Value character = chr(code);
        const Value row = Array({character, code, w, h, ds_map_find_value(g, "offset"), 0, ds_map_find_value(g, "shift"),
                                 texture, uv_left, uv_top, uv_left + w * tw, uv_top + h * th});
        if (use_map) ds_map_set(table, ord(character), row);
        else table[code - low] = row;
    }
    if (!use_map) record[glyphs_array] = table;
    ds_map_destroy(decoded);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_add)
{
    global[v_folio_font_add] = Bind(folio_font_add.method(), f.self());
}
