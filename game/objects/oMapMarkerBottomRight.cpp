// oMapMarkerBottomRight: the board's bottom-right corner marker. The walls move it outward as
// the board grows; others compare its y with where it started to know how far the board has
// grown to the south.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var startY{"startY"};
Var y{"y"};
} // namespace

// Create: startY = y;
KNL_EVENT(oMapMarkerBottomRight, Create, 0) { f[startY] = f[y]; }
