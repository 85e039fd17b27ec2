// oFolioInit: the start-up of the game's marked-up text. Its Create event registers every font
// of the game with the text layout library, then lowers the space glyph of the two small fonts
// so that their lines sit closer.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_add_all{"folio_font_add_all"};
Fn folio_glyph_set{"folio_glyph_set"};
// Set once the fonts are registered. Globals outlive game_restart, which runs the start-up room
// (and this event) again; the library's font data outlives it too, so a second registration
// would fail on fonts already defined and a second relative change would shrink the spaces
// twice.
Var folioFontsReady{"folioFontsReady"};
} // namespace

// Create: the fonts, then the two relative space adjustments, once per run of the program.
KNL_EVENT(oFolioInit, Create, 0)
{
    if (global[folioFontsReady].get().truthy()) return;
    folio_font_add_all();
    folio_glyph_set("fSmall", " ", 3, -4, true);
    folio_glyph_set("fSmallALT", " ", 3, -6, true);
    global[folioFontsReady] = true;
}
