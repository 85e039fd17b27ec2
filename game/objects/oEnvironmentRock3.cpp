// oEnvironmentRock3: a small rock, shown at a random flip. It draws itself as any instance would
// and removes itself once it stands on the playable board.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"

using namespace knl;

namespace {
Var depth{"depth"}, y{"y"}, image_xscale{"image_xscale"};
Fn choose{"choose"};
Fn draw_self{"draw_self"};
} // namespace

// Create: depth by the foot line, a random flip.
KNL_EVENT(oEnvironmentRock3, Create, 0)
{
    f[depth] = -f[y];
    f[image_xscale] = choose(1, -1);
}

// Draw: draw_self(), then the foot-line removal test.
KNL_EVENT(oEnvironmentRock3, Draw, 0)
{
    draw_self();
    game::environment::foot_line_removal_test(f);
}
