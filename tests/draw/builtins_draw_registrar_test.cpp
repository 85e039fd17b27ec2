// The graphics registrar: its 299 rows pinned by name and count in their order, the rows the
// drawing area supplies registered in that order, both spellings sharing one function, rows
// of other areas joining at their places, and the group's place among the registrars.
#include <sstream>

#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_rows.h"
#include "tests/draw/builtins_draw_fixture.h"

using namespace builtins_draw_test;

namespace {

// The order itself, written out once more so a change to it shows here.
constexpr const char* k_pinned = R"(
display_get_width(0) display_get_height(0) display_get_frequency(0) display_get_orientation(0)
display_reset(1) display_mouse_get_x(0) display_mouse_get_y(0) display_mouse_set(2)
draw_enable_drawevent(1) display_set_windows_alternate_sync(1)
display_set_ui_visibility(1) display_set_timing_method(1) display_get_timing_method(0)
display_set_sleep_margin(1) display_get_sleep_margin(0) window_set_visible(1) window_get_visible(0)
window_set_fullscreen(1) window_get_fullscreen(0) window_set_showicons(1) window_get_showicons(0)
window_set_stayontop(1) window_get_stayontop(0) window_set_sizeable(1) window_get_sizeable(0)
window_set_showborder(1) window_get_showborder(0) window_set_caption(1) window_get_caption(0)
window_set_cursor(1) window_get_cursor(0) window_set_color(1) window_set_colour(1) window_get_color(0)
window_get_colour(0) window_enable_borderless_fullscreen(1) window_get_borderless_fullscreen(0)
window_set_min_width(1) window_set_max_width(1) window_set_min_height(1) window_set_max_height(1)
window_set_position(2) window_set_size(2) window_set_rectangle(4) window_center(0) window_default(0)
window_get_x(0) window_get_y(0) window_get_width(0) window_get_height(0) window_get_visible_rects(4)
window_mouse_get_x(0) window_mouse_get_y(0) window_mouse_set(2) window_mouse_set_locked(1)
window_mouse_get_locked(0) window_mouse_get_delta_x(0) window_mouse_get_delta_y(0)
window_view_mouse_get_x(1) window_view_mouse_get_y(1) window_view_mouse_set(3)
window_views_mouse_get_x(0) window_views_mouse_get_y(0) window_views_mouse_set(2)
screen_save(1) screen_save_part(5)
draw_getpixel(2) draw_getpixel_ext(2) draw_set_color(1) draw_set_colour(1) draw_set_alpha(1)
draw_get_color(0) draw_get_colour(0) draw_get_alpha(0)
make_color_rgb(3) make_colour_rgb(3) make_color_hsv(3) make_colour_hsv(3) color_get_red(1)
colour_get_red(1) color_get_green(1) colour_get_green(1) color_get_blue(1) colour_get_blue(1)
color_get_hue(1) colour_get_hue(1) color_get_saturation(1) colour_get_saturation(1) color_get_value(1)
colour_get_value(1) merge_color(3) merge_colour(3)
draw_clear(1) draw_clear_alpha(2) draw_point(2) draw_line(4) draw_line_width(5) draw_rectangle(5)
draw_roundrect(5) draw_roundrect_ext(5) draw_triangle(7) draw_circle(4) draw_ellipse(5) draw_arrow(5)
draw_button(5) draw_healthbar(11) draw_path(4) draw_point_color(3) draw_point_colour(3)
draw_line_color(6) draw_line_colour(6) draw_line_width_color(7) draw_line_width_colour(7)
draw_rectangle_color(9) draw_rectangle_colour(9) draw_roundrect_color(7) draw_roundrect_colour(7)
draw_roundrect_color_ext(7) draw_roundrect_colour_ext(7) draw_triangle_color(10)
draw_triangle_colour(10) draw_circle_color(6) draw_circle_colour(6) draw_ellipse_color(7)
draw_ellipse_colour(7) draw_get_circle_precision(0) draw_set_circle_precision(1) draw_primitive_begin(1)
draw_primitive_begin_texture(2) draw_primitive_end(0) draw_vertex(2) draw_vertex_color(4)
draw_vertex_colour(4) draw_vertex_texture(4) draw_vertex_texture_color(6) draw_vertex_texture_colour(6)
sprite_get_uvs(2) font_get_uvs(2) font_get_info(1) font_cache_glyph(2) sprite_get_texture(2)
sprite_get_info(1) font_get_texture(1) font_enable_sdf(2) font_get_sdf_enabled(1) font_sdf_spread(2)
font_get_sdf_spread(1) font_enable_effects(2)
texture_get_width(1) texture_get_height(1) texture_preload(1) texture_set_priority(2)
texture_global_scale(1) texture_get_uvs(1) draw_get_font(0) draw_set_font(1) draw_get_halign(0)
draw_set_halign(1) draw_get_valign(0) draw_set_valign(1) string_width(1) string_height(1)
string_width_ext(3) string_height_ext(3) draw_text(3) draw_text_ext(5) draw_text_transformed(6)
draw_text_ext_transformed(8) draw_text_color(8) draw_text_colour(8) draw_text_transformed_color(11)
draw_text_transformed_colour(11) draw_text_ext_color(10) draw_text_ext_colour(10)
draw_text_ext_transformed_color(13) draw_text_ext_transformed_colour(13) draw_self(0) draw_sprite(4)
draw_sprite_ext(9) draw_sprite_pos(11) draw_sprite_stretched(6) draw_sprite_stretched_ext(8)
draw_sprite_part(8) draw_sprite_part_ext(12) draw_sprite_general(16) draw_sprite_tiled(4)
draw_sprite_tiled_ext(8) shader_enable_corner_id(1)
surface_create(-1) surface_create_ext(3) surface_format_is_supported(1) surface_get_format(1)
surface_resize(3) surface_free(1) surface_exists(1) surface_get_width(1) surface_get_height(1)
surface_get_texture(1) surface_get_target(0) surface_set_target(1) surface_get_target_ext(1)
surface_set_target_ext(2) surface_reset_target(0) surface_depth_disable(1) surface_get_depth_disable(0)
draw_surface(3) draw_surface_ext(8) draw_surface_stretched(5) draw_surface_stretched_ext(7)
draw_surface_part(7) draw_surface_part_ext(11) draw_surface_general(15) draw_surface_tiled(3)
draw_surface_tiled_ext(7)
surface_save(2) surface_save_part(6) surface_getpixel(3) surface_getpixel_ext(3) surface_copy(4)
surface_copy_part(8)
skeleton_animation_set(1) skeleton_animation_get(0) skeleton_animation_mix(3)
skeleton_animation_set_ext(2) skeleton_animation_get_ext(1) skeleton_animation_get_duration(1)
skeleton_animation_get_frames(1) skeleton_animation_clear(1) skeleton_skin_set(2) skeleton_skin_get(2)
skeleton_skin_create(2) skeleton_attachment_set(2) skeleton_attachment_get(2)
skeleton_attachment_create(8) skeleton_attachment_create_colour(10) skeleton_attachment_create_color(10)
skeleton_attachment_replace(8) skeleton_attachment_replace_colour(10)
skeleton_attachment_replace_color(10) skeleton_attachment_destroy(1) skeleton_attachment_exists(1)
skeleton_collision_draw_set(1) skeleton_bone_data_get(2) skeleton_bone_data_set(2)
skeleton_bone_state_get(2) skeleton_bone_state_set(2) draw_skeleton(11) draw_skeleton_time(11)
draw_skeleton_instance(4) draw_skeleton_collision(9)
draw_enable_skeleton_blendmodes(1) draw_get_enable_skeleton_blendmodes(0)
skeleton_animation_list(2) skeleton_skin_list(2) skeleton_bone_list(2) skeleton_slot_list(2)
skeleton_slot_data(2) skeleton_slot_data_instance(1) skeleton_slot_colour_set(3)
skeleton_slot_color_set(3) skeleton_slot_colour_get(1) skeleton_slot_color_get(1)
skeleton_slot_alpha_get(1) skeleton_animation_get_frame(1) skeleton_animation_set_frame(2)
skeleton_animation_is_looping(1) skeleton_animation_is_finished(1) skeleton_animation_get_position(1)
skeleton_animation_set_position(2) skeleton_animation_get_event_frames(2) skeleton_get_minmax(0)
skeleton_get_num_bounds(0) skeleton_get_bounds(1) skeleton_find_slot(3)
draw_enable_swf_aa(1) draw_set_swf_aa_level(1) draw_get_swf_aa_level(0)
ref_create(-1) dbg_view(-1) dbg_section(-1) dbg_slider(-1) dbg_drop_down(-1) dbg_watch(-1)
dbg_same_line(0) dbg_button(-1) dbg_text_input(-1) dbg_checkbox(-1) dbg_colour(-1) dbg_color(-1)
dbg_text(1) dbg_sprite(-1) dbg_view_delete(1) dbg_view_exists(1) dbg_section_delete(1)
dbg_section_exists(1) dbg_slider_int(-1) dbg_add_font_glyphs(-1) is_mouse_over_debug_overlay(-1)
is_keyboard_used_debug_overlay(-1)
)";

