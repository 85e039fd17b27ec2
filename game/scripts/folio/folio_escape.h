// The one escape for text that reaches folio markup from the player (a card's custom name): each
// "[" becomes "[[", which the layout reads as a literal bracket, so typed text never opens a tag.
// And the bound on what the library lays out at all: a text's layout costs about a kilobyte per
// byte, so a text past k_text_limit bytes is cut to it.
#pragma once

#include "engine/script/knl/knl.h"

namespace folio_markup {

knl::Value escape(const knl::Value& text);

// The most bytes of one text the library lays out: far beyond any text the game writes.
constexpr int k_text_limit = 16384;
// The text itself when it is within the limit; else its first k_text_limit bytes, cut before a
// character that would be split and before a tag that would be left open, with *cut set (and
// the text's whole size in *size). The caller says so on the console where it lays the text out.
knl::Value bounded(const knl::Value& text, bool* cut, int64_t* size);
// The console line of a cut text: "Folio: a text of N bytes is longer than the 16384 laid out;
// the rest is left out".
void report_cut(int64_t size);

} // namespace folio_markup
