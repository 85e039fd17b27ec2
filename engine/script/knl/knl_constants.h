// The language's named constants, for game code to write as a script would: c_white, vk_left,
// fa_center, ev_step, buffer_u8. This table is the one place their values are written down:
// the engine's own enumerations of the same numbers (event types, buffer types, data structure
// kinds, primitive kinds, surface formats, layer elements, asset kinds, sequence tracks, time
// sources, socket types ...) are defined from it, so a script constant and the engine's meaning
// of it cannot drift apart; the tests hold a sample against the engine functions that read them.
//
// Plain values and nothing else (no includes beyond <cstdint>), so any file may include it at no
// cost. Keywords such as all, noone and global are the game-script layer's targets (knl.h), not
// numbers here; the input library's own names (gp_guide, gp_misc1) are the library's.
#pragma once

#include <cstdint>

namespace knl {

// Colours: blue in the high byte, red in the low one, as draw_set_colour and make_colour_rgb give them.
inline constexpr int32_t c_aqua = 16776960;
inline constexpr int32_t c_black = 0;
inline constexpr int32_t c_blue = 16711680;
inline constexpr int32_t c_dkgray = 4210752;
inline constexpr int32_t c_dkgrey = 4210752;
inline constexpr int32_t c_fuchsia = 16711935;
inline constexpr int32_t c_gray = 8421504;
inline constexpr int32_t c_grey = 8421504;
inline constexpr int32_t c_green = 32768;
inline constexpr int32_t c_lime = 65280;
inline constexpr int32_t c_ltgray = 12632256;
inline constexpr int32_t c_ltgrey = 12632256;
inline constexpr int32_t c_maroon = 128;
inline constexpr int32_t c_navy = 8388608;
inline constexpr int32_t c_olive = 32896;
inline constexpr int32_t c_orange = 4235519;
inline constexpr int32_t c_purple = 8388736;
inline constexpr int32_t c_red = 255;
inline constexpr int32_t c_silver = 12632256;
inline constexpr int32_t c_teal = 8421376;
inline constexpr int32_t c_white = 16777215;
inline constexpr int32_t c_yellow = 65535;

// Keys: the keyboard's virtual-key codes (letters and digits are their upper-case character codes, ord("A")).
inline constexpr int32_t vk_nokey = 0;
inline constexpr int32_t vk_anykey = 1;
inline constexpr int32_t vk_backspace = 8;
inline constexpr int32_t vk_tab = 9;
inline constexpr int32_t vk_return = 13;
inline constexpr int32_t vk_enter = 13;
inline constexpr int32_t vk_shift = 16;
inline constexpr int32_t vk_control = 17;
inline constexpr int32_t vk_alt = 18;
inline constexpr int32_t vk_pause = 19;
inline constexpr int32_t vk_escape = 27;
inline constexpr int32_t vk_space = 32;
inline constexpr int32_t vk_pageup = 33;
inline constexpr int32_t vk_pagedown = 34;
inline constexpr int32_t vk_end = 35;
inline constexpr int32_t vk_home = 36;
inline constexpr int32_t vk_left = 37;
inline constexpr int32_t vk_up = 38;
inline constexpr int32_t vk_right = 39;
inline constexpr int32_t vk_down = 40;
inline constexpr int32_t vk_printscreen = 44;
inline constexpr int32_t vk_insert = 45;
inline constexpr int32_t vk_delete = 46;
inline constexpr int32_t vk_numpad0 = 96;
inline constexpr int32_t vk_numpad1 = 97;
inline constexpr int32_t vk_numpad2 = 98;
inline constexpr int32_t vk_numpad3 = 99;
inline constexpr int32_t vk_numpad4 = 100;
inline constexpr int32_t vk_numpad5 = 101;
inline constexpr int32_t vk_numpad6 = 102;
inline constexpr int32_t vk_numpad7 = 103;
inline constexpr int32_t vk_numpad8 = 104;
inline constexpr int32_t vk_numpad9 = 105;
inline constexpr int32_t vk_multiply = 106;
inline constexpr int32_t vk_add = 107;
inline constexpr int32_t vk_subtract = 109;
inline constexpr int32_t vk_decimal = 110;
inline constexpr int32_t vk_divide = 111;
inline constexpr int32_t vk_f1 = 112;
inline constexpr int32_t vk_f2 = 113;
inline constexpr int32_t vk_f3 = 114;
inline constexpr int32_t vk_f4 = 115;
inline constexpr int32_t vk_f5 = 116;
inline constexpr int32_t vk_f6 = 117;
inline constexpr int32_t vk_f7 = 118;
inline constexpr int32_t vk_f8 = 119;
inline constexpr int32_t vk_f9 = 120;
inline constexpr int32_t vk_f10 = 121;
inline constexpr int32_t vk_f11 = 122;
inline constexpr int32_t vk_f12 = 123;
inline constexpr int32_t vk_lshift = 160;
inline constexpr int32_t vk_rshift = 161;
inline constexpr int32_t vk_lcontrol = 162;
inline constexpr int32_t vk_rcontrol = 163;
inline constexpr int32_t vk_lalt = 164;
inline constexpr int32_t vk_ralt = 165;

// Mouse buttons.
inline constexpr int32_t mb_any = -1;
inline constexpr int32_t mb_none = 0;
inline constexpr int32_t mb_left = 1;
inline constexpr int32_t mb_right = 2;
inline constexpr int32_t mb_middle = 3;
inline constexpr int32_t mb_side1 = 4;
inline constexpr int32_t mb_side2 = 5;

// Gamepad buttons and axes: logical inputs, mapped to each pad's own indices.
inline constexpr int32_t gp_face1 = 32769;
inline constexpr int32_t gp_face2 = 32770;
inline constexpr int32_t gp_face3 = 32771;
inline constexpr int32_t gp_face4 = 32772;
inline constexpr int32_t gp_shoulderl = 32773;
inline constexpr int32_t gp_shoulderr = 32774;
inline constexpr int32_t gp_shoulderlb = 32775;
inline constexpr int32_t gp_shoulderrb = 32776;
inline constexpr int32_t gp_select = 32777;
inline constexpr int32_t gp_start = 32778;
inline constexpr int32_t gp_stickl = 32779;
inline constexpr int32_t gp_stickr = 32780;
inline constexpr int32_t gp_padu = 32781;
inline constexpr int32_t gp_padd = 32782;
inline constexpr int32_t gp_padl = 32783;
inline constexpr int32_t gp_padr = 32784;
inline constexpr int32_t gp_axislh = 32785;
inline constexpr int32_t gp_axislv = 32786;
inline constexpr int32_t gp_axisrh = 32787;
inline constexpr int32_t gp_axisrv = 32788;
inline constexpr int32_t gp_home = 32799;
inline constexpr int32_t gp_extra1 = 32800;
inline constexpr int32_t gp_extra2 = 32801;
inline constexpr int32_t gp_extra3 = 32802;
inline constexpr int32_t gp_extra4 = 32803;
inline constexpr int32_t gp_paddler = 32804;
inline constexpr int32_t gp_paddlel = 32805;
inline constexpr int32_t gp_paddlerb = 32806;
inline constexpr int32_t gp_paddlelb = 32807;
inline constexpr int32_t gp_touchpadbutton = 32808;
inline constexpr int32_t gp_extra5 = 32809;
inline constexpr int32_t gp_extra6 = 32810;

// Text alignment (draw_set_halign, draw_set_valign).
inline constexpr int32_t fa_left = 0;
inline constexpr int32_t fa_center = 1;
inline constexpr int32_t fa_right = 2;
inline constexpr int32_t fa_top = 0;
inline constexpr int32_t fa_middle = 1;
inline constexpr int32_t fa_bottom = 2;

// File attributes (file_find_first, file_attributes): bits.
inline constexpr int32_t fa_readonly = 1;
inline constexpr int32_t fa_hidden = 2;
inline constexpr int32_t fa_sysfile = 4;
inline constexpr int32_t fa_volumeid = 8;
inline constexpr int32_t fa_directory = 16;
inline constexpr int32_t fa_archive = 32;

// Event types.
inline constexpr int32_t ev_create = 0;
inline constexpr int32_t ev_destroy = 1;
inline constexpr int32_t ev_alarm = 2;
inline constexpr int32_t ev_step = 3;
inline constexpr int32_t ev_collision = 4;
inline constexpr int32_t ev_keyboard = 5;
inline constexpr int32_t ev_mouse = 6;
inline constexpr int32_t ev_other = 7;
inline constexpr int32_t ev_draw = 8;
inline constexpr int32_t ev_keypress = 9;
inline constexpr int32_t ev_keyrelease = 10;
inline constexpr int32_t ev_cleanup = 12;
inline constexpr int32_t ev_gesture = 13;
inline constexpr int32_t ev_pre_create = 14;

// Step and draw event numbers.
inline constexpr int32_t ev_step_normal = 0;
inline constexpr int32_t ev_step_begin = 1;
inline constexpr int32_t ev_step_end = 2;
inline constexpr int32_t ev_draw_normal = 0;
inline constexpr int32_t ev_gui = 64;
inline constexpr int32_t ev_draw_begin = 72;
inline constexpr int32_t ev_draw_end = 73;
inline constexpr int32_t ev_gui_begin = 74;
inline constexpr int32_t ev_gui_end = 75;
inline constexpr int32_t ev_draw_pre = 76;
inline constexpr int32_t ev_draw_post = 77;

// Other event numbers.
inline constexpr int32_t ev_outside = 0;
inline constexpr int32_t ev_boundary = 1;
inline constexpr int32_t ev_game_start = 2;
inline constexpr int32_t ev_game_end = 3;
inline constexpr int32_t ev_room_start = 4;
inline constexpr int32_t ev_room_end = 5;
inline constexpr int32_t ev_no_more_lives = 6;
inline constexpr int32_t ev_animation_end = 7;
inline constexpr int32_t ev_end_of_path = 8;
inline constexpr int32_t ev_no_more_health = 9;
inline constexpr int32_t ev_user0 = 10;
inline constexpr int32_t ev_user1 = 11;
inline constexpr int32_t ev_user2 = 12;
inline constexpr int32_t ev_user3 = 13;
inline constexpr int32_t ev_user4 = 14;
inline constexpr int32_t ev_user5 = 15;
inline constexpr int32_t ev_user6 = 16;
inline constexpr int32_t ev_user7 = 17;
inline constexpr int32_t ev_user8 = 18;
inline constexpr int32_t ev_user9 = 19;
inline constexpr int32_t ev_user10 = 20;
inline constexpr int32_t ev_user11 = 21;
inline constexpr int32_t ev_user12 = 22;
inline constexpr int32_t ev_user13 = 23;
inline constexpr int32_t ev_user14 = 24;
inline constexpr int32_t ev_user15 = 25;
inline constexpr int32_t ev_close_button = 30;
inline constexpr int32_t ev_outside_view0 = 40;
inline constexpr int32_t ev_outside_view1 = 41;
inline constexpr int32_t ev_outside_view2 = 42;
inline constexpr int32_t ev_outside_view3 = 43;
inline constexpr int32_t ev_outside_view4 = 44;
inline constexpr int32_t ev_outside_view5 = 45;
inline constexpr int32_t ev_outside_view6 = 46;
inline constexpr int32_t ev_outside_view7 = 47;
inline constexpr int32_t ev_boundary_view0 = 50;
inline constexpr int32_t ev_boundary_view1 = 51;
inline constexpr int32_t ev_boundary_view2 = 52;
inline constexpr int32_t ev_boundary_view3 = 53;
inline constexpr int32_t ev_boundary_view4 = 54;
inline constexpr int32_t ev_boundary_view5 = 55;
inline constexpr int32_t ev_boundary_view6 = 56;
inline constexpr int32_t ev_boundary_view7 = 57;
inline constexpr int32_t ev_animation_update = 58;
inline constexpr int32_t ev_animation_event = 59;
inline constexpr int32_t ev_broadcast_message = 76;

// Asynchronous event numbers (event type ev_other).
inline constexpr int32_t ev_web_image_load = 60;
inline constexpr int32_t ev_web_sound_load = 61;
inline constexpr int32_t ev_web_async = 62;
inline constexpr int32_t ev_dialog_async = 63;
inline constexpr int32_t ev_web_iap = 66;
inline constexpr int32_t ev_web_cloud = 67;
inline constexpr int32_t ev_web_networking = 68;
inline constexpr int32_t ev_web_steam = 69;
inline constexpr int32_t ev_social = 70;
inline constexpr int32_t ev_push_notification = 71;
inline constexpr int32_t ev_async_save_load = 72;
inline constexpr int32_t ev_audio_recording = 73;
inline constexpr int32_t ev_audio_playback = 74;
inline constexpr int32_t ev_system_event = 75;
inline constexpr int32_t ev_audio_playback_ended = 80;

// Mouse event numbers.
inline constexpr int32_t ev_left_button = 0;
inline constexpr int32_t ev_right_button = 1;
inline constexpr int32_t ev_middle_button = 2;
inline constexpr int32_t ev_no_button = 3;
inline constexpr int32_t ev_left_press = 4;
inline constexpr int32_t ev_right_press = 5;
inline constexpr int32_t ev_middle_press = 6;
inline constexpr int32_t ev_left_release = 7;
inline constexpr int32_t ev_right_release = 8;
inline constexpr int32_t ev_middle_release = 9;
inline constexpr int32_t ev_mouse_enter = 10;
inline constexpr int32_t ev_mouse_leave = 11;
inline constexpr int32_t ev_joystick1_left = 16;
inline constexpr int32_t ev_joystick1_right = 17;
inline constexpr int32_t ev_joystick1_up = 18;
inline constexpr int32_t ev_joystick1_down = 19;
inline constexpr int32_t ev_joystick1_button1 = 21;
inline constexpr int32_t ev_joystick1_button2 = 22;
inline constexpr int32_t ev_joystick1_button3 = 23;
inline constexpr int32_t ev_joystick1_button4 = 24;
inline constexpr int32_t ev_joystick1_button5 = 25;
inline constexpr int32_t ev_joystick1_button6 = 26;
inline constexpr int32_t ev_joystick1_button7 = 27;
inline constexpr int32_t ev_joystick1_button8 = 28;
inline constexpr int32_t ev_joystick2_left = 31;
inline constexpr int32_t ev_joystick2_right = 32;
inline constexpr int32_t ev_joystick2_up = 33;
inline constexpr int32_t ev_joystick2_down = 34;
inline constexpr int32_t ev_joystick2_button1 = 36;
inline constexpr int32_t ev_joystick2_button2 = 37;
inline constexpr int32_t ev_joystick2_button3 = 38;
inline constexpr int32_t ev_joystick2_button4 = 39;
inline constexpr int32_t ev_joystick2_button5 = 40;
inline constexpr int32_t ev_joystick2_button6 = 41;
inline constexpr int32_t ev_joystick2_button7 = 42;
inline constexpr int32_t ev_joystick2_button8 = 43;
inline constexpr int32_t ev_global_left_button = 50;
inline constexpr int32_t ev_global_right_button = 51;
inline constexpr int32_t ev_global_middle_button = 52;
inline constexpr int32_t ev_global_left_press = 53;
inline constexpr int32_t ev_global_right_press = 54;
inline constexpr int32_t ev_global_middle_press = 55;
inline constexpr int32_t ev_global_left_release = 56;
inline constexpr int32_t ev_global_right_release = 57;
inline constexpr int32_t ev_global_middle_release = 58;
inline constexpr int32_t ev_mouse_wheel_up = 60;
inline constexpr int32_t ev_mouse_wheel_down = 61;

// Gesture event numbers; the global ones follow from 64.
inline constexpr int32_t ev_gesture_tap = 0;
inline constexpr int32_t ev_gesture_double_tap = 1;
inline constexpr int32_t ev_gesture_drag_start = 2;
inline constexpr int32_t ev_gesture_dragging = 3;
inline constexpr int32_t ev_gesture_drag_end = 4;
inline constexpr int32_t ev_gesture_flick = 5;
inline constexpr int32_t ev_gesture_pinch_start = 6;
inline constexpr int32_t ev_gesture_pinch_in = 7;
inline constexpr int32_t ev_gesture_pinch_out = 8;
inline constexpr int32_t ev_gesture_pinch_end = 9;
inline constexpr int32_t ev_gesture_rotate_start = 10;
inline constexpr int32_t ev_gesture_rotating = 11;
inline constexpr int32_t ev_gesture_rotate_end = 12;
inline constexpr int32_t ev_global_gesture_tap = 64;
inline constexpr int32_t ev_global_gesture_double_tap = 65;
inline constexpr int32_t ev_global_gesture_drag_start = 66;
inline constexpr int32_t ev_global_gesture_dragging = 67;
inline constexpr int32_t ev_global_gesture_drag_end = 68;
inline constexpr int32_t ev_global_gesture_flick = 69;
inline constexpr int32_t ev_global_gesture_pinch_start = 70;
inline constexpr int32_t ev_global_gesture_pinch_in = 71;
inline constexpr int32_t ev_global_gesture_pinch_out = 72;
inline constexpr int32_t ev_global_gesture_pinch_end = 73;
inline constexpr int32_t ev_global_gesture_rotate_start = 74;
inline constexpr int32_t ev_global_gesture_rotating = 75;
inline constexpr int32_t ev_global_gesture_rotate_end = 76;

// Buffer kinds (buffer_create).
inline constexpr int32_t buffer_fixed = 0;
inline constexpr int32_t buffer_grow = 1;
inline constexpr int32_t buffer_wrap = 2;
inline constexpr int32_t buffer_fast = 3;
inline constexpr int32_t buffer_vbuffer = 4;

// Buffer value types.
inline constexpr int32_t buffer_u8 = 1;
inline constexpr int32_t buffer_s8 = 2;
inline constexpr int32_t buffer_u16 = 3;
inline constexpr int32_t buffer_s16 = 4;
inline constexpr int32_t buffer_u32 = 5;
inline constexpr int32_t buffer_s32 = 6;
inline constexpr int32_t buffer_f16 = 7;
inline constexpr int32_t buffer_f32 = 8;
inline constexpr int32_t buffer_f64 = 9;
inline constexpr int32_t buffer_bool = 10;
inline constexpr int32_t buffer_string = 11;
inline constexpr int32_t buffer_u64 = 12;
inline constexpr int32_t buffer_text = 13;

// Buffer seek bases.
inline constexpr int32_t buffer_seek_start = 0;
inline constexpr int32_t buffer_seek_relative = 1;
inline constexpr int32_t buffer_seek_end = 2;

// Blend mode presets (gpu_set_blendmode).
inline constexpr int32_t bm_normal = 0;
inline constexpr int32_t bm_add = 1;
inline constexpr int32_t bm_max = 2;
inline constexpr int32_t bm_subtract = 3;
inline constexpr int32_t bm_min = 4;
inline constexpr int32_t bm_reverse_subtract = 5;

// Blend factors (gpu_set_blendmode_ext).
inline constexpr int32_t bm_zero = 1;
inline constexpr int32_t bm_one = 2;
inline constexpr int32_t bm_src_colour = 3;
inline constexpr int32_t bm_src_color = 3;
inline constexpr int32_t bm_inv_src_colour = 4;
inline constexpr int32_t bm_inv_src_color = 4;
inline constexpr int32_t bm_src_alpha = 5;
inline constexpr int32_t bm_inv_src_alpha = 6;
inline constexpr int32_t bm_dest_alpha = 7;
inline constexpr int32_t bm_inv_dest_alpha = 8;
inline constexpr int32_t bm_dest_colour = 9;
inline constexpr int32_t bm_dest_color = 9;
inline constexpr int32_t bm_inv_dest_colour = 10;
inline constexpr int32_t bm_inv_dest_color = 10;
inline constexpr int32_t bm_src_alpha_sat = 11;

// Blend equations (gpu_set_blendequation): reverse subtract is destination − source, subtract source − destination.
inline constexpr int32_t bm_eq_add = 1;
inline constexpr int32_t bm_eq_max = 2;
inline constexpr int32_t bm_eq_reverse_subtract = 3;
inline constexpr int32_t bm_eq_min = 4;
inline constexpr int32_t bm_eq_subtract = 5;

// Primitive kinds (draw_primitive_begin, vertex_submit).
inline constexpr int32_t pr_pointlist = 1;
inline constexpr int32_t pr_linelist = 2;
inline constexpr int32_t pr_linestrip = 3;
inline constexpr int32_t pr_trianglelist = 4;
inline constexpr int32_t pr_trianglestrip = 5;
inline constexpr int32_t pr_trianglefan = 6;

// Texture filtering and mipmapping.
inline constexpr int32_t tf_point = 0;
inline constexpr int32_t tf_linear = 1;
inline constexpr int32_t tf_anisotropic = 2;
inline constexpr int32_t mip_off = 0;
inline constexpr int32_t mip_on = 1;
inline constexpr int32_t mip_markedonly = 2;

// Face culling (gpu_set_cullmode).
inline constexpr int32_t cull_noculling = 0;
inline constexpr int32_t cull_clockwise = 1;
inline constexpr int32_t cull_counterclockwise = 2;

// Depth and alpha test comparisons (gpu_set_ztestfunc).
inline constexpr int32_t cmpfunc_never = 1;
inline constexpr int32_t cmpfunc_less = 2;
inline constexpr int32_t cmpfunc_equal = 3;
inline constexpr int32_t cmpfunc_lessequal = 4;
inline constexpr int32_t cmpfunc_greater = 5;
inline constexpr int32_t cmpfunc_notequal = 6;
inline constexpr int32_t cmpfunc_greaterequal = 7;
inline constexpr int32_t cmpfunc_always = 8;

// Surface formats (surface_create).
inline constexpr int32_t surface_rgba8unorm = 6;
inline constexpr int32_t surface_r16float = 9;
inline constexpr int32_t surface_r32float = 10;
inline constexpr int32_t surface_rgba4unorm = 11;
inline constexpr int32_t surface_r8unorm = 12;
inline constexpr int32_t surface_rg8unorm = 13;
inline constexpr int32_t surface_rgba16float = 14;
inline constexpr int32_t surface_rgba32float = 15;

// Matrices (matrix_get, matrix_set).
inline constexpr int32_t matrix_view = 0;
inline constexpr int32_t matrix_projection = 1;
inline constexpr int32_t matrix_world = 2;

// Vertex formats: value types and usages.
inline constexpr int32_t vertex_type_float1 = 1;
inline constexpr int32_t vertex_type_float2 = 2;
inline constexpr int32_t vertex_type_float3 = 3;
inline constexpr int32_t vertex_type_float4 = 4;
inline constexpr int32_t vertex_type_colour = 5;
inline constexpr int32_t vertex_type_color = 5;
inline constexpr int32_t vertex_type_ubyte4 = 6;
inline constexpr int32_t vertex_usage_position = 1;
inline constexpr int32_t vertex_usage_colour = 2;
inline constexpr int32_t vertex_usage_color = 2;
inline constexpr int32_t vertex_usage_normal = 3;
inline constexpr int32_t vertex_usage_texcoord = 4;
inline constexpr int32_t vertex_usage_blendweight = 5;
inline constexpr int32_t vertex_usage_blendindices = 6;

// Data structure kinds (ds_exists).
inline constexpr int32_t ds_type_map = 1;
inline constexpr int32_t ds_type_list = 2;
inline constexpr int32_t ds_type_stack = 3;
inline constexpr int32_t ds_type_queue = 4;
inline constexpr int32_t ds_type_grid = 5;
inline constexpr int32_t ds_type_priority = 6;

// Operating systems (os_type).
inline constexpr int32_t os_unknown = -1;
inline constexpr int32_t os_windows = 0;
inline constexpr int32_t os_macosx = 1;
inline constexpr int32_t os_ios = 3;
inline constexpr int32_t os_android = 4;
inline constexpr int32_t os_linux = 6;
inline constexpr int32_t os_winphone = 7;
inline constexpr int32_t os_tizen = 8;
inline constexpr int32_t os_win8native = 9;
inline constexpr int32_t os_wiiu = 10;
inline constexpr int32_t os_3ds = 11;
inline constexpr int32_t os_psvita = 12;
inline constexpr int32_t os_bb10 = 13;
inline constexpr int32_t os_ps4 = 14;
inline constexpr int32_t os_xboxone = 15;
inline constexpr int32_t os_ps3 = 16;
inline constexpr int32_t os_xbox360 = 17;
inline constexpr int32_t os_uwp = 18;
inline constexpr int32_t os_tvos = 20;
inline constexpr int32_t os_switch = 21;

// Audio falloff models (audio_falloff_set_model).
inline constexpr int32_t audio_falloff_none = 0;
inline constexpr int32_t audio_falloff_inverse_distance = 1;
inline constexpr int32_t audio_falloff_inverse_distance_clamped = 2;
inline constexpr int32_t audio_falloff_linear_distance = 3;
inline constexpr int32_t audio_falloff_linear_distance_clamped = 4;
inline constexpr int32_t audio_falloff_exponent_distance = 5;
inline constexpr int32_t audio_falloff_exponent_distance_clamped = 6;
inline constexpr int32_t audio_falloff_inverse_distance_scaled = 7;
inline constexpr int32_t audio_falloff_exponent_distance_scaled = 8;

// Channel layouts of buffer sounds (audio_create_buffer_sound).
inline constexpr int32_t audio_mono = 0;
inline constexpr int32_t audio_stereo = 1;
inline constexpr int32_t audio_3d = 2;

// Asset kinds (asset_get_type).
inline constexpr int32_t asset_unknown = -1;
inline constexpr int32_t asset_object = 0;
inline constexpr int32_t asset_sprite = 1;
inline constexpr int32_t asset_sound = 2;
inline constexpr int32_t asset_room = 3;
inline constexpr int32_t asset_path = 4;
inline constexpr int32_t asset_script = 5;
inline constexpr int32_t asset_font = 6;
inline constexpr int32_t asset_timeline = 7;
inline constexpr int32_t asset_shader = 8;
inline constexpr int32_t asset_sequence = 9;
inline constexpr int32_t asset_animationcurve = 10;
inline constexpr int32_t asset_particlesystem = 11;
inline constexpr int32_t asset_tiles = 13;

// Room layer element kinds (layer_get_element_type).
inline constexpr int32_t layerelementtype_undefined = 0;
inline constexpr int32_t layerelementtype_background = 1;
inline constexpr int32_t layerelementtype_instance = 2;
inline constexpr int32_t layerelementtype_oldtilemap = 3;
inline constexpr int32_t layerelementtype_sprite = 4;
inline constexpr int32_t layerelementtype_tilemap = 5;
inline constexpr int32_t layerelementtype_particlesystem = 6;
inline constexpr int32_t layerelementtype_tile = 7;
inline constexpr int32_t layerelementtype_sequence = 8;

// Nine-slice tile modes and slices.
inline constexpr int32_t nineslice_stretch = 0;
inline constexpr int32_t nineslice_repeat = 1;
inline constexpr int32_t nineslice_mirror = 2;
inline constexpr int32_t nineslice_blank = 3;
inline constexpr int32_t nineslice_hide = 4;
inline constexpr int32_t nineslice_left = 0;
inline constexpr int32_t nineslice_top = 1;
inline constexpr int32_t nineslice_right = 2;
inline constexpr int32_t nineslice_bottom = 3;
inline constexpr int32_t nineslice_centre = 4;
inline constexpr int32_t nineslice_center = 4;

// Sequence track kinds.
inline constexpr int32_t seqtracktype_graphic = 1;
inline constexpr int32_t seqtracktype_audio = 2;
inline constexpr int32_t seqtracktype_real = 3;
inline constexpr int32_t seqtracktype_colour = 4;
inline constexpr int32_t seqtracktype_color = 4;
inline constexpr int32_t seqtracktype_bool = 5;
inline constexpr int32_t seqtracktype_string = 6;
inline constexpr int32_t seqtracktype_sequence = 7;
inline constexpr int32_t seqtracktype_clipmask = 8;
inline constexpr int32_t seqtracktype_clipmask_mask = 9;
inline constexpr int32_t seqtracktype_clipmask_subject = 10;
inline constexpr int32_t seqtracktype_group = 11;
inline constexpr int32_t seqtracktype_empty = 12;
inline constexpr int32_t seqtracktype_spriteframes = 13;
inline constexpr int32_t seqtracktype_instance = 14;
inline constexpr int32_t seqtracktype_message = 15;
inline constexpr int32_t seqtracktype_moment = 16;
inline constexpr int32_t seqtracktype_text = 17;
inline constexpr int32_t seqtracktype_particlesystem = 18;
inline constexpr int32_t seqtracktype_audioeffect = 19;

// Sequence playback.
inline constexpr int32_t seqplay_oneshot = 0;
inline constexpr int32_t seqplay_loop = 1;
inline constexpr int32_t seqplay_pingpong = 2;
inline constexpr int32_t seqdir_right = 1;
inline constexpr int32_t seqdir_left = -1;
inline constexpr int32_t seqinterpolation_assign = 0;
inline constexpr int32_t seqinterpolation_lerp = 1;
inline constexpr int32_t seqaudiokey_loop = 0;
inline constexpr int32_t seqaudiokey_oneshot = 1;

// Animation curve channel kinds.
inline constexpr int32_t animcurvetype_linear = 0;
inline constexpr int32_t animcurvetype_catmullrom = 1;
inline constexpr int32_t animcurvetype_bezier = 2;

// Time sources: units, expiry and states.
inline constexpr int32_t time_source_units_seconds = 0;
inline constexpr int32_t time_source_units_frames = 1;
inline constexpr int32_t time_source_expire_nearest = 0;
inline constexpr int32_t time_source_expire_after = 1;
inline constexpr int32_t time_source_state_initial = 0;
inline constexpr int32_t time_source_state_active = 1;
inline constexpr int32_t time_source_state_paused = 2;
inline constexpr int32_t time_source_state_stopped = 3;

// Particle shapes, emitter regions and distributions.
inline constexpr int32_t pt_shape_pixel = 0;
inline constexpr int32_t pt_shape_disk = 1;
inline constexpr int32_t pt_shape_square = 2;
inline constexpr int32_t pt_shape_line = 3;
inline constexpr int32_t pt_shape_star = 4;
inline constexpr int32_t pt_shape_circle = 5;
inline constexpr int32_t pt_shape_ring = 6;
inline constexpr int32_t pt_shape_sphere = 7;
inline constexpr int32_t pt_shape_flare = 8;
inline constexpr int32_t pt_shape_spark = 9;
inline constexpr int32_t pt_shape_explosion = 10;
inline constexpr int32_t pt_shape_cloud = 11;
inline constexpr int32_t pt_shape_smoke = 12;
inline constexpr int32_t pt_shape_snow = 13;
inline constexpr int32_t ps_shape_rectangle = 0;
inline constexpr int32_t ps_shape_ellipse = 1;
inline constexpr int32_t ps_shape_diamond = 2;
inline constexpr int32_t ps_shape_line = 3;
inline constexpr int32_t ps_distr_linear = 0;
inline constexpr int32_t ps_distr_gaussian = 1;
inline constexpr int32_t ps_distr_invgaussian = 2;

// Path end actions (path_start).
inline constexpr int32_t path_action_stop = 0;
inline constexpr int32_t path_action_restart = 1;
inline constexpr int32_t path_action_continue = 2;
inline constexpr int32_t path_action_reverse = 3;

// Sockets and network events.
inline constexpr int32_t network_socket_tcp = 0;
inline constexpr int32_t network_socket_udp = 1;
inline constexpr int32_t network_socket_bluetooth = 2;
inline constexpr int32_t network_socket_ws = 6;
inline constexpr int32_t network_socket_wss = 7;
inline constexpr int32_t network_type_connect = 1;
inline constexpr int32_t network_type_disconnect = 2;
inline constexpr int32_t network_type_data = 3;
inline constexpr int32_t network_type_non_blocking_connect = 4;
inline constexpr int32_t network_config_connect_timeout = 0;
inline constexpr int32_t network_config_use_non_blocking_socket = 1;
inline constexpr int32_t network_config_enable_reliable_udp = 2;
inline constexpr int32_t network_config_disable_reliable_udp = 3;

// Game speed units and frame timing.
inline constexpr int32_t gamespeed_fps = 0;
inline constexpr int32_t gamespeed_microseconds = 1;
inline constexpr int32_t tm_sleep = 0;
inline constexpr int32_t tm_countvsyncs = 1;
inline constexpr int32_t tm_systemtiming = 2;

// Time zones of the date functions.
inline constexpr int32_t timezone_local = 0;
inline constexpr int32_t timezone_utc = 1;

// Display orientations.
inline constexpr int32_t display_landscape = 0;
inline constexpr int32_t display_landscape_flipped = 1;
inline constexpr int32_t display_portrait = 2;
inline constexpr int32_t display_portrait_flipped = 3;

// The circle's constant.
inline constexpr double pi = 3.141592653589793;

} // namespace knl
