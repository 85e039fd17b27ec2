// Drawing a bitmap sprite's frame through its nine-slice settings: the cut of the frame by the
// borders, the all-stretch path (nine quads straight to the batch) and the tile cache of the
// other modes (built once per size, frame, sprite and settings, then only placed).
#include <algorithm>
#include <cmath>

#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/texture_page.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"

namespace {

int64_t g_rebuilds = 0;

// A cell never holds more tiles than this in either direction: a tiny tile stretched over a huge
// drawn size would otherwise fill memory with invisible geometry.
constexpr int32_t k_max_tiles_per_axis = 4096;

// Where a frame's trimmed image lies, inside the frame and on its page.
struct FrameImage {
    GRTexture* texture = nullptr;
    float texel_w = 0, texel_h = 0;  // 1 / device texture size
    float ox = 0, oy = 0;            // trimmed image inside the frame
    float tw = 0, th = 0;            // its size in frame pixels
    float px = 0, py = 0;            // its rectangle's corner on the page
    float sx = 1, sy = 1;            // frame pixels per page pixel
    float u(float s) const { return (px + s / sx) * texel_w; }  // s relative to the trimmed image
    float v(float t) const { return (py + t / sy) * texel_h; }
};

bool frame_image(const CSprite* sprite, int32_t f, FrameImage* out)
{
    int32_t page = -1;
    const TPE* e = sprite->frameTPEs ? sprite->frameTPEs[f] : nullptr;
    if (e) {
        page = e->page;
        out->ox = e->xoffset, out->oy = e->yoffset;
        out->tw = e->targetWidth, out->th = e->targetHeight;
        out->px = e->x, out->py = e->y;
        out->sx = e->width > 0 ? float(e->targetWidth) / float(e->width) : 1.0f;
        out->sy = e->height > 0 ? float(e->targetHeight) / float(e->height) : 1.0f;
        if (out->sx <= 0.0f) out->sx = 1.0f;
        if (out->sy <= 0.0f) out->sy = 1.0f;
    } else {
        if (sprite->frameTPEs || !sprite->textures || f >= sprite->textureCount) return false;
        page = sprite->textures[f];
        out->ox = out->oy = out->px = out->py = 0.0f;
        out->tw = float(sprite->width), out->th = float(sprite->height);
        out->sx = out->sy = 1.0f;
    }
    TexturePage* p = TexturePage_Get(page, false, false, false, true);
    if (!p || !p->texture) return false;
    out->texture = p->texture;
    out->texel_w = p->texelWidth;
    out->texel_h = p->texelHeight;
    return true;
}

// One axis of the cut: drawn widths of the leading and trailing parts and the middle factor.
// Borders outside the frame are brought inside it and a middle without source pixels gets
// factor 0, so no cut divides by zero or reaches outside the frame.
struct Cut {
    float s[4];  // source positions
    float d[4];  // drawn positions (unmirrored)
    float factor;
};

Cut cut_axis(float drawn, int32_t size, int32_t lead, int32_t trail)
{
    const float n = std::fabs(drawn);
    const float full = float(size);
    float L = std::clamp(float(lead), 0.0f, full);
    float R = std::clamp(float(trail), 0.0f, full - L);
    float l = L, r = R, f = 0.0f;
    const float middle = full - L - R;
    if (L > n) {
        l = n, r = 0.0f;
    } else if (L + R > n) {
        r = n - L;
    } else if (middle > 0.0f) {
        f = (n - L - R) / middle;
    }
    if (!std::isfinite(f)) f = 0.0f;
    Cut c;
    c.factor = f;
    c.s[0] = 0.0f;
    c.s[1] = l;
    c.s[2] = full - R - L + l;
    c.s[3] = c.s[2] + r;
    c.d[0] = 0.0f;
    c.d[1] = l;
    c.d[2] = l + middle * f;
    c.d[3] = c.d[2] + r;
    return c;
}

float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

uint32_t colour_word(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    const int32_t byte = std::isnan(a) ? 0 : int32_t(std::clamp(a, 0.0f, 255.0f));
    return uint32_t(byte) << 24 | (colour & 0xFFFFFFu);
}

// Places frame-space points (already mirrored) at the draw position, turned by the angle.
struct Placer {
    float x, y, ox, oy, c = 1.0f, s = 0.0f;
    bool turned;
    Placer(float x_, float y_, float origin_x, float origin_y, float angle) : x(x_), y(y_), ox(origin_x), oy(origin_y)
    {
        turned = angle != 0.0f;
        if (turned) {
            const float a = angle * 0.017453292f;
            c = std::cos(a);
            s = std::sin(a);
        }
    }
    void place(float mx, float my, float* out_x, float* out_y) const
    {
        const float px = mx - ox, py = my - oy;
        if (!turned) {
            *out_x = x + px;
            *out_y = y + py;
            return;
        }
        *out_x = px * c + py * s + x;
        *out_y = -px * s + py * c + y;
    }
};

// The six corners of a quad's two triangles: indices into TL, TR, BL, BR.
const int* triangle_order(float sgn_x, float sgn_y)
{
    static const int same[6] = {0, 1, 2, 2, 1, 3};
    static const int flipped[6] = {2, 1, 0, 3, 1, 2};
    return sgn_x == sgn_y ? same : flipped;
}

// The origin offset of a drawn size: the origin scales with the whole size, not the borders.
void origin_offset(const CSprite* sprite, float w, float h, bool ignore_origin, float* ox, float* oy)
{
    *ox = ignore_origin ? 0.0f : std::fabs(w) / float(sprite->width) * float(sprite->xOrigin) * sign_of(w);
    *oy = ignore_origin ? 0.0f : std::fabs(h) / float(sprite->height) * float(sprite->yOrigin) * sign_of(h);
}

void all_stretch(const CNineSliceData& n, float x, float y, float w, float h, float angle, uint32_t colour,
                 float alpha, int32_t f, CSprite* sprite, bool ignore_origin)
{
    FrameImage img;
    if (!frame_image(sprite, f, &img)) return;
    Cut cx = cut_axis(w, sprite->width, n.left, n.right);
    Cut cy = cut_axis(h, sprite->height, n.top, n.bottom);
    // The trimmed margins are not drawn; corners keep their source size.
    for (float& s : cx.s) {
        if (img.ox > 0.0f && s < img.ox) s = img.ox;
        if (float(sprite->width) > img.ox + img.tw && s > img.ox + img.tw) s = img.ox + img.tw;
    }
    for (float& t : cy.s) {
        if (img.oy > 0.0f && t < img.oy) t = img.oy;
        if (float(sprite->height) > img.oy + img.th && t > img.oy + img.th) t = img.oy + img.th;
    }
    float X[4], Y[4];
    X[0] = cx.s[0], X[1] = cx.s[1], X[2] = cx.s[1] + (cx.s[2] - cx.s[1]) * cx.factor, X[3] = X[2] + (cx.s[3] - cx.s[2]);
    Y[0] = cy.s[0], Y[1] = cy.s[1], Y[2] = cy.s[1] + (cy.s[2] - cy.s[1]) * cy.factor, Y[3] = Y[2] + (cy.s[3] - cy.s[2]);
    const float sgn_x = sign_of(w), sgn_y = sign_of(h);
    float org_x, org_y;
    origin_offset(sprite, w, h, ignore_origin, &org_x, &org_y);
    const Placer placer(x, y, org_x, org_y, angle);
    const uint32_t word = colour_word(colour, alpha);
    const float z = Draw_GetDepth();
    const int* order = triangle_order(sgn_x, sgn_y);
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, img.texture, 54);
    if (!v) return;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // TL, TR, BL, BR of cell (i, j).
            const float xs[4] = {X[j], X[j + 1], X[j], X[j + 1]};
            const float ys[4] = {Y[i], Y[i], Y[i + 1], Y[i + 1]};
            const float ss[4] = {cx.s[j], cx.s[j + 1], cx.s[j], cx.s[j + 1]};
            const float ts[4] = {cy.s[i], cy.s[i], cy.s[i + 1], cy.s[i + 1]};
            for (int k = 0; k < 6; ++k) {
                const int c = order[k];
                float px, py;
                placer.place(xs[c] * sgn_x, ys[c] * sgn_y, &px, &py);
                Draw_SetVertex(*v++, px, py, z, word, img.u(ss[c] - img.ox), img.v(ts[c] - img.oy));
            }
        }
    }
}

