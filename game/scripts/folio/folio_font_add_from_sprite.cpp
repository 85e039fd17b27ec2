// Script file folio_font_add_from_sprite: a font whose glyphs are the frames of a sprite, one
// character of a map string per frame, spaced by each frame's ink (proportional) or by the frame
// width (fixed).
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_start.h"

using namespace knl;

namespace {
Fn folio_font_add_from_sprite{"folio_font_add_from_sprite"};
Fn folio_class_font{"__folio_class_font"};
Fn folio_error{"__folio_error"};
Fn folio_trace{"__folio_trace"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_set{"ds_map_set"};
Fn asset_get_type{"asset_get_type"};
Fn asset_get_index{"asset_get_index"};
Fn sprite_get_name{"sprite_get_name"};
Fn sprite_get_number{"sprite_get_number"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sprite_get_xoffset{"sprite_get_xoffset"};
Fn sprite_get_yoffset{"sprite_get_yoffset"};
Fn sprite_get_bbox_left{"sprite_get_bbox_left"};
Fn sprite_get_bbox_right{"sprite_get_bbox_right"};
Fn sprite_get_texture{"sprite_get_texture"};
Fn sprite_get_uvs{"sprite_get_uvs"};
Fn string_length{"string_length"};
Fn string_char_at{"string_char_at"};
Fn ord{"ord"};
Fn to_string{"string"};
Var v_self{"folio_font_add_from_sprite"}, v_font_data{"__folio_font_data"}, v_default_font{"__folio_default_font"};
Var space_width{"space_width"}, mapstring{"mapstring"}, separation{"separation"}, glyphs_map{"glyphs_map"};

constexpr int k_width = 2, k_height = 3, k_separation = 6;

// A row of 12 values: character, code, width, height, x and y offset, advance, texture, then
// the texture coordinates left, top, right, bottom.
Value make_row(const Value& character, const Value& code, double w, double h, double x, double y, double advance,
               const Value& texture, const double (&uv)[4])
{
    return Array({character, code, w, h, x, y, advance, texture, uv[0], uv[1], uv[2], uv[3]});
}
} // namespace

KNL_SCRIPT(folio_font_add_from_sprite)
{
    folio_start(f);
    const Value name = f.arg(0), map_string = f.arg(1), sep = f.arg(2), space = f.arg(3);
    const bool proportional = f.argc() > 4 && !f.arg(4).is_undefined() ? f.arg(4).truthy() : true;
    if (ds_map_exists(global[v_font_data].get(), name).truthy())
        folio_error("Font \"", name,
                    "\" has already been defined\n\n(Set FOLIO_WARNING_REDEFINITION to <false> to turn off this error)");
    if (!name.is_string()) {
        if (name.is_number() && asset_get_type(sprite_get_name(name)) == Value(asset_sprite))
            folio_error("Fonts should be initialised using their name as a string.\n(Input to script was \"", name,
                        "\", which might be sprite \"", sprite_get_name(name), "\")");
        folio_error("Fonts should be initialised using their name as a string.\n(Input to script was an invalid datatype)");
    }
    if (asset_get_type(name) == Value(asset_font)) folio_error("To add a normal font, please use folio_add_font()");
    if (asset_get_type(name) != Value(asset_sprite))
        folio_error("Sprite \"", name, "\" not found in the project");

    const Value sprite = asset_get_index(name);
    const double frames = sprite_get_number(sprite).real();
    const int n = string_length(map_string).to_int();
    if (n > frames)
        folio_error("mapString for \"", name, "\" has more characters (", n, ") than the sprite (", frames,
                    ")\nPlease ensure you have one image in your sprite for every character");
    if (n < frames)
        folio_trace("  WARNING! mapString for \"", name, "\" has fewer characters (", n, ") than the sprite (", frames,
                    ")");
    if (global[v_default_font].get().is_undefined()) global[v_default_font] = name;

    const Value font = New(folio_class_font, name, "sprite");
    font[space_width] = space;
    font[mapstring] = map_string;
    font[separation] = sep;
    const Value texture = sprite_get_texture(sprite, 0);
    const Value map = ds_map_create();
    font[glyphs_map] = map;
    const double xo = sprite_get_xoffset(sprite).real(), yo = sprite_get_yoffset(sprite).real();
    const double sw = sprite_get_width(sprite).real(), sh = sprite_get_height(sprite).real();
    const double bbox_left = sprite_get_bbox_left(sprite).real();
    const double gap = sep.real();
    int whole_pages = 0;
    static const double no_uv[4] = {0, 0, 0, 0};

    for (int i = 0; i < n; ++i) {
        const Value character = string_char_at(map_string, i + 1);
        const Value code = ord(character);
        if (ds_map_exists(map, code).truthy()) continue;  // the first frame of a character wins
        if (character == Value(" ") && space.is_undefined())
            folio_trace("  WARNING! It is recommended that you do *not* use a space character in your spritefont. "
                        "Please override the space character width by using the optional [spaceWidth] argument of "
                        "folio_add_spritefont()");
        const Value uvs = sprite_get_uvs(sprite, i);
        const auto uv = [&](int k) { return uvs.at(k).real(); };
        // A frame whose image fills its own texture page from the corner, untrimmed.
        if (uv(0) == 0 && uv(1) == 0 && uv(4) == 0 && uv(5) == 0 && uv(6) == 1 && uv(7) == 1) ++whole_pages;
        const double l = uv(4) - xo, t = uv(5) - yo;
        const double r = l + sw * uv(6) - 1, b = t + sh * uv(7) - 1;
        Value row;
        if (l > r && t > b) {
            folio_trace("  WARNING! Character ", to_string(code), " (", character, ") for spritefont \"", name,
                        "\" is empty");
            row = make_row(character, code, 1, sh, 0, 0, 1 + gap, texture, no_uv);
        } else {
            const double w = r - l + 1;
            const double tex[4] = {uv(0), uv(1), uv(2), uv(3)};
            row = proportional ? make_row(character, code, w, b - t + 1, l - bbox_left, t, w + gap, texture, tex)
                               : make_row(character, code, w, b - t + 1, l, t, sw + gap, texture, tex);
        }
        ds_map_set(map, code, row);
    }

    Value space_row = ds_map_find_value(map, 32);
    if (!space_row.is_undefined()) {
        space_row[k_height] = sh;
    } else {
        double w = proportional ? sprite_get_bbox_right(sprite).real() - bbox_left + 1 : sw;
        if (space.is_undefined()) w += gap;
        space_row = make_row(Value(" "), Value(32), w, sh, 0, 0, w + gap, texture, no_uv);
        ds_map_set(map, 32, space_row);
    }
    if (!space.is_undefined()) {
        space_row[k_width] = space;
        space_row[k_separation] = space;
    }

    if (whole_pages > 0.5 * n)
        folio_error("Spritefont \"", name,
                    "\" appears to be set to Separate Texture Page\nPlease untick Separate Texture Page for this "
                    "sprite\n \n(Set FOLIO_WARNING_TEXTURE_PAGE to <false> to turn off this warning)");
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_font_add_from_sprite)
{
    global[v_self] = Bind(folio_font_add_from_sprite.method(), f.self());
}
