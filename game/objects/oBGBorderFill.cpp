// oBGBorderFill: the ground beyond one edge of the board, one instance per side. The board room's
// instance creation code names each one's side; the walls find them by it and push them outward
// as the board grows.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var right{"right"}, top{"top"}, left{"left"}, bottom{"bottom"};
} // namespace

// Create: no side until the room's creation code names one.
KNL_EVENT(oBGBorderFill, Create, 0)
{
    f[right] = false;
    f[top] = false;
    f[left] = false;
    f[bottom] = false;
}

// The four placed fills of room Main, west, east, north and south of the board, in that order.
KNL_ROOM_CODE(Main_13_Create) { f[left] = true; }
KNL_ROOM_CODE(Main_14_Create) { f[right] = true; }
KNL_ROOM_CODE(Main_15_Create) { f[top] = true; }
KNL_ROOM_CODE(Main_16_Create) { f[bottom] = true; }
