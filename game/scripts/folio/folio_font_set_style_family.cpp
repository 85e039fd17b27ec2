// Script file folio_font_set_style_family: links a regular, a bold, an italic and a
// bold-italic font, so that the style tags move between them.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_set_style_family{"folio_font_set_style_family"};
Fn ds_map_find_value{"ds_map_find_value"};
Var v_self{"folio_font_set_style_family"}, v_font_data{"__folio_font_data"};
Var style_regular{"style_regular"}, style_bold{"style_bold"}, style_italic{"style_italic"};
Var style_bold_italic{"style_bold_italic"};
} // namespace

KNL_SCRIPT(folio_font_set_style_family)
{
    // A slot holds its argument when that is a name; anything else means no font in the style.
    Value family[4];
    for (int i = 0; i < 4; ++i) family[i] = f.arg(i).is_string() ? f.arg(i) : Value();
    for (int i = 0; i < 4; ++i) {
        if (family[i].is_undefined()) continue;
        const Value font = ds_map_find_value(global[v_font_data].get(), family[i]);
        if (!font.is_struct()) continue;
        font[style_regular] = family[0];
        font[style_bold] = family[1];
        font[style_italic] = family[2];
        font[style_bold_italic] = family[3];
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_set_style_family)
{
    global[v_self] = Bind(folio_font_set_style_family.method(), f.self());
}
