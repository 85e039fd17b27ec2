// Script file screen_ratio: fits the camera's view, the interface and the window to the aspect
// ratio the player chose.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_apply_screen_ratio{"apply_screen_ratio"};
Var devBuild{"devBuild"};
Var view_width{"view_width"};
Var view_height{"view_height"};
Var base_width{"base_width"};
Var base_height{"base_height"};
Var window_scale{"window_scale"};
Var enable_responsive_display_size_support{"enable_responsive_display_size_support"};
Var manually_force_ultrawide_mode_for_testing{"manually_force_ultrawide_mode_for_testing"};
Var camAsp{"camAsp"};
Var zoomTarget{"zoomTarget"};
Var boundsRightX{"boundsRightX"};
Var boundsBottomY{"boundsBottomY"};
Var alarm{"alarm"};
Var view_camera{"view_camera"};
Var application_surface{"application_surface"};
Var listSizePrevious{"listSizePrevious"};
Var surfaceX1{"surfaceX1"};
Var surfaceX2{"surfaceX2"};
Var scrollbar_width{"scrollbar_width"};

Fn apply_screen_ratio{"apply_screen_ratio"};
Fn display_get_width{"display_get_width"};
Fn display_get_height{"display_get_height"};
Fn camera_set_view_size{"camera_set_view_size"};
Fn camera_get_view_width{"camera_get_view_width"};
Fn camera_get_view_height{"camera_get_view_height"};
Fn display_set_gui_size{"display_set_gui_size"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn window_set_size{"window_set_size"};
Fn surface_resize{"surface_resize"};
Fn instance_exists{"instance_exists"};

namespace builtin {
Fn round{"round"};
}

const Value k_camera = knl_asset::object::oCamera;
const Value k_familiar_tracker = knl_asset::object::oFamiliarTracker;

} // namespace

// function apply_screen_ratio(ratio) {
//     with (oCamera) {
//         view_width = 1920; view_height = 1080;
//         var aspect = 1;
//         if (ratio == 0) aspect = display_get_width() / display_get_height();
//         else if (ratio == 1) aspect = 16 / 9;
//         else if (ratio == 2) aspect = 16 / 10;
//         else if (ratio == 3) aspect = 21 / 9;
//         if (enable_responsive_display_size_support) view_width = round(view_height * aspect);
//         base_width = view_width; base_height = view_height;
//         if (manually_force_ultrawide_mode_for_testing && global.devBuild) view_width = 2580;
//         if (enable_responsive_display_size_support) camera_set_view_size(view_camera[0], base_width, base_height);
//         display_set_gui_size(base_width, base_height);
//         window_set_size(view_width * window_scale, view_height * window_scale);
//         surface_resize(application_surface, view_width * window_scale, view_height * window_scale);
//         camAsp = camera_get_view_width(view_camera[0]) / camera_get_view_height(view_camera[0]);
//         boundsRightX = view_width * zoomTarget; boundsBottomY = view_height * zoomTarget;
//         alarm[0] = 1;
//         if (instance_exists(oFamiliarTracker)) with (oFamiliarTracker) {
//             listSizePrevious = -1;
//             surfaceX2 = display_get_gui_width() - 640;
//             scrollbar_width = surfaceX2 - surfaceX1;
//         }
//     }
// }
// (21:9 is taken as 7:3, the ratio the game's 2520-pixel view follows.)
KNL_SCRIPT(apply_screen_ratio)
{
    Value ratio = f.arg(0);
    Value dev_build = global[devBuild];
    With(k_camera, [&] {
        f[view_width] = 1920;
        f[view_height] = 1080;
        Value aspect = 1;
        if (ratio == 0) aspect = display_get_width() / display_get_height();
        else if (ratio == 1) aspect = 1.7777777777777777;
        else if (ratio == 2) aspect = 1.6;
        else if (ratio == 3) aspect = 2.3333333333333335;
        Value responsive = f[enable_responsive_display_size_support];
        if (responsive.truthy()) f[view_width] = builtin::round(f[view_height] * aspect);
        f[base_width] = f[view_width];
        f[base_height] = f[view_height];
        if (Value(f[manually_force_ultrawide_mode_for_testing]).truthy() && dev_build.truthy()) f[view_width] = 2580;
        if (responsive.truthy()) camera_set_view_size(f[view_camera][0], f[base_width], f[base_height]);
        display_set_gui_size(f[base_width], f[base_height]);
        Value window_width = f[view_width] * f[window_scale];
        Value window_height = f[view_height] * f[window_scale];
        window_set_size(window_width, window_height);
        surface_resize(f[application_surface], f[view_width] * f[window_scale], f[view_height] * f[window_scale]);
        f[camAsp] = camera_get_view_width(f[view_camera][0]) / camera_get_view_height(f[view_camera][0]);
        f[boundsRightX] = f[view_width] * f[zoomTarget];
        f[boundsBottomY] = f[view_height] * f[zoomTarget];
        f[alarm][0] = 1;
        if (instance_exists(k_familiar_tracker).truthy()) {
            With(k_familiar_tracker, [&] {
                f[listSizePrevious] = -1;
                f[surfaceX2] = display_get_gui_width() - 640;
                f[scrollbar_width] = f[surfaceX2] - f[surfaceX1];
            });
        }
    });
    return f.ret();
}

KNL_GLOBAL_SCRIPT(screen_ratio) { global[v_apply_screen_ratio] = Bind(apply_screen_ratio.method(), f.self()); }
