// Sprite drawing: sub-image to frame, culling against the view, and dispatch to the drawer that
// suits the sprite's kind, with the numbered drawing errors.
#include <bit>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/page_draw_internal.h"
#include "engine/gfx/matrix_state.h"
#include "engine/script/profile_sections.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_watch.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_table.h"
#include "engine/sprite/vector_sprite.h"

namespace {

bool g_culling_off = false;
constexpr float k_pi = 3.1415927f;
const char* k_nine_slice_refusal = "This function can't be used to draw sprites that have nine-slice drawing enabled";

float radians(float degrees) { return degrees * k_pi / 180.0f; }

bool nine_slice_on(const CSprite* s)
{
    const SpriteAreaHooks& h = Sprite_AreaHooks();
    return s->nineSlice && h.nine_slice_enabled && h.nine_slice_enabled(s->nineSlice);
}

// floor(sub-image) wrapped into the frames (a NaN or far sub-image truncates as the x86 does).
int32_t frame_of(const CSprite* s, float subimg) { return s->WrapFrame(TruncToInt32(std::floor(subimg))); }

void report(const CSprite* s, int number)
{
    if (number == 0)
        DebugConsole().Output("Error attempting to draw sprite %s\n", s->name ? s->name : "");
    else
        DebugConsole().Output("Error attempting to draw sprite (%d) %s\n", number, s->name ? s->name : "");
}

// std::fmax(|a|, |b|) without the library call: a NaN loses to a number.
float max_abs(float a, float b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    return a >= b || b != b ? a : b;
}

// The cull test through the world matrix and the six planes: the general case, out of line.
[[gnu::noinline]] bool visible_general(float x, float y, float z, float radius)
{
#if defined(__SSE2__)
    // An identity world under a view whose planes weigh several axes (the board's tilted
    // camera): the six planes four at a time, each lane the same products and sums in the same
    // order as the loop below makes for its plane, in single precision.
    if (const gfx::AxisCulling* c = gfx::Graphics_GetPlaneCulling();
        c != nullptr && std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
        const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z);
        const __m128 lim = _mm_set1_ps(-(c->scale * radius));
        const auto outside = [&](int row) __attribute__((always_inline)) {
            const __m128 ax = _mm_mul_ps(_mm_load_ps(&c->lane_a[4 * row]), px);
            const __m128 by = _mm_mul_ps(_mm_load_ps(&c->lane_b[4 * row]), py);
            const __m128 cz = _mm_mul_ps(_mm_load_ps(&c->lane_c[4 * row]), pz);
            const __m128 v = _mm_add_ps(_mm_add_ps(_mm_add_ps(ax, by), cz), _mm_load_ps(&c->lane_d[4 * row]));
            return _mm_cmplt_ps(v, lim);
        };
        return _mm_movemask_ps(_mm_or_ps(outside(0), outside(1))) == 0;
    }
#endif
    const gfx::Matrix& w = gfx::Matrix_World();
    const float scale = gfx::Matrix_WorldScale();
    // The point through the world matrix as Matrix_TransformPoint makes it with w = 1 (1 * m
    // is m exactly, so the sums are the same); the planes read no fourth component.
    float p[3];
    for (int c = 0; c < 3; ++c) p[c] = x * w.m[c] + y * w.m[4 + c] + z * w.m[8 + c] + w.m[12 + c];
    const float(*planes)[4] = gfx::Graphics_GetFrustum();
    const float limit = -(scale * radius);
    for (int i = 0; i < 6; ++i)
        if (planes[i][0] * p[0] + planes[i][1] * p[1] + planes[i][2] * p[2] + planes[i][3] < limit) return false;
    return true;
}

