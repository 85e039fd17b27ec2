// Script file folio_font_bake_shader: a new font made by running the glyph images of a font
// through a shader. The glyphs are packed first-fit onto one square page, each with margins
// around it for what the shader draws beyond the ink (an outline, a glow), drawn onto a surface,
// drawn through the shader onto a second surface, and kept as a new sprite the new font's rows
// point into.
#include <vector>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_font_bake_shader{"folio_font_bake_shader"};
Fn folio_class_font{"__folio_class_font"};
Fn folio_error{"__folio_error"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_find_first{"ds_map_find_first"};
Fn ds_map_find_next{"ds_map_find_next"};
Fn ds_map_size{"ds_map_size"};
Fn ds_map_set{"ds_map_set"};
Fn ds_priority_create{"ds_priority_create"};
Fn ds_priority_add{"ds_priority_add"};
Fn ds_priority_empty{"ds_priority_empty"};
Fn ds_priority_delete_max{"ds_priority_delete_max"};
Fn ds_priority_destroy{"ds_priority_destroy"};
Fn array_create{"array_create"};
Fn array_length{"array_length"};
Fn array_copy{"array_copy"};
Fn vertex_create_buffer{"vertex_create_buffer"};
Fn vertex_begin{"vertex_begin"};
Fn vertex_position{"vertex_position"};
Fn vertex_colour{"vertex_colour"};
Fn vertex_texcoord{"vertex_texcoord"};
Fn vertex_end{"vertex_end"};
Fn vertex_submit{"vertex_submit"};
Fn vertex_delete_buffer{"vertex_delete_buffer"};
Fn surface_create{"surface_create"};
Fn surface_set_target{"surface_set_target"};
Fn surface_reset_target{"surface_reset_target"};
Fn surface_get_texture{"surface_get_texture"};
Fn surface_free{"surface_free"};
Fn draw_clear_alpha{"draw_clear_alpha"};
Fn draw_surface{"draw_surface"};
Fn gpu_set_blendenable{"gpu_set_blendenable"};
Fn gpu_get_tex_filter{"gpu_get_tex_filter"};
Fn gpu_set_tex_filter{"gpu_set_tex_filter"};
Fn shader_set{"shader_set"};
Fn shader_reset{"shader_reset"};
Fn shader_get_uniform{"shader_get_uniform"};
Fn shader_set_uniform_f{"shader_set_uniform_f"};
Fn texture_get_texel_width{"texture_get_texel_width"};
Fn texture_get_texel_height{"texture_get_texel_height"};
Fn sprite_create_from_surface{"sprite_create_from_surface"};
Fn sprite_get_texture{"sprite_get_texture"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Var v_self{"folio_font_bake_shader"}, v_font_data{"__folio_font_data"};
Var v_passthrough_vertex_format{"__folio_passthrough_vertex_format"};
Var type{"type"}, path{"path"}, glyphs_map{"glyphs_map"}, glyphs_array{"glyphs_array"};
Var glyph_min{"glyph_min"}, glyph_max{"glyph_max"};
Var style_regular{"style_regular"}, style_bold{"style_bold"}, style_italic{"style_italic"};
Var style_bold_italic{"style_bold_italic"}, m_copy_to{"copy_to"};

constexpr int k_character = 0, k_code = 1, k_width = 2, k_height = 3, k_x_offset = 4, k_y_offset = 5;
constexpr int k_separation = 6, k_uv = 8;

struct Placed {
    double left, top, right, bottom;
    int index;
};

bool overlaps(const Placed& a, const Placed& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// The first place, right of a placed cell and then below one, where a cell fits on the page
// without touching any other.
bool find_place(const std::vector<Placed>& placed, double w, double h, double size, Placed& out)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const Placed& q : placed) {
            Placed c{pass == 0 ? q.right + 1 : q.left, pass == 0 ? q.top : q.bottom + 1, 0, 0, 0};
            c.right = c.left + w - 1;
            c.bottom = c.top + h - 1;
            if (c.right >= size || c.bottom >= size) continue;
            bool free = true;
            for (const Placed& other : placed)
                if (overlaps(c, other)) {
                    free = false;
                    break;
                }
            if (free) {
                out = c;
                return true;
            }
        }
    return false;
}
} // namespace

