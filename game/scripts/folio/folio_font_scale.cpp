// Script file folio_font_scale: scales a font's geometry in place, accumulating its scale
// factors; texture coordinates stay.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_scale{"folio_font_scale"};
Fn folio_error{"__folio_error"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_find_first{"ds_map_find_first"};
Fn ds_map_find_next{"ds_map_find_next"};
Fn ds_map_size{"ds_map_size"};
Fn array_length{"array_length"};
Fn is_array{"is_array"};
Fn point_distance{"point_distance"};
Var v_folio_font_scale{"folio_font_scale"};
Var v_font_data{"__folio_font_data"};
Var glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"};
Var xscale{"xscale"}, yscale{"yscale"}, scale_dist{"scale_dist"};

// Row columns.
constexpr int k_width = 2, k_height = 3, k_x_offset = 4, k_y_offset = 5, k_separation = 6;

void scale_row(Value row, const Value& sx, const Value& sy)
{
    row[k_x_offset] = row.at(k_x_offset) * sx;
    row[k_y_offset] = row.at(k_y_offset) * sy;
    row[k_width] = row.at(k_width) * sx;
    row[k_height] = row.at(k_height) * sy;
    row[k_separation] = row.at(k_separation) * sx;
}

} // namespace

KNL_SCRIPT(folio_font_scale)
{
    const Value name = f.arg(0), sx = f.arg(1), sy = f.arg(2);
    if (!ds_map_exists(global[v_font_data].get(), name).truthy()) {
        folio_error("Font \"", name, "\" not found");
        return f.ret();
    }
    const Value font = ds_map_find_value(global[v_font_data].get(), name);
    const Value array = font[glyphs_array];
    const Value map = font[glyphs_map];

    font[xscale] = font[xscale].get() * sx;
    font[yscale] = font[yscale].get() * sy;
    font[scale_dist] = point_distance(0, 0, font[xscale].get(), font[yscale].get());

    if (!array.is_undefined()) {
        const int n = array_length(array).to_int();
        for (int i = 0; i < n; ++i) {
            const Value row = array.at(i);
            if (is_array(row).truthy()) scale_row(row, sx, sy);
        }
    } else {
        const int n = ds_map_size(map).to_int();
        Value key = ds_map_find_first(map);
        for (int i = 0; i < n; ++i) {
            scale_row(ds_map_find_value(map, key), sx, sy);
            key = ds_map_find_next(map, key);
        }
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_scale)
{
    global[v_folio_font_scale] = Bind(folio_font_scale.method(), f.self());
}
