// oEnvironmentMist: a bank of mist drifting right across a fixed range, fading in from the start,
// fading out past the end and starting over; its height follows its opacity, so it rises out of
// the ground and sinks back. One mist in two sends a companion back to the start of its range
// once it is past the middle. It leaves when either end of its range touches the playable board.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"}, x{"x"}, y{"y"}, sprite_width{"sprite_width"}, image_alpha{"image_alpha"};
Var image_yscale{"image_yscale"}, room{"room"}, current_time{"current_time"};
Var spd{"spd"}, startX{"startX"}, endX{"endX"}, fadeRate{"fadeRate"}, createOpposite{"createOpposite"};
Var paused{"paused"};

Fn random_range{"random_range"};
Fn choose{"choose"};
Fn draw_self{"draw_self"};
Fn instance_create_layer{"instance_create_layer"};
Fn collision_point{"collision_point"};
Fn instance_destroy{"instance_destroy"};

namespace builtin {
Fn clamp{"clamp"};
} // namespace builtin

const Value k_mist = knl_asset::object::oEnvironmentMist;
const Value k_playable = knl_asset::object::oPlayableSpace;
const Value k_board_room = knl_asset::room::Main;

bool on_playable(Frame& f, const Value& px) { return collision_point(px, f[y], k_playable, false, false).truthy(); }

} // namespace

// Create: the range is one sprite width from where the mist was placed; it starts transparent
// somewhere in the first half of it.
KNL_EVENT(oEnvironmentMist, Create, 0)
{
    f[depth] = -f[y];
    f[spd] = 1.5;
    f[startX] = f[x];
    f[endX] = f[x] + f[sprite_width];
    f[fadeRate] = 0.005;
    f[image_alpha] = 0;
    f[x] = random_range(f[startX], f[startX] + f[sprite_width] * 0.5);
    f[createOpposite] = choose(true, false);
    f[paused] = false;
}

// Draw: drawn as the last frame left it; then, unless paused, one frame of drift and fade, the
// companion, the height and the removal test.
KNL_EVENT(oEnvironmentMist, Draw, 0)
{
    draw_self();
    if (Value(f[paused]).truthy()) return;
    f[x] += f[spd];
    if (f[x] < f[endX]) {
        if (f[image_alpha] < 1) f[image_alpha] += f[fadeRate];
        if (Value(f[createOpposite]).truthy() && f[x] > f[startX] + f[sprite_width] * 0.5) {
            f[createOpposite] = false;
            const Value companion = instance_create_layer(f[startX], f[y], "Environment", k_mist);
            const Value start = f[startX];
            With(companion, [&] {
                f[createOpposite] = false;
                f[startX] = start;
            });
        }
    } else if (f[image_alpha] > 0) {
        f[image_alpha] -= f[fadeRate];
    } else {
        f[x] = f[startX];
    }
    f[image_yscale] = builtin::clamp(f[image_alpha] * 2, 0, 1);
    // Both ends of the range are tested, and only in the board room on a whole ten milliseconds.
    if (f[room] == k_board_room && Value(f[current_time]) % 10 == 0 &&
        (on_playable(f, f[endX] + f[sprite_width] * 0.95) || on_playable(f, f[startX])))
        instance_destroy();
}