// Draw_IsVisible's body, inline in the sprite draws: the usual 2-D case (an identity world,
// planes along the axes) is the same sums without their zero terms.
[[gnu::always_inline]] inline bool visible(float x, float y, float z, float radius)
{
    if (const gfx::AxisCulling* c = gfx::Graphics_GetAxisCulling();
        c != nullptr && std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
        const float limit = -(c->scale * radius);
#if defined(__SSE2__)
        // The six planes four at a time: each lane's coordinate picked by its bits, then the
        // same product, sum and comparison as one plane alone makes, in single precision.
        const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z), lim = _mm_set1_ps(limit);
        // (Forced inline: left to itself, the compiler may call the lambda once a row.)
        const auto outside = [&](int row) __attribute__((always_inline)) {
            const auto pick = [&](int axis) __attribute__((always_inline)) {
                return _mm_load_ps(reinterpret_cast<const float*>(&c->lane_pick[axis][4 * row]));
            };
            const __m128 p =
                _mm_or_ps(_mm_or_ps(_mm_and_ps(px, pick(0)), _mm_and_ps(py, pick(1))), _mm_and_ps(pz, pick(2)));
            const __m128 v =
                _mm_add_ps(_mm_mul_ps(_mm_load_ps(&c->lane_coef[4 * row]), p), _mm_load_ps(&c->lane_dist[4 * row]));
            return _mm_cmplt_ps(v, lim);
        };
        return _mm_movemask_ps(_mm_or_ps(outside(0), outside(1))) == 0;
#else
        const float p[3] = {x, y, z};
        // The six planes written out: the same products and sums, with no loop to run.
        const auto in = [&](int i) { return !(c->coef[i] * p[c->axis[i]] + c->dist[i] < limit); };
        return in(0) & in(1) & in(2) & in(3) & in(4) & in(5);
#endif
    }
    return visible_general(x, y, z, radius);
}

[[gnu::always_inline]] inline bool culled(float x, float y, float radius)
{
    return !g_culling_off && !visible(x, y, Draw_GetDepth(), radius);
}

TPE* entry(const CSprite* s, int32_t f) { return s->frameTPEs[f]; }
int32_t page(const CSprite* s, int32_t f) { return s->textures && f < s->textureCount ? s->textures[f] : -1; }

// The dispatch shared by the full forms (the vector, skeleton and nine-slice drawers and the
// texture drawers with origin, scale and rotation).
void draw_full(CSprite* s, float subimg, int32_t f, float x, float y, float xs, float ys, float angle, uint32_t colour,
               float alpha, int entry_error, int page_error)
{
    // A bitmap without nine-slice data (most sprites) goes straight to the texture drawers.
    if (s->spriteType != k_sprite_bitmap || s->nineSlice != nullptr) {
        const SpriteAreaHooks& h = Sprite_AreaHooks();
        if (s->spriteType == k_sprite_skeleton) {
            if (h.skeleton_draw) h.skeleton_draw(s->skeleton, subimg, x, y, xs, ys, angle, colour, alpha, s);
            return;
        }
        if (s->spriteType == k_sprite_vector) {
            if (h.vector_draw)
                h.vector_draw(s, f, float(s->xOrigin), float(s->yOrigin), x, y, xs, ys, angle, colour, alpha);
            return;
        }
        if (nine_slice_on(s)) {
            h.nine_slice_draw(s->nineSlice, x, y, float(s->width) * xs, float(s->height) * ys, angle, colour, alpha, f,
                              s, false);
            return;
        }
    }
    const float a = radians(angle);
    if (s->frameTPEs) {
        if (!TPE_Draw(entry(s, f), float(s->xOrigin), float(s->yOrigin), x, y, xs, ys, a, colour, alpha))
            report(s, entry_error);
    } else if (!TexturePage_Draw(page(s, f), float(s->xOrigin), float(s->yOrigin), x, y, xs, ys, a, colour, alpha)) {
        report(s, page_error);
    }
}

void draw_simple(CSprite* s, float subimg, int32_t f, float x, float y, int entry_error, int page_error)
{
    if (s->spriteType != k_sprite_bitmap || nine_slice_on(s)) {
        draw_full(s, subimg, f, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, entry_error, page_error);
        return;
    }
    const float px = x - float(s->xOrigin), py = y - float(s->yOrigin);
    if (s->frameTPEs) {
        if (!TPE_DrawSimple(entry(s, f), px, py)) report(s, entry_error);
    } else if (!TexturePage_DrawSimple(page(s, f), px, py)) {
        report(s, page_error);
    }
}

