// oEnvironmentRock1: a rock, shown at a random frame and flip. It draws itself as any instance
// would and removes itself once it stands on the playable board.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"

using namespace knl;

namespace {
Var depth{"depth"}, y{"y"}, image_xscale{"image_xscale"}, image_index{"image_index"}, image_number{"image_number"};
Fn choose{"choose"};
Fn draw_self{"draw_self"};
Fn irandom{"irandom"};
} // namespace

// Create: depth by the foot line, a random frame, a random flip.
KNL_EVENT(oEnvironmentRock1, Create, 0)
{
    f[depth] = -f[y];
    f[image_index] = irandom(f[image_number] - 1);
    f[image_xscale] = choose(1, -1);
}

// Draw: draw_self(), then the foot-line removal test.
KNL_EVENT(oEnvironmentRock1, Draw, 0)
{
    draw_self();
    game::environment::foot_line_removal_test(f);
}
