// The particle, time-source, sound and physics groups.
// This file is a table: each list holds one registrar's rows in registration order, which
// decides the built-ins' indices, with the argument counts the registry records (-1 any).
#include "engine/script/builtin_rows_lists.h"

#include <iterator>

namespace {

constexpr BuiltinRow k_particle[] = {
    {"part_type_create", 0}, {"part_type_destroy", 1}, {"part_type_exists", 1}, {"part_type_clear", 1},
    {"part_type_shape", 2}, {"part_type_sprite", 5}, {"part_type_subimage", 2}, {"part_type_size", 5},
    {"part_type_size_x", 5}, {"part_type_size_y", 5}, {"part_type_scale", 3}, {"part_type_life", 3},
    {"part_type_step", 3}, {"part_type_death", 3}, {"part_type_speed", 5}, {"part_type_direction", 5},
    {"part_type_orientation", 6}, {"part_type_gravity", 3}, {"part_type_color_mix", 3},
    {"part_type_color_rgb", 7}, {"part_type_color_hsv", 7}, {"part_type_color1", 2}, {"part_type_color2", 3},
    {"part_type_color3", 4}, {"part_type_colour_mix", 3}, {"part_type_colour_rgb", 7},
    {"part_type_colour_hsv", 7}, {"part_type_colour1", 2}, {"part_type_colour2", 3}, {"part_type_colour3", 4},
    {"part_type_alpha1", 2}, {"part_type_alpha2", 3}, {"part_type_alpha3", 4}, {"part_type_blend", 2},
    {"particle_get_info", 1}, {"particle_exists", 1}, {"part_system_create", -1}, {"part_system_destroy", 1},
    {"part_system_exists", 1}, {"part_system_clear", 1}, {"part_system_draw_order", 2},
    {"part_system_depth", 2}, {"part_system_color", 3}, {"part_system_colour", 3}, {"part_system_position", 3},
    {"part_system_angle", 2}, {"part_system_automatic_update", 2}, {"part_system_automatic_draw", 2},
    {"part_system_update", 1}, {"part_system_drawit", 1}, {"part_system_create_layer", -1},
    {"part_system_get_layer", 1}, {"part_system_layer", 2}, {"part_system_global_space", 2},
    {"part_system_get_info", 1}, {"part_particles_create", 5}, {"part_particles_create_color", 6},
    {"part_particles_create_colour", 6}, {"part_particles_burst", 4}, {"part_particles_clear", 1},
    {"part_particles_count", 1}, {"part_emitter_create", 1}, {"part_emitter_destroy", 2},
    {"part_emitter_destroy_all", 1}, {"part_emitter_enable", 3}, {"part_emitter_exists", 2},
    {"part_emitter_clear", 2}, {"part_emitter_region", 8}, {"part_emitter_burst", 4},
    {"part_emitter_stream", 4}, {"part_emitter_delay", 5}, {"part_emitter_interval", 5},
    {"part_emitter_relative", 3}, {"effect_create_below", 5}, {"effect_create_above", 5},
    {"effect_create_layer", 6}, {"effect_create_depth", 6}, {"effect_clear", 0},
};

constexpr BuiltinRow k_time_source[] = {
    {"time_source_create", -1}, {"time_source_destroy", -1}, {"time_source_start", 1}, {"time_source_stop", 1},
    {"time_source_pause", 1}, {"time_source_resume", 1}, {"time_source_reset", 1},
    {"time_source_reconfigure", -1}, {"time_source_get_period", 1}, {"time_source_get_reps_completed", 1},
    {"time_source_get_reps_remaining", 1}, {"time_source_get_units", 1}, {"time_source_get_time_remaining", 1},
    {"time_source_get_state", 1}, {"time_source_get_parent", 1}, {"time_source_get_children", 1},
    {"time_source_exists", 1}, {"time_seconds_to_bpm", 1}, {"time_bpm_to_seconds", 1}, {"call_later", -1},
    {"call_cancel", 1},
};

constexpr BuiltinRow k_sound[] = {
    {"audio_listener_position", 3}, {"audio_listener_velocity", 3}, {"audio_listener_orientation", 6},
    {"audio_emitter_create", 0}, {"audio_emitter_free", 1}, {"audio_emitter_exists", 1},
    {"audio_emitter_get_x", 1}, {"audio_emitter_get_y", 1}, {"audio_emitter_get_z", 1},
    {"audio_emitter_position", 4}, {"audio_emitter_get_vx", 1}, {"audio_emitter_get_vy", 1},
    {"audio_emitter_get_vz", 1}, {"audio_emitter_velocity", 4}, {"audio_emitter_falloff", 4},
    {"audio_emitter_get_gain", 1}, {"audio_emitter_gain", 2}, {"audio_emitter_get_pitch", 1},
    {"audio_emitter_pitch", 2}, {"audio_emitter_get_listener_mask", 1}, {"audio_emitter_set_listener_mask", 2},
    {"audio_emitter_get_bus", 1}, {"audio_emitter_bus", 2}, {"audio_system", 0}, {"audio_play_sound", -1},
    {"audio_play_sound_on", -1}, {"audio_play_sound_at", -1}, {"audio_play_sound_ext", 1},
    {"audio_falloff_set_model", 1}, {"audio_stop_sound", 1}, {"audio_pause_sound", 1},
    {"audio_resume_sound", 1}, {"audio_pause_all", 0}, {"audio_resume_all", 0}, {"audio_is_playing", 1},
    {"audio_is_paused", 1}, {"audio_exists", 1}, {"audio_system_is_available", 0},
    {"audio_system_is_initialised", 0}, {"audio_sound_is_playable", 1}, {"audio_master_gain", 1},
    {"audio_get_type", 1}, {"audio_channel_num", 1}, {"audio_play_music", 2}, {"audio_stop_music", 0},
    {"audio_pause_music", 0}, {"audio_resume_music", 0}, {"audio_music_is_playing", 0},
    {"audio_music_gain", 2}, {"audio_sound_gain", 3}, {"audio_sound_pitch", 2}, {"audio_stop_all", 0},
    {"audio_sound_length", 1}, {"audio_listener_set_position", 4}, {"audio_listener_set_velocity", 4},
    {"audio_listener_set_orientation", 7}, {"audio_listener_get_data", 1}, {"audio_set_master_gain", 2},
    {"audio_get_master_gain", 1}, {"audio_sound_get_gain", 1}, {"audio_sound_get_pitch", 1},
    {"audio_get_name", 1}, {"audio_sound_set_track_position", 2}, {"audio_sound_get_track_position", 1},
    {"audio_sound_loop", 2}, {"audio_sound_get_loop", 1}, {"audio_sound_loop_start", 2},
    {"audio_sound_get_loop_start", 1}, {"audio_sound_loop_end", 2}, {"audio_sound_get_loop_end", 1},
    {"audio_group_load", 1}, {"audio_group_unload", 1}, {"audio_group_is_loaded", 1},
    {"audio_group_load_progress", 1}, {"audio_group_name", 1}, {"audio_group_stop_all", 1},
    {"audio_group_set_gain", 3}, {"audio_group_get_gain", 1}, {"audio_group_get_assets", 1},
    {"audio_sound_get_audio_group", 1}, {"audio_create_buffer_sound", 6}, {"audio_free_buffer_sound", 1},
    {"audio_create_play_queue", 3}, {"audio_free_play_queue", 0}, {"audio_queue_sound", 4},
    {"audio_start_recording", 1}, {"audio_stop_recording", 1}, {"audio_get_recorder_count", 0},
    {"audio_get_recorder_info", 1}, {"audio_sound_get_listener_mask", 1}, {"audio_sound_set_listener_mask", 2},
    {"audio_get_listener_mask", 0}, {"audio_set_listener_mask", 1}, {"audio_get_listener_info", 0},
    {"audio_get_listener_count", 0}, {"audio_create_sync_group", 1}, {"audio_destroy_sync_group", 1},
    {"audio_play_in_sync_group", 4}, {"audio_start_sync_group", 1}, {"audio_pause_sync_group", 1},
    {"audio_resume_sync_group", 1}, {"audio_stop_sync_group", 1}, {"audio_sync_group_get_track_pos", 1},
    {"audio_sync_group_debug", 1}, {"audio_sync_group_is_playing", 1}, {"audio_sync_group_is_paused", 1},
    {"audio_create_stream", 1}, {"audio_destroy_stream", 1}, {"audio_bus_create", 0},
    {"audio_effect_create", -1}, {"audio_bus_get_emitters", 1}, {"audio_bus_clear_emitters", 1},
    {"audio_debug", 1}, {"lin_to_db", 1}, {"db_to_lin", 1},
};

constexpr BuiltinRow k_physics[] = {
    {"physics_world_create", 1}, {"physics_world_gravity", 2}, {"physics_world_update_speed", 1},
    {"physics_world_update_iterations", 1}, {"physics_world_draw_debug", 1}, {"physics_pause_enable", 1},
    {"physics_fixture_create", 0}, {"physics_fixture_set_kinematic", 1}, {"physics_fixture_set_awake", 2},
    {"physics_fixture_set_density", 2}, {"physics_fixture_set_restitution", 2},
    {"physics_fixture_set_friction", 2}, {"physics_fixture_set_collision_group", 2},
    {"physics_fixture_set_sensor", 2}, {"physics_fixture_set_linear_damping", 2},
    {"physics_fixture_set_angular_damping", 2}, {"physics_fixture_set_circle_shape", 2},
    {"physics_fixture_set_box_shape", 3}, {"physics_fixture_set_edge_shape", 5},
    {"physics_fixture_set_polygon_shape", 1}, {"physics_fixture_set_chain_shape", 2},
    {"physics_fixture_add_point", 3}, {"physics_fixture_bind", 2}, {"physics_fixture_bind_ext", 4},
    {"physics_fixture_delete", 1}, {"physics_apply_force", 4}, {"physics_apply_impulse", 4},
    {"physics_apply_angular_impulse", 1}, {"physics_apply_local_force", 4}, {"physics_apply_local_impulse", 4},
    {"physics_apply_torque", 1}, {"physics_mass_properties", 4}, {"physics_draw_debug", 0},
    {"physics_test_overlap", 4}, {"physics_remove_fixture", 2}, {"physics_get_friction", 1},
    {"physics_get_density", 1}, {"physics_get_restitution", 1}, {"physics_set_friction", 2},
    {"physics_set_density", 2}, {"physics_set_restitution", 2}, {"physics_joint_distance_create", 7},
    {"physics_joint_rope_create", 8}, {"physics_joint_revolute_create", 11},
    {"physics_joint_prismatic_create", 13}, {"physics_joint_pulley_create", 12},
    {"physics_joint_wheel_create", 12}, {"physics_joint_gear_create", 5}, {"physics_joint_weld_create", 8},
    {"physics_joint_friction_create", 7}, {"physics_joint_enable_motor", 2}, {"physics_joint_get_value", 2},
    {"physics_joint_set_value", 3}, {"physics_joint_delete", 1}, {"physics_particle_create", 8},
    {"physics_particle_delete", 1}, {"physics_particle_delete_region_circle", 3},
    {"physics_particle_delete_region_box", 4}, {"physics_particle_delete_region_poly", 1},
    {"physics_particle_set_flags", 2}, {"physics_particle_set_category_flags", 2},
    {"physics_particle_draw", 4}, {"physics_particle_draw_ext", 9}, {"physics_particle_count", 0},
    {"physics_particle_get_data", 2}, {"physics_particle_get_data_particle", 3},
    {"physics_particle_group_begin", 12}, {"physics_particle_group_circle", 2},
    {"physics_particle_group_box", 3}, {"physics_particle_group_polygon", 1},
    {"physics_particle_group_add_point", 3}, {"physics_particle_group_end", 0},
    {"physics_particle_group_join", 2}, {"physics_particle_group_delete", 1},
    {"physics_particle_group_count", 1}, {"physics_particle_group_get_data", 3},
    {"physics_particle_group_get_mass", 1}, {"physics_particle_group_get_inertia", 1},
    {"physics_particle_group_get_centre_x", 1}, {"physics_particle_group_get_centre_y", 1},
    {"physics_particle_group_get_vel_x", 1}, {"physics_particle_group_get_vel_y", 1},
    {"physics_particle_group_get_ang_vel", 1}, {"physics_particle_group_get_x", 1},
    {"physics_particle_group_get_y", 1}, {"physics_particle_group_get_angle", 1},
    {"physics_particle_set_group_flags", 2}, {"physics_particle_get_group_flags", 1},
    {"physics_particle_get_max_count", 0}, {"physics_particle_get_radius", 0},
    {"physics_particle_get_density", 0}, {"physics_particle_get_damping", 0},
    {"physics_particle_get_gravity_scale", 0}, {"physics_particle_set_max_count", 1},
    {"physics_particle_set_radius", 1}, {"physics_particle_set_density", 1},
    {"physics_particle_set_damping", 1}, {"physics_particle_set_gravity_scale", 1},
};

}  // namespace

BuiltinRowList BuiltinRows_Particle() { return {k_particle, int32_t(std::size(k_particle))}; }
BuiltinRowList BuiltinRows_TimeSource() { return {k_time_source, int32_t(std::size(k_time_source))}; }
BuiltinRowList BuiltinRows_Sound() { return {k_sound, int32_t(std::size(k_sound))}; }
BuiltinRowList BuiltinRows_Physics() { return {k_physics, int32_t(std::size(k_physics))}; }