// Tells the watcher where the frame lands: the sprite's box about its origin, scaled, turned
// (degrees, counter-clockwise on screen) and moved to (x, y).
void watch(const CSprite* s, float ox, float oy, float x, float y, float xs, float ys, float angle)
{
    if (Sprite_Watch().drawn == nullptr) return;
    const float a = radians(angle), c = std::cos(a), n = std::sin(a);
    const float lx[4] = {-ox, float(s->width) - ox, float(s->width) - ox, -ox};
    const float ly[4] = {-oy, -oy, float(s->height) - oy, float(s->height) - oy};
    float wx[4], wy[4];
    for (int i = 0; i < 4; ++i) {
        const float px = lx[i] * xs, py = ly[i] * ys;
        wx[i] = x + px * c + py * n;
        wy[i] = y - px * n + py * c;
    }
    Sprite_Watch().drawn(s, wx, wy);
}

}  // namespace

SpriteWatch& Sprite_Watch()
{
    static SpriteWatch w;
    return w;
}

void Sprite_SetCullingOff(bool off) { g_culling_off = off; }
bool Sprite_CullingOff() { return g_culling_off; }

bool Draw_IsVisible(float x, float y, float z, float radius) { return visible(x, y, z, radius); }

float Sprite_InstanceImageIndex(const CSprite* sprite, CInstance* inst)
{
    if (sprite != nullptr && sprite->spriteType != k_sprite_skeleton && inst->m_skeleton == nullptr)
        return inst->m_image_index;
    return inst->GetImageIndex();
}

void CSprite::Draw(float subimg, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfSpriteDraw);
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (spriteType != k_sprite_skeleton) {
        const float r = max_abs(float(cullRadius) * xs, float(cullRadius) * ys);
        if (culled(x, y, r)) return;
    }
    watch(this, float(xOrigin), float(yOrigin), x, y, xs, ys, angle);
    draw_full(this, subimg, f, x, y, xs, ys, angle, colour, alpha, 0, 0);
}

void CSprite::DrawForInstance(CInstance* inst)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfSpriteDraw);
    if (frameCount <= 0) return;
    const float index = spriteType != k_sprite_skeleton && inst->m_skeleton == nullptr ? inst->m_image_index
                                                                                       : inst->GetImageIndex();
    // A sub-image already within the frames (the usual case) is its own frame: floor is the
    // truncation there, and the wrap changes nothing. NaN fails the test and takes the general path.
    const int32_t f = index >= 0.0f && index < float(frameCount) ? int32_t(index) : frame_of(this, index);
    const float xs = inst->m_image_xscale, ys = inst->m_image_yscale;
    if (spriteType != k_sprite_skeleton) {
        const float r = max_abs(float(cullRadius) * xs, float(cullRadius) * ys);
        if (culled(inst->m_x, inst->m_y, r)) return;
    }
    if (spriteType != k_sprite_skeleton) {
        // A bitmap from texture-page entries without nine-slice data (most instances) is the
        // texture drawer's at once, as draw_full would hand it on, written in here.
        if (spriteType == k_sprite_bitmap && nineSlice == nullptr && frameTPEs != nullptr) {
            if (!page_draw::DrawEntry(entry(this, f), float(xOrigin), float(yOrigin), inst->m_x, inst->m_y, xs, ys,
                                      radians(inst->m_image_angle), inst->m_image_blend, inst->m_image_alpha))
                report(this, 3);
            return;
        }
        draw_full(this, index, f, inst->m_x, inst->m_y, xs, ys, inst->m_image_angle, inst->m_image_blend,
                  inst->m_image_alpha, 3, 4);
        return;
    }
    // A skeleton finds the instance it draws (its state, its events) as the current one.
    CInstance* saved = Skeleton_CurrentInstance();
    Skeleton_SetCurrentInstance(inst);
    draw_full(this, index, f, inst->m_x, inst->m_y, xs, ys, inst->m_image_angle, inst->m_image_blend,
              inst->m_image_alpha, 3, 4);
    Skeleton_SetCurrentInstance(saved);
}

