// The drift both cloud layers share (see cloud_drift.h).
#include "game/objects/cloud_drift.h"

#include "engine/script/knl/knl.h"

using namespace knl;

namespace game::clouds {

namespace {
Var spd{"spd"}, startX{"startX"}, endX{"endX"}, x{"x"}, sprite_width{"sprite_width"};
Fn draw_self{"draw_self"};
} // namespace

void create(Frame& f, double speed)
{
    f[spd] = speed;
    f[startX] = f[x];
    f[endX] = f[x] + f[sprite_width];
}

void step(Frame& f)
{
    if (f[x] < f[endX]) f[x] += f[spd];
    else f[x] = f[startX];
}

void draw(Frame&) { draw_self(); }

} // namespace game::clouds
