// The graphics group and its neighbours: drawing, cameras and views, matrices and GPU state, vertex formats.
// This file is a table: each list holds one registrar's rows in registration order, which
// decides the built-ins' indices, with the argument counts the registry records (-1 any).
#include "engine/script/builtin_rows_lists.h"

#include <iterator>

namespace {

constexpr BuiltinRow k_graphics[] = {
    // window and display
    {"display_get_width", 0}, {"display_get_height", 0}, {"display_get_frequency", 0},
    {"display_get_orientation", 0}, {"display_reset", 1}, {"display_mouse_get_x", 0}, {"display_mouse_get_y", 0},
    {"display_mouse_set", 2},
    // drawing
    {"draw_enable_drawevent", 1}, {"display_set_windows_alternate_sync", 1},
    // window and display
    {"display_set_ui_visibility", 1}, {"display_set_timing_method", 1}, {"display_get_timing_method", 0},
    {"display_set_sleep_margin", 1}, {"display_get_sleep_margin", 0}, {"window_set_visible", 1},
    {"window_get_visible", 0}, {"window_set_fullscreen", 1}, {"window_get_fullscreen", 0},
    {"window_set_showicons", 1}, {"window_get_showicons", 0}, {"window_set_stayontop", 1},
    {"window_get_stayontop", 0}, {"window_set_sizeable", 1}, {"window_get_sizeable", 0},
    {"window_set_showborder", 1}, {"window_get_showborder", 0}, {"window_set_caption", 1},
    {"window_get_caption", 0}, {"window_set_cursor", 1}, {"window_get_cursor", 0}, {"window_set_color", 1},
    {"window_set_colour", 1}, {"window_get_color", 0}, {"window_get_colour", 0},
    {"window_enable_borderless_fullscreen", 1}, {"window_get_borderless_fullscreen", 0},
    {"window_set_min_width", 1}, {"window_set_max_width", 1}, {"window_set_min_height", 1},
    {"window_set_max_height", 1}, {"window_set_position", 2}, {"window_set_size", 2}, {"window_set_rectangle", 4},
    {"window_center", 0}, {"window_default", 0}, {"window_get_x", 0}, {"window_get_y", 0}, {"window_get_width", 0},
    {"window_get_height", 0}, {"window_get_visible_rects", 4}, {"window_mouse_get_x", 0}, {"window_mouse_get_y", 0},
    {"window_mouse_set", 2}, {"window_mouse_set_locked", 1}, {"window_mouse_get_locked", 0},
    {"window_mouse_get_delta_x", 0}, {"window_mouse_get_delta_y", 0}, {"window_view_mouse_get_x", 1},
    {"window_view_mouse_get_y", 1}, {"window_view_mouse_set", 3}, {"window_views_mouse_get_x", 0},
    {"window_views_mouse_get_y", 0}, {"window_views_mouse_set", 2},
    // surfaces
    {"screen_save", 1}, {"screen_save_part", 5},
    // drawing
    {"draw_getpixel", 2}, {"draw_getpixel_ext", 2}, {"draw_set_color", 1}, {"draw_set_colour", 1},
    {"draw_set_alpha", 1}, {"draw_get_color", 0}, {"draw_get_colour", 0}, {"draw_get_alpha", 0},
    // colours
    {"make_color_rgb", 3}, {"make_colour_rgb", 3}, {"make_color_hsv", 3}, {"make_colour_hsv", 3},
    {"color_get_red", 1}, {"colour_get_red", 1}, {"color_get_green", 1}, {"colour_get_green", 1},
    {"color_get_blue", 1}, {"colour_get_blue", 1}, {"color_get_hue", 1}, {"colour_get_hue", 1},
    {"color_get_saturation", 1}, {"colour_get_saturation", 1}, {"color_get_value", 1}, {"colour_get_value", 1},
    {"merge_color", 3}, {"merge_colour", 3},
    // drawing
    {"draw_clear", 1}, {"draw_clear_alpha", 2}, {"draw_point", 2}, {"draw_line", 4}, {"draw_line_width", 5},
    {"draw_rectangle", 5}, {"draw_roundrect", 5}, {"draw_roundrect_ext", 5}, {"draw_triangle", 7},
    {"draw_circle", 4}, {"draw_ellipse", 5}, {"draw_arrow", 5}, {"draw_button", 5}, {"draw_healthbar", 11},
    {"draw_path", 4}, {"draw_point_color", 3}, {"draw_point_colour", 3}, {"draw_line_color", 6},
    {"draw_line_colour", 6}, {"draw_line_width_color", 7}, {"draw_line_width_colour", 7},
    {"draw_rectangle_color", 9}, {"draw_rectangle_colour", 9}, {"draw_roundrect_color", 7},
    {"draw_roundrect_colour", 7}, {"draw_roundrect_color_ext", 7}, {"draw_roundrect_colour_ext", 7},
    {"draw_triangle_color", 10}, {"draw_triangle_colour", 10}, {"draw_circle_color", 6}, {"draw_circle_colour", 6},
    {"draw_ellipse_color", 7}, {"draw_ellipse_colour", 7}, {"draw_get_circle_precision", 0},
    {"draw_set_circle_precision", 1}, {"draw_primitive_begin", 1}, {"draw_primitive_begin_texture", 2},
    {"draw_primitive_end", 0}, {"draw_vertex", 2}, {"draw_vertex_color", 4}, {"draw_vertex_colour", 4},
    {"draw_vertex_texture", 4}, {"draw_vertex_texture_color", 6}, {"draw_vertex_texture_colour", 6},
    // sprites, fonts and skeletons
    {"sprite_get_uvs", 2}, {"font_get_uvs", 2}, {"font_get_info", 1}, {"font_cache_glyph", 2},
    {"sprite_get_texture", 2}, {"sprite_get_info", 1}, {"font_get_texture", 1}, {"font_enable_sdf", 2},
    {"font_get_sdf_enabled", 1}, {"font_sdf_spread", 2}, {"font_get_sdf_spread", 1}, {"font_enable_effects", 2},
    // textures, text and sprites
    {"texture_get_width", 1}, {"texture_get_height", 1}, {"texture_preload", 1}, {"texture_set_priority", 2},
    {"texture_global_scale", 1}, {"texture_get_uvs", 1}, {"draw_get_font", 0}, {"draw_set_font", 1},
    {"draw_get_halign", 0}, {"draw_set_halign", 1}, {"draw_get_valign", 0}, {"draw_set_valign", 1},
    {"string_width", 1}, {"string_height", 1}, {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3},
    {"draw_text_ext", 5}, {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8}, {"draw_text_color", 8},
    {"draw_text_colour", 8}, {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11},
    {"draw_text_ext_color", 10}, {"draw_text_ext_colour", 10}, {"draw_text_ext_transformed_color", 13},
    {"draw_text_ext_transformed_colour", 13}, {"draw_self", 0}, {"draw_sprite", 4}, {"draw_sprite_ext", 9},
    {"draw_sprite_pos", 11}, {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8},
    {"draw_sprite_part", 8}, {"draw_sprite_part_ext", 12}, {"draw_sprite_general", 16}, {"draw_sprite_tiled", 4},
    {"draw_sprite_tiled_ext", 8}, {"shader_enable_corner_id", 1},
    // surfaces
    {"surface_create", -1}, {"surface_create_ext", 3}, {"surface_format_is_supported", 1},
    {"surface_get_format", 1}, {"surface_resize", 3}, {"surface_free", 1}, {"surface_exists", 1},
    {"surface_get_width", 1}, {"surface_get_height", 1}, {"surface_get_texture", 1}, {"surface_get_target", 0},
    {"surface_set_target", 1}, {"surface_get_target_ext", 1}, {"surface_set_target_ext", 2},
    {"surface_reset_target", 0}, {"surface_depth_disable", 1}, {"surface_get_depth_disable", 0},
    // drawing
    {"draw_surface", 3}, {"draw_surface_ext", 8}, {"draw_surface_stretched", 5}, {"draw_surface_stretched_ext", 7},
    {"draw_surface_part", 7}, {"draw_surface_part_ext", 11}, {"draw_surface_general", 15},
    {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7},
    // surfaces
    {"surface_save", 2}, {"surface_save_part", 6}, {"surface_getpixel", 3}, {"surface_getpixel_ext", 3},
    {"surface_copy", 4}, {"surface_copy_part", 8},
    // sprites, fonts and skeletons
    {"skeleton_animation_set", 1}, {"skeleton_animation_get", 0}, {"skeleton_animation_mix", 3},
    {"skeleton_animation_set_ext", 2}, {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1},
    {"skeleton_animation_get_frames", 1}, {"skeleton_animation_clear", 1}, {"skeleton_skin_set", 2},
    {"skeleton_skin_get", 2}, {"skeleton_skin_create", 2}, {"skeleton_attachment_set", 2},
    {"skeleton_attachment_get", 2}, {"skeleton_attachment_create", 8}, {"skeleton_attachment_create_colour", 10},
    {"skeleton_attachment_create_color", 10}, {"skeleton_attachment_replace", 8},
    {"skeleton_attachment_replace_colour", 10}, {"skeleton_attachment_replace_color", 10},
    {"skeleton_attachment_destroy", 1}, {"skeleton_attachment_exists", 1}, {"skeleton_collision_draw_set", 1},
    {"skeleton_bone_data_get", 2}, {"skeleton_bone_data_set", 2}, {"skeleton_bone_state_get", 2},
    {"skeleton_bone_state_set", 2}, {"draw_skeleton", 11}, {"draw_skeleton_time", 11},
    {"draw_skeleton_instance", 4}, {"draw_skeleton_collision", 9},
    // drawing
    {"draw_enable_skeleton_blendmodes", 1}, {"draw_get_enable_skeleton_blendmodes", 0},
    // sprites, fonts and skeletons
    {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2}, {"skeleton_bone_list", 2}, {"skeleton_slot_list", 2},
    {"skeleton_slot_data", 2}, {"skeleton_slot_data_instance", 1}, {"skeleton_slot_colour_set", 3},
    {"skeleton_slot_color_set", 3}, {"skeleton_slot_colour_get", 1}, {"skeleton_slot_color_get", 1},
    {"skeleton_slot_alpha_get", 1}, {"skeleton_animation_get_frame", 1}, {"skeleton_animation_set_frame", 2},
    {"skeleton_animation_is_looping", 1}, {"skeleton_animation_is_finished", 1},
    {"skeleton_animation_get_position", 1}, {"skeleton_animation_set_position", 2},
    {"skeleton_animation_get_event_frames", 2}, {"skeleton_get_minmax", 0}, {"skeleton_get_num_bounds", 0},
    {"skeleton_get_bounds", 1}, {"skeleton_find_slot", 3},
    // drawing
    {"draw_enable_swf_aa", 1}, {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0},
    // debug views
    {"ref_create", -1}, {"dbg_view", -1}, {"dbg_section", -1}, {"dbg_slider", -1}, {"dbg_drop_down", -1},
    {"dbg_watch", -1}, {"dbg_same_line", 0}, {"dbg_button", -1}, {"dbg_text_input", -1}, {"dbg_checkbox", -1},
    {"dbg_colour", -1}, {"dbg_color", -1}, {"dbg_text", 1}, {"dbg_sprite", -1}, {"dbg_view_delete", 1},
    {"dbg_view_exists", 1}, {"dbg_section_delete", 1}, {"dbg_section_exists", 1}, {"dbg_slider_int", -1},
    {"dbg_add_font_glyphs", -1}, {"is_mouse_over_debug_overlay", -1}, {"is_keyboard_used_debug_overlay", -1},
};

constexpr BuiltinRow k_camera[] = {
    {"camera_create", 0}, {"camera_create_view", 4}, {"camera_destroy", 1}, {"camera_apply", 1},
    {"camera_copy_transforms", 2}, {"camera_get_active", 0}, {"camera_get_default", 0},
    {"camera_set_default", 1}, {"camera_set_view_mat", 2}, {"camera_set_proj_mat", 2},
    {"camera_set_update_script", 2}, {"camera_set_begin_script", 2}, {"camera_set_end_script", 2},
    {"camera_set_view_pos", 3}, {"camera_set_view_size", 3}, {"camera_set_view_speed", 3},
    {"camera_set_view_border", 3}, {"camera_set_view_angle", 2}, {"camera_set_view_target", 2},
    {"camera_get_view_mat", 1}, {"camera_get_proj_mat", 1}, {"camera_get_update_script", 1},
    {"camera_get_begin_script", 1}, {"camera_get_end_script", 1}, {"camera_get_view_x", 1},
    {"camera_get_view_y", 1}, {"camera_get_view_width", 1}, {"camera_get_view_height", 1},
    {"camera_get_view_speed_x", 1}, {"camera_get_view_speed_y", 1}, {"camera_get_view_border_x", 1},
    {"camera_get_view_border_y", 1}, {"camera_get_view_angle", 1}, {"camera_get_view_target", 1},
    {"view_get_camera", 1}, {"view_get_visible", 1}, {"view_get_xport", 1}, {"view_get_yport", 1},
    {"view_get_wport", 1}, {"view_get_hport", 1}, {"view_get_surface_id", 1}, {"view_set_camera", 2},
    {"view_set_visible", 2}, {"view_set_xport", 2}, {"view_set_yport", 2}, {"view_set_wport", 2},
    {"view_set_hport", 2}, {"view_set_surface_id", 2},
};

constexpr BuiltinRow k_graphics3d[] = {
    // matrices and flushes
    {"matrix_get", 1}, {"matrix_set", 2}, {"matrix_build_identity", 0}, {"matrix_build", 9},
    {"matrix_build_lookat", 9}, {"matrix_build_projection_ortho", 4},
    {"matrix_build_projection_perspective", 4}, {"matrix_build_projection_perspective_fov", 4},
    {"matrix_multiply", 2}, {"matrix_transform_vertex", 4}, {"draw_texture_flush", 0}, {"draw_flush", 0},
    {"matrix_stack_push", 0}, {"matrix_stack_pop", 0}, {"matrix_stack_set", 1}, {"matrix_stack_clear", 0},
    {"matrix_stack_top", 0}, {"matrix_stack_is_empty", 0},
    // GPU state
    {"gpu_get_blendenable", 0}, {"gpu_get_ztestenable", 0}, {"gpu_get_zfunc", 0}, {"gpu_get_zwriteenable", 0},
    {"gpu_get_cullmode", 0}, {"gpu_get_blendmode", 0}, {"gpu_get_blendmode_ext", 0},
    {"gpu_get_blendmode_ext_sepalpha", 0}, {"gpu_get_blendmode_src", 0}, {"gpu_get_blendmode_dest", 0},
    {"gpu_get_blendmode_srcalpha", 0}, {"gpu_get_blendmode_destalpha", 0}, {"gpu_get_blendequation", 0},
    {"gpu_get_blendequation_sepalpha", 0}, {"gpu_get_colorwriteenable", 0}, {"gpu_get_colourwriteenable", 0},
    {"gpu_get_alphatestenable", 0}, {"gpu_get_alphatestref", 0}, {"gpu_get_depth", 0}, {"gpu_get_fog", 0},
    {"gpu_get_texfilter", 0}, {"gpu_get_tex_filter", 0}, {"gpu_get_texfilter_ext", 1},
    {"gpu_get_tex_filter_ext", 1}, {"gpu_get_texrepeat", 0}, {"gpu_get_tex_repeat", 0},
    {"gpu_get_texrepeat_ext", 1}, {"gpu_get_tex_repeat_ext", 1}, {"gpu_get_tex_mip_filter", 0},
    {"gpu_get_tex_mip_filter_ext", 1}, {"gpu_get_tex_mip_bias", 0}, {"gpu_get_tex_mip_bias_ext", 1},
    {"gpu_get_tex_min_mip", 0}, {"gpu_get_tex_min_mip_ext", 1}, {"gpu_get_tex_max_mip", 0},
    {"gpu_get_tex_max_mip_ext", 1}, {"gpu_get_tex_max_aniso", 0}, {"gpu_get_tex_max_aniso_ext", 1},
    {"gpu_get_tex_mip_enable", 0}, {"gpu_get_tex_mip_enable_ext", 1}, {"gpu_set_blendenable", 1},
    {"gpu_set_ztestenable", 1}, {"gpu_set_zwriteenable", 1}, {"gpu_set_zfunc", 1}, {"gpu_set_cullmode", 1},
    {"gpu_set_alphatestenable", 1}, {"gpu_set_alphatestref", 1}, {"gpu_set_depth", 1}, {"gpu_set_fog", -1},
    {"gpu_set_blendmode", 1}, {"gpu_set_blendmode_ext", -1}, {"gpu_set_blendmode_ext_sepalpha", -1},
    {"gpu_set_blendequation", 1}, {"gpu_set_blendequation_sepalpha", 2}, {"gpu_set_colorwriteenable", -1},
    {"gpu_set_colourwriteenable", -1}, {"gpu_set_texfilter", 1}, {"gpu_set_tex_filter", 1},
    {"gpu_set_texfilter_ext", 2}, {"gpu_set_tex_filter_ext", 2}, {"gpu_set_texrepeat", 1},
    {"gpu_set_tex_repeat", 1}, {"gpu_set_texrepeat_ext", 2}, {"gpu_set_tex_repeat_ext", 2},
    {"gpu_set_tex_mip_filter", 1}, {"gpu_set_tex_mip_filter_ext", 2}, {"gpu_set_tex_mip_bias", 1},
    {"gpu_set_tex_mip_bias_ext", 2}, {"gpu_set_tex_min_mip", 1}, {"gpu_set_tex_min_mip_ext", 2},
    {"gpu_set_tex_max_mip", 1}, {"gpu_set_tex_max_mip_ext", 2}, {"gpu_set_tex_max_aniso", 1},
    {"gpu_set_tex_max_aniso_ext", 2}, {"gpu_set_tex_mip_enable", 1}, {"gpu_set_tex_mip_enable_ext", 2},
    {"gpu_push_state", 0}, {"gpu_pop_state", 0}, {"gpu_get_state", 0}, {"gpu_set_state", 1},
    // lights
    {"draw_light_define_ambient", 1}, {"draw_light_define_direction", 5}, {"draw_light_define_point", 6},
    {"draw_light_enable", 2}, {"draw_set_lighting", 1}, {"draw_light_get_ambient", 0}, {"draw_light_get", 1},
    {"draw_get_lighting", 0},
};

constexpr BuiltinRow k_vertex_format[] = {
    {"vertex_format_begin", 0}, {"vertex_format_add_position", 0}, {"vertex_format_add_position_3d", 0},
    {"vertex_format_add_colour", 0}, {"vertex_format_add_color", 0}, {"vertex_format_add_normal", 0},
    {"vertex_format_add_texcoord", 0}, {"vertex_format_add_textcoord", 0}, {"vertex_format_add_custom", 2},
    {"vertex_format_end", 0}, {"vertex_format_delete", 1}, {"vertex_format_get_info", 1},
};

}  // namespace

BuiltinRowList BuiltinRows_Graphics() { return {k_graphics, int32_t(std::size(k_graphics))}; }
BuiltinRowList BuiltinRows_Camera() { return {k_camera, int32_t(std::size(k_camera))}; }
BuiltinRowList BuiltinRows_Graphics3D() { return {k_graphics3d, int32_t(std::size(k_graphics3d))}; }
BuiltinRowList BuiltinRows_VertexFormat() { return {k_vertex_format, int32_t(std::size(k_vertex_format))}; }