namespace {

// What a run of default draws of one texture-page entry shares: the entry's page and the parts
// of its quad that do not depend on the instance, each made by the same operations as
// page_draw::DrawEntry makes them, so that a quad drawn from here is the one DrawForInstance
// would give bit for bit.
struct EntryRun {
    const TPE* entry = nullptr;  // null: nothing held
    TexturePage* page = nullptr;
    float left0 = 0, top0 = 0, width = 0, height = 0;  // -(origin - offset), the target size
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;

    // Takes the entry, as DrawEntry would at its turn; false when it has no page to draw from.
    // The entry is held for the instances after only when its page is settled; otherwise (a
    // page lent while its own loads, say) the next instance asks again, as each draw would.
    bool take(TPE* e, const CSprite* s)
    {
        entry = nullptr;
        TexturePage* settled = e != nullptr ? page_draw::SettledEntryPage(e) : nullptr;
        TexturePage* p = settled != nullptr ? settled : page_draw::EntryPage(e);
        if (p == nullptr) return false;
        if (e->targetWidth == 0) e->targetWidth = 1;
        if (e->targetHeight == 0) e->targetHeight = 1;
        page = p;
        left0 = -(float(s->xOrigin) - float(e->xoffset));
        top0 = -(float(s->yOrigin) - float(e->yoffset));
        width = float(e->targetWidth);
        height = float(e->targetHeight);
        u0 = float(e->x) * p->texelWidth;
        v0 = float(e->y) * p->texelHeight;
        u1 = float(e->x + e->width) * p->texelWidth;
        v1 = float(e->y + e->height) * p->texelHeight;
        entry = settled != nullptr ? e : nullptr;
        return true;
    }
};

// Whether DrawForInstance of this sprite for an instance without skeleton state takes the
// texture drawer straight (a bitmap of texture-page entries without nine-slice data).
bool entry_drawn(const CSprite* s)
{
    return s->frameCount > 0 && s->spriteType == k_sprite_bitmap && s->nineSlice == nullptr && s->frameTPEs != nullptr;
}

// What the cull test of a run of default draws reads that stays put through the run: whether
// culling is off, the planes' axis form and the depth (no code runs between two default draws,
// and only a draw by another path may move the matrices or the depth, after which the run takes
// them again). Its culled() makes the test of the culled() above, operation for operation, with
// the depth's lanes of the point picked once.
struct CullRun {
    bool off = false;
    const gfx::AxisCulling* c = nullptr;
    float z = 0.0f;
    bool lanes = false;  // the axis form and a finite depth
#if defined(__SSE2__)
    __m128 z_part[2] = {};
#endif

    void take()
    {
        off = g_culling_off;
        z = Draw_GetDepth();
        c = off ? nullptr : gfx::Graphics_GetAxisCulling();
        lanes = c != nullptr && std::isfinite(z);
#if defined(__SSE2__)
        if (lanes) {
            const __m128 pz = _mm_set1_ps(z);
            for (int row = 0; row < 2; ++row)
                z_part[row] = _mm_and_ps(pz, _mm_load_ps(reinterpret_cast<const float*>(&c->lane_pick[2][4 * row])));
        }
#endif
    }

    // The limit the axis form compares with for a radius: -(scale * radius).
    float limit(float radius) const { return c != nullptr ? -(c->scale * radius) : 0.0f; }