KNL_SCRIPT(folio_font_bake_shader)
{
    const Value source_name = f.arg(0), new_name = f.arg(1), shader = f.arg(2);
    const double gap = f.arg(3).real(), ml = f.arg(4).real(), mt = f.arg(5).real();
    const double mr = f.arg(6).real(), mb = f.arg(7).real();
    const Value separation = f.arg(8), smooth = f.arg(9);
    const double size = f.argc() > 10 ? f.arg(10).real() : 2048;

    if (!source_name.is_string() || !new_name.is_string())
        folio_error("Fonts should be specified using their name as a string.\n(Input was an invalid datatype)");
    if (source_name == new_name) folio_error("Source font and new font cannot share the same name");
    const Value source = ds_map_find_value(global[v_font_data].get(), source_name);
    if (!source.is_struct())
        folio_error("Source font \"", source_name, "\" not found\n\"", new_name, "\" will not be available");
    if (source[type].get() == Value("msdf") || source[type].get() == Value("runtime msdf"))
        folio_error("Source font cannot be an MSDF font");

    // The glyphs: a map font's rows in the map's order, else the array itself, holes and all.
    const Value source_map = source[glyphs_map];
    const bool uses_map = !source_map.is_undefined();
    std::vector<Value> glyphs;
    if (uses_map) {
        const int n = ds_map_size(source_map).to_int();
        Value key = ds_map_find_first(source_map);
        for (int i = 0; i < n; ++i) {
            glyphs.push_back(ds_map_find_value(source_map, key));
            key = ds_map_find_next(source_map, key);
        }
    } else {
        const Value array = source[glyphs_array];
        const int n = array_length(array).to_int();
        for (int i = 0; i < n; ++i) glyphs.push_back(array.at(i));
    }
    const auto cell_width = [&](const Value& row) { return row.at(k_width).real() + gap + ml + mr; };
    const auto cell_height = [&](const Value& row) { return row.at(k_height).real() + gap + mt + mb; };

    // Widest cells first, the tallest of equal width first.
    const Value queue = ds_priority_create();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Value& row = glyphs[i];
        if (!row.is_array() || row.at(k_character) == Value(" ")) continue;
        ds_priority_add(queue, double(i), cell_width(row) * size + cell_height(row));
    }
    std::vector<Placed> placed;
    bool out_of_room = false;
    while (!ds_priority_empty(queue).truthy()) {
        const int index = ds_priority_delete_max(queue).to_int();
        const Value& row = glyphs[size_t(index)];
        const double w = cell_width(row), h = cell_height(row);
        Placed p{gap, gap, gap + w - 1, gap + h - 1, index};
        if (!placed.empty() && !find_place(placed, w, h, size, p)) {
            out_of_room = true;
            break;
        }
        p.index = index;
        placed.push_back(p);
    }
    ds_priority_destroy(queue);
    if (out_of_room)
        folio_error("No space left on ", size, "x", size, " texture page\nPlease increase the size of the texture page");

    Value sprite_texture, uvs;
    if (!placed.empty()) {
        // First pass: the glyph images, unblended, onto a clear page.
        const Value vbuff = vertex_create_buffer();
        vertex_begin(vbuff, global[v_passthrough_vertex_format].get());
        for (const Placed& p : placed) {
            const Value& s = glyphs[size_t(p.index)];
            const double x0 = p.left + ml, y0 = p.top + mt;
            const double x1 = x0 + s.at(k_width).real(), y1 = y0 + s.at(k_height).real();
            const double ul = s.at(k_uv).real(), vt = s.at(k_uv + 1).real();
            const double ur = s.at(k_uv + 2).real(), vb = s.at(k_uv + 3).real();
            const double corners[6][4] = {{x0, y0, ul, vt}, {x1, y0, ur, vt}, {x0, y1, ul, vb},
                                          {x1, y0, ur, vt}, {x1, y1, ur, vb}, {x0, y1, ul, vb}};
            for (const auto& c : corners) {
                vertex_position(vbuff, c[0], c[1]);
                vertex_colour(vbuff, c_white, 1);
                vertex_texcoord(vbuff, c[2], c[3]);
            }
        }
        vertex_end(vbuff);
        const Value source_texture = glyphs[size_t(placed.back().index)].at(7);
        const Value a = surface_create(size, size), b = surface_create(size, size);
        surface_set_target(a);
        draw_clear_alpha(c_white, 0);
        gpu_set_blendenable(false);
        vertex_submit(vbuff, pr_trianglelist, source_texture);
        gpu_set_blendenable(true);
        surface_reset_target();

        // Second pass: the page through the shader.
        const Value page_texture = surface_get_texture(a);
        surface_set_target(b);
        draw_clear_alpha(c_white, 0);
        const Value filter = gpu_get_tex_filter();
        gpu_set_tex_filter(smooth);
        gpu_set_blendenable(false);
        shader_set(shader);
        shader_set_uniform_f(shader_get_uniform(shader, "u_vTexel"), texture_get_texel_width(page_texture),
                             texture_get_texel_height(page_texture));
        draw_surface(a, 0, 0);
        shader_reset();
        gpu_set_tex_filter(filter);
        gpu_set_blendenable(true);
        surface_reset_target();

        const Value sprite = sprite_create_from_surface(b, 0, 0, size, size, false, false, 0, 0);
        surface_free(a);
        surface_free(b);
        vertex_delete_buffer(vbuff);
        sprite_texture = sprite_get_texture(sprite, 0);
        uvs = sprite_get_uvs(sprite, 0);
    }

    // The new font: the source's members, its own rows.
    const Value font = New(folio_class_font, new_name, "runtime");
    source[m_copy_to](font);
    font[type] = "runtime";
    for (const Var* none : {&path, &glyphs_array, &glyphs_map, &style_regular, &style_bold, &style_italic,
                            &style_bold_italic})
        font[*none] = Value();
    Value store_map, store_array;
    double low = 32;
    if (uses_map) {
        store_map = ds_map_create();
        font[glyphs_map] = store_map;
    } else {
        low = font[glyph_min].get().real();
        store_array = array_create(font[glyph_max].get().real() - low + 1, Value());
        font[glyphs_array] = store_array;
    }
    const auto store = [&](const Value& row) {
        if (uses_map) ds_map_set(store_map, row.at(k_code), row);
        else store_array[int(row.at(k_code).real() - low)] = row;
    };
    // The space is not drawn: it keeps the source's row, texture and all.
    const Value space = uses_map ? ds_map_find_value(source_map, 32)
                                 : (32 - low >= 0 && 32 - low < double(glyphs.size()) ? glyphs[size_t(32 - low)] : Value());
    if (space.is_array()) {
        Value copy = array_create(12, 0);
        array_copy(copy, 0, space, 0, 12);
        store(copy);
    }
    const auto lerp = [](double p, double q, double t) { return p + (q - p) * t; };
    for (const Placed& p : placed) {
        const Value& s = glyphs[size_t(p.index)];
        const double w = s.at(k_width).real() + ml + mr, h = s.at(k_height).real() + mt + mb;
        const double x = p.left, y = p.top, r = x + w, b = y + h;
        const double sl = uvs.at(0).real(), st = uvs.at(1).real(), sr = uvs.at(2).real(), sb = uvs.at(3).real();
        Value row = array_create(12, 0);
        row[k_character] = s.at(k_character);
        row[k_code] = s.at(k_code);
        row[k_width] = w;
        row[k_height] = h;
        row[k_x_offset] = s.at(k_x_offset) - ml;
        row[k_y_offset] = s.at(k_y_offset) - mt;
        row[k_separation] = s.at(k_separation) + separation;
        row[7] = sprite_texture;
        row[k_uv] = lerp(sl, sr, x / size);
        row[k_uv + 1] = lerp(st, sb, y / size);
        row[k_uv + 2] = lerp(sl, sr, r / size);
        row[k_uv + 3] = lerp(st, sb, b / size);
        store(row);
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_bake_shader)
{
    global[v_self] = Bind(folio_font_bake_shader.method(), f.self());
}
