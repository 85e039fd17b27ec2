// oEnvironmentVine: a hanging vine, shown at a random flip and height. It draws itself as any
// instance would and removes itself once it stands on the playable board.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"

using namespace knl;

namespace {
Var depth{"depth"}, y{"y"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Fn choose{"choose"};
Fn draw_self{"draw_self"};
Fn random_range{"random_range"};
} // namespace

// Create: depth by the foot line, a random flip, a height of 70 % to 120 %.
KNL_EVENT(oEnvironmentVine, Create, 0)
{
    f[depth] = -f[y];
    f[image_xscale] = choose(1, -1);
    f[image_yscale] = random_range(0.7, 1.2);
}

// Draw: draw_self(), then the foot-line removal test.
KNL_EVENT(oEnvironmentVine, Draw, 0)
{
    draw_self();
    game::environment::foot_line_removal_test(f);
}