    bool culled(float x, float y, float radius, float limit) const
    {
        if (off) return false;
#if defined(__SSE2__)
        // Both coordinates finite at once: a difference of a coordinate with itself is no number
        // for an infinity or no number, and zero otherwise.
        const __m128 xy = _mm_setr_ps(x, y, 0.0f, 0.0f), zero_or_nan = _mm_sub_ps(xy, xy);
        if (lanes && _mm_movemask_ps(_mm_cmpunord_ps(zero_or_nan, zero_or_nan)) == 0) {
            const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), lim = _mm_set1_ps(limit);
            const auto outside = [&](int row) __attribute__((always_inline)) {
                const auto pick = [&](int axis) __attribute__((always_inline)) {
                    return _mm_load_ps(reinterpret_cast<const float*>(&c->lane_pick[axis][4 * row]));
                };
                const __m128 p = _mm_or_ps(_mm_or_ps(_mm_and_ps(px, pick(0)), _mm_and_ps(py, pick(1))), z_part[row]);
                const __m128 v =
                    _mm_add_ps(_mm_mul_ps(_mm_load_ps(&c->lane_coef[4 * row]), p), _mm_load_ps(&c->lane_dist[4 * row]));
                return _mm_cmplt_ps(v, lim);
            };
            return _mm_movemask_ps(_mm_or_ps(outside(0), outside(1))) != 0;
        }
#endif
        (void)limit;
        return !visible(x, y, z, radius);
    }
};

#if defined(__SSE2__)
// The four vertices of an unturned quad of one colour as the four Draw_SetVertex calls of the
// run write them (top-left, top-right, bottom-right, bottom-left; each u, v, colour, x, y, z),
// in six stores of four lanes. corners is (x0, x1, y0, y1), uv_a (u0, v0, u1, v1), uv_b (u1, v0,
// u0, v1); colour (its bits) and z fill every lane of theirs.
[[gnu::always_inline]] inline void write_quad(TexVertex* v, __m128 corners, __m128 uv_a, __m128 uv_b, __m128 colour,
                                              __m128 z)
{
    static_assert(sizeof(TexVertex) == 24 && offsetof(TexVertex, u) == 0 && offsetof(TexVertex, colour) == 8 &&
                  offsetof(TexVertex, x) == 12 && offsetof(TexVertex, z) == 20);
    const __m128 cx = _mm_unpacklo_ps(colour, corners);                       // c x0 c x1
    const __m128 yz = _mm_unpacklo_ps(_mm_movehl_ps(corners, corners), z);    // y0 z y1 z
    float* out = reinterpret_cast<float*>(v);
    _mm_storeu_ps(out + 0, _mm_shuffle_ps(uv_a, cx, _MM_SHUFFLE(1, 0, 1, 0)));   // u0 v0 c x0
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(yz, uv_b, _MM_SHUFFLE(1, 0, 1, 0)));   // y0 z u1 v0
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(cx, yz, _MM_SHUFFLE(1, 0, 3, 2)));     // c x1 y0 z
    _mm_storeu_ps(out + 12, _mm_shuffle_ps(uv_a, cx, _MM_SHUFFLE(3, 2, 3, 2)));  // u1 v1 c x1
    _mm_storeu_ps(out + 16, _mm_shuffle_ps(yz, uv_b, _MM_SHUFFLE(3, 2, 3, 2)));  // y1 z u0 v1
    _mm_storeu_ps(out + 20, _mm_shuffle_ps(cx, yz, _MM_SHUFFLE(3, 2, 1, 0)));    // c x0 y1 z
}
#endif

}  // namespace

