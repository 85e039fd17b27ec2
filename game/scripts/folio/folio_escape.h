// The one escape for text that reaches folio markup from the player (a card's custom name): each
// "[" becomes "[[", which the layout reads as a literal bracket, so typed text never opens a tag.
#pragma once

#include "engine/script/knl/knl.h"

namespace folio_markup {

knl::Value escape(const knl::Value& text);

} // namespace folio_markup
