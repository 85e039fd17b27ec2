// Stand-in for the text layout start-up object until the heads-up display's start-up is written:
// its Create event registers every font of the game with the text layout library, so that the
// title's marked-up texts can be drawn from the first room on. The two space adjustments of the
// small fonts come with the real one.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_add_all{"folio_font_add_all"};
} // namespace

KNL_EVENT(oFolioInit, Create, 0) { folio_font_add_all(); }
