// oPinkOverlay: the evening tint over the playable board, growing through the last 30 % of each
// day; when the end-of-day sequence finishes it bursts into up to a thousand pink sparkles at
// random points of the board.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var image_alpha{"image_alpha"}, sparkleTime{"sparkleTime"}, dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"};
Var room_width{"room_width"}, room_height{"room_height"}, x{"x"}, y{"y"};
Var sprite_index{"sprite_index"}, image_index{"image_index"};
Fn instance_exists{"instance_exists"};
Fn random_range{"random_range"};
Fn collision_point{"collision_point"};
Fn instance_create_layer{"instance_create_layer"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
namespace object = knl_asset::object;
const Value k_end_of_day = object::oEndOfDay;
const Value k_playable = object::oPlayableSpace;
const Value k_sparkle = object::oPinkSparkle;
const Value k_top_left = object::oMapMarkerTopLeft;
const Value k_bottom_right = object::oMapMarkerBottomRight;
} // namespace

// Create: sparkleTime = false;
KNL_EVENT(oPinkOverlay, Create, 0) { f[sparkleTime] = false; }

// Step: the day tint, and the burst the end of the day asks for.
KNL_EVENT(oPinkOverlay, Step, 0)
{
    // Below zero (unseen) for the first 70 % of the day; kept as it is while the day's end runs.
    if (!instance_exists(k_end_of_day).truthy()) f[image_alpha] = global[dayTimer] / global[dayTimerMax] - 0.7;
    if (!Value(f[sparkleTime]).truthy()) return;
    f[sparkleTime] = false;
    f[image_alpha] = 0;
    // Random points of the room, kept where they fall on the board. The number of tries is
    // bounded, so a board that covers almost none of the room ends the burst empty-handed.
    Value count = 0;
    const Value limit = 1000;
    for (Value i = 0; i < 998001; i += 1) {
        if (count >= limit) break;
        const Value px = random_range(0, f[room_width]);
        const Value py = random_range(0, f[room_height]);
        if (collision_point(px, py, k_playable, false, false).truthy()) {
            instance_create_layer(px, py, "Instances", k_sparkle);
            count += 1;
        }
    }
}

// Draw: the tint between the board's corner markers, 25 px in from each side, untinted.
KNL_EVENT(oPinkOverlay, Draw, 0)
{
    const Value m = 25;
    const Value x1 = k_top_left[x] + m;
    const Value y1 = k_top_left[y] + m;
    const Value w = k_bottom_right[x] - x1 - m;
    const Value h = k_bottom_right[y] - y1 - m;
    draw_sprite_stretched_ext(f[sprite_index], f[image_index], x1, y1, w, h, -1, f[image_alpha]);
}