// Appends one quad (unmirrored corners, texture rectangle) as two triangles, mirrored.
void add_quad(NineSliceCache& cache, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              float sgn_x, float sgn_y)
{
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    const int* order = triangle_order(sgn_x, sgn_y);
    for (int k = 0; k < 6; ++k) {
        const int c = order[k];
        cache.AddVertex(xs[c] * sgn_x, ys[c] * sgn_y, us[c], vs[c]);
    }
}

int32_t tile_count(float span, float tile)
{
    const double n = std::ceil(double(span) / double(tile));
    if (!std::isfinite(n) || n < 1.0) return n >= 1.0 ? k_max_tiles_per_axis : 0;
    return int32_t(std::min<double>(n, k_max_tiles_per_axis));
}

}  // namespace

int64_t CNineSliceData::RebuildCount() { return g_rebuilds; }

void CNineSliceData::BuildTileCache(float w, float h, int32_t frame, CSprite* sprite)
{
    ++g_rebuilds;
    cache.width = w;
    cache.height = h;
    cache.frame = frame;
    cache.spriteIndex = sprite->index;
    cache.count = 0;
    cache.dirty = false;
    FrameImage img;
    if (!frame_image(sprite, frame, &img)) return;
    const Cut cx = cut_axis(w, sprite->width, left, right);
    const Cut cy = cut_axis(h, sprite->height, top, bottom);
    origin_offset(sprite, w, h, false, &cache.originX, &cache.originY);
    const float sgn_x = sign_of(w), sgn_y = sign_of(h);
    const int32_t modes[3][3] = {{0, tilemode[1], 0}, {tilemode[0], tilemode[4], tilemode[2]}, {0, tilemode[3], 0}};
    const float img_right = img.ox + img.tw, img_bottom = img.oy + img.th;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int32_t mode = modes[r][c];
            float sx0 = cx.s[c], sx1 = cx.s[c + 1], sy0 = cy.s[r], sy1 = cy.s[r + 1];
            float dx0 = cx.d[c], dx1 = cx.d[c + 1], dy0 = cy.d[r], dy1 = cy.d[r + 1];
            if (mode == k_nineslice_hide || sx0 >= sx1 || sy0 >= sy1 || sx1 < img.ox || sy1 < img.oy) continue;
            if (mode == k_nineslice_stretch) {
                if (sx0 < img.ox) {
                    dx0 += (img.ox - sx0) / (sx1 - sx0) * (dx1 - dx0);
                    sx0 = img.ox;
                    if (sx0 >= sx1) continue;
                }
                if (sy0 < img.oy) {
                    dy0 += (img.oy - sy0) / (sy1 - sy0) * (dy1 - dy0);
                    sy0 = img.oy;
                    if (sy0 >= sy1) continue;
                }
                float a0 = sx0 - img.ox, a1 = sx1 - img.ox, b0 = sy0 - img.oy, b1 = sy1 - img.oy;
                if (a0 >= img.tw || b0 >= img.th) continue;
                if (a1 > img.tw) {
                    dx1 = dx0 + (img.tw - a0) / (a1 - a0) * (dx1 - dx0);
                    a1 = img.tw;
                }
                if (b1 > img.th) {
                    dy1 = dy0 + (img.th - b0) / (b1 - b0) * (dy1 - dy0);
                    b1 = img.th;
                }
                if (a0 >= a1 || b0 >= b1) continue;
                add_quad(cache, dx0, dy0, dx1, dy1, img.u(a0), img.v(b0), img.u(a1), img.v(b1), sgn_x, sgn_y);
                continue;
            }
            // Tiles at natural size from the cell's top-left corner.
            if (sx0 >= img_right || sy0 >= img_bottom) continue;
            const float sw = sx1 - sx0, sh = sy1 - sy0;
            const bool repeats = mode == k_nineslice_repeat || mode == k_nineslice_mirror;
            const int32_t cols = repeats ? tile_count(dx1 - dx0, sw) : 1;
            const int32_t rows = repeats ? tile_count(dy1 - dy0, sh) : 1;
            const float a = std::max(img.ox - sx0, 0.0f), b = img_right - sx0 < sw ? img_right - sx0 : sw;
            const float cc = std::max(img.oy - sy0, 0.0f), d = img_bottom - sy0 < sh ? img_bottom - sy0 : sh;
            if (a >= b || cc >= d) continue;
            const bool mirror = mode == k_nineslice_mirror;
            for (int32_t j = 0; j < rows; ++j) {
                const bool flip_v = mirror && (j & 1);
                const float t0 = flip_v ? sh - d : cc, t1 = flip_v ? sh - cc : d;
                float y0 = dy0 + float(j) * sh + t0, y1 = dy0 + float(j) * sh + t1;
                // Texture rows of the span, reversed in flipped rows.
                float v0 = img.v(sy0 + cc - img.oy), v1 = img.v(sy0 + d - img.oy);
                if (flip_v) std::swap(v0, v1);
                if (y0 >= dy1) continue;
                if (y1 > dy1) {
                    v1 = v0 + (v1 - v0) * (dy1 - y0) / (y1 - y0);
                    y1 = dy1;
                }
                for (int32_t k = 0; k < cols; ++k) {
                    const bool flip_h = mirror && (k & 1);
                    const float s0 = flip_h ? sw - b : a, s1 = flip_h ? sw - a : b;
                    float x0 = dx0 + float(k) * sw + s0, x1 = dx0 + float(k) * sw + s1;
                    float u0 = img.u(sx0 + a - img.ox), u1 = img.u(sx0 + b - img.ox);
                    if (flip_h) std::swap(u0, u1);
                    if (x0 >= dx1) continue;
                    if (x1 > dx1) {
                        u1 = u0 + (u1 - u0) * (dx1 - x0) / (x1 - x0);
                        x1 = dx1;
                    }
                    add_quad(cache, x0, y0, x1, y1, u0, v0, u1, v1, sgn_x, sgn_y);
                }
            }
        }
    }
}

