// oEnvironmentGrass: a tuft of grass that leans in the wind, drawn as a skewed quad with its
// shadow at the foot, and gone once it stands on the playable board.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"
#include "knl_assets.h"

using namespace knl;
namespace environment = game::environment;

namespace {
Var sprite_index{"sprite_index"}, x{"x"}, y{"y"};
Fn choose{"choose"};
Fn draw_sprite{"draw_sprite"};
namespace sprite = knl_asset::sprite;
} // namespace

// Create: the wind chance by distance from the board, depth, frame, flip, tint and period, then
// one of the five grass images.
KNL_EVENT(oEnvironmentGrass, Create, 0)
{
    environment::create_swaying(f, 35, 10, 10);
    f[sprite_index] = choose(sprite::sGrass1, sprite::sGrass2, sprite::sGrass3, sprite::sGrass4, sprite::sGrass5);
}

// Draw: the quad as last frame's sway left it, the shadow, then the next sway and the removal test.
KNL_EVENT(oEnvironmentGrass, Draw, 0)
{
    environment::draw_skewed_quad(f, f[sprite_index], f[y]);
    draw_sprite(sprite::sGrassShadow, 0, f[x], f[y]);
    environment::sway(f);
    environment::foot_line_removal_test(f);
}
