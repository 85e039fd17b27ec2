// oBGBorder: the frame around the playing board, its sprite stretched between the two corner
// markers. It reads the markers every time it draws, so when the walls push a marker outward the
// border follows in that same frame's drawing.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var x{"x"}, y{"y"}, sprite_index{"sprite_index"}, image_index{"image_index"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn sprite_get_texture{"sprite_get_texture"}, draw_get_alpha{"draw_get_alpha"};
Fn draw_primitive_begin_texture{"draw_primitive_begin_texture"};
Fn draw_vertex_texture_colour{"draw_vertex_texture_colour"}, draw_primitive_end{"draw_primitive_end"};
const Value k_top_left = knl_asset::object::oMapMarkerTopLeft;
const Value k_bottom_right = knl_asset::object::oMapMarkerBottomRight;

// The border sprite's texels that are not clear lie within five of its edges: its outline and a
// faint fifth texel of the outline's smoothing. The band reaches one texel further, so that the
// filtered samples just inside it, which still take a share of that fifth texel, are drawn too.
// Past the band the sprite is clear, and the board's whole middle need not be drawn at all (a
// test of the board's drawing holds the sprite to that).
constexpr double k_band = 6;
} // namespace

// Draw: the sprite as if stretched over the markers' rectangle, but only its band: a ring of
// eight triangles in one strip, each point at the place and texture coordinate the stretched
// sprite gives it (a sprite's texture runs from 0 to 1 over its frame), so every pixel of the ring
// samples the texture as the whole sprite did. On the late board at 1920x1080 the stretched
// sprite cost 0.6 fragments a window pixel, nearly all of them clear; the ring costs 0.03. The strip shares its edges, so no pixel is drawn twice.
// A marker past the other gives a negative width or height: a stretched sprite of no width or
// height draws nothing, so the border then vanishes.
KNL_EVENT(oBGBorder, Draw, 0)
{
    const double x1 = Value(k_top_left[x]).real(), y1 = Value(k_top_left[y]).real();
    const double w = Value(k_bottom_right[x]).real() - x1, h = Value(k_bottom_right[y]).real() - y1;
    if (!(w > 0) || !(h > 0)) return;
    const Value sprite = f[sprite_index];
    const double bu = k_band / sprite_get_width(sprite).real(), bv = k_band / sprite_get_height(sprite).real();
    const Value alpha = draw_get_alpha();
    draw_primitive_begin_texture(pr_trianglestrip, sprite_get_texture(sprite, f[image_index]));
    // The four corners clockwise from the top left, and the first again to close the ring; at each
    // the outer point, then the inner one the band's width further in.
    static constexpr double k_corner[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const auto point = [&](double u, double v) { draw_vertex_texture_colour(x1 + u * w, y1 + v * h, u, v, c_white, alpha); };
    for (const auto& c : k_corner) {
        point(c[0], c[1]);
        point(bu + c[0] * (1 - 2 * bu), bv + c[1] * (1 - 2 * bv));
    }
    draw_primitive_end();
}