void Sprite_DrawInstances(CInstance* const* instances, int32_t count)
{
    // While the profiler runs each draw is a section of its own: the draws one by one.
    if (ProfilerActive) {
        for (int32_t i = 0; i < count; ++i) {
            CInstance* inst = instances[i];
            if (CSprite* s = Sprite_AtIndex(inst->m_sprite_index)) {
                if ((inst->m_inst_flags & k_InstSimpleDraw) != 0) s->DrawForInstanceSimple(inst);
                else s->DrawForInstance(inst);
            }
        }
        return;
    }
    // No code of the game runs between two default draws, so the sprite found for one index
    // and the entry's page and quad parts stay what they are for the rest of the run; an
    // instance drawn by another path lets them go.
    int32_t sprite_index = -1;
    CSprite* s = nullptr;
    bool fast = false;
    EntryRun run;
    CullRun cull;
    cull.take();
    // The cull radius and limit of the last scale (by its bits) with this sprite, and the
    // quad's corners about the position for that scale and the entry held: instances of one
    // scale (most of a run) share them.
    bool sized = false, shaped = false, framed = false;
    uint64_t sized_scale = 0;
    uint32_t framed_index = 0;
    int32_t frame = 0;
    float radius = 0, limit = 0, left = 0, top = 0, right = 0, bottom = 0;
    // Quads the open batch takes inline, asked once and counted down; anything but a quad of
    // the fast form below may touch the batch, and lets the count go.
    int32_t room = 0;
    GRTexture* room_texture = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        CInstance* inst = instances[i];
        if (inst->m_sprite_index != sprite_index || s == nullptr) {
            sprite_index = inst->m_sprite_index;
            s = Sprite_AtIndex(sprite_index);
            if (s == nullptr) continue;
            fast = entry_drawn(s);
            run.entry = nullptr;
            sized = false;
            framed = false;
        }
        if (!fast || inst->m_skeleton != nullptr || (inst->m_inst_flags & k_InstSimpleDraw) != 0) {
            if ((inst->m_inst_flags & k_InstSimpleDraw) != 0) s->DrawForInstanceSimple(inst);
            else s->DrawForInstance(inst);
            run.entry = nullptr;
            room = 0;
            cull.take();
            sized = false;
            continue;
        }
        // DrawForInstance from here on, for a bitmap drawn from its entries.
        // The frame of the last sub-image (by its bits) with this sprite is kept: instances of
        // one sub-image (most of a run of a one-frame sprite) share it.
        const float index = inst->m_image_index;
        const uint32_t index_bits = std::bit_cast<uint32_t>(index);
        if (!framed || index_bits != framed_index) {
            frame = index >= 0.0f && index < float(s->frameCount) ? int32_t(index) : frame_of(s, index);
            framed = true;
            framed_index = index_bits;
        }
        const int32_t f = frame;
        const float xs = inst->m_image_xscale, ys = inst->m_image_yscale;
        const uint64_t scale = uint64_t(std::bit_cast<uint32_t>(ys)) << 32 | std::bit_cast<uint32_t>(xs);
        if (!sized || scale != sized_scale) {
            radius = max_abs(float(s->cullRadius) * xs, float(s->cullRadius) * ys);
            limit = cull.limit(radius);
            sized = true;
            shaped = false;
            sized_scale = scale;
        }
        const float x = inst->m_x, y = inst->m_y;
        if (cull.culled(x, y, radius, limit)) continue;
        TPE* e = entry(s, f);
        if (e != run.entry || e == nullptr) {
            room = 0;
            shaped = false;
            if (!run.take(e, s)) {
                report(s, 3);
                continue;
            }
        }
        GRTexture* texture = run.page->texture;
        if (Batch_DrawsDropped()) [[unlikely]] {
            Draw_AllocQuads(texture, 1);
            room = 0;
            continue;
        }
        if (!shaped) {
            left = run.left0 * xs;
            top = run.top0 * ys;
            right = left + run.width * xs;
            bottom = top + run.height * ys;
            shaped = true;
        }
        // A turn of zero degrees (either sign) is no turn, as its radians are: the product is
        // made only for another angle.
        const float degrees = inst->m_image_angle;
        const uint32_t blend = inst->m_image_blend;
        if (blend == 0xFFFFFFFFu || g_DrawCornerIds || (degrees != 0.0f && std::fabs(radians(degrees)) >= 0.001f))
            [[unlikely]] {
            uint32_t colours[4];
            Draw_GetQuadColours(blend, inst->m_image_alpha, colours);
            page_draw::EmitRotated(texture, x, y, left, top, right, bottom, radians(degrees), 0.001f, run.u0, run.v0,
                                   run.u1, run.v1, colours);
            room = 0;
            continue;
        }
        // One colour on all four corners and no turn: EmitRotated's corners and EmitQuad's
        // vertices written out, with the one colour tested once for showing nothing. An alpha
        // of 1 is the byte 255 (Draw_QuadAlphaByte's answer for it).
        const float alpha = inst->m_image_alpha;
        const uint32_t c = (alpha == 1.0f ? 255u : Draw_QuadAlphaByte(alpha)) << 24 | (blend & 0xFFFFFF);
        if ((c >> 24) == 0 && Draw_TransparentShowsNothing()) [[unlikely]]
            continue;
        // Everything the vertices take is read before the first is written, which may be
        // anything's memory as far as the compiler knows. The corners are the same four sums
        // either way, lane for lane.
        const float z = cull.z;
        const float u0 = run.u0, v0 = run.v0, u1 = run.u1, v1 = run.v1;
#if defined(__SSE2__)
        const __m128 corners = _mm_add_ps(_mm_setr_ps(x, x, y, y), _mm_setr_ps(left, right, top, bottom));
        const __m128 uv_a = _mm_setr_ps(u0, v0, u1, v1), uv_b = _mm_setr_ps(u1, v0, u0, v1);
        const __m128 colour = _mm_castsi128_ps(_mm_set1_epi32(int32_t(c))), depth = _mm_set1_ps(z);
#else
        const float x0 = x + left, x1 = x + right, y0 = y + top, y1 = y + bottom;
#endif
        TexVertex* v;
        if (room > 0 && texture == room_texture) {
            v = reinterpret_cast<TexVertex*>(Batch_TakeInlineQuad());
            --room;
        } else {
            v = Draw_AllocQuads(texture, 1);
            room_texture = texture;
            room = Batch_InlineQuadRoom(texture, k_format_textured);
        }
#if defined(__SSE2__)
        write_quad(v, corners, uv_a, uv_b, colour, depth);
#else
        Draw_SetVertex(v[0], x0, y0, z, c, u0, v0);
        Draw_SetVertex(v[1], x1, y0, z, c, u1, v0);
        Draw_SetVertex(v[2], x1, y1, z, c, u1, v1);
        Draw_SetVertex(v[3], x0, y1, z, c, u0, v1);
#endif
    }
}

