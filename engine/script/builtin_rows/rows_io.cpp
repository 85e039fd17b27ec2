// The file, interaction, data-structure, gamepad and buffer groups.
// This file is a table: each list holds one registrar's rows in registration order, which
// decides the built-ins' indices, with the argument counts the registry records (-1 any).
#include "engine/script/builtin_rows_lists.h"

#include <iterator>

namespace {

constexpr BuiltinRow k_file[] = {
    {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_position", 1},
    {"file_bin_size", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
    {"file_text_open_from_string", 1}, {"file_text_open_read", 1}, {"file_text_open_write", 1},
    {"file_text_open_append", 1}, {"file_text_close", 1}, {"file_text_read_string", 1},
    {"file_text_read_real", 1}, {"file_text_readln", 1}, {"file_text_eof", 1}, {"file_text_eoln", 1},
    {"file_text_write_string", 2}, {"file_text_write_real", 2}, {"file_text_writeln", 1}, {"file_exists", 1},
    {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1}, {"directory_create", 1},
    {"directory_destroy", 1}, {"file_find_first", 2}, {"file_find_next", 0}, {"file_find_close", 0},
    {"file_attributes", 2}, {"filename_name", 1}, {"filename_path", 1}, {"filename_dir", 1},
    {"filename_drive", 1}, {"filename_ext", 1}, {"filename_change_ext", 2}, {"parameter_count", 0},
    {"parameter_string", 1}, {"environment_get_variable", 1}, {"ini_open_from_string", 1}, {"ini_open", 1},
    {"ini_close", 0}, {"ini_read_string", 3}, {"ini_read_real", 3}, {"ini_write_string", 3},
    {"ini_write_real", 3}, {"ini_key_exists", 2}, {"ini_section_exists", 1}, {"ini_key_delete", 2},
    {"ini_section_delete", 1}, {"http_post_string", 2}, {"http_get", 1}, {"http_get_file", 2},
    {"http_request", 4}, {"http_get_request_crossorigin", 0}, {"http_set_request_crossorigin", 1},
    {"json_encode", -1}, {"json_decode", 1}, {"json_stringify", -1}, {"json_parse", 1}, {"zip_unzip", 2},
    {"zip_unzip_async", 2}, {"zip_create", -1}, {"zip_add_file", 3}, {"zip_save", 2}, {"load_csv", 1},
};

constexpr BuiltinRow k_interaction[] = {
    // dialogs
    {"show_message", 1}, {"show_question", 1}, {"get_string", 2}, {"get_integer", 2},
    {"show_message_async", 1}, {"show_question_async", 1}, {"get_string_async", 2}, {"get_integer_async", 2},
    {"get_login_async", 2}, {"show_error", 2}, {"show_info", 0}, {"load_info", 1},
    // high scores
    {"highscore_add", 2}, {"highscore_clear", 0}, {"highscore_name", 1}, {"highscore_value", 1},
    {"draw_highscore", 4},
    // file dialogs
    {"get_open_filename", 2}, {"get_open_filename_ext", 4}, {"get_save_filename", 2},
    {"get_save_filename_ext", 4},
    // keyboard and mouse
    {"keyboard_check", 1}, {"keyboard_check_pressed", 1}, {"keyboard_check_released", 1},
    {"keyboard_check_direct", 1}, {"keyboard_get_numlock", 0}, {"keyboard_set_numlock", 1},
    {"keyboard_key_press", 1}, {"keyboard_key_release", 1}, {"keyboard_set_map", 2}, {"keyboard_get_map", 1},
    {"keyboard_unset_map", 0}, {"keyboard_clear", 1}, {"mouse_check_button", 1},
    {"mouse_check_button_pressed", 1}, {"mouse_check_button_released", 1}, {"mouse_wheel_up", 0},
    {"mouse_wheel_down", 0}, {"mouse_clear", 1}, {"io_clear", 0}, {"device_mouse_dbclick_enable", 0},
    {"browser_input_capture", 1}, {"keyboard_virtual_show", 4}, {"keyboard_virtual_hide", 0},
    {"keyboard_virtual_status", 0}, {"keyboard_virtual_height", 0},
    // gestures: setters, then getters
    {"gesture_drag_time", 1}, {"gesture_drag_distance", 1}, {"gesture_flick_speed", 1},
    {"gesture_double_tap_time", 1}, {"gesture_double_tap_distance", 1}, {"gesture_pinch_distance", 1},
    {"gesture_pinch_angle_towards", 1}, {"gesture_pinch_angle_away", 1}, {"gesture_rotate_angle", 1},
    {"gesture_rotate_time", 1}, {"gesture_tap_count", 1}, {"gesture_get_drag_time", 0},
    {"gesture_get_drag_distance", 0}, {"gesture_get_flick_speed", 0}, {"gesture_get_double_tap_time", 0},
    {"gesture_get_double_tap_distance", 0}, {"gesture_get_pinch_distance", 0},
    {"gesture_get_pinch_angle_towards", 0}, {"gesture_get_pinch_angle_away", 0},
    {"gesture_get_rotate_angle", 0}, {"gesture_get_rotate_time", 0}, {"gesture_get_tap_count", 0},
};

constexpr BuiltinRow k_ds[] = {
    {"ds_set_precision", 1}, {"ds_exists", 2}, {"ds_stack_create", 0}, {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1}, {"ds_stack_copy", 2}, {"ds_stack_size", 1}, {"ds_stack_empty", 1},
    {"ds_stack_push", -1}, {"ds_stack_pop", 1}, {"ds_stack_top", 1}, {"ds_stack_write", 1},
    {"ds_stack_read", 2}, {"ds_queue_create", 0}, {"ds_queue_destroy", 1}, {"ds_queue_clear", 1},
    {"ds_queue_copy", 2}, {"ds_queue_size", 1}, {"ds_queue_empty", 1}, {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1}, {"ds_queue_head", 1}, {"ds_queue_tail", 1}, {"ds_queue_write", 1},
    {"ds_queue_read", 2}, {"ds_list_create", 0}, {"ds_list_destroy", 1}, {"ds_list_clear", 1},
    {"ds_list_copy", 2}, {"ds_list_size", 1}, {"ds_list_empty", 1}, {"ds_list_add", -1}, {"ds_list_insert", 3},
    {"ds_list_replace", 3}, {"ds_list_delete", 2}, {"ds_list_find_index", 2}, {"ds_list_find_value", 2},
    {"ds_list_is_map", 2}, {"ds_list_is_list", 2}, {"ds_list_mark_as_list", 2}, {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2}, {"ds_list_shuffle", 1}, {"ds_list_write", 1}, {"ds_list_read", 2}, {"ds_list_set", 3},
    {"ds_list_set_post", 3}, {"ds_list_set_pre", 3}, {"ds_map_create", 0}, {"ds_map_destroy", 1},
    {"ds_map_clear", 1}, {"ds_map_copy", 2}, {"ds_map_size", 1}, {"ds_map_empty", 1}, {"ds_map_add", 3},
    {"ds_map_set", 3}, {"ds_map_set_pre", 3}, {"ds_map_set_post", 3}, {"ds_map_add_list", 3},
    {"ds_map_add_map", 3}, {"ds_map_replace", 3}, {"ds_map_replace_list", 3}, {"ds_map_replace_map", 3},
    {"ds_map_delete", 2}, {"ds_map_exists", 2}, {"ds_map_keys_to_array", -1}, {"ds_map_values_to_array", -1},
    {"ds_map_find_value", 2}, {"ds_map_is_map", 2}, {"ds_map_is_list", 2}, {"ds_map_find_previous", 2},
    {"ds_map_find_next", 2}, {"ds_map_find_first", 1}, {"ds_map_find_last", 1}, {"ds_map_write", 1},
    {"ds_map_read", 2}, {"ds_map_secure_save", 2}, {"ds_map_secure_load", 1}, {"ds_map_secure_load_buffer", 1},
    {"ds_map_secure_save_buffer", 2}, {"ds_priority_create", 0}, {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1}, {"ds_priority_copy", 2}, {"ds_priority_size", 1}, {"ds_priority_empty", 1},
    {"ds_priority_add", 3}, {"ds_priority_change_priority", 3}, {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2}, {"ds_priority_delete_min", 1}, {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1}, {"ds_priority_find_max", 1}, {"ds_priority_write", 1},
    {"ds_priority_read", 2}, {"ds_grid_create", 2}, {"ds_grid_destroy", 1}, {"ds_grid_copy", 2},
    {"ds_grid_resize", 3}, {"ds_grid_width", 1}, {"ds_grid_height", 1}, {"ds_grid_clear", 2},
    {"ds_grid_set", 4}, {"ds_grid_set_pre", 4}, {"ds_grid_set_post", 4}, {"ds_grid_add", 4},
    {"ds_grid_multiply", 4}, {"ds_grid_set_region", 6}, {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5}, {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5}, {"ds_grid_set_grid_region", 8}, {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8}, {"ds_grid_get", 3}, {"ds_grid_get_sum", 5}, {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5}, {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4}, {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4}, {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6}, {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5}, {"ds_grid_value_disk_y", 5}, {"ds_grid_shuffle", 1}, {"ds_grid_write", 1},
    {"ds_grid_read", 2}, {"ds_grid_sort", 3}, {"ds_grid_to_mp_grid", -1},
};

constexpr BuiltinRow k_gamepad[] = {
    {"gamepad_is_supported", 0}, {"gamepad_get_device_count", 0}, {"gamepad_is_connected", 1},
    {"gamepad_get_description", 1}, {"gamepad_get_button_threshold", 1}, {"gamepad_set_button_threshold", 2},
    {"gamepad_get_axis_deadzone", 1}, {"gamepad_set_axis_deadzone", 2}, {"gamepad_button_count", 1},
    {"gamepad_button_check", 2}, {"gamepad_button_check_pressed", 2}, {"gamepad_button_check_released", 2},
    {"gamepad_button_value", 2}, {"gamepad_axis_count", 1}, {"gamepad_axis_value", 2},
    {"gamepad_hat_value", 2}, {"gamepad_hat_count", 1}, {"gamepad_remove_mapping", 1},
    {"gamepad_test_mapping", 2}, {"gamepad_get_mapping", 1}, {"gamepad_get_guid", 1},
    {"gamepad_set_vibration", 3}, {"gamepad_enumerate", 0}, {"gamepad_add_hardware_mapping_from_string", 1},
    {"gamepad_add_hardware_mapping_from_file", 1}, {"gamepad_get_hardware_mappings", 0},
    {"gamepad_set_color", 2}, {"gamepad_set_colour", 2}, {"gamepad_set_option", 3}, {"gamepad_get_option", 2},
};

constexpr BuiltinRow k_buffer[] = {
    {"buffer_create", 3}, {"buffer_delete", 1}, {"buffer_write", 3}, {"buffer_read", 2}, {"buffer_poke", 4},
    {"buffer_peek", 3}, {"buffer_seek", 3}, {"buffer_save", 2}, {"buffer_save_ext", 4}, {"buffer_load", 1},
    {"buffer_load_ext", 3}, {"buffer_load_partial", 5}, {"buffer_save_async", 4}, {"buffer_load_async", 4},
    {"buffer_async_group_begin", 1}, {"buffer_async_group_end", 0}, {"buffer_async_group_option", 2},
    {"buffer_copy", 5}, {"buffer_copy_stride", 8}, {"buffer_exists", 1}, {"buffer_get_type", 1},
    {"buffer_get_alignment", 1}, {"buffer_fill", 5}, {"buffer_get_size", 1}, {"buffer_tell", 1},
    {"buffer_resize", 2}, {"buffer_md5", 3}, {"buffer_sha1", 3}, {"buffer_crc32", 3},
    {"buffer_base64_encode", 3}, {"buffer_base64_decode", 1}, {"buffer_base64_decode_ext", 3},
    {"buffer_sizeof", 1}, {"buffer_get_address", 1}, {"buffer_get_surface", 3}, {"buffer_set_surface", 3},
    {"buffer_set_used_size", 2}, {"buffer_create_from_vertex_buffer", 3},
    {"buffer_create_from_vertex_buffer_ext", 5}, {"buffer_copy_from_vertex_buffer", 5}, {"buffer_compress", 3},
    {"buffer_decompress", 1},
};

}  // namespace

BuiltinRowList BuiltinRows_File() { return {k_file, int32_t(std::size(k_file))}; }
BuiltinRowList BuiltinRows_Interaction() { return {k_interaction, int32_t(std::size(k_interaction))}; }
BuiltinRowList BuiltinRows_Ds() { return {k_ds, int32_t(std::size(k_ds))}; }
BuiltinRowList BuiltinRows_Gamepad() { return {k_gamepad, int32_t(std::size(k_gamepad))}; }
BuiltinRowList BuiltinRows_Buffer() { return {k_buffer, int32_t(std::size(k_buffer))}; }
