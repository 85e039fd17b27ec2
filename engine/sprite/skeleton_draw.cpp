// Skeleton drawing: a posed skeleton's slots as textured triangles in the batch (clipped,
// coloured, turned about the skeleton's position), the drawing entry points with and without
// an instance, and the bounding polygons as lines.
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/instance.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/game_speed.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"

bool Skeleton_BlendModesEnabled = false;

namespace {

constexpr int k_rs_src_blend = 6, k_rs_dest_blend = 7, k_rs_src_blend_alpha = 34, k_rs_dest_blend_alpha = 35;

// The tint-black uniform of the shader last seen.
ShaderRecord* g_shader = nullptr;
int32_t g_tint_handle = -1;
float g_tint[4] = {0, 0, 0, 0};
std::vector<float> g_scratch;

float* ensure_scratch(size_t points)
{
    if (g_scratch.size() < points * 2) {
        size_t cap = 1;
        while (cap < points) cap <<= 1;
        g_scratch.assign(cap * 2, 0.0f);
    }
    return g_scratch.data();
}

void blend_factors(skel::BlendMode mode, bool pma, uint32_t* src, uint32_t* dst)
{
    switch (mode) {
    case skel::BlendMode::Normal: *src = pma ? 2 : 5, *dst = 6; return;
    case skel::BlendMode::Additive: *src = pma ? 2 : 5, *dst = 2; return;
    case skel::BlendMode::Multiply: *src = 9, *dst = 6; return;
    case skel::BlendMode::Screen: *src = 2, *dst = 4; return;
    }
    *src = 5, *dst = 6;
}

uint32_t channel(float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; }

// A temporary state for drawing without an instance.
struct Temp {
    std::unique_ptr<CSkeletonInstance> owned;
    CSkeletonInstance* state = nullptr;
};

}  // namespace

