// Stand-in for the tooltip box's create event until the tooltips are written: the variables
// text_box sets on a new box.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var y{"y"}, origin{"origin"}, prompt{"prompt"}, bottomY{"bottomY"};
} // namespace

KNL_EVENT(oTextBox, Create, 0)
{
    f[origin] = -1;
    f[prompt] = false;
    f[bottomY] = f[y];
}
