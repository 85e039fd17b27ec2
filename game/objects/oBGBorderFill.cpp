// oBGBorderFill: the ground beyond one edge of the board, one instance per side. The board room's
// instance creation code (game/rooms/Main.cpp) names each one's side; the walls find them by it and push them outward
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