void CSprite::DrawSimple(float subimg, float x, float y)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfSpriteDrawSimple);
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (spriteType != k_sprite_skeleton && culled(x, y, float(cullRadius))) return;
    watch(this, float(xOrigin), float(yOrigin), x, y, 1.0f, 1.0f, 0.0f);
    draw_simple(this, subimg, f, x, y, 7, 6);
}

void CSprite::DrawForInstanceSimple(CInstance* inst)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfSpriteDrawSimple);
    if (spriteType != k_sprite_skeleton && culled(inst->m_x, inst->m_y, float(cullRadius))) return;
    if (frameCount <= 0) return;
    float index = inst->GetImageIndex();
    const int32_t f = WrapFrame(int32_t(index));
    const float n = float(frameCount);
    if (index < 0.0f || index >= n) index = std::fmod(std::fmod(index, n) + n, n);
    CInstance* saved = Skeleton_CurrentInstance();
    if (spriteType == k_sprite_skeleton) Skeleton_SetCurrentInstance(inst);
    draw_simple(this, index, nine_slice_on(this) ? int32_t(index) : f, inst->m_x, inst->m_y, 9, 8);
    if (spriteType == k_sprite_skeleton) Skeleton_SetCurrentInstance(saved);
}

void CSprite::DrawStretched(float subimg, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    if (w <= 0.0f || h <= 0.0f || width <= 0 || height <= 0) return;
    const int32_t f = frame_of(this, subimg);
    const float xs = w / float(width), ys = h / float(height);
    watch(this, 0.0f, 0.0f, x, y, xs, ys, 0.0f);
    const SpriteAreaHooks& hooks = Sprite_AreaHooks();
    if (spriteType == k_sprite_vector) {
        if (hooks.vector_draw) hooks.vector_draw(this, f, 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha);
        return;
    }
    if (spriteType == k_sprite_skeleton) return;
    if (nine_slice_on(this)) {
        hooks.nine_slice_draw(nineSlice, x, y, w, h, 0.0f, colour, alpha, f, this, true);
        return;
    }
    if (frameTPEs) {
        if (!TPE_Draw(entry(this, f), 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha)) report(this, 10);
    } else if (!TexturePage_Draw(page(this, f), 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha)) {
        report(this, 11);
    }
}

