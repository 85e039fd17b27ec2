// Stand-in for the spellbook button's create event until the spellbook screens are written: the
// button's onScreen at its start value, which the card step sets again when the first spell
// card comes onto the board.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var onScreen{"onScreen"};
} // namespace

KNL_EVENT(oSpellbookButton, Create, 0) { f[onScreen] = true; }
