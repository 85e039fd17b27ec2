// Script file folio_font_add_all: adds every font asset of the game, each with its
// description file under its own name.
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_start.h"

using namespace knl;

namespace {
Fn folio_font_add_all{"folio_font_add_all"};
Fn folio_font_add{"folio_font_add"};
Fn font_exists{"font_exists"};
Fn font_get_name{"font_get_name"};
Fn string_copy{"string_copy"};
Var v_folio_font_add_all{"folio_font_add_all"};
Var v_autoscanning{"__folio_autoscanning"};
} // namespace

// Fonts the engine made while the game runs are named "__newfont..." and are passed over. An
// error of one font ends the scan, and the scanning flag then stays set.
KNL_SCRIPT(folio_font_add_all)
{
    folio_start(f);
    global[v_autoscanning] = true;
    for (int index = 0; index < 9999; ++index) {
        if (!font_exists(index).truthy()) break;
        const Value name = font_get_name(index);
        if (string_copy(name, 1, 9) != "__newfont") folio_font_add(name);
    }
    global[v_autoscanning] = false;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_add_all)
{
    global[v_folio_font_add_all] = Bind(folio_font_add_all.method(), f.self());
}
