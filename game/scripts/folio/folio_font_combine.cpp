// Script file folio_font_combine: one font holding a copy of every glyph row of several fonts,
// the first font named winning a shared character. Each font's rows move down so that its own
// height sits centred in the height of all of them.
#include <algorithm>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_glyphs.h"

using namespace knl;

namespace {
Fn folio_font_combine{"folio_font_combine"};
Fn folio_class_font{"__folio_class_font"};
Fn folio_error{"__folio_error"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_set{"ds_map_set"};
Fn array_create{"array_create"};
Fn array_copy{"array_copy"};
Var v_self{"folio_font_combine"}, v_font_data{"__folio_font_data"};
Var glyphs_map{"glyphs_map"}, type{"type"}, msdf_range{"msdf_range"};

constexpr int k_code = 1, k_height = 3, k_y_offset = 5;

bool is_msdf(const Value& font)
{
    const Value t = font[type];
    return t == Value("msdf") || t == Value("runtime msdf");
}
} // namespace

KNL_SCRIPT(folio_font_combine)
{
    const Value new_name = f.arg(0);
    const Value fonts_map = global[v_font_data];
    if (!new_name.is_string())
        folio_error("Fonts should be specified using their name as a string.\n(Input was an invalid datatype)");
    if (ds_map_exists(fonts_map, new_name).truthy())
        folio_error("New font name \"", new_name, "\" already exists as a font");
    const Value map = ds_map_create();
    const Value font = New(folio_class_font, new_name, "runtime");
    font[glyphs_map] = map;

    std::vector<Value> fonts;
    bool msdf_seen = false, all_msdf = true, range_mismatch = false;
    Value range;
    for (int i = 1; i < f.argc(); ++i) {
        const Value name = f.arg(i);
        if (!name.is_string())
            folio_error("Fonts should be specified using their name as a string.\n(Input was an invalid datatype)");
        if (!ds_map_exists(fonts_map, name).truthy())
            folio_error("Font \"", name, "\" doesn't exist. Ensure input fonts exist before combining them together");
        const Value source = ds_map_find_value(fonts_map, name);
        fonts.push_back(source);
        if (is_msdf(source)) {
            if (msdf_seen && source[msdf_range].get() != range) range_mismatch = true;
            msdf_seen = true;
            range = source[msdf_range];
        } else {
            all_msdf = false;
        }
    }
    if (msdf_seen) {
        if (!all_msdf) folio_error("Cannot combine MSDF fonts with other types of fonts");
        if (range_mismatch) folio_error("Combined MSDF fonts must have the same pxrange");
        font[type] = "runtime msdf";
        font[msdf_range] = range;
    }

    // Each font's own extent, from 0 at least both ways, and the extent of all of them.
    std::vector<double> tops, bottoms;
    double top = 0, bottom = 0;
    for (const Value& source : fonts) {
        double t = 0, b = 0;
        folio_each_row(source, [&](const Value& row) {
            const double y = row.at(k_y_offset).real();
            t = std::min(t, y);
            b = std::max(b, row.at(k_height).real() + y);
        });
        tops.push_back(t);
        bottoms.push_back(b);
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
    // The last font is copied first, so that every earlier font overwrites a shared code.
    for (size_t i = fonts.size(); i-- > 0;) {
        const double spare = (bottom - top) - (bottoms[i] - tops[i]);
        const double shift = (top - tops[i]) + double(int64_t(spare) / 2);
        folio_each_row(fonts[i], [&](const Value& row) {
            Value copy = array_create(12, 0);
            array_copy(copy, 0, row, 0, 12);
            copy[k_y_offset] = copy.at(k_y_offset) + shift;
            ds_map_set(map, copy.at(k_code), copy);
        });
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_combine)
{
    global[v_self] = Bind(folio_font_combine.method(), f.self());
}
