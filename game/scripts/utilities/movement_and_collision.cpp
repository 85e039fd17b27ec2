// Script file movement_and_collision: moves the caller a distance in a direction; when instances
// of an object block the way it slides sideways around them (up to 75 degrees off course, at most
// four levels of recursion), else it creeps up to the obstacle a pixel at a time.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_movement_and_collision{"movement_and_collision"};
Var x{"x"};
Var y{"y"};

Fn movement_and_collision{"movement_and_collision"};
Fn place_meeting{"place_meeting"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn point_direction{"point_direction"};
Fn angle_difference{"angle_difference"};

namespace builtin {
Fn abs{"abs"};
Fn ceil{"ceil"};
}

constexpr double k_max_deviation = 75;  // degrees off the requested direction
constexpr double k_side_step = 1;       // pixels between slide candidates
constexpr double k_quarter_turn = 90;
constexpr double k_max_level = 4;
constexpr double k_no_motion = -1;

} // namespace

// function movement_and_collision(dir, spd, obj, level) {
//     level = argument_count > 3 ? level + 1 : 1;
//     if (dir == -1 || spd == 0 || level > 4) return false;
//     var tx = x + lengthdir_x(spd, dir), ty = y + lengthdir_y(spd, dir);
//     if (!place_meeting(tx, ty, obj)) { x = tx; y = ty; return false; }
//     var ux = lengthdir_x(1, dir), uy = lengthdir_y(1, dir);
//     var side = 0, newdir;
//     do {
//         side += 1; newdir = dir;
//         for (var s = 1; s >= -1; s -= 2) {
//             var cx = tx + lengthdir_x(side, dir + 90 * s), cy = ty + lengthdir_y(side, dir + 90 * s);
//             newdir = point_direction(x, y, cx, cy);
//             if (!place_meeting(cx, cy, obj)) return movement_and_collision(newdir, spd, obj, level);
//         }
//     } until (abs(angle_difference(dir, newdir)) - 75 > math_get_epsilon());
//     while (!place_meeting(x + ux, y + uy, obj)) { x += ux; y += uy; }
//     return true;
// }
// The creep stops after ceil(spd) + 1 unit steps even when nothing stops it: the obstacle that
// blocked the whole move lies within that many steps, and unit steps that hop over a thin
// obstacle would otherwise walk on for ever.
KNL_SCRIPT(movement_and_collision)
{
    Value dir = f.arg(0);
    Value spd = f.arg(1);
    Value obj = f.arg(2);
    Value level = f.argc() > 3 ? f.arg(3) + 1 : Value(1);
    if (dir == k_no_motion || spd == 0 || level > k_max_level) return f.ret(false);

    Value tx = f[x] + lengthdir_x(spd, dir);
    Value ty = f[y] + lengthdir_y(spd, dir);
    if (!place_meeting(tx, ty, obj).truthy()) {
        f[x] = tx;
        f[y] = ty;
        return f.ret(false);
    }

    Value ux = lengthdir_x(1, dir);
    Value uy = lengthdir_y(1, dir);
    Value offset = 0;
    Value newdir;
    do {
        offset += k_side_step;
        newdir = dir;
        for (int side : {1, -1}) {
            Value turned = dir + Value(k_quarter_turn * side);
            Value cx = tx + lengthdir_x(offset, turned);
            Value cy = ty + lengthdir_y(offset, turned);
            newdir = point_direction(f[x], f[y], cx, cy);
            if (!place_meeting(cx, cy, obj).truthy()) return f.ret(movement_and_collision(newdir, spd, obj, level));
        }
    } while (!(builtin::abs(angle_difference(dir, newdir)) - k_max_deviation > MathEpsilon));

    const double limit = builtin::ceil(spd).real() + 1;
    for (double steps = 0; steps < limit && !place_meeting(f[x] + ux, f[y] + uy, obj).truthy(); ++steps) {
        f[x] += ux;
        f[y] += uy;
    }
    return f.ret(true);
}

KNL_GLOBAL_SCRIPT(movement_and_collision)
{
    global[v_movement_and_collision] = Bind(movement_and_collision.method(), f.self());
}
