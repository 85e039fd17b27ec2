// Script file folio_font_has_character: whether a font has a glyph for a character. An array
// font answers for its whole code range, holes included; a map font for its rows.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_has_character{"folio_font_has_character"};
Fn folio_get_font_data{"__folio_get_font_data"};
Fn ord{"ord"};
Fn ds_map_exists{"ds_map_exists"};
Var v_folio_font_has_character{"folio_font_has_character"};
Var glyphs_array{"glyphs_array"}, glyphs_map{"glyphs_map"}, glyph_min{"glyph_min"}, glyph_max{"glyph_max"};
} // namespace

KNL_SCRIPT(folio_font_has_character)
{
    const Value code = ord(f.arg(1));
    const Value font = folio_get_font_data(f.arg(0));
    if (!font[glyphs_array].get().is_undefined())
        return f.ret(Value(code >= font[glyph_min].get() && code <= font[glyph_max].get()));
    return f.ret(Value(ds_map_exists(font[glyphs_map].get(), code).truthy()));
}

KNL_GLOBAL_SCRIPT(folio_font_has_character)
{
    global[v_folio_font_has_character] = Bind(folio_font_has_character.method(), f.self());
}
