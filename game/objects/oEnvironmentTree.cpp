// oEnvironmentTree: a tree whose trunk stands still while its crown, 180 px above the foot, leans
// in the wind; the trunk takes the instance's tint, the crown and the shadow are drawn untinted.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"
#include "knl_assets.h"

using namespace knl;
namespace environment = game::environment;

namespace {
Var treeTopSprite{"treeTopSprite"}, x{"x"}, y{"y"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, image_angle{"image_angle"};
Var image_blend{"image_blend"}, image_alpha{"image_alpha"};
Fn choose{"choose"};
Fn draw_sprite{"draw_sprite"};
Fn draw_sprite_ext{"draw_sprite_ext"};
namespace sprite = knl_asset::sprite;
} // namespace

// Create: as the grass, with the tree's chances and amplitude, then one of the five crowns.
KNL_EVENT(oEnvironmentTree, Create, 0)
{
    environment::create_swaying(f, 60, 20, 16);
    f[treeTopSprite] =
        choose(sprite::sTreeTop1, sprite::sTreeTop2, sprite::sTreeTop3, sprite::sTreeTop4, sprite::sTreeTop5);
}

// Draw: the trunk with the instance's own settings, the crown mirrored against it, the shadow,
// then the next sway and the removal test.
KNL_EVENT(oEnvironmentTree, Draw, 0)
{
    draw_sprite_ext(sprite::sTreeBase, 0, f[x], f[y], f[image_xscale], f[image_yscale], f[image_angle],
                    f[image_blend], f[image_alpha]);
    const Value crown_base = 180;
    environment::draw_skewed_quad(f, f[treeTopSprite], f[y] - crown_base);
    draw_sprite(sprite::sTreeShadow, 0, f[x], f[y]);
    environment::sway(f);
    environment::foot_line_removal_test(f);
}
