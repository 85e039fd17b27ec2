// Drawing a vector sprite's frame: its display objects in order with clip masks made in the
// stencil buffer, each shape's fills (solid, gradient, bitmap) and lines as pre-built triangles
// with optional anti-alias fringes and the object's colour transform; and tiling a frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/vector_sprite.h"

namespace {

using gfx::RenderStates;

constexpr uint32_t k_max_verts = 65536;
constexpr uint32_t k_stencil_always = 8, k_stencil_equal = 3;
constexpr uint32_t k_op_keep = 1, k_op_incr = 7, k_op_decr = 8;

// Scratch of every draw: transformed fill and line vertices and their fringe vertices. Made
// at the first draw of a vector sprite: two megabytes cleared as the program started cost every
// start about five hundred page faults, and most games never draw one.
struct Scratch {
    std::vector<float> fill = std::vector<float>(2 * k_max_verts), fill_fringe = std::vector<float>(2 * k_max_verts);
    std::vector<float> line = std::vector<float>(2 * k_max_verts), line_fringe = std::vector<float>(2 * k_max_verts);
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

struct Rgba {
    int32_t c[4];  // red, green, blue, alpha
};

Rgba bytes_of(uint32_t word) { return {{int32_t(word & 0xFF), int32_t(word >> 8 & 0xFF), int32_t(word >> 16 & 0xFF), int32_t(word >> 24)}}; }

uint32_t word_of(const int32_t c[4])
{
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= uint32_t(std::clamp(c[k], 0, 255)) << (8 * k);
    return w;
}

// The colour of a solid fill or line through the draw colour D and the object's rows.
uint32_t solid_colour(const Rgba& c, const Rgba& d, const int32_t mul[4], const int32_t add[4])
{
    int32_t out[4];
    for (int k = 0; k < 4; ++k) out[k] = ((c.c[k] * d.c[k] >> 8) * mul[k] >> 8) + add[k];
    return word_of(out);
}

// The vertex colour of a textured fill (the texture gives the fill's own colours).
uint32_t tint_colour(const Rgba& d, const int32_t mul[4], const int32_t add[4])
{
    int32_t out[4];
    for (int k = 0; k < 4; ++k) out[k] = (d.c[k] * mul[k] >> 8) + add[k];
    return word_of(out);
}

// Where triangles go: format 16 without a texture, else format 24 with texture coordinates from
// a matrix over the untransformed positions (or one fixed point of the texture).
struct Target {
    GRTexture* texture = nullptr;
    bool textured = false;
    bool fixed_uv = false;
    float u = 0, v = 0;
    VectorMatrix uv;
    float z = 0;
};

struct Vertex {
    float x, y;    // drawn position
    float sx, sy;  // untransformed position (texture coordinates)
    uint32_t colour;
};

void put(uint8_t*& out, const Target& t, const Vertex& v)
{
    if (!t.textured) {
        float* f = reinterpret_cast<float*>(out);
        f[0] = v.x, f[1] = v.y, f[2] = t.z;
        std::memcpy(out + 12, &v.colour, 4);
        out += 16;
        return;
    }
    float u = t.u, w = t.v;
    if (!t.fixed_uv) t.uv.Apply(v.sx, v.sy, &u, &w);
    float* f = reinterpret_cast<float*>(out);
    f[0] = u, f[1] = w;
    std::memcpy(out + 8, &v.colour, 4);
    f[3] = v.x, f[4] = v.y, f[5] = t.z;
    out += 24;
}

// Emits triangles given as vertex producers in chunks that fit the batch.
template <typename Get>
void emit(const Target& t, uint32_t count, uint32_t verts_each, Get get)
{
    const uint32_t per_chunk = uint32_t(Batch_GetMaxVerts()) / verts_each;
    Vertex v[6];
    for (uint32_t first = 0; first < count; first += per_chunk) {
        const uint32_t n = std::min(per_chunk, count - first);
        uint8_t* out = Batch_AllocVerts(k_prim_triangle_list, t.textured ? t.texture : nullptr,
                                        t.textured ? k_format_textured : k_format_colour, int32_t(n * verts_each));
        if (!out) return;
        for (uint32_t i = first; i < first + n; ++i) {
            get(i, v);
            for (uint32_t k = 0; k < verts_each; ++k) put(out, t, v[k]);
        }
    }
}

// One part (fill or line) of a subshape: fringes, then triangles.
struct Part {
    const float* src;         // untransformed vertices
    const float* offsets;     // fringe offsets (per vertex)
    const float* drawn;       // transformed vertices
    const float* fringe;      // transformed fringe vertices
    const std::vector<uint16_t>* tris;
    const std::vector<uint16_t>* edges;
    float width;              // fringe width
    bool antialias;
};

void draw_part(const Part& p, const Target& t, uint32_t inner, uint32_t outer)
{
    auto vin = [&](uint16_t i) {
        return Vertex{p.drawn[2 * i], p.drawn[2 * i + 1], p.src[2 * i], p.src[2 * i + 1], inner};
    };
    auto vout = [&](uint16_t i) {
        return Vertex{p.fringe[2 * i], p.fringe[2 * i + 1], p.src[2 * i] + p.offsets[2 * i] * p.width,
                      p.src[2 * i + 1] + p.offsets[2 * i + 1] * p.width, outer};
    };
    if (p.antialias && !p.edges->empty()) {
        const std::vector<uint16_t>& e = *p.edges;
        emit(t, uint32_t(e.size() / 2), 6, [&](uint32_t i, Vertex* v) {
            const uint16_t a = e[2 * i], b = e[2 * i + 1];
            v[0] = vin(a), v[1] = vin(b), v[2] = vout(a);
            v[3] = vout(a), v[4] = vin(b), v[5] = vout(b);
        });
    }
    const std::vector<uint16_t>& tr = *p.tris;
    emit(t, uint32_t(tr.size() / 3), 3, [&](uint32_t i, Vertex* v) {
        for (int k = 0; k < 3; ++k) v[k] = vin(tr[3 * i + k]);
    });
}

void transform(const VectorMatrix& m, const float* src, uint32_t n, float* out)
{
    for (uint32_t i = 0; i < n; ++i) m.Apply(src[2 * i], src[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
}

// Fringe vertex j: transformed vertex j plus the matrix's linear part of offset j x width.
void fringe_of(const VectorMatrix& m, const float* drawn, const float* offsets, uint32_t n, float width, float* out)
{
    for (uint32_t i = 0; i < n; ++i) {
        const float dx = offsets[2 * i] * width, dy = offsets[2 * i + 1] * width;
        out[2 * i] = drawn[2 * i] + m.m00 * dx + m.m10 * dy;
        out[2 * i + 1] = drawn[2 * i + 1] + m.m01 * dx + m.m11 * dy;
    }
}

VectorMatrix scale(float x, float y)
{
    VectorMatrix m;
    m.m00 = x, m.m11 = y;
    return m;
}

VectorMatrix translate(float x, float y)
{
    VectorMatrix m;
    m.m30 = x, m.m31 = y;
    return m;
}

struct ObjectDraw {
    CSprite* sprite;
    const SWFFrameObject* object;
    VectorMatrix combined;
    VectorMatrix gradient_base;
    Rgba h, i;
    float fringe_width;
    bool antialias;
    Target solid;  // how solid fills and lines draw
};

const TPE* vector_entry(const CSprite* s, int32_t index)
{
    return s->frameTPEs && index >= 0 && index < s->vectorTPECount ? s->frameTPEs[index] : nullptr;
}

TexturePage* page_of(int32_t id)
{
    TexturePage* p = id >= 0 ? TexturePage_Get(id, false, false, false, true) : nullptr;
    return p && p->texture ? p : nullptr;
}

void set_address(uint32_t mode)
{
    RenderStates().SetSamplerState(0, gfx::k_ss_addressu, mode);
    RenderStates().SetSamplerState(0, gfx::k_ss_addressv, mode);
}

// Sets up the texture of a gradient or bitmap fill; false when nothing is drawn. *skip_group is
// set when the rest of the style group is skipped (an entry's page is missing).
bool textured_fill(const ObjectDraw& d, const SWFFillStyle& f, Target* t, bool* skip_group)
{
    const CSprite* s = d.sprite;
    t->textured = true;
    t->z = d.solid.z;
    if (f.type == k_fill_gradient) {
        t->uv = VectorMatrix::Then(f.matrix, d.gradient_base);
        if (f.tpeIndex == -1) {
            TexturePage* p = page_of(f.rampPage);
            if (!p) return false;
            t->texture = p->texture;
        } else {
            const TPE* e = vector_entry(s, f.tpeIndex);
            TexturePage* p = e ? page_of(e->page) : nullptr;
            if (!p) {
                *skip_group = true;
                return false;
            }
            t->texture = p->texture;
            t->uv = VectorMatrix::Then(t->uv, scale(float(e->width - 1) * p->texelWidth, float(e->height - 1) * p->texelHeight));
            t->uv = VectorMatrix::Then(t->uv, translate(float(e->x) * p->texelWidth, float(e->y) * p->texelHeight));
        }
        set_address(1);
        return true;
    }
    if (f.bitmapItem < 0 || f.bitmapItem >= s->vectorItemCount) return false;
    const auto* b = static_cast<const SWFBitmap*>(s->vectorItems[f.bitmapItem]);
    if (b->tpeIndex == -1) {
        TexturePage* p = page_of(b->page);
        if (!p || b->width <= 0 || b->height <= 0) return false;
        t->texture = p->texture;
        t->uv = VectorMatrix::Then(f.matrix, scale(1.0f / float(b->width), 1.0f / float(b->height)));
    } else {
        const TPE* e = vector_entry(s, b->tpeIndex);
        TexturePage* p = e ? page_of(e->page) : nullptr;
        if (!p) {
            *skip_group = true;
            return false;
        }
        if (e->width <= 0 || e->height <= 0 || e->boundingWidth <= 0 || e->boundingHeight <= 0) return false;
        t->texture = p->texture;
        const float bw = e->boundingWidth, bh = e->boundingHeight;
        t->uv = VectorMatrix::Then(f.matrix, translate(float(e->x) * bw / float(e->width), float(e->y) * bh / float(e->height)));
        t->uv = VectorMatrix::Then(t->uv, scale(float(e->width) / bw * p->texelWidth, float(e->height) / bh * p->texelHeight));
    }
    set_address((f.bitmapFillKind & ~2u) != 0 ? 1 : 0);
    return true;
}

void draw_shape(const ObjectDraw& d, const SWFShape& shape)
{
    const SWFFrameObject& o = *d.object;
    Scratch& buf = scratch();
    for (const SWFStyleGroup& g : shape.groups) {
        bool skip_group = false;
        for (const SWFSubshape& ss : g.subshapes) {
            if (skip_group) break;
            if (!ss.valid) continue;
            if (ss.fillStyle >= 0 && !ss.fillTris.empty()) {
                if (ss.fillVertCount > k_max_verts) {
                    DebugConsole().Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                if (d.antialias && ss.fillOffsetCount > k_max_verts) {
                    DebugConsole().Output("SWF subshape has too many aa verts!!\n");
                    continue;
                }
                const uint32_t n = ss.fillVertCount;
                transform(d.combined, ss.fillVerts.data(), n, buf.fill.data());
                const bool aa = d.antialias && !ss.fillFringe.empty();
                if (aa) fringe_of(d.combined, buf.fill.data(), ss.fillOffsets.data(), std::min(n, ss.fillOffsetCount), d.fringe_width, buf.fill_fringe.data());
                const Part part{ss.fillVerts.data(), ss.fillOffsets.data(), buf.fill.data(), buf.fill_fringe.data(),
                                &ss.fillTris, &ss.fillFringe, d.fringe_width, aa};
                const SWFFillStyle* f = g.fills[size_t(ss.fillStyle)].get();
                if (f && f->type == k_fill_solid) {
                    const Rgba c = bytes_of(f->colour);
                    draw_part(part, d.solid, solid_colour(c, d.h, o.mul, o.add), solid_colour(c, d.i, o.mul, o.fringeAdd));
                } else if (f) {
                    Target t;
                    if (textured_fill(d, *f, &t, &skip_group))
                        draw_part(part, t, tint_colour(d.h, o.mul, o.add), tint_colour(d.i, o.mul, o.fringeAdd));
                    if (skip_group) break;
                }
            }
            if (ss.lineStyle >= 0 && !ss.lineTris.empty()) {
                const uint32_t n = std::min(ss.lineVertCount, k_max_verts);
                transform(d.combined, ss.lineVerts.data(), n, buf.line.data());
                const bool aa = d.antialias && !ss.lineFringe.empty();
                if (aa) fringe_of(d.combined, buf.line.data(), ss.lineOffsets.data(), std::min({n, ss.lineOffsetCount, k_max_verts}), d.fringe_width, buf.line_fringe.data());
                const Part part{ss.lineVerts.data(), ss.lineOffsets.data(), buf.line.data(), buf.line_fringe.data(),
                                &ss.lineTris, &ss.lineFringe, d.fringe_width, aa};
                const Rgba c = bytes_of(g.lineColours[size_t(ss.lineStyle)]);
                draw_part(part, d.solid, solid_colour(c, d.h, o.mul, o.add), solid_colour(c, d.i, o.mul, o.fringeAdd));
            }
        }
    }
}

// The fringe width that makes an offset of length 1 about the anti-alias level's pixels wide.
float fringe_width(const VectorMatrix& m, float level)
{
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world), view = gfx::Matrix_Get(gfx::k_matrix_view),
                      proj = gfx::Matrix_Get(gfx::k_matrix_projection);
    gfx::Matrix wv, wvp;
    gfx::Matrix_Multiply(&wv, world, view);
    gfx::Matrix_Multiply(&wvp, wv, proj);
    int vx, vy, vw, vh;
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    const float z = Draw_GetDepth();
    float pts[3][2];
    const float obj[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        float x, y, out[4];
        m.Apply(obj[k][0], obj[k][1], &x, &y);
        gfx::Matrix_TransformPoint(wvp, x, y, z, 1.0f, out);
        const float w = out[3] != 0.0f ? out[3] : 1.0f;
        pts[k][0] = out[0] / w * float(vw);
        pts[k][1] = out[1] / w * float(vh);
    }
    const float l1 = std::hypot(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]);
    const float l2 = std::hypot(pts[2][0] - pts[0][0], pts[2][1] - pts[0][1]);
    const float q = 0.5f * std::max({l1, l2, 0.0f});
    return q == 0.0f || !std::isfinite(q) ? level : level / q;
}

void draw_object(CSprite* s, const SWFFrameObject& o, const VectorMatrix& sprite_matrix, const VectorMatrix& base,
                 const Rgba& h, const Rgba& i, bool allow_aa)
{
    ObjectDraw d{s, &o, VectorMatrix::Then(o.matrix, sprite_matrix), base, h, i, 1.0f, allow_aa, {}};
    if (allow_aa) d.fringe_width = fringe_width(d.combined, Draw_VectorAntialiasLevel());
    d.solid.z = Draw_GetDepth();
    const TPE* first = vector_entry(s, 0);
    if (Shader_Current() && first) {
        if (TexturePage* p = page_of(first->page)) {
            d.solid.textured = d.solid.fixed_uv = true;
            d.solid.texture = p->texture;
            d.solid.u = float(first->x) * p->texelWidth;
            d.solid.v = float(first->y) * p->texelHeight;
        }
    }
    if (o.drawn == 0 || o.item < 0 || o.item >= s->vectorItemCount) return;
    const SWFItem* item = s->vectorItems[o.item];
    if (item && item->kind == k_swf_shape) draw_shape(d, *static_cast<const SWFShape*>(item));
}

void set_state(int index, uint32_t value) { RenderStates().SetRenderState(index, value); }

}  // namespace

void VectorSprite_Draw(CSprite* s, int32_t frame, float xorigin, float yorigin, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha)
{
    if (!s || !s->vectorItems || !s->vectorData || s->vectorData->frames.empty()) return;
    const SWFTimeline& tl = *s->vectorData;
    const int32_t count = int32_t(tl.frames.size());
    int32_t f = frame % count;
    if (f < 0) f += count;
    const SWFFrame& fr = tl.frames[size_t(f)];

    gfx::RenderStateManager& rs = RenderStates();
    const uint32_t saved_address[2] = {rs.GetSamplerState(0, gfx::k_ss_addressu), rs.GetSamplerState(0, gfx::k_ss_addressv)};
    const int saved_index[6] = {gfx::k_rs_stencilref, gfx::k_rs_stencilenable, gfx::k_rs_stencilfunc,
                                gfx::k_rs_stencilpass, gfx::k_rs_colorwriteenable, gfx::k_rs_zwriteenable};
    uint32_t saved[6];
    for (int k = 0; k < 6; ++k) saved[k] = rs.GetRenderState(saved_index[k]);
    const uint32_t colour_mask = saved[4], depth_write = saved[5];

    // Twips of the sprite to room pixels, the origin landing on (x, y).
    const float a = angle * 0.017453292f, c = std::cos(a), sn = std::sin(a);
    VectorMatrix rot;
    rot.m00 = c, rot.m01 = -sn, rot.m10 = sn, rot.m11 = c;
    VectorMatrix m = translate(-xorigin / 0.05f, -yorigin / 0.05f);
    m = VectorMatrix::Then(m, scale(xscale * 0.05f, yscale * 0.05f));
    m = VectorMatrix::Then(m, rot);
    m = VectorMatrix::Then(m, translate(x, y));
    const VectorMatrix base = VectorMatrix::Then(scale(3.0517578e-05f, 3.0517578e-05f), translate(0.5f, 0.5f));
    const float av = alpha * 255.0f;
    const int32_t alpha_byte = std::isnan(av) ? 0 : int32_t(std::clamp(av, 0.0f, 255.0f));
    const Rgba h{{int32_t(colour & 0xFF), int32_t(colour >> 8 & 0xFF), int32_t(colour >> 16 & 0xFF), alpha_byte}};
    const Rgba i{{h.c[0], h.c[1], h.c[2], 0}};
    const bool aa_on = Draw_VectorAntialias();

    std::vector<const SWFFrameObject*> masks;
    int32_t n = 0;
    bool normal = true;
    auto restore_drawing = [&] {
        set_state(gfx::k_rs_stencilref, uint32_t(n));
        set_state(gfx::k_rs_stencilfunc, k_stencil_equal);
        set_state(gfx::k_rs_stencilpass, k_op_keep);
        set_state(gfx::k_rs_colorwriteenable, colour_mask);
        set_state(gfx::k_rs_zwriteenable, depth_write);
        normal = true;
    };
    for (const SWFFrameObject& o : fr.objects) {
        // Masks whose clip depth ends below this object are taken back out of the stencil.
        for (size_t k = 0; k < masks.size();) {
            if (masks[k]->clipDepth >= o.depth) {
                ++k;
                continue;
            }
            set_state(gfx::k_rs_stencilfunc, k_stencil_always);
            set_state(gfx::k_rs_stencilpass, k_op_decr);
            set_state(gfx::k_rs_colorwriteenable, 0);
            set_state(gfx::k_rs_zwriteenable, 0);
            draw_object(s, *masks[k], m, base, h, i, false);
            --n;
            restore_drawing();
            masks.erase(masks.begin() + ptrdiff_t(k));
        }
        const bool is_mask = o.clipDepth > 0;
        if (is_mask) {
            masks.push_back(&o);
            ++n;
            set_state(gfx::k_rs_stencilenable, 1);
            set_state(gfx::k_rs_stencilfunc, k_stencil_always);
            set_state(gfx::k_rs_stencilpass, k_op_incr);
            set_state(gfx::k_rs_colorwriteenable, 0);
            set_state(gfx::k_rs_zwriteenable, 0);
            normal = false;
        }
        if (n == 0) {
            set_state(gfx::k_rs_stencilenable, 0);
            normal = true;
        }
        draw_object(s, o, m, base, h, i, normal && aa_on);
        if (is_mask) restore_drawing();
    }
    if (!masks.empty()) {
        // The stencil goes back to what it was before the draw.
        set_state(gfx::k_rs_stencilfunc, k_stencil_always);
        set_state(gfx::k_rs_stencilpass, k_op_decr);
        set_state(gfx::k_rs_colorwriteenable, 0);
        set_state(gfx::k_rs_zwriteenable, 0);
        for (const SWFFrameObject* mk : masks) draw_object(s, *mk, m, base, h, i, false);
    }
    rs.SetSamplerState(0, gfx::k_ss_addressu, saved_address[0]);
    rs.SetSamplerState(0, gfx::k_ss_addressv, saved_address[1]);
    for (int k = 0; k < 6; ++k) rs.SetRenderState(saved_index[k], saved[k]);
}

void VectorSprite_DrawTiled(CSprite* s, int32_t frame, float x, float y, float xscale, float yscale, bool tile_x,
                            bool tile_y, float rx, float ry, float rw, float rh, uint32_t colour, float alpha)
{
    if (!s || xscale == 0.0f || yscale == 0.0f) return;
    const float w = std::fabs(xscale) * float(s->width), h = std::fabs(yscale) * float(s->height);
    float ox = float(s->xOrigin) * xscale, oy = float(s->yOrigin) * yscale;
    if (ox < 0.0f) ox += w;
    if (oy < 0.0f) oy += h;
    if (!tile_x) rx = 0.0f;
    if (!tile_y) ry = 0.0f;
    float cx = x - rx - ox, cy = y - ry - oy;
    if (w > 0.0f && (cx < 0.0f || cx >= w)) cx = std::fmod(std::fmod(cx, w) + w, w);
    if (h > 0.0f && (cy < 0.0f || cy >= h)) cy = std::fmod(std::fmod(cy, h) + h, h);
    const float x0 = ox + rx + (cx > 0.0f ? cx - w : cx), y0 = oy + ry + (cy > 0.0f ? cy - h : cy);
    // A tile of no size would need endless columns: only one is drawn then.
    auto count = [](bool tile, float region, float size) {
        if (!tile || !(size > 0.0f)) return 1;
        const double n = std::ceil(double(region) / double(size)) + 1.0;
        return std::isfinite(n) && n > 1.0 ? int32_t(std::min(n, 65536.0)) : 1;
    };
    const int32_t cols = count(tile_x, rw, w), rows = count(tile_y, rh, h);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t col = 0; col < cols; ++col)
            VectorSprite_Draw(s, frame, float(s->xOrigin), float(s->yOrigin), x0 + float(col) * w, y0 + float(r) * h,
                              xscale, yscale, 0.0f, colour, alpha);
}
