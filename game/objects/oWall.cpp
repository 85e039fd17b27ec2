// oWall: a wall closing one side of the board. Before anything else a wall stands on no side;
// the board room's pre-create code of each wall, which runs right after this event, names its
// side, so each of the four walls ends with exactly one side set.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var right{"right"}, top{"top"}, left{"left"}, bottom{"bottom"};
Fn event_inherited{"event_inherited"};
} // namespace

KNL_EVENT(oWall, PreCreate, 0)
{
    event_inherited();
    f[right] = false;
    f[top] = false;
    f[left] = false;
    f[bottom] = false;
}
