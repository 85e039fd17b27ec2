// The steps the short-lived particles share (see particle_family.h).
#include "game/objects/particle_family.h"

#include "engine/script/knl/knl.h"
#include "game/scripts/utilities/use_tdmc.h"

using namespace knl;

namespace game::particles {

namespace {
Var move{"move"}, moveSpd{"moveSpd"}, direction{"direction"}, image_angle{"image_angle"};
Var rotateSpd{"rotateSpd"}, scaleTimer{"scaleTimer"}, scale{"scale"}, scaleRate{"scaleRate"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Fn instance_destroy{"instance_destroy"};
} // namespace

bool shrink(Frame& f)
{
    if (Value(f[scale]).truthy()) {
        f[image_xscale] -= f[scaleRate];
        f[image_yscale] = f[image_xscale];
    }
    // A width that cannot be compared (never set so by a creator) keeps the particle alive.
    if (Value(f[image_xscale]) <= 0) {
        instance_destroy();
        return true;
    }
    return false;
}

void step(Frame& f, Turn turn)
{
    // The particle's own movement controller, run straight while the member holds its own
    // spdDir (a method call of the member otherwise): a crowd of smoke and sparks asks this
    // every step.
    game::controller_spd_dir(f[move], f[moveSpd], f[direction]);
    if (turn == Turn::FaceDirection) f[image_angle] = f[direction];
    else f[image_angle] += f[rotateSpd];
    // Counting down stops at nothing; from then on (or at once, for a timer made uncomparable)
    // the particle shrinks.
    if (Value(f[scaleTimer]) > 0) f[scaleTimer] -= 1;
    else f[scale] = true;
    shrink(f);
}

} // namespace game::particles
