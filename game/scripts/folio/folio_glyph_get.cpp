// Script file folio_glyph_get: one column of one character's glyph row.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_glyph_get{"folio_glyph_get"};
Fn folio_error{"__folio_error"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ord{"ord"};
Var v_folio_glyph_get{"folio_glyph_get"};
Var v_font_data{"__folio_font_data"};
Var glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"}, glyph_min{"glyph_min"};
} // namespace

// The font is taken without a check: an unknown name reads its members from undefined, which
// the runtime refuses.
KNL_SCRIPT(folio_glyph_get)
{
    const Value name = f.arg(0), character = f.arg(1), property = f.arg(2);
    const Value font = ds_map_find_value(global[v_font_data].get(), name);
    const Value array = font[glyphs_array];
    const Value row = !array.is_undefined() ? array.at((ord(character) - font[glyph_min].get()).to_int())
                                            : ds_map_find_value(font[glyphs_map].get(), ord(character));
    if (row.is_undefined()) {
        folio_error("Character \"", character, "\" not found for font \"", name, "\"");
        return f.ret();
    }
    return f.ret(row.at(property.to_int()));
}

KNL_GLOBAL_SCRIPT(folio_glyph_get)
{
    global[v_folio_glyph_get] = Bind(folio_glyph_get.method(), f.self());
}
