// Script file folio_font_add_msdf: a multi-channel signed-distance-field font from an atlas
// sprite and its JSON description (sizes in em, the atlas's y origin at its bottom edge).
#include <cmath>

#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_start.h"

using namespace knl;

namespace {
Fn folio_font_add_msdf{"folio_font_add_msdf"};
Fn folio_class_font{"__folio_class_font"};
Fn folio_error{"__folio_error"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_set{"ds_map_set"};
Fn ds_map_destroy{"ds_map_destroy"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn buffer_load{"buffer_load"};
Fn buffer_read{"buffer_read"};
Fn buffer_delete{"buffer_delete"};
Fn json_decode{"json_decode"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sprite_get_texture{"sprite_get_texture"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Fn chr{"chr"};
Fn round_even{"round"};
Var v_self{"folio_font_add_msdf"}, v_font_data{"__folio_font_data"}, v_default_font{"__folio_default_font"};
Var v_font_directory{"__folio_font_directory"};
Var msdf_range{"msdf_range"}, glyphs_map{"glyphs_map"};

constexpr int k_width = 2, k_height = 3, k_separation = 6;

double number(const Value& map, const char* key) { return ds_map_find_value(map, key).real(); }
} // namespace

KNL_SCRIPT(folio_font_add_msdf)
{
    folio_start(f);
    const Value name = f.arg(0), sprite = f.arg(1), file = f.arg(2);
    if (ds_map_exists(global[v_font_data].get(), name).truthy())
        folio_error("Font \"", name,
                    "\" has already been defined\n\n(Set FOLIO_WARNING_REDEFINITION to <false> to turn off this error)");
    if (global[v_default_font].get().is_undefined()) global[v_default_font] = name;
    const Value font = New(folio_class_font, name, "msdf");

    const double sw = sprite_get_width(sprite).real(), sh = sprite_get_height(sprite).real();
    const Value uvs = sprite_get_uvs(sprite, 0);
    const Value texture = sprite_get_texture(sprite, 0);
    const Value bytes = buffer_load(global[v_font_directory].get() + file);
    const Value text = buffer_read(bytes, buffer_text);
    buffer_delete(bytes);
    const Value description = json_decode(text);

    const Value metrics = ds_map_find_value(description, "metrics");
    const Value glyphs = ds_map_find_value(description, "glyphs");
    const Value atlas = ds_map_find_value(description, "atlas");
    const double size = number(atlas, "size");
    const Value range = ds_map_find_value(atlas, "distanceRange");
    const double space_height = size * number(metrics, "lineHeight");
    font[msdf_range] = range;
    const Value map = ds_map_create();
    font[glyphs_map] = map;

    const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double u0 = uvs.at(0).real(), v0 = uvs.at(1).real(), u1 = uvs.at(2).real(), v1 = uvs.at(3).real();
    const int count = ds_list_size(glyphs).to_int();
    for (int i = 0; i < count; ++i) {
        const Value glyph = ds_list_find_value(glyphs, i);
        const Value plane = ds_map_find_value(glyph, "planeBounds");
        const Value bounds = ds_map_find_value(glyph, "atlasBounds");
        const Value unicode = ds_map_find_value(glyph, "unicode");
        const double advance = number(glyph, "advance");
        // The atlas rectangle in y-down pixels, one pixel in on every side.
        double L = 0, T = 0, R = 0, B = 0;
        if (!bounds.is_undefined()) {
            L = number(bounds, "left") + 1;
            T = sh - number(bounds, "top") + 1;
            R = number(bounds, "right") - 1;
            B = sh - number(bounds, "bottom") - 1;
        }
        double px = 0, py = 0;
        if (!plane.is_undefined()) {
            px = size * number(plane, "left");
            py = size - size * number(plane, "top");
        }
        const Value row = Array({chr(unicode), unicode, R - L, B - T, px, py, round_even(size * advance), texture,
                                 lerp(u0, u1, L / sw), lerp(v0, v1, T / sh), lerp(u0, u1, R / sw), lerp(v0, v1, B / sh)});
        ds_map_set(map, unicode, row);
    }

    Value space = ds_map_find_value(map, 32);
    if (space.is_undefined()) {
        ds_map_destroy(description);
        folio_error("Space character not found in character string for MSDF font \"", name, "\"");
    }
    space[k_width] = space.at(k_separation);
    space[k_height] = space_height;
    ds_map_destroy(description);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_add_msdf)
{
    global[v_self] = Bind(folio_font_add_msdf.method(), f.self());
}
