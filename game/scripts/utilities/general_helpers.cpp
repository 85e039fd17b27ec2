// Script file general_helpers: easing a number toward a target, a clock-driven sine wave, and
// putting the player's display mode on the window.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_approach{"approach"};
Var v_wave{"wave"};
Var v_screen_mode{"screen_mode"};
Var current_time{"current_time"};
Var optionsFullscreen{"optionsFullscreen"};
Var view_width{"view_width"};
Var view_height{"view_height"};
Var window_scale{"window_scale"};
Var alarm{"alarm"};

Fn approach{"approach"};
Fn wave{"wave"};
Fn screen_mode{"screen_mode"};
Fn window_set_showborder{"window_set_showborder"};
Fn window_set_fullscreen{"window_set_fullscreen"};
Fn window_set_size{"window_set_size"};
Fn display_get_width{"display_get_width"};
Fn display_get_height{"display_get_height"};

// Built-ins whose names the C library also uses.
namespace builtin {
Fn sin{"sin"};
}

const Value k_camera = knl_asset::object::oCamera;

} // namespace

// function approach(value, target, step) {
//     if (value < target) { value += step; return value > target ? target : value; }
//     value -= step; return value < target ? target : value;
// }
KNL_SCRIPT(approach)
{
    Value value = f.arg(0);
    Value target = f.arg(1);
    Value step = f.arg(2);
    if (value < target) {
        value += step;
        return f.ret(value > target ? target : value);
    }
    value -= step;
    return f.ret(value < target ? target : value);
}

// function wave(from, to, duration, offset) {
//     var half = (to - from) * 0.5;
//     var t = current_time * 0.001;
//     return from + half + sin(((t + duration * offset) / duration) * (2 * pi)) * half;
// }
KNL_SCRIPT(wave)
{
    Value from = f.arg(0);
    Value to = f.arg(1);
    Value duration = f.arg(2);
    Value offset = f.arg(3);
    Value half = (to - from) * 0.5;
    Value t = f[current_time] * 0.001;
    Value a = ((t + duration * offset) / duration) * 6.283185307179586;
    return f.ret(from + half + builtin::sin(a) * half);
}

// function screen_mode() {
//     var mode = global.optionsFullscreen;
//     window_set_showborder(true);
//     if (mode == 0) window_set_fullscreen(true);
//     else if (mode == 1) {
//         window_set_fullscreen(false);
//         with (oCamera) window_set_size(view_width * (window_scale * 0.9), view_height * (window_scale * 0.9));
//         with (oCamera) alarm[0] = 1;
//     } else if (mode == 2) {
//         window_set_showborder(false);
//         window_set_fullscreen(false);
//         with (oCamera) window_set_size(display_get_width(), display_get_height());
//         with (oCamera) alarm[0] = 1;
//     }
// }
// The camera's Alarm 0 centres the window one step later, once the new size has taken. The alarm
// is set on every camera there is: with none, nothing is set and nothing fails.
KNL_SCRIPT(screen_mode)
{
    Value mode = global[optionsFullscreen];
    window_set_showborder(true);
    if (mode == 0) {
        window_set_fullscreen(true);
    } else if (mode == 1) {
        window_set_fullscreen(false);
        With(k_camera, [&] {
            window_set_size(f[view_width] * (f[window_scale] * 0.9), f[view_height] * (f[window_scale] * 0.9));
        });
        With(k_camera, [&] { f[alarm][0] = 1; });
    } else if (mode == 2) {
        window_set_showborder(false);
        window_set_fullscreen(false);
        With(k_camera, [&] { window_set_size(display_get_width(), display_get_height()); });
        With(k_camera, [&] { f[alarm][0] = 1; });
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(general_helpers)
{
    global[v_approach] = Bind(approach.method(), f.self());
    global[v_wave] = Bind(wave.method(), f.self());
    global[v_screen_mode] = Bind(screen_mode.method(), f.self());
}
