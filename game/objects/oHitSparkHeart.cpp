// oHitSparkHeart: a pink heart rising over a menu, a destroyed card or the end-of-day screen. It
// exists in the room but is drawn only in the GUI pass, at its position taken as screen
// coordinates.
#include "engine/script/knl/knl.h"
#include "game/objects/particle_family.h"

using namespace knl;

namespace {
Var move{"move"}, moveSpd{"moveSpd"}, scaleTimer{"scaleTimer"}, scale{"scale"}, scaleRate{"scaleRate"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, blend{"blend"}, image_blend{"image_blend"};
Var depth{"depth"}, origin{"origin"};
Fn use_tdmc{"use_tdmc"};
Fn random_range{"random_range"};
Fn draw_self{"draw_self"};
} // namespace

// Create: as a spark, pink and smaller; origin is a tag its creator may leave on it.
KNL_EVENT(oHitSparkHeart, Create, 0)
{
    f[move] = use_tdmc(Value(), Value(), Value(), Value());
    f[moveSpd] = 4;
    f[scaleTimer] = 5;
    f[scale] = false;
    f[scaleRate] = 0.12;
    f[image_xscale] = random_range(0.75, 1);
    f[image_yscale] = f[image_xscale];
    f[blend] = 12145133;
    f[image_blend] = f[blend];
    f[origin] = -1;
}

// Step: in front of everything, then fly, face the flight, wait, shrink.
KNL_EVENT(oHitSparkHeart, Step, 0)
{
    f[depth] = -100;
    game::particles::step(f, game::particles::Turn::FaceDirection);
}

// Draw: nothing in the world view.
KNL_EVENT(oHitSparkHeart, Draw, 0) {}

// Draw GUI: draw_self();
KNL_EVENT(oHitSparkHeart, Draw, 64) { draw_self(); }
