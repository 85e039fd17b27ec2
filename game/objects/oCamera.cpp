// oCamera: the board's camera. It sizes the display to the screen and the player's ratio, pans
// and zooms the view rectangle of view 0 each step, shows requested board expansions before it
// hands them to the walls, draws the board through a perspective camera and finds the board
// point under the pointer, and paints the GUI outside the board area black.
#include <cmath>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// The camera's own variables.
Var view_width{"view_width"}, view_height{"view_height"};
Var enable_responsive_display_size_support{"enable_responsive_display_size_support"};
Var base_width{"base_width"}, base_height{"base_height"}, window_scale{"window_scale"};
Var shakeLength{"shakeLength"}, shakeMagnitude{"shakeMagnitude"}, shakeRemain{"shakeRemain"};
Var zoomTarget{"zoomTarget"}, mouse_x_previous{"mouse_x_previous"}, mouse_y_previous{"mouse_y_previous"};
Var boundsRightX{"boundsRightX"}, boundsBottomY{"boundsBottomY"};
Var camDist{"camDist"}, camDistStart{"camDistStart"}, camDistTarget{"camDistTarget"};
Var camDistRate{"camDistRate"}, camFov{"camFov"}, camAsp{"camAsp"};
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"};
Var expansionTime{"expansionTime"}, expansionTimeTimer{"expansionTimeTimer"};
Var expansionTimeTimerSet{"expansionTimeTimerSet"}, rememberedDaySpeed{"rememberedDaySpeed"};
Var southExpansionTime{"southExpansionTime"}, northExpansionTime{"northExpansionTime"};
Var devReadout{"devReadout"};

// Built-in variables.
Var view_camera{"view_camera"}, view_enabled{"view_enabled"}, view_visible{"view_visible"};
Var application_surface{"application_surface"}, alarm{"alarm"};
Var mouse_x{"mouse_x"}, mouse_y{"mouse_y"}, room{"room"}, room_width{"room_width"}, room_height{"room_height"};
Var x{"x"}, y{"y"}, instance_count{"instance_count"}, fps{"fps"};

