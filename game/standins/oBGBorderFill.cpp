// Stand-in for the board border fill's create event until the environment objects are written:
// a fill stands on no side until the board room's creation code of the instance names one.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var right{"right"}, top{"top"}, left{"left"}, bottom{"bottom"};
} // namespace

KNL_EVENT(oBGBorderFill, Create, 0)
{
    f[right] = false;
    f[top] = false;
    f[left] = false;
    f[bottom] = false;
}
