// The resource group's registrar: its names in their fixed order (which decides the built-ins'
// indices) and the functions areas supply for them. Like the graphics group's, the list is one
// table on purpose: splitting it would scatter the one order it exists to keep.
#include "engine/script/resource_registrar.h"

#include <cstring>

namespace {

const char* const k_names[] = {
    // sprites (font_set_cache_size keeps its place among the sprite cache rows)
    "sprite_exists", "sprite_get_name", "sprite_get_number", "sprite_get_width", "sprite_get_height",
    "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode", "sprite_get_bbox_left",
    "sprite_get_bbox_right", "sprite_get_bbox_top", "sprite_get_bbox_bottom", "sprite_collision_mask",
    "sprite_set_cache_size", "sprite_set_cache_size_ext", "font_set_cache_size", "sprite_get_tpe",
    "sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_bbox", "sprite_set_alpha_from_sprite",
    "sprite_add", "sprite_add_ext", "sprite_create_from_surface", "sprite_add_from_surface", "sprite_replace",
    "sprite_save_strip", "sprite_delete", "sprite_duplicate", "sprite_assign", "sprite_merge", "sprite_save",
    "sprite_prefetch", "sprite_prefetch_multi", "sprite_flush", "sprite_flush_multi", "sprite_set_speed",
    "sprite_get_speed_type", "sprite_get_speed", "sprite_get_nineslice", "sprite_set_nineslice",
    "sprite_nineslice_create",
    // textures and texture groups
    "texture_is_ready", "texture_prefetch", "texture_flush", "texturegroup_get_textures",
    "texturegroup_get_sprites", "texturegroup_get_fonts", "texturegroup_get_tilesets",
    "texturegroup_get_names", "texturegroup_load", "texturegroup_unload", "texturegroup_get_status",
    "texturegroup_set_mode", "texture_debug_messages",
    // fonts
    "font_exists", "font_get_name", "font_get_fontname", "font_get_size", "font_get_bold", "font_get_italic",
    "font_get_first", "font_get_last", "font_add_enable_aa", "font_add_get_enable_aa", "font_add",
    "font_add_sprite", "font_add_sprite_ext", "font_replace_sprite", "font_replace_sprite_ext", "font_delete",
    // scripts
    "script_exists", "script_get_name", "script_execute", "script_execute_ext",
    // paths
    "path_exists", "path_get_name", "path_get_length", "path_get_kind", "path_get_closed",
    "path_get_precision", "path_get_number", "path_get_point_x", "path_get_point_y", "path_get_point_speed",
    "path_get_x", "path_get_y", "path_get_speed", "path_set_kind", "path_set_closed", "path_set_precision",
    "path_add", "path_duplicate", "path_assign", "path_append", "path_delete", "path_add_point",
    "path_insert_point", "path_change_point", "path_delete_point", "path_clear_points", "path_reverse",
    "path_mirror", "path_flip", "path_rotate", "path_rescale", "path_shift",
    // timelines
    "timeline_exists", "timeline_get_name", "timeline_add", "timeline_delete", "timeline_moment_clear",
    "timeline_clear", "timeline_moment_add_script", "timeline_size", "timeline_max_moment",
    // objects
    "object_exists", "object_get_name", "object_get_sprite", "object_get_solid", "object_get_visible",
    "object_get_persistent", "object_get_mask", "object_get_parent", "object_get_physics",
    "object_is_ancestor", "object_set_sprite", "object_set_solid", "object_set_visible",
    "object_set_persistent", "object_set_mask",
    // rooms
    "room_exists", "room_get_name", "room_get_info", "room_set_width", "room_set_height",
    "room_set_persistent", "room_set_background_color", "room_set_background_colour", "room_set_viewport",
    "room_get_viewport", "room_set_view_enabled", "room_add", "room_duplicate", "room_assign",
    "room_instance_add", "room_instance_clear", "room_get_camera", "room_set_camera",
    // asset lookup
    "asset_get_index", "asset_get_type", "asset_get_ids",
    // animation curves and sequences
    "animcurve_get", "animcurve_get_channel", "animcurve_get_channel_index", "animcurve_channel_evaluate",
    "sequence_create", "sequence_destroy", "sequence_get", "sequence_exists", "animcurve_create",
    "animcurve_destroy", "animcurve_exists", "animcurve_channel_new", "animcurve_point_new",
    "sequence_keyframe_new", "sequence_keyframedata_new", "sequence_track_new", "sequence_get_objects",
    "sequence_instance_override_object",
    // effects
    "fx_create", "fx_get_name", "fx_get_parameter_names", "fx_get_parameter", "fx_get_parameters",
    "fx_get_single_layer", "fx_set_parameter", "fx_set_parameters", "fx_set_single_layer", "layer_set_fx",
    "layer_get_fx", "layer_clear_fx", "layer_enable_fx", "layer_fx_is_enabled",
    // tags
    "tag_get_asset_ids", "tag_get_assets", "asset_get_tags", "asset_add_tags", "asset_remove_tags",
    "asset_has_tags", "asset_has_any_tag", "asset_clear_tags",
};
constexpr int32_t k_name_count = int32_t(sizeof(k_names) / sizeof(k_names[0]));
static_assert(k_name_count == 192, "the resource group registers 192 built-ins");

struct Supplied {
    BuiltinFn function = nullptr;
    int32_t argc = 0;
};
Supplied g_supplied[k_name_count];

int32_t RowOf(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < k_name_count; ++i)
        if (std::strcmp(k_names[i], name) == 0) return i;
    return -1;
}

}  // namespace

const char* const* Resource_BuiltinNames(int32_t* count)
{
    if (count) *count = k_name_count;
    return k_names;
}

bool Resource_ProvideBuiltin(const char* name, BuiltinFn function, int32_t argc)
{
    const int32_t row = RowOf(name);
    if (row < 0) return false;
    g_supplied[row] = {function, argc};
    return true;
}

BuiltinFn Resource_ProvidedBuiltin(const char* name)
{
    const int32_t row = RowOf(name);
    return row < 0 ? nullptr : g_supplied[row].function;
}

void Resource_ClearProvidedBuiltins()
{
    for (Supplied& s : g_supplied) s = {};
}

void Resource_RegisterBuiltins()
{
    for (int32_t i = 0; i < k_name_count; ++i)
        if (g_supplied[i].function) Builtin_Register(k_names[i], g_supplied[i].function, g_supplied[i].argc);
}
