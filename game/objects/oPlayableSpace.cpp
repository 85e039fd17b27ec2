// oPlayableSpace: the playable board, stretched every step over the rectangle between the two
// corner markers. Its sprite is one room unit square with its origin at the top-left corner, so
// its scale factors are the rectangle's size and its mask covers exactly the rectangle.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};

const Value k_top_left = knl_asset::object::oMapMarkerTopLeft;
const Value k_bottom_right = knl_asset::object::oMapMarkerBottomRight;

} // namespace

// Step: a marker moved earlier in this step pass is followed at once, one moved later a step
// later. A bottom-right marker left of or above the other mirrors the space about its origin.
KNL_EVENT(oPlayableSpace, Step, 0)
{
    const Value left = k_top_left[x];
    const Value top = k_top_left[y];
    const Value width = k_bottom_right[x] - left;
    const Value height = k_bottom_right[y] - top;
    f[x] = left;
    f[y] = top;
    f[image_xscale] = width;
    f[image_yscale] = height;
}