void CSprite::DrawTiled(float subimg, float x, float y, float xs, float ys, bool tile_h, bool tile_v, float rx,
                        float ry, float rw, float rh, uint32_t colour, float alpha)
{
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (spriteType == k_sprite_vector) {
        VectorSprite_DrawTiled(this, f, x, y, xs, ys, tile_h, tile_v, rx, ry, rw, rh, colour, alpha);
        return;
    }
    if (spriteType == k_sprite_skeleton) return;
    if (nine_slice_on(this)) {
        RaiseError("%s", k_nine_slice_refusal);
        return;
    }
    const float ox = float(xOrigin), oy = float(yOrigin);
    if (frameTPEs) {
        if (!TPE_DrawTiled(entry(this, f), ox, oy, x, y, xs, ys, tile_h, tile_v, rx, ry, rw, rh, colour, alpha))
            report(this, 16);
    } else if (!TexturePage_DrawTiled(page(this, f), ox, oy, x, y, xs, ys, tile_h, tile_v, rx, ry, rw, rh, colour,
                                      alpha)) {
        report(this, 17);
    }
}

void CSprite::DrawGeneral(float subimg, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (spriteType != k_sprite_bitmap) return;
    const float a = radians(angle);
    if (!g_culling_off) {
        const float wp = w * xs, hp = h * ys, c = std::cos(a), s = std::sin(a);
        const float cx = x + (wp * c + hp * s) / 2.0f, cy = y + (hp * c - wp * s) / 2.0f;
        if (!Draw_IsVisible(cx, cy, Draw_GetDepth(), std::sqrt(wp * wp + hp * hp) / 2.0f)) return;
    }
    if (nine_slice_on(this)) {
        RaiseError("%s", k_nine_slice_refusal);
        return;
    }
    if (frameTPEs) {
        if (!TPE_DrawGeneral(entry(this, f), left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha)) report(this, 14);
    } else if (!TexturePage_DrawGeneral(page(this, f), left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha)) {
        report(this, 15);
    }
}

void CSprite::DrawPart(float subimg, float left, float top, float w, float h, float x, float y, float xs, float ys,
                       uint32_t colour, float alpha)
{
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (spriteType != k_sprite_bitmap) return;
    if (nine_slice_on(this)) {
        RaiseError("%s", k_nine_slice_refusal);
        return;
    }
    // The watcher learns where the part lands: its own box, scaled from (x, y).
    if (Sprite_Watch().drawn != nullptr) {
        const float wx[4] = {x, x + w * xs, x + w * xs, x}, wy[4] = {y, y, y + h * ys, y + h * ys};
        Sprite_Watch().drawn(this, wx, wy);
    }
    if (frameTPEs) {
        if (!TPE_DrawPart(entry(this, f), left, top, w, h, x, y, xs, ys, 0.0f, colour, alpha)) report(this, 12);
    } else if (!TexturePage_DrawPart(page(this, f), left, top, w, h, x, y, xs, ys, 0.0f, colour, alpha)) {
        report(this, 13);
    }
}

void CSprite::DrawPos(float subimg, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    if (frameCount <= 0 || (sequence && subimg < 0.0f)) return;
    const int32_t f = frame_of(this, subimg);
    if (nine_slice_on(this)) {
        RaiseError("%s", k_nine_slice_refusal);
        return;
    }
    // A skeleton sprite's frame count does not bound its entries: the texture path is not its.
    if (!frameTPEs || spriteType == k_sprite_skeleton) return;
    if (!TPE_DrawPos(entry(this, f), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) report(this, 5);
}
