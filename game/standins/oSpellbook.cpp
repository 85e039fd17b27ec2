// Stand-in for the spellbook panel's create event until the spellbook is written: the scroll
// state that the camera reads.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var scrollbar_dragging{"scrollbar_dragging"}, can_scroll{"can_scroll"};
} // namespace

KNL_EVENT(oSpellbook, Create, 0)
{
    f[scrollbar_dragging] = false;
    f[can_scroll] = false;
}
