// Script file folio_font_set_default: names the font texts start in. Whether a font of that
// name exists is found out when a text uses it.
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_start.h"

using namespace knl;

namespace {
Fn folio_font_set_default{"folio_font_set_default"};
Fn folio_error{"__folio_error"};
Fn is_string{"is_string"};
Var v_folio_font_set_default{"folio_font_set_default"};
Var v_default_font{"__folio_default_font"};
} // namespace

KNL_SCRIPT(folio_font_set_default)
{
    const Value font = f.arg(0);
    folio_start(f);
    if (!is_string(font).truthy()) {
        folio_error("The default font should be defined using its name as a string.\n(Input was an invalid datatype)");
        return f.ret();
    }
    global[v_default_font] = font;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_set_default)
{
    global[v_folio_font_set_default] = Bind(folio_font_set_default.method(), f.self());
}
