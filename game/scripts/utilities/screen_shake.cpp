// Script file screen_shake: starts a camera shake when the player allows shaking; a weaker shake
// than the one still running is ignored.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_screen_shake{"screen_shake"};
Var optionsScreenshake{"optionsScreenshake"};
Var shakeMagnitude{"shakeMagnitude"};
Var shakeRemain{"shakeRemain"};
Var shakeLength{"shakeLength"};

Fn screen_shake{"screen_shake"};

const Value k_camera = knl_asset::object::oCamera;

} // namespace

// function screen_shake(magnitude, length) {
//     if (global.optionsScreenshake == true) with (oCamera) {
//         if (magnitude > shakeRemain) {
//             shakeMagnitude = magnitude; shakeRemain = shakeMagnitude; shakeLength = length;
//         }
//     }
// }
KNL_SCRIPT(screen_shake)
{
    Value magnitude = f.arg(0);
    Value length = f.arg(1);
    if (global[optionsScreenshake] != true) return f.ret();
    With(k_camera, [&] {
        if (magnitude > f[shakeRemain]) {
            f[shakeMagnitude] = magnitude;
            f[shakeRemain] = f[shakeMagnitude];
            f[shakeLength] = length;
        }
    });
    return f.ret();
}

KNL_GLOBAL_SCRIPT(screen_shake) { global[v_screen_shake] = Bind(screen_shake.method(), f.self()); }
