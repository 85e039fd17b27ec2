// Glyph rows of a font record as layout finds them.
#pragma once

#include <functional>

#include "engine/script/knl/knl.h"

// The row layout places for a character code: an array font's slot for the code, or for "?"
// when the code lies outside the font's range; a map font's row for the code, else its row for
// "?". Undefined when the font has no glyph for it (a hole of an array font stays a hole).
knl::Value folio_glyph_row(const knl::Value& font, const knl::Value& code);

// Every glyph row of a font: its array's rows in index order (holes skipped), else its map's
// values in the map's order.
void folio_each_row(const knl::Value& font, const std::function<void(const knl::Value& row)>& visit);
