// Drawing particle systems: built-in shapes as raw triangles straight into the batch, sprites
// and replacement images through their own drawing, additive runs under an additive blend, and
// global-space systems under an identity world matrix. Also the shape textures made from the
// program's embedded images and the replacement images a data file names "pt_shape_*".
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/draw/colour.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"
#include "engine/layer/layer_types.h"
#include "engine/object/sprite_shapes.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_internal.h"
#include "engine/sprite/game_speed.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr const char* k_ShapeNames[k_ParticleShapeCount] = {
    "pt_shape_pixel", "pt_shape_disk",   "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};

GRTexture* g_shape_textures[k_ParticleShapeCount] = {};
TPE* g_replacements[k_ParticleShapeCount] = {};

constexpr int k_BlendStates[4] = {gfx::k_rs_srcblend, gfx::k_rs_destblend, gfx::k_rs_srcblendalpha,
                                  gfx::k_rs_destblendalpha};

// The blend states of one emitter's drawing: saved at its start, additive inside runs of
// additive particles, restored after them.
struct BlendRun {
    uint32_t saved[4];
    bool additive = false;
    BlendRun()
    {
        for (int i = 0; i < 4; ++i) saved[i] = gfx::RenderStates().GetRenderState(k_BlendStates[i]);
    }
    void set(bool on)
    {
        if (on == additive) return;
        additive = on;
        if (on) {
            gfx::Graphics_SetBlendMode(1);
            return;
        }
        for (int i = 0; i < 4; ++i) gfx::RenderStates().SetRenderState(k_BlendStates[i], saved[i]);
    }
    ~BlendRun() { set(false); }
};

float fold(float w)
{
    if (w > 2) w = 4 - w;
    return w - 1;
}

// Shape quads written straight into the batch: room for the rest of an emitter's particles is
// taken at once (up to one batch's worth), and whatever a run leaves unused is handed back
// before anything else draws or a state changes, so the batch never holds unwritten vertices.
// Each quad is four corners drawn as the triangles (0, 1, 2) and (2, 3, 0): the same two
// triangles, vertex for vertex, as a list of six.
class QuadRun {
public:
    ~QuadRun() { end(); }

    // The four corners of the next particle of the texture, with room kept for up to `more`
    // further particles; null when the batch has no room.
    TexVertex* next(GRTexture* texture, int32_t more)
    {
        if (texture != m_texture || m_left == 0) {
            end();
            const int32_t quads = std::clamp(more + 1, 1, k_MaxQuads);
            m_next = Draw_AllocQuads(texture, quads);
            if (m_next == nullptr) return nullptr;
            m_texture = texture;
            m_left = quads;
        }
        TexVertex* v = m_next;
        m_next += 4;
        --m_left;
        return v;
    }

    void end()
    {
        if (m_left > 0) Batch_ReturnVerts(m_left * 4);
        m_left = 0;
        m_next = nullptr;
        m_texture = nullptr;
    }

private:
    static constexpr int32_t k_MaxQuads = Batch_GetMaxVerts() / 4;
    GRTexture* m_texture = nullptr;
    TexVertex* m_next = nullptr;
    int32_t m_left = 0;
};

// The last colour worked out for a particle: neighbouring particles mostly share their colour
// and alpha, so the products and corner colours are kept while they stay the same.
struct ColourMemo {
    bool valid = false;
    uint32_t particle = 0;
    uint32_t colour = 0;
    float alpha = 0;
    uint32_t corners[4] = {};
    bool corners_valid = false;
};

// The corners (-,-), (+,-), (+,+), (-,+) of a built-in shape centred on the whole-pixel
// position, rotated by the angle unless it is below a ten-thousandth of a degree.
void write_shape_quad(TexVertex* v, float x, float y, float hw, float hh, float angle, const uint32_t corners[4],
                      float z)
{
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
    static constexpr float k_u[4] = {0, 1, 1, 0}, k_v[4] = {0, 0, 1, 1};
    if (std::fabs(angle) < 0.0001f) {
        for (int i = 0; i < 4; ++i) v[i] = TexVertex{k_u[i], k_v[i], corners[i], cx + dx[i], cy + dy[i], z};
        return;
    }
    const double a = double(angle) * 0.017453292;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    for (int i = 0; i < 4; ++i)
        v[i] = TexVertex{k_u[i], k_v[i], corners[i], cx + dx[i] * c + dy[i] * s, cy - dx[i] * s + dy[i] * c, z};
}

// What drawing needs of a particle type, looked up once for a run of particles of that type.
struct TypeView {
    bool ready = false;
    int32_t index = -1;
    const ParticleType* type = nullptr;
    CSprite* sprite = nullptr;
    TPE* replacement = nullptr;
    GRTexture* texture = nullptr;
    bool stops = false;  // the emitter's drawing ends at a particle of this type
    bool skips = false;  // particles of this type are not drawn

    void look_up(int32_t t)
    {
        *this = TypeView{};
        ready = true;
        index = t;
        type = ParticleType_Get(t);
        if (type == nullptr) {
            skips = true;
            return;
        }
        sprite = Sprite_Exists(type->sprite) ? Sprite_AtIndex(type->sprite) : nullptr;
        if (sprite != nullptr) {
            stops = sprite->frameCount <= 0;
            return;
        }
        if (type->shape < 0 || type->shape >= k_ParticleShapeCount) {
            stops = true;
            return;
        }
        replacement = g_replacements[type->shape];
        texture = g_shape_textures[type->shape];
        skips = replacement == nullptr && texture == nullptr;
    }
};