void CSkeletonSprite::Render(skel::Skeleton* skeleton, uint32_t colour, float alpha, float angle, float cx, float cy)
{
    if (!skeleton) return;
    // draw_enable_skeleton_blendmodes keeps the switch.
    Skeleton_BlendModesEnabled = Draw_SkeletonBlendModes();
    gfx::RenderStateManager& rs = gfx::RenderStates();
    uint32_t saved[4] = {};
    if (Skeleton_BlendModesEnabled) {
        saved[0] = rs.GetRenderState(k_rs_src_blend);
        saved[1] = rs.GetRenderState(k_rs_dest_blend);
        saved[2] = rs.GetRenderState(k_rs_src_blend_alpha);
        saved[3] = rs.GetRenderState(k_rs_dest_blend_alpha);
    }
    const float r = float(colour & 0xFF) / 255.0f, g = float(colour >> 8 & 0xFF) / 255.0f,
                b = float(colour >> 16 & 0xFF) / 255.0f;
    ShaderRecord* shader = Shader_Current();
    bool shader_changed = false;
    if (shader != g_shader) {
        g_shader = shader;
        shader_changed = true;
        g_tint_handle = shader ? ShaderUniform_Find(shader, "kn_SpineTintBlackColour") : -1;
    }
    const double a = -double(angle) * 3.1415927410125732 / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    const float z = Draw_GetDepth();
    static const uint16_t k_quad[6] = {0, 1, 2, 2, 3, 0};

    for (skel::Slot* slot : skeleton->draw_order) {
        skel::Attachment* att = slot->attachment;
        if (!att) {
            if (clipper) clipper->ClipEnd(*slot);
            continue;
        }
        if (Skeleton_BlendModesEnabled) {
            uint32_t src, dst;
            blend_factors(slot->data->blend, premultiplied, &src, &dst);
            rs.SetRenderState(k_rs_src_blend, src);
            rs.SetRenderState(k_rs_src_blend_alpha, src);
            rs.SetRenderState(k_rs_dest_blend, dst);
            rs.SetRenderState(k_rs_dest_blend_alpha, dst);
        }
        skel::Color ac;
        if (att->type == skel::AttachmentType::Region) ac = static_cast<skel::RegionAttachment*>(att)->color;
        else if (att->type == skel::AttachmentType::Mesh) ac = static_cast<skel::MeshAttachment*>(att)->color;
        const skel::Color& kc = skeleton->color;
        const skel::Color& sc = slot->color;
        const uint32_t word = channel(kc.a * sc.a * ac.a * alpha) << 24 | channel(kc.b * sc.b * ac.b * b) << 16 |
                              channel(kc.g * sc.g * ac.g * g) << 8 | channel(kc.r * sc.r * ac.r * r);
        if (g_shader && g_tint_handle != -1) {
            const skel::Color dark = slot->has_dark ? slot->dark : skel::Color{0, 0, 0, 0};
            const float value[4] = {r * dark.r, g * dark.g, b * dark.b, alpha};
            if (shader_changed || std::memcmp(value, g_tint, sizeof value) != 0) {
                Batch_Flush();
                std::memcpy(g_tint, value, sizeof g_tint);
                ShaderUniform_SetFloatArray(g_tint_handle, 4, value);
                shader_changed = false;
            }
        }
        const float* points = nullptr;
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        int32_t point_count = 0, index_count = 0;
        skel::AtlasRegion* region = nullptr;
        switch (att->type) {
        case skel::AttachmentType::Region: {
            auto* ra = static_cast<skel::RegionAttachment*>(att);
            float* out = ensure_scratch(4);
            ra->ComputeWorldVertices(*slot->bone, out, 0, 2);
            points = out, uvs = ra->uvs, indices = k_quad, point_count = 4, index_count = 6;
            region = ra->region;
            break;
        }
        case skel::AttachmentType::Mesh: {
            auto* ma = static_cast<skel::MeshAttachment*>(att);
            float* out = ensure_scratch(size_t(ma->world_vertices_length));
            ma->ComputeWorldVertices(*slot, 0, ma->world_vertices_length, out, 0, 2);
            points = out, uvs = ma->uvs.data(), indices = ma->triangles.data();
            point_count = ma->world_vertices_length / 2, index_count = int32_t(ma->triangles.size());
            region = ma->region;
            break;
        }
        case skel::AttachmentType::Clipping:
            if (!clipper) clipper = skel::SkeletonClipping_Create();
            clipper->ClipStart(*slot, static_cast<skel::ClippingAttachment*>(att));
            continue;
        default:
            break;
        }
        GRTexture* texture = nullptr;
        if (region && region->page) {
            const auto* rec = static_cast<const AtlasPageRecord*>(region->page->renderer_object);
            const int32_t id = rec ? rec->TexturePage() : -1;
            if (id >= 0)
                if (TexturePage* tp = TexturePage_Get(id, false, false, false, true)) texture = tp->texture;
        }
        if (clipper && clipper->IsClipping() && point_count > 0) {
            clipper->ClipTriangles(points, point_count * 2, indices, index_count, uvs, 2);
            points = clipper->clipped_vertices.data();
            point_count = int32_t(clipper->clipped_vertices.size() / 2);
            indices = clipper->clipped_triangles.data();
            index_count = int32_t(clipper->clipped_triangles.size());
            uvs = clipper->clipped_uvs.data();
        }
        if (point_count > 0 && index_count > 0 && texture) {
            TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, texture, index_count);
            for (int32_t k = 0; k < index_count; ++k) {
                const size_t i = indices[k];
                const float dx = points[2 * i] - cx, dy = points[2 * i + 1] - cy;
                Draw_SetVertex(v[k], cx + c * dx - s * dy, cy + s * dx + c * dy, z, word, uvs[2 * i], uvs[2 * i + 1]);
            }
        }
        if (clipper) clipper->ClipEnd(*slot);
    }
    if (clipper) clipper->ClipEnd();
    if (Skeleton_BlendModesEnabled) {
        rs.SetRenderState(k_rs_src_blend, saved[0]);
        rs.SetRenderState(k_rs_dest_blend, saved[1]);
        rs.SetRenderState(k_rs_src_blend_alpha, saved[2]);
        rs.SetRenderState(k_rs_dest_blend_alpha, saved[3]);
    }
}

void CSkeletonSprite::Draw(float frame, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha,
                           CSprite* sprite)
{
    CInstance* inst = Skeleton_CurrentInstance();
    if (CSkeletonInstance* st = inst ? Instance_GetSkeleton(inst) : nullptr) {
        skel::SetYDown(true);
        if (!st->skeleton) return;
        st->Update(frame, x, y, xs, ys, angle, inst, sprite);
        Render(st->skeleton, colour, alpha, angle, st->skeleton->x, st->skeleton->y);
        if (st->drawCollision) DrawBounds(st->bounds);
        return;
    }
    DrawAnimation(nullptr, nullptr, frame, x, y, xs, ys, angle, colour, alpha, nullptr, sprite);
}