// Globals.
Var devBuild{"devBuild"}, devHideHUD{"devHideHUD"}, optionsRatio{"optionsRatio"};
Var tutorialFirstBooster{"tutorialFirstBooster"}, mouseState{"mouseState"};
Var optionsInteractPan{"optionsInteractPan"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var playerPaused{"playerPaused"}, expansionAmount{"expansionAmount"}, expansionsPerformed{"expansionsPerformed"};
Var southExpansionsPerformed{"southExpansionsPerformed"}, northExpansionsPerformed{"northExpansionsPerformed"};
Var currentSave{"currentSave"}, currentWitch{"currentWitch"}, autosaveCooldown{"autosaveCooldown"};
Var tutorialExploreStep{"tutorialExploreStep"}, peacefulMode{"peacefulMode"};
Var ruinsPreviousExploreCount{"ruinsPreviousExploreCount"}, timePlayedString{"timePlayedString"};
Var phoenixHappinessTimer{"phoenixHappinessTimer"};

// Variables of other objects.
Var paused{"paused"}, scrollbar_dragging{"scrollbar_dragging"}, can_scroll{"can_scroll"}, menuOption{"menuOption"};
Var draw{"draw"};

Fn display_get_width{"display_get_width"};
Fn display_get_height{"display_get_height"};
Fn camera_set_view_size{"camera_set_view_size"};
Fn camera_get_view_width{"camera_get_view_width"};
Fn camera_get_view_height{"camera_get_view_height"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn camera_get_view_y{"camera_get_view_y"};
Fn camera_set_view_pos{"camera_set_view_pos"};
Fn camera_set_view_mat{"camera_set_view_mat"};
Fn camera_set_proj_mat{"camera_set_proj_mat"};
Fn camera_apply{"camera_apply"};
Fn matrix_build_lookat{"matrix_build_lookat"};
Fn matrix_build_projection_perspective_fov{"matrix_build_projection_perspective_fov"};
Fn display_set_gui_size{"display_set_gui_size"};
Fn window_set_size{"window_set_size"};
Fn window_center{"window_center"};
Fn window_mouse_get_x{"window_mouse_get_x"};
Fn window_mouse_get_y{"window_mouse_get_y"};
Fn application_get_position{"application_get_position"};
Fn surface_resize{"surface_resize"};
Fn display_reset{"display_reset"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn instance_exists{"instance_exists"};
Fn collision_point{"collision_point"};
Fn keyboard_check{"keyboard_check"};
Fn keyboard_check_pressed{"keyboard_check_pressed"};
Fn mouse_wheel_up{"mouse_wheel_up"};
Fn mouse_wheel_down{"mouse_wheel_down"};
Fn point_direction{"point_direction"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn random_range{"random_range"};
Fn draw_set_colour{"draw_set_colour"};
Fn draw_rectangle{"draw_rectangle"};
Fn string{"string"};
Fn ord{"ord"};
Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn screen_mode{"screen_mode"};
Fn apply_screen_ratio{"apply_screen_ratio"};
Fn mouse_gui_col{"mouse_gui_col"};
Fn mouse_col_familiar_tracker{"mouse_col_familiar_tracker"};
Fn smooth_approach{"smooth_approach"};
Fn vect2{"vect2"};
Fn vec3{"vec3"};
Fn vec6{"vec6"};
Fn mouse_vector{"mouse_vector"};
Fn plane_equation{"plane_equation"};
Fn line_plane_intersect_at{"line_plane_intersect_at"};
Fn folio{"folio"};

// Built-ins whose names the C library also uses.
namespace builtin {
Fn round{"round"};
Fn abs{"abs"};
Fn floor{"floor"};
Fn clamp{"clamp"};
Fn max{"max"};
} // namespace builtin

namespace object = knl_asset::object;
const Value k_mouse = object::oMouse;
const Value k_card = object::oCard;
const Value k_spellbook = object::oSpellbook;
const Value k_familiar_tracker = object::oFamiliarTracker;
const Value k_pause = object::oPause;
const Value k_ping = object::oPing;
const Value k_wall = object::oWall;
const Value k_marker_top_left = object::oMapMarkerTopLeft;
const Value k_marker_bottom_right = object::oMapMarkerBottomRight;

const Value k_left = int64_t(game::verb::LEFT);
const Value k_right = int64_t(game::verb::RIGHT);
const Value k_up = int64_t(game::verb::UP);
const Value k_down = int64_t(game::verb::DOWN);
const Value k_interact = int64_t(game::verb::INTERACT);
const Value k_zoom_in = int64_t(game::verb::ZOOM_IN);
const Value k_zoom_out = int64_t(game::verb::ZOOM_OUT);
const Value k_camera_pan = int64_t(game::verb::CAMERA_PAN);


Value camera_of_view_0(Frame& f) { return f[view_camera][0]; }

// The pointer's position on the GUI layer.
Value gui_x() { return device_mouse_x_to_gui(0); }
Value gui_y() { return device_mouse_y_to_gui(0); }

// Whether a drag may start where the pointer is: not over a card, not over or dragging the
// spellbook, and over the familiar tracker only while its list is short enough to leave the
// board under it free. Without a familiar tracker nothing here passes.
bool free_board(Frame& f)
{
    if (collision_point(f[mouse_vector_x], f[mouse_vector_y], k_card, true, false).truthy()) return false;
    if (collision_point(gui_x(), gui_y(), k_spellbook, true, false).truthy()) return false;
    if (instance_exists(k_spellbook).truthy() && Value(k_spellbook[scrollbar_dragging]).truthy()) return false;
    if (!mouse_col_familiar_tracker().truthy() && instance_exists(k_familiar_tracker).truthy() &&
        !Value(k_familiar_tracker[scrollbar_dragging]).truthy())
        return true;
    return instance_exists(k_familiar_tracker).truthy() && Value(k_familiar_tracker[menuOption]) <= 13 &&
           !Value(k_familiar_tracker[scrollbar_dragging]).truthy();
}

// Step 2: dragging the board with the interact verb (when the player allows it) or with the
// camera-pan verb moves the view against the pointer, by the pointer's GUI movement scaled
// with the camera's distance.
void drag_pan(Frame& f, Value& view_x, Value& view_y)
{
    if (!instance_exists(k_mouse).truthy()) return;
    if (!free_board(f) && !(global[mouseState] == "panning" || input_check(k_camera_pan).truthy())) return;
    const bool starts = (global[mouseState] != "grabbing" && input_check(k_interact).truthy() &&
                         Value(global[optionsInteractPan]).truthy()) ||
                        input_check(k_camera_pan).truthy();
    if (!starts) return;
    if (!Value(global[cameraCanPan]).truthy() || Value(global[playerPaused]).truthy() ||
        Value(k_pause[paused]).truthy())
        return;
    if (!input_check(k_camera_pan).truthy() && global[mouseState] != "grabbing") global[mouseState] = "panning";
    const Value factor = builtin::abs(f[camDistTarget]) * 0.0022222222222222222;
    const Value dx = (gui_x() - f[mouse_x_previous]) * factor;
    const Value dy = (gui_y() - f[mouse_y_previous]) * factor;
    view_x -= dx;
    view_y -= dy;
}

// Step 4: the four direction verbs move the view by a step that grows with the distance (more
// with Shift); opposite verbs held together cancel all key movement. Pauses do not stop it.
void key_pan(Frame& f, Value& view_x, Value& view_y)
{
    const Value up = input_check(k_up);
    const Value left = input_check(k_left);
    const Value down = input_check(k_down);
    const Value right = input_check(k_right);
    const bool any = up.truthy() || left.truthy() || down.truthy() || right.truthy();
    if (!any || !Value(global[cameraCanPan]).truthy()) return;
    const Value h = right - left;
    const Value v = down - up;
    const Value dir = point_direction(0, 0, h, v);
    if ((up.truthy() && down.truthy()) || (right.truthy() && left.truthy())) return;
    const Value s = builtin::floor(builtin::abs(f[camDistTarget]) * 0.013333333333333334);
    Value amount = Value(16) + s;
    if (keyboard_check(vk_shift).truthy()) amount = Value(40) + s * 2;
    view_x += lengthdir_x(amount, dir);
    view_y += lengthdir_y(amount, dir);
}

// Step 7: zoom input, unless the pointer is over a panel whose list the wheel scrolls.
void zoom_input(Frame& f)
{
    if (!Value(global[cameraCanZoom]).truthy()) return;
    if (mouse_gui_col(k_spellbook).truthy() &&
        (!instance_exists(k_spellbook).truthy() || Value(k_spellbook[can_scroll]).truthy()))
        return;
    if (mouse_col_familiar_tracker().truthy() &&
        (!instance_exists(k_familiar_tracker).truthy() || Value(k_familiar_tracker[can_scroll]).truthy()))
        return;
    if (input_check_pressed(k_zoom_in).truthy() || mouse_wheel_up().truthy()) f[camDistTarget] += f[camDistRate];
    if (input_check_pressed(k_zoom_out).truthy() || mouse_wheel_down().truthy()) f[camDistTarget] -= f[camDistRate];
}

// Step 9: a requested expansion holds the view on the new part of the board, from afar, for
// expansionTimeTimerSet steps; on the step after, the walls receive the request. Nothing of it
// runs while a ping is on the board.
void show_expansion(Frame& f)
{
    const bool requested = Value(f[expansionTime]).truthy() || Value(f[southExpansionTime]).truthy() ||
                           Value(f[northExpansionTime]).truthy();
    if (!requested || instance_exists(k_ping).truthy()) return;
    const Value camera = camera_of_view_0(f);
    if (f[expansionTimeTimer] > 0) {
        f[expansionTimeTimer] -= 1;
        if (Value(f[expansionTime]).truthy())
            camera_set_view_pos(camera, k_marker_bottom_right[x] - f[view_width] * 0.8, f[room_height] * 0.37);
        if (Value(f[southExpansionTime]).truthy())
            camera_set_view_pos(camera, f[room_width] * 0.5 - f[view_width] * 0.5, k_marker_bottom_right[y] - 200);
        if (Value(f[northExpansionTime]).truthy())
            camera_set_view_pos(camera, f[room_width] * 0.5 - f[view_width] * 0.5, k_marker_top_left[y] - 600);
        f[camDistTarget] = -1100;
        return;
    }
    f[expansionTimeTimer] = f[expansionTimeTimerSet];
    const Value east_west = f[expansionTime];
    const Value south = f[southExpansionTime];
    const Value north = f[northExpansionTime];
    With(k_wall, [&] {
        f[expansionTime] = east_west;
        f[southExpansionTime] = south;
        f[northExpansionTime] = north;
    });
    f[expansionTime] = false;
    f[southExpansionTime] = false;
    f[northExpansionTime] = false;
}

} // namespace

// Create: the display set up twice (the display's own aspect, then the player's ratio, with
// the window mode between them), then every camera variable's start value.
KNL_EVENT(oCamera, Create, 0)
{
    f[view_width] = 1920;
    f[view_height] = 1080;
    f[enable_responsive_display_size_support] = true;
    const Value aspect = display_get_width() / display_get_height();
    if (Value(f[enable_responsive_display_size_support]).truthy()) f[view_width] = builtin::round(f[view_height] * aspect);
    f[base_width] = f[view_width];
    f[base_height] = f[view_height];
    if (Value(f[enable_responsive_display_size_support]).truthy())
        camera_set_view_size(camera_of_view_0(f), f[base_width], f[base_height]);
    display_set_gui_size(f[base_width], f[base_height]);
    f[window_scale] = 1;
    window_set_size(f[view_width] * f[window_scale], f[view_height] * f[window_scale]);
    surface_resize(f[application_surface], f[view_width] * f[window_scale], f[view_height] * f[window_scale]);
    display_reset(2, false);
    screen_mode();
    f[alarm][0] = 1;
    f[shakeLength] = 0;
    f[shakeMagnitude] = 0;
    f[shakeRemain] = 0;
    f[zoomTarget] = 1;
    f[mouse_x_previous] = gui_x();
    f[mouse_y_previous] = gui_y();
    f[boundsRightX] = f[view_width] * f[zoomTarget];
    f[boundsBottomY] = f[view_height] * f[zoomTarget];
    f[camDist] = -500;
    f[camDistStart] = f[camDist];
    f[camDistTarget] = f[camDist];
    f[camDistRate] = 50;
    f[camFov] = 100;
    const Value camera = camera_of_view_0(f);
    f[camAsp] = camera_get_view_width(camera) / camera_get_view_height(camera);
    apply_screen_ratio(global[optionsRatio]);
    f[mouse_vector_x] = f[mouse_x];
    f[mouse_vector_y] = f[mouse_y];
    f[expansionTime] = false;
    f[expansionTimeTimer] = 50;
    f[expansionTimeTimerSet] = f[expansionTimeTimer];
    f[rememberedDaySpeed] = 0;
    f[southExpansionTime] = false;
    f[northExpansionTime] = false;
    f[devReadout] = global[devBuild] == true;
}

// Alarm 0: the window is centred once its new size has taken.
KNL_EVENT(oCamera, Alarm, 0) { window_center(); }

// Room Start: the view goes on and is placed for the room; a new run on the board glides a
// little closer until the first booster's tutorial has been passed.
KNL_EVENT(oCamera, Other, 4)
{
    f[view_enabled] = true;
    f[view_visible][0] = true;
    const Value camera = camera_of_view_0(f);
    if (f[room] == knl_asset::room::Main)
        camera_set_view_pos(camera, f[room_width] * 0.5 - f[view_width] * 0.5, f[room_height] * 0.37);
    f[camDist] = f[camDistStart];
    f[camDistTarget] = f[camDist];
    if (f[room] == knl_asset::room::Title) {
        f[camDistTarget] = f[camDistStart] - f[camDistRate] * 4;
        camera_set_view_pos(camera, f[room_width] * 0.5 - f[view_width] * 0.125, f[room_height] * 0.22);
    } else if (global[tutorialFirstBooster] == false && f[room] == knl_asset::room::Main && global[devBuild] == false) {
        f[camDistTarget] = f[camDistStart] + f[camDistRate] * 2;
    }
}

// Step: panning by drag and by keys, shake, bounds, zoom, the distance's glide and the
// expansion display, in that order.
KNL_EVENT(oCamera, Step, 0)
{
    const Value camera = camera_of_view_0(f);
    Value view_x = camera_get_view_x(camera);
    Value view_y = camera_get_view_y(camera);

    drag_pan(f, view_x, view_y);
    f[mouse_x_previous] = gui_x();
    f[mouse_y_previous] = gui_y();
    key_pan(f, view_x, view_y);

    // The shake fades linearly over shakeLength steps. With no shake ever started the fade is
    // 0 times infinity, not a number, and max keeps its first argument: shakeRemain stays 0.
    const Value shake = f[shakeRemain];
    view_x += random_range(-shake, shake);
    view_y += random_range(-shake, shake);
    f[shakeRemain] = builtin::max(0, f[shakeRemain] - (Value(1) / f[shakeLength]) * f[shakeMagnitude]);

    // The view keeps away from the room's edges; the board's expansions widen the limits.
    const Value amount = global[expansionAmount];
    const Value e = amount * global[expansionsPerformed];
    const Value s = amount * 2 * global[southExpansionsPerformed];
    const Value n = amount * 2 * global[northExpansionsPerformed];
    const Value min_x = f[view_width] * 0.75 - e;
    const Value max_x = f[room_width] - f[view_width] * 1.75 + e;
    const Value min_y = f[view_height] * 0.75 - n - 100;
    const Value max_y = f[room_height] - f[view_height] * 1.75 + s + 100;
    view_x = builtin::clamp(view_x, min_x, max_x);
    view_y = builtin::clamp(view_y, min_y, max_y);
    camera_set_view_pos(camera, view_x, view_y);

    zoom_input(f);

    const Value farthest = builtin::clamp(Value(-1100) - global[expansionsPerformed] * 120, -1650, 0);
    f[camDistTarget] = builtin::clamp(f[camDistTarget], farthest, -300);
    f[camDist] = smooth_approach(f[camDist], f[camDistTarget], 0.15);

    show_expansion(f);
}

// End Step: the view takes its size, which the screen-ratio service may have changed.
KNL_EVENT(oCamera, Step, 2) { camera_set_view_size(camera_of_view_0(f), f[view_width], f[view_height]); }

// Draw Begin: the perspective camera looks at the centre of the view rectangle from camDist,
// and the ray from the eye through the pointer meets the board plane z = 0 at the board point
// under the pointer.
KNL_EVENT(oCamera, Draw, 72)
{
    const Value camera = camera_of_view_0(f);
    const Value w = camera_get_view_width(camera);
    const Value h = camera_get_view_height(camera);
    const Value cx = camera_get_view_x(camera) + w / 2;
    const Value cy = camera_get_view_y(camera) + h / 2;
    const Value eye_x = cx, eye_y = cy + 25, eye_z = f[camDist];
    const Value view = matrix_build_lookat(eye_x, eye_y, eye_z, cx, cy, 0, 0, 1, 0);
    const Value projection = matrix_build_projection_perspective_fov(f[camFov], f[camAsp], 3, 30000);
    camera_set_view_mat(camera, view);
    camera_set_proj_mat(camera, projection);
    camera_apply(camera);

    // The pointer is measured from the application rectangle's left and bottom edges, so bars
    // around a letterboxed picture do not move the point.
    Value rect = application_get_position();
    const Value x1 = rect[0], y1 = rect[1];
    const Value port_w = rect[2] - x1;
    const Value port_h = rect[3] - y1;
    const Value pointer_x = window_mouse_get_x();
    const Value pointer_y = (port_h - window_mouse_get_y()) + Value(2) * y1;
    const Value direction = mouse_vector(eye_x, eye_y, eye_z, cx, cy, 0, 0, 1, 0, f[camFov], f[camAsp], port_w, port_h,
                                         pointer_x, pointer_y, vect2(x1, y1));
    const Value plane = plane_equation(vec3(0, 0, 1), vec3(1, 1, 0));
    Value hit = line_plane_intersect_at(vec6(direction.at(0), direction.at(1), direction.at(2), eye_x, eye_y, eye_z), plane);

    // An application rectangle without area (a minimised window) divides by zero: the point
    // would be infinite or not a number and spread into the cards and the saved game, so the
    // last finite point is kept.
    const double hit_x = hit.at(0).real(), hit_y = hit.at(1).real();
    if (!std::isfinite(hit_x) || !std::isfinite(hit_y)) return;
    f[mouse_vector_x] = hit_x;
    f[mouse_vector_y] = hit_y;
}

// Draw GUI: black outside the board area in every build; a developer build's readout, which
// Ctrl+H switches.
KNL_EVENT(oCamera, Draw, 64)
{
    draw_set_colour(c_black);
    const Value w = f[view_width];
    const Value h = f[view_height];
    draw_rectangle(0, 0, -w, h * 999, false);
    draw_rectangle(f[boundsRightX], 0, w * 999, h * 999, false);
    draw_rectangle(-w, 0, w * 999, h * -9, false);
    draw_rectangle(-w, f[boundsBottomY], w * 999, h * 999, false);

    const bool dev_build = global[devBuild] == true;
    if (dev_build && keyboard_check(vk_control).truthy() && keyboard_check_pressed(ord("H")).truthy())
        f[devReadout] = !Value(f[devReadout]).truthy();
    if (!dev_build || global[devHideHUD] != false || !Value(f[devReadout]).truthy()) return;
    const Value text = Value("[fSmall][fa_left][scale, 0.75]instance_count: ") + string(f[instance_count]) +
                       "   fps: " + string(f[fps]) + "   " + string(global[currentSave]) + "   " +
                       string(global[currentWitch]) + "   global.autosaveCooldown:" + string(global[autosaveCooldown]) +
                       "   global.tutorialExploreStep:" + string(global[tutorialExploreStep]) +
                       "   global.peacefulMode:" + string(global[peacefulMode]) +
                       "   global.ruinsPreviousExploreCount: " + string(global[ruinsPreviousExploreCount]) +
                       "   global.timePlayedString: " + string(global[timePlayedString]) +
                       "   global.phoenixHappinessTimer: " + string(global[phoenixHappinessTimer]);
    folio(text)[draw](10, 10);
}
