// Script file folio_glyph_set: writes one column of one character's glyph row, or of every
// row. Rows are changed where the font keeps them, so every later layout sees the change.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_glyph_set{"folio_glyph_set"};
Fn folio_error{"__folio_error"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_find_first{"ds_map_find_first"};
Fn ds_map_find_next{"ds_map_find_next"};
Fn ds_map_size{"ds_map_size"};
Fn array_length{"array_length"};
Fn is_array{"is_array"};
Fn ord{"ord"};
Var v_folio_glyph_set{"folio_glyph_set"};
Var v_font_data{"__folio_font_data"};
Var glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"}, glyph_min{"glyph_min"};

// The keyword `all` as a value.
constexpr double k_all = -3;

Value write_column(Value row, int property, const Value& value, bool relative)
{
    const Value written = relative ? row.at(property) + value : value;
    row[property] = written;
    return written;
}

} // namespace

KNL_SCRIPT(folio_glyph_set)
{
    const Value name = f.arg(0), character = f.arg(1), value = f.arg(3);
    const int property = f.arg(2).to_int();
    const bool relative = f.argc() > 4 && !f.arg(4).is_undefined() && f.arg(4).truthy();

    if (!ds_map_exists(global[v_font_data].get(), name).truthy()) {
        folio_error("Font \"", name, "\" not found");
        return f.ret();
    }
    const Value font = ds_map_find_value(global[v_font_data].get(), name);
    const Value array = font[glyphs_array];
    const Value map = font[glyphs_map];

    if (character != k_all && character != "all") {
        const Value row = !array.is_undefined() ? array.at((ord(character) - font[glyph_min].get()).to_int())
                                                : ds_map_find_value(map, ord(character));
        if (row.is_undefined()) {
            folio_error("Character \"", character, "\" not found for font \"", name, "\"");
            return f.ret();
        }
        return f.ret(write_column(row, property, value, relative));
    }

    if (!array.is_undefined()) {
        const int n = array_length(array).to_int();
        for (int i = 0; i < n; ++i) {
            const Value row = array.at(i);
            if (is_array(row).truthy()) write_column(row, property, value, relative);
        }
    } else {
        const int n = ds_map_size(map).to_int();
        Value key = ds_map_find_first(map);
        for (int i = 0; i < n; ++i) {
            write_column(ds_map_find_value(map, key), property, value, relative);
            key = ds_map_find_next(map, key);
        }
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_glyph_set)
{
    global[v_folio_glyph_set] = Bind(folio_glyph_set.method(), f.self());
}