struct Pinned {
    std::string name;
    int32_t argc;
};

std::vector<Pinned> PinnedRows()
{
    std::vector<Pinned> out;
    std::istringstream in(k_pinned);
    std::string token;
    while (in >> token) {
        const size_t open = token.find('(');
        out.push_back({token.substr(0, open), std::stoi(token.substr(open + 1))});
    }
    return out;
}

TEST(GraphicsRegistrar, RowsAreThePinnedOrder)
{
    const BuiltinRowList list = BuiltinRows_Of(BuiltinRegistrar::Graphics);
    const BuiltinRow* rows = list.rows;
    const int32_t count = list.count;
    const std::vector<Pinned> pinned = PinnedRows();
    ASSERT_EQ(pinned.size(), 299u);
    ASSERT_EQ(count, 299);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, pinned[size_t(i)].name);
        EXPECT_EQ(rows[i].argc, pinned[size_t(i)].argc);
    }
}

// Every row registers, one after the other: what an area supplied, or the not-available stub.
TEST_F(BuiltinsTest, EveryRowRegistersInOrder)
{
    const BuiltinRowList list = BuiltinRows_Of(BuiltinRegistrar::Graphics);
    const int32_t first = Builtin_IndexOf(list.rows[0].name);
    ASSERT_GE(first, 0);
    int32_t supplied = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        SCOPED_TRACE(list.rows[i].name);
        const BuiltinFunction* entry = Builtin_Entry(first + i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, list.rows[i].name);
        EXPECT_EQ(entry->argc, list.rows[i].argc);
        BuiltinFn own = Builtin_Supplied(list.rows[i].name);
        EXPECT_EQ(entry->function, own ? own : Builtin_NotAvailableYet);
        supplied += own ? 1 : 0;
    }
    // The window, display, colour, drawing, surface and texture rows are the drawing area's own;
    // the sprite, font, text, skeleton, path and debug-view rows wait for their areas.
    for (const char* own : {"display_get_width", "window_views_mouse_set", "screen_save_part", "draw_getpixel_ext",
                            "merge_colour", "draw_vertex_texture_colour", "shader_enable_corner_id",
                            "surface_copy_part", "draw_surface_tiled_ext", "draw_get_enable_skeleton_blendmodes",
                            "draw_get_swf_aa_level", "texture_get_width", "texture_get_uvs", "texture_global_scale"})
        EXPECT_FALSE(Builtin_IsPending(Builtin_IndexOf(own))) << own;
    for (const char* other : {"draw_path", "sprite_get_uvs", "font_get_uvs", "draw_text", "draw_sprite",
                              "skeleton_animation_set", "dbg_view", "ref_create"})
        EXPECT_TRUE(Builtin_IsPending(Builtin_IndexOf(other))) << other;
    EXPECT_EQ(supplied, 179);
}

