// Script file input_xy: four direction verbs of a player as a vector {x, y} of length at most
// 1, x to the right and y downwards. Digital input wins over analogue; purely analogue input
// passes a radial dead zone made of the thresholds of the directions in use.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

const char* const k_unrecognised[] = {"Left verb not recognised (", "Right verb not recognised (",
                                      "Up verb not recognised (", "Down verb not recognised ("};

Value vector(const Value& x, const Value& y) { return Struct({{m_x, x}, {m_y, y}}); }

} // namespace

// input_xy(left, right, up, down, player): the player is an index (default 0) or a player struct.
KNL_SCRIPT(input_xy)
{
    Value who = f.arg(4);
    if (who.is_undefined()) who = 0;
    const Value player = who.is_struct() ? who : CheckedPlayer(who);
    const Value verbs = player[m_verbs];
    Value states[4], inputs[4];
    for (int d = 0; d < 4; ++d) {
        states[d] = variable_struct_get(verbs, f.arg(d));
        if (!states[d].is_struct()) Fail({k_unrecognised[d], f.arg(d), ")"});
    }
    for (int d = 0; d < 4; ++d)
        inputs[d] = Value(states[d][m_consumed]).truthy() ? Value(0) : Value(states[d][m_raw]);
    bool digital = false;
    for (int d = 0; d < 4; ++d)
        if (inputs[d] > Value(0) && !Value(states[d][m_raw_analogue]).truthy()) digital = true;
    if (digital)
        for (int d = 0; d < 4; ++d)
            if (Value(states[d][m_raw_analogue]).truthy()) inputs[d] = 0;

    Value dx = inputs[1] - inputs[0], dy = inputs[3] - inputs[2];
    Value length = sqrt_fn(dx * dx + dy * dy);
    if (length <= Value(0)) return f.ret(vector(0, 0));
    const Value scale = length > Value(1) ? length : Value(1);
    dx = dx / scale;
    dy = dy / scale;
    if (length > Value(1)) length = 1;
    if (digital) return f.ret(vector(dx, dy));

    int count = 0;
    Value lower = 0, upper = 0;
    for (int d = 0; d < 4; ++d) {
        if (!(inputs[d] > Value(0))) continue;
        ++count;
        lower += states[d][m_min_threshold];
        upper += states[d][m_max_threshold];
    }
    if (count <= 0) return f.ret(vector(0, 0));
    lower = lower / Value(count);
    upper = upper / Value(count);
    // Equal mean thresholds would divide by zero: the vector is then whole beyond the
    // threshold and zero up to it.
    Value factor = upper == lower ? Value(length > lower ? 1 : 0) : clamp((length - lower) / (upper - lower), 0, 1);
    return f.ret(vector(dx * factor, dy * factor));
}

KNL_GLOBAL_SCRIPT(input_xy) { Publish(f, fn_input_xy); }
