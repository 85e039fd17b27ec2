// Glyph rows of a font record as layout finds them (see folio_glyphs.h).
#include "game/scripts/folio/folio_glyphs.h"

using namespace knl;

namespace {
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_find_first{"ds_map_find_first"};
Fn ds_map_find_next{"ds_map_find_next"};
Fn ds_map_size{"ds_map_size"};
Fn array_length{"array_length"};
Var glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"}, glyph_min{"glyph_min"}, glyph_max{"glyph_max"};
constexpr double k_question_mark = 63;
} // namespace

Value folio_glyph_row(const Value& font, const Value& code)
{
    const Value array = font[glyphs_array];
    if (array.is_undefined()) {
        const Value map = font[glyphs_map];
        const Value row = ds_map_find_value(map, code);
        return row.is_undefined() ? ds_map_find_value(map, k_question_mark) : row;
    }
    const Value low = font[glyph_min], high = font[glyph_max];
    Value c = code;
    if (c < low || c > high) {
        c = k_question_mark;
        if (c < low || c > high) return Value();
    }
    return array.at((c - low).to_int());
}

void folio_each_row(const Value& font, const std::function<void(const Value& row)>& visit)
{
    const Value array = font[glyphs_array];
    if (!array.is_undefined()) {
        const int n = array_length(array).to_int();
        for (int i = 0; i < n; ++i) {
            const Value row = array.at(i);
            if (row.is_array()) visit(row);
        }
        return;
    }
    const Value map = font[glyphs_map];
    const int n = ds_map_size(map).to_int();
    Value key = ds_map_find_first(map);
    for (int i = 0; i < n; ++i) {
        visit(ds_map_find_value(map, key));
        key = ds_map_find_next(map, key);
    }
}