void CNineSliceData::DrawTileCache(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                                   bool ignore_origin)
{
    if (cache.count <= 0 || sprite->frameCount <= 0) return;
    FrameImage img;
    if (!frame_image(sprite, sprite->WrapFrame(cache.frame), &img)) return;
    const Placer placer(x, y, ignore_origin ? 0.0f : cache.originX, ignore_origin ? 0.0f : cache.originY, angle);
    const uint32_t word = colour_word(colour, alpha);
    const float z = Draw_GetDepth();
    const int32_t per_chunk = Batch_GetMaxVerts() / 3;
    const int32_t triangles = cache.count / 3;
    for (int32_t first = 0; first < triangles; first += per_chunk) {
        const int32_t n = std::min(per_chunk, triangles - first);
        TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, img.texture, n * 3);
        if (!v) return;
        for (int32_t i = first * 3; i < (first + n) * 3; ++i) {
            float px, py;
            placer.place(cache.positions[2 * i], cache.positions[2 * i + 1], &px, &py);
            Draw_SetVertex(*v++, px, py, z, word, cache.texcoords[2 * i], cache.texcoords[2 * i + 1]);
        }
    }
}

void CNineSliceData::Draw(float x, float y, float w, float h, float angle, uint32_t colour, float alpha,
                          int32_t frame, CSprite* sprite, bool ignore_origin)
{
    if (!sprite || sprite->spriteType != k_sprite_bitmap || sprite->frameCount <= 0) return;
    if (sprite->width <= 0 || sprite->height <= 0) return;
    const int32_t f = sprite->WrapFrame(frame);
    bool tiled = false;
    for (int32_t m : tilemode) tiled |= m != k_nineslice_stretch;
    if (!tiled) {
        all_stretch(*this, x, y, w, h, angle, colour, alpha, f, sprite, ignore_origin);
        return;
    }
    // Exact comparisons: a NaN size never matches and rebuilds.
    if (cache.dirty || !(cache.width == w) || !(cache.height == h) || cache.frame != f ||
        cache.spriteIndex != sprite->index)
        BuildTileCache(w, h, f, sprite);
    DrawTileCache(x, y, angle, colour, alpha, sprite, ignore_origin);
}

void NineSlice_DrawHook(CNineSliceData* data, float x, float y, float w, float h, float angle, uint32_t colour,
                        float alpha, int32_t frame, CSprite* sprite, bool stretched)
{
    if (data) data->Draw(x, y, w, h, angle, colour, alpha, frame, sprite, stretched);
}