void CSkeletonSprite::DrawAnimation(const char* animation, const char* skin, float frame, float x, float y, float xs,
                                    float ys, float angle, uint32_t colour, float alpha, CInstance* inst,
                                    CSprite* sprite)
{
    skel::SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temp;
    CSkeletonInstance* st = inst ? Instance_GetSkeleton(inst) : nullptr;
    if (!st) {
        temp = std::make_unique<CSkeletonInstance>(this);
        st = temp.get();
    }
    skel::Animation* before = st->currentAnimation;
    if (!animation) {
        st->SetAnimation(nullptr, true, nullptr);
    } else {
        const skel::TrackEntry* e = st->state ? st->state->GetCurrent(0) : nullptr;
        const char* now = e && e->animation ? e->animation->name.c_str() : "";
        if (std::strcmp(now, animation) != 0) st->SetAnimation(animation, true, nullptr);
    }
    if (!skin) {
        st->SetSkinByName(nullptr);
    } else if (st->GetSkinName() != skin) {
        st->SetSkinByName(skin);
    }
    if (st->currentAnimation != before) st->poseDirty = true;
    st->Update(frame, x, y, xs, ys, angle, nullptr, sprite);
    if (st->skeleton) Render(st->skeleton, colour, alpha, angle, st->skeleton->x, st->skeleton->y);
}

void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xs,
                                 float ys, float angle, uint32_t colour, float alpha)
{
    skel::SetYDown(true);
    CSkeletonInstance st(this);
    st.SetAnimation(animation, true, nullptr);
    st.SetSkinByName(skin);
    const float speed = float(Game_Speed().GetFPS());
    const skel::TrackEntry* e = st.state ? st.state->GetCurrent(0) : nullptr;
    const float duration = st.currentAnimation ? st.currentAnimation->duration : 0.0f;
    const float length = e && e->animation ? float(double(e->animation->duration) * double(speed)) : 0.0f;
    const float frame = duration > 0 ? std::floor(time / duration * length + 0.5f) : 0.0f;
    st.Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    if (st.skeleton) Render(st.skeleton, colour, alpha, angle, st.skeleton->x, st.skeleton->y);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xs, float ys, float angle,
                                    CSprite* sprite)
{
    skel::SetYDown(true);
    CSkeletonInstance st(this);
    st.SetAnimation(animation, true, nullptr);
    st.Update(frame, x, y, xs, ys, angle, nullptr, sprite);
    DrawBounds(st.bounds);
}

void CSkeletonSprite::DrawInstanceCopy(CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                                       float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha)
{
    skel::SetYDown(true);
    CSkeletonInstance copy(source);
    copy.SetAnimation(animation, true, nullptr);
    copy.ReleaseSkinObject();
    const char* name = skin;
    if (!name && copy.skeletonData && copy.skeletonData->default_skin && !copy.skeletonData->default_skin->name.empty())
        name = copy.skeletonData->default_skin->name.c_str();
    if (name && copy.skeleton && !(copy.skeleton->skin && copy.skeleton->skin->name == name)) {
        copy.skeleton->SetSkinByName(name);
        Skeleton_SetSlotsToSetupPose(copy.skeleton);
    }
    copy.Update(frame, x, y, xs, ys, angle, nullptr, nullptr);
    if (source->skeleton)
        for (const skel::Slot* s : source->skeleton->slots) {
            if (!copy.skeleton) {
                copy.SetAttachment(s->data->name.c_str(), nullptr, false);
                continue;
            }
            if (!copy.skeleton->skin)
                copy.SetAttachment(s->data->name.c_str(), nullptr, false);  // prints why
            skel::Slot* target = copy.skeleton->FindSlot(s->data->name.c_str());
            if (!target) continue;
            if (!s->attachment) {
                target->SetAttachment(nullptr);
                continue;
            }
            for (skel::RegionAttachment* a : copy.customAttachments)
                if (a->name == s->attachment->name) {
                    target->SetAttachment(a);
                    break;
                }
        }
    if (copy.skeleton) Render(copy.skeleton, colour, alpha, angle, copy.skeleton->x, copy.skeleton->y);
}

void CSkeletonSprite::DrawBounds(const skel::SkeletonBounds* bounds)
{
    if (!bounds) return;
    auto line = [](float x1, float y1, float x2, float y2) {
        if (!Shader_Current()) {
            Draw_Line(x1, y1, x2, y2);
            return;
        }
        GRTexture* white = Draw_WhiteTexture();
        if (!white) return;
        const uint32_t col = (Draw_GetColour() & 0xFFFFFF) | channel(Draw_GetAlpha()) << 24;
        TexVertex* v = Draw_AllocVerts(k_prim_line_list, white, 2);
        Draw_SetVertex(v[0], x1, y1, Draw_GetDepth(), col);
        Draw_SetVertex(v[1], x2, y2, Draw_GetDepth(), col);
    };
    const float l = bounds->min_x, t = bounds->min_y, r = bounds->max_x, b = bounds->max_y;
    line(l, t, l, b);
    line(l, b, r, b);
    line(r, b, r, t);
    line(r, t, l, t);
    for (const skel::BoundsPolygon& p : bounds->polygons) {
        const size_t n = p.points.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            line(p.points[2 * i], p.points[2 * i + 1], p.points[2 * j], p.points[2 * j + 1]);
        }
    }
}