// Draws one emitter's particles; stops early on a particle without life or image.
void draw_emitter(const ParticleSystem* s, ParticleEmitter* e, uint32_t colour, float alpha)
{
    const float ox = s->global_space ? 0 : s->xorigin, oy = s->global_space ? 0 : s->yorigin;
    BlendRun blend;
    QuadRun quads;
    ColourMemo memo;
    TypeView view;
    const float z = Draw_GetDepth();
    const int32_t n = e->count;
    for (int32_t k = 0; k < n; ++k) {
        Particle& p = e->particles[s->old_to_new ? k : n - 1 - k];
        if (p.life <= 0) return;
        if (!view.ready || p.type != view.index) view.look_up(p.type);
        if (view.stops) return;
        if (view.skips) continue;
        const ParticleType* t = view.type;
        CSprite* sprite = view.sprite;
        if (sprite != nullptr && t->animate) {
            if (t->stretch) p.image = float(p.start_image) + float(p.age) * float(sprite->frameCount) / float(p.life);
            else p.image += 1;
        }
        const float ws = fold(float((p.age + p.seed) % 16) * 0.25f);
        const float wa = fold(float((p.age + 2 * p.seed) % 16) * 0.25f);
        const float angle = p.angle + (t->ang_relative ? p.direction : 0) + wa * t->ang_wiggle;
        const float xs = (p.xsize + ws * t->size_xwiggle) * t->xscale;
        const float ys = (p.ysize + ws * t->size_ywiggle) * t->yscale;
        if (t->additive != blend.additive) {
            quads.end();
            blend.set(t->additive);
        }
        if (!memo.valid || memo.particle != p.colour) {
            memo.valid = true;
            memo.particle = p.colour;
            memo.colour = Colour_Multiply(s->colour, Colour_Multiply(p.colour, colour));
            memo.corners_valid = false;
        }
        const uint32_t c = memo.colour;
        const float a = s->alpha * p.alpha * alpha;
        const float x = ox + p.x, y = oy + p.y;
        if (sprite != nullptr || view.replacement != nullptr) {
            quads.end();
            if (sprite != nullptr) sprite->Draw(p.image, x, y, xs, ys, angle, c, a);
            else TPE_Draw(view.replacement, 32, 32, x, y, xs, ys, angle * 0.017453292f, c, a);
            continue;
        }
        if (!memo.corners_valid || memo.alpha != a) {
            Draw_GetQuadColours(c, a, memo.corners);
            memo.alpha = a;
            memo.corners_valid = true;
        }
        TexVertex* v = quads.next(view.texture, n - 1 - k);
        if (v != nullptr) write_shape_quad(v, x, y, 32 * xs, 32 * ys, angle, memo.corners, z);
    }
}

}  // namespace

const char* Particle_ShapeName(int32_t shape)
{
    return shape >= 0 && shape < k_ParticleShapeCount ? k_ShapeNames[shape] : nullptr;
}

void ParticleSystem_Draw(int32_t ps, uint32_t colour, float alpha)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    gfx::Matrix saved{};
    if (s->global_space) {
        saved = gfx::Matrix_Get(gfx::k_matrix_world);
        gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
    }
    for (ParticleEmitter* e : s->emitters)
        if (e->enabled) draw_emitter(s, e, colour, alpha);
    if (s->global_space) gfx::Matrix_Set(gfx::k_matrix_world, saved);
}

bool ParticleSystem_DrawElement(int32_t ps, const CLayerElement* element)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr || element == nullptr || element->type != LayerElementKind::ParticleSystem) return false;
    if (!s->automatic_draw) return true;
    const auto* e = static_cast<const CLayerParticleSystemElement*>(element);
    const float lx = e->layer != nullptr ? e->layer->xoffset : 0, ly = e->layer != nullptr ? e->layer->yoffset : 0;
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world);
    const gfx::Matrix local =
        gfx::Matrix_BuildTransform(e->x + lx, e->y + ly, 0, 0, 0, s->angle + e->angle, e->xscale, e->yscale, 1);
    gfx::Matrix m{};
    gfx::Matrix_Multiply(&m, local, world);
    gfx::Matrix_Set(gfx::k_matrix_world, m);
    ParticleSystem_SetMatrix(ps, m.m);
    ParticleSystem_Draw(ps, e->blend, e->alpha);
    gfx::Matrix_Set(gfx::k_matrix_world, world);
    return true;
}

void Particles_CreateShapeTextures()
{
    Particles_FreeShapeTextures();
    for (int32_t i = 0; i < k_ParticleShapeCount; ++i) {
        const uint8_t* blob = nullptr;
        uint32_t size = 0;
        if (!EmbeddedImage_Get(uint32_t(i + 1), &blob, &size)) continue;
        GRTextureInfo info;
        g_shape_textures[i] = GRTexture_CreateFromImage(blob, size, &info, false);
    }
}

void Particles_FreeShapeTextures()
{
    for (GRTexture*& t : g_shape_textures) {
        if (t != nullptr) GRTexture_Free(t);
        t = nullptr;
    }
}

void Particle_ForgetReplacements()
{
    for (TPE*& r : g_replacements) r = nullptr;
}

void Particles_ResolveShapeNames()
{
    for (int32_t i = 0; i < k_ParticleShapeCount; ++i) g_replacements[i] = EmbeddedImage_Find(k_ShapeNames[i], true);
}