TEST_F(BuiltinsTest, BothSpellingsShareOneFunction)
{
    const BuiltinRowList list = BuiltinRows_Of(BuiltinRegistrar::Graphics);
    const BuiltinRow* rows = list.rows;
    const int32_t count = list.count;
    int pairs = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::string name = rows[i].name;
        const size_t at = name.find("colour");
        if (at == std::string::npos || !Builtin_Supplied(rows[i].name)) continue;
        const std::string other = name.replace(at, 6, "color");
        SCOPED_TRACE(other);
        EXPECT_EQ(Builtin_Supplied(other.c_str()), Builtin_Supplied(rows[i].name));
        ++pairs;
    }
    EXPECT_GE(pairs, 20);
}

void FakeSprite(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST(GraphicsRegistrar, OtherAreasJoinAtTheirRows)
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    EXPECT_FALSE(Builtin_Supply("no_such_builtin", FakeSprite));
    EXPECT_TRUE(Builtin_Supply("draw_sprite", FakeSprite));
    Graphics_RegisterBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Graphics);
    const int32_t sprite = Builtin_IndexOf("draw_sprite");
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Builtin_Entry(sprite)->function, FakeSprite);
    // draw_sprite keeps its row: the rows around it hold their places, supplied or not.
    EXPECT_EQ(Builtin_IndexOf("draw_self"), sprite - 1);
    EXPECT_EQ(Builtin_IndexOf("draw_sprite_ext"), sprite + 1);
    EXPECT_TRUE(Builtin_IsPending(sprite + 1));
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

TEST(GraphicsRegistrar, GroupsTakeTheirPlacesInTheRegistrationOrder)
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    DrawArea_InstallBuiltins();
    InitKNLFunctions(nullptr);
    const int32_t display = Builtin_IndexOf("display_get_width");
    const int32_t vertex = Builtin_IndexOf("vertex_create_buffer");
    const int32_t shader = Builtin_IndexOf("shader_set");
    ASSERT_GE(display, 0);
    ASSERT_GE(vertex, 0);
    ASSERT_GE(shader, 0);
    EXPECT_GT(display, Builtin_IndexOf("array_length")) << "after the maths group";
    EXPECT_LT(display, vertex);
    EXPECT_LT(vertex, shader) << "the buffers group comes before the shaders group";
    EXPECT_EQ(Builtin_IndexOf("vertex_update_buffer_from_vertex"), vertex + 25);
    EXPECT_EQ(Builtin_IndexOf("texture_get_texel_height"), shader + 17);
    for (BuiltinRegistrar r : {BuiltinRegistrar::Graphics, BuiltinRegistrar::Shader, BuiltinRegistrar::VertexBuffer})
        BuiltinRegistrars_Install(r, nullptr);
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

}  // namespace
