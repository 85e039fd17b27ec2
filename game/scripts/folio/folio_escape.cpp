// The escape of player-typed text for folio markup (see folio_escape.h).
#include "game/scripts/folio/folio_escape.h"

namespace {
knl::Fn string_replace_all{"string_replace_all"};
knl::Fn string{"string"};
} // namespace

knl::Value folio_markup::escape(const knl::Value& text) { return string_replace_all(string(text), "[", "[["); }
