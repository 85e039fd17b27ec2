// The game group: motion, paths, planning, collisions, instances, rooms, saves and geometry.
// This file is a table: each list holds one registrar's rows in registration order, which
// decides the built-ins' indices, with the argument counts the registry records (-1 any).
#include "engine/script/builtin_rows_lists.h"

#include <iterator>

namespace {

constexpr BuiltinRow k_game[] = {
    // motion
    {"move_random", 2}, {"move_snap", 2}, {"move_towards_point", 3}, {"move_contact_solid", 2},
    {"move_contact_all", 2}, {"move_outside_solid", 2}, {"move_outside_all", 2}, {"move_and_collide", 5},
    {"move_bounce_solid", 1}, {"move_bounce_all", 1}, {"move_wrap", 3}, {"motion_set", 2}, {"motion_add", 2},
    // places and distances
    {"place_free", 2}, {"place_empty", 2}, {"place_meeting", 3}, {"place_snapped", 2},
    {"distance_to_point", 2}, {"distance_to_object", 1},
    // paths
    {"path_start", 4}, {"path_end", 0},
    // motion planning: linear and potential, then the grid
    {"mp_linear_step", 4}, {"mp_linear_path", 5}, {"mp_linear_step_object", 4}, {"mp_linear_path_object", 5},
    {"mp_potential_settings", 4}, {"mp_potential_step", 4}, {"mp_potential_path", 6},
    {"mp_potential_step_object", 4}, {"mp_potential_path_object", 6}, {"mp_grid_create", 6},
    {"mp_grid_destroy", 1}, {"mp_grid_clear_all", 1}, {"mp_grid_clear_cell", 3},
    {"mp_grid_clear_rectangle", 5}, {"mp_grid_add_cell", 3}, {"mp_grid_get_cell", 3},
    {"mp_grid_add_rectangle", 5}, {"mp_grid_add_instances", 3}, {"mp_grid_path", 7}, {"mp_grid_draw", 1},
    {"mp_grid_to_ds_grid", 1},
    // collisions and position queries
    {"collision_point", 5}, {"collision_point_list", 7}, {"collision_rectangle", 7},
    {"collision_rectangle_list", 9}, {"collision_circle", 6}, {"collision_circle_list", 8},
    {"collision_ellipse", 7}, {"collision_ellipse_list", 9}, {"collision_line", 7}, {"collision_line_list", 9},
    {"instance_position", 3}, {"instance_position_list", 4}, {"instance_place", 3}, {"instance_place_list", 5},
    {"position_empty", 2}, {"position_meeting", 3},
    // instance commands, activation and deactivation
    {"instance_find", 2}, {"instance_exists", 1}, {"instance_number", 1}, {"instance_nearest", 3},
    {"instance_furthest", 3}, {"instance_create_depth", 4}, {"instance_create_layer", 4}, {"instance_copy", 1},
    {"instance_change", 2}, {"instance_destroy", -1}, {"position_destroy", 2}, {"position_change", 4},
    {"instance_id_get", 1}, {"instance_deactivate_all", 1}, {"instance_deactivate_object", 1},
    {"instance_deactivate_region", 6}, {"instance_activate_all", 0}, {"instance_activate_object", 1},
    {"instance_activate_region", 5},
    // rooms, game and timing
    {"room_goto", 1}, {"room_goto_previous", 0}, {"room_goto_next", 0}, {"room_previous", 1}, {"room_next", 1},
    {"room_restart", 0}, {"game_end", -1}, {"game_restart", 0}, {"game_change", 2}, {"sleep", 1},
    {"scheduler_resolution_set", 1}, {"scheduler_resolution_get", 0},
    // saved games
    {"game_load", 1}, {"game_save", 1}, {"game_save_buffer", 1}, {"game_load_buffer", 1},
    // point and rectangle tests
    {"point_in_rectangle", 6}, {"point_in_triangle", 8}, {"point_in_circle", 5}, {"rectangle_in_rectangle", 8},
    {"rectangle_in_triangle", 10}, {"rectangle_in_circle", 7},
};

}  // namespace

BuiltinRowList BuiltinRows_Game() { return {k_game, int32_t(std::size(k_game))}; }
