// Sequence element drawing: the element's placement and the sequence's origin on the world
// matrix, the tracks walked beside their evaluation nodes, and the drawers of graphic, nested
// sequence, instance, particle, clip-mask and text tracks. The world matrix and the stack of
// sequence objects are left as they were found.
#include <algorithm>
#include <cmath>

#include "engine/core/instance.h"
#include "engine/draw/draw_state.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_draw.h"
#include "engine/layer/layer_types.h"
#include "engine/object/sprite_shapes.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_draw.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_text.h"
#include "engine/sequence/sequence_track.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

struct DrawContext {
    CLayer* layer;
    CLayerSequenceElement* element;
};

// Keeps the world matrix of the scope's start and puts it back at its end.
class WorldScope {
public:
    WorldScope() : m_saved(gfx::Matrix_Get(gfx::k_matrix_world)) {}
    ~WorldScope() { gfx::Matrix_Set(gfx::k_matrix_world, m_saved); }
    const gfx::Matrix& saved() const { return m_saved; }

private:
    gfx::Matrix m_saved;
};

void set_world(const gfx::Matrix& local, const gfx::Matrix& world)
{
    gfx::Matrix out;
    gfx::Matrix_Multiply(&out, local, world);
    gfx::Matrix_Set(gfx::k_matrix_world, out);
}

// The track's colour: (multiply + add) x the element's blend per channel, clamped, and alpha.
uint32_t track_colour(const TrackEvalValues& v, const CLayerSequenceElement* e, float* alpha)
{
    const uint32_t blend = uint32_t(e->image_blend);
    uint32_t out = 0;
    for (int n = 0; n < 3; ++n) {
        float c = (v.colormultiply[n] + v.coloradd[n]) * float((blend >> (8 * n)) & 0xFF);
        c = std::max(0.0f, std::min(255.0f, c));
        out |= uint32_t(int32_t(c)) << (8 * n);
    }
    *alpha = std::min(1.0f, (v.colormultiply[3] + v.coloradd[3]) * e->image_alpha);
    return out;
}

bool skipped_type(int32_t type)
{
    switch (SequenceType(type)) {
    case SequenceType::Real:
    case SequenceType::Colour:
    case SequenceType::Bool:
    case SequenceType::String:
    case SequenceType::AudioEffect: return true;
    default: return false;
    }
}

void draw_track_list(const DrawContext& c, TrackEvalNode* node, float h, float hp, float dir, CSequenceBaseTrack* track,
                     CSequence* seq);

void draw_root(const DrawContext& c, TrackEvalNode* node, float h, float hp, float dir, CSequence* seq, bool no_origin)
{
    if (seq == nullptr) return;
    if (!no_origin && (seq->m_xorigin != 0.0f || seq->m_yorigin != 0.0f)) {
        WorldScope scope;
        gfx::Matrix shift = gfx::Matrix_Identity();
        shift.m[12] = -seq->m_xorigin;
        shift.m[13] = -seq->m_yorigin;
        set_world(shift, scope.saved());
        draw_track_list(c, node, h, hp, dir, seq->m_first_track, seq);
        return;
    }
    draw_track_list(c, node, h, hp, dir, seq->m_first_track, seq);
}

// ---- graphic ----

int32_t image_of(CSprite* spr, const CKeyFrameStore* store, int32_t k, const TrackEvalValues& v, float h, float hp,
                 CSequence* seq)
{
    const int32_t frames = spr->frameCount;
    if (frames <= 1) return 0;
    if (v.valueFlags & k_ValImageIndexSet) {
        const int32_t f = int32_t(v.imageindex);
        return f < 0 ? 0 : f >= frames ? frames - 1 : f;
    }
    const Keyframe* key = store->At(k);
    const float t = std::min(std::max(h, key->m_frame), key->m_frame + store->KeyLength(k, seq->m_length)) -
                    key->m_frame;
    double r;
    if (CSequence* q = spr->sequence) {
        r = q->m_playback_speed_type == 0 ? double(q->m_playback_speed) / seq->m_playback_speed
                                          : double(q->m_playback_speed) * (Sequence_GameFps() / seq->m_playback_speed);
    } else if (spr->playbackSpeed == 0.0f) {
        r = 1.0;
    } else {
        r = spr->playbackSpeed;
        if (spr->playbackSpeedType == 0) r /= seq->m_playback_speed;
    }
    float fp = float(t * r);
    if ((v.valueFlags & k_ValImageSpeedSet) && v.imagePosition >= 0.0f) fp = float(v.imagePosition * r);
    if (CSequence* q = spr->sequence) {
        float d = hp > h ? -1.0f : 1.0f;
        bool end = false, wrapped = false;
        Sequence_ApplyLoopMode(q, fp, d, end, wrapped);
        CSequenceBaseTrack* first = q->m_first_track;
        if (first == nullptr || first->m_type != int32_t(SequenceType::SpriteFrames) || first->EffectiveStore() == nullptr)
            return 0;
        CKeyFrameStore* fs = first->EffectiveStore();
        auto* fk = static_cast<CSpriteFramesTrackKey*>(
            Keyframe_DataOf(fs->At(fs->FindKeyAt(fp, q->m_length)), int32_t(SequenceType::SpriteFrames)));
        return fk != nullptr ? fk->m_image_index : -1;
    }
    int32_t f = int32_t(fp);
    if (f < 0) {
        const int32_t k2 = (-f) % frames;
        f = k2 == 0 ? 0 : frames - k2;
    } else if (f >= frames) {
        f %= frames;
    }
    return f;
}

void draw_graphic(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float h, float hp,
                  CSequence* seq)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr) return;
    const int32_t k = store->FindKeyAt(h, seq->m_length);
    auto* key = static_cast<CGraphicTrackKey*>(Keyframe_DataOf(store->At(k), int32_t(SequenceType::Graphic)));
    if (key == nullptr || !Sprite_Exists(key->m_sprite_index)) return;
    CSprite* spr = Sprite_AtIndex(key->m_sprite_index);
    if (spr == nullptr) return;
    const TrackEvalValues& v = node->values;
    const int32_t f = image_of(spr, store, k, v, h, hp, seq);
    float alpha;
    const uint32_t colour = track_colour(v, c.element, &alpha);
    alpha = std::max(0.0f, alpha);
    float x0 = float(spr->xOrigin), y0 = float(spr->yOrigin), gx = 1.0f, gy = 1.0f;
    const float lx = c.layer != nullptr ? c.layer->xoffset : 0.0f, ly = c.layer != nullptr ? c.layer->yoffset : 0.0f;
    if (spr->nineSlice != nullptr && spr->nineSlice->enabled) {
        const float* m = v.matrix.m;
        gx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        gy = std::sqrt(m[4] * m[4] + m[5] * m[5]);
        if (gx < 0.999f || gx > 1.001f || gy < 0.999f || gy > 1.001f) {
            WorldScope scope;
            gfx::Matrix w = scope.saved();
            w.m[0] /= gx;
            w.m[1] /= gx;
            w.m[4] /= gy;
            w.m[5] /= gy;
            gfx::Matrix_Set(gfx::k_matrix_world, w);
            spr->Draw(float(f), x0 * gx + lx, y0 * gy + ly, gx, gy, 0.0f, colour, alpha);
            return;
        }
        gx = gy = 1.0f;
    }
    spr->Draw(float(f), x0 + lx, y0 + ly, gx, gy, 0.0f, colour, alpha);
}

// ---- nested sequences ----

void draw_sequence_track(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float h, float hp,
                         CSequence* seq)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr) return;
    const int32_t k = store->FindKeyAt(h, seq->m_length);
    Keyframe* kf = store->At(k);
    auto* key = static_cast<CSequenceTrackKey*>(Keyframe_DataOf(kf, int32_t(SequenceType::Sequence)));
    CSequence* child = key != nullptr ? SequenceManager::GetSequence(key->m_sequence) : nullptr;
    if (child == nullptr) return;
    SeqEvalScope s1(kf), s2(key), s3(child);
    float span = kf->m_length;
    if (kf->m_stretch) {
        const Keyframe* next = store->At(k + 1);
        span = (next != nullptr ? next->m_frame : seq->m_length) - kf->m_frame;
    }
    const float F = float(int32_t(h));
    if (!(kf->m_frame <= F && F < kf->m_frame + span)) return;
    const float lh = std::min(std::max(h, kf->m_frame), kf->m_frame + span - 1.0f) - kf->m_frame;
    const float lhp = std::min(std::max(hp, kf->m_frame), kf->m_frame + span - 1.0f) - kf->m_frame;
    float w = 1.0f;
    if (seq->m_playback_speed != 0.0f) {
        w = child->m_playback_speed;
        if (seq->m_playback_speed_type == 0) w /= seq->m_playback_speed;
    }
    if (node->values.valueFlags & k_ValImageSpeedSet) w *= node->values.imagespeed;
    float ch = lh * w;
    const float chp = lhp * w;
    float d = h < hp ? -1.0f : 1.0f;
    bool end = false, wrapped = false;
    Sequence_ApplyLoopMode(child, ch, d, end, wrapped);
    draw_root(c, node->firstChild, ch, chp, d, child, true);
}

// ---- instances ----

void draw_instance_track(const DrawContext& c, CSequenceBaseTrack* track, float h, CSequence* seq)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr) return;
    Keyframe* kf = store->At(store->FindKeyAt(h, seq->m_length));
    if (kf == nullptr) return;
    SeqEvalScope key_scope(kf);
    CSequenceInstance* inst = SequenceManager::GetInstance(c.element->sequenceInstance);
    if (inst == nullptr) return;
    WorldScope scope;
    gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());
    for (const auto& slot : kf->m_channels.Slots()) {
        if (slot.hash == 0 || slot.value == nullptr) continue;
        SeqEvalScope value_scope(slot.value);
        const TrackInstanceEntry* e = inst->trackInstances.Get(SeqEvalStack_Snapshot());
        if (e == nullptr || e->instanceId < 0) continue;
        CInstance* driven = Sequence_FindInstance(e->instanceId);
        if (driven == nullptr || (driven->m_inst_flags & k_InstDrawnBySequence) == 0) continue;
        Layer_DrawInstance(driven);
    }
}

// ---- particles ----

void draw_particle_track(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float h, CSequence* seq)
{
    CKeyFrameStore* store = track->EffectiveStore();
    CTrackKeyBase* v = nullptr;
    if (store != nullptr)
        v = Keyframe_DataOf(store->At(store->FindKeyAt(h, seq->m_length)), int32_t(SequenceType::Particle));
    CSequenceInstance* inst = SequenceManager::GetInstance(c.element->sequenceInstance);
    if (inst == nullptr) return;
    const int32_t id = track->m_track_id;
    if (CTrackKeyBase** last = inst->trackParticleKeys.Find(id); last != nullptr && *last != v) {
        if (int32_t* ps = inst->trackParticleSystems.Find(id); ps != nullptr && *ps != -1) ParticleSystem_Destroy(*ps);
        inst->trackParticleSystems.Insert(id, -1);
    }
    int32_t* found = inst->trackParticleSystems.Find(id);
    int32_t sys = found != nullptr ? *found : -1;
    if (sys == -1) {
        auto* key = static_cast<CParticleTrackKey*>(v);
        if (key == nullptr || key->m_particle_system_index == -1) {
            inst->trackParticleKeys.Insert(id, v);
            return;
        }
        sys = CParticleSystemAsset::Instantiate(key->m_particle_system_index, -1, true, nullptr);
        if (sys != -1) {
            ParticleSystem_SetAutomaticDraw(sys, false);
            ParticleSystem_SetAutomaticUpdate(sys, false);
        }
        inst->trackParticleSystems.Insert(id, sys);
        if (sys == -1) {
            inst->trackParticleKeys.Insert(id, v);
            return;
        }
    }
    float alpha;
    const uint32_t colour = track_colour(node->values, c.element, &alpha);
    ParticleSystem_Draw(sys, colour, alpha);
    inst->trackParticleKeys.Insert(id, v);
}

// ---- clip masks ----

int32_t g_clip_depth = 0;

void set_state(int index, uint32_t value) { gfx::RenderStates().SetRenderState(index, value); }

void draw_clip_mask(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float h, float hp,
                    float dir, CSequence* seq)
{
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *mask_node = nullptr, *subject_node = nullptr;
    TrackEvalNode* n = node->firstChild;
    for (CSequenceBaseTrack* t = track->m_first_sub; t != nullptr && n != nullptr && (mask == nullptr || subject == nullptr);
         t = t->m_next, n = n->next) {
        if (t->m_type == int32_t(SequenceType::ClipMask_Mask) && mask == nullptr) {
            mask = t;
            mask_node = n;
        } else if (t->m_type == int32_t(SequenceType::ClipMask_Subject) && subject == nullptr) {
            subject = t;
            subject_node = n;
        }
    }
    if (mask == nullptr || subject == nullptr) return;
    gfx::RenderStateManager& rs = gfx::RenderStates();
    if (g_clip_depth == 0) rs.PushState();
    auto mask_pass = [&](uint32_t op) {
        set_state(gfx::k_rs_alphatestenable, 1);
        set_state(gfx::k_rs_alphatestref, 0);
        set_state(gfx::k_rs_alphatestfunc, 5);
        set_state(gfx::k_rs_stencilenable, 1);
        set_state(gfx::k_rs_stencilfunc, 3);
        set_state(gfx::k_rs_colorwriteenable, 0);
        set_state(gfx::k_rs_zwriteenable, 0);
        set_state(gfx::k_rs_stencilpass, op);
    };
    mask_pass(7);
    set_state(gfx::k_rs_stencilref, uint32_t(g_clip_depth));
    ++g_clip_depth;
    {
        SeqEvalScope scope(mask);
        draw_track_list(c, mask_node->firstChild, h, hp, dir, mask->m_first_sub, seq);
    }
    --g_clip_depth;
    if (g_clip_depth == 0) {
        for (int s : {gfx::k_rs_colorwriteenable, gfx::k_rs_zwriteenable, gfx::k_rs_alphatestenable,
                      gfx::k_rs_alphatestref, gfx::k_rs_alphatestfunc})
            set_state(s, rs.PeekPrevState(s));
    }
    set_state(gfx::k_rs_stencilref, uint32_t(g_clip_depth + 1));
    set_state(gfx::k_rs_stencilpass, 1);
    {
        SeqEvalScope scope(subject);
        draw_track_list(c, subject_node->firstChild, h, hp, dir, subject->m_first_sub, seq);
    }
    mask_pass(8);
    ++g_clip_depth;
    {
        SeqEvalScope scope(mask);
        draw_track_list(c, mask_node->firstChild, h, hp, dir, mask->m_first_sub, seq);
    }
    --g_clip_depth;
    Batch_Flush();
    if (g_clip_depth == 0) rs.PopState(false);
}

void draw_track_list(const DrawContext& c, TrackEvalNode* node, float h, float hp, float dir, CSequenceBaseTrack* track,
                     CSequence* seq)
{
    if (seq == nullptr) return;
    for (CSequenceBaseTrack* t = track; t != nullptr; t = t->m_next) {
        const bool parameter = skipped_type(t->m_type);
        if (parameter || !t->IsEnabled() || !t->IsVisible()) {
            if (!parameter && t->IsEnabled() && node != nullptr) node = node->next;
            continue;
        }
        SeqEvalScope scope(t);
        const SequenceType type = SequenceType(t->m_type);
        if (type != SequenceType::ClipMask_Mask && type != SequenceType::ClipMask_Subject && node != nullptr) {
            WorldScope world;
            set_world(node->values.matrix, world.saved());
            switch (type) {
            case SequenceType::Graphic: draw_graphic(c, node, t, h, hp, seq); break;
            case SequenceType::Sequence: draw_sequence_track(c, node, t, h, hp, seq); break;
            case SequenceType::ClipMask: draw_clip_mask(c, node, t, h, hp, dir, seq); break;
            case SequenceType::Instance: draw_instance_track(c, t, h, seq); break;
            case SequenceType::Text: Sequence_DrawTextTrack(c.element, node, t, h, seq); break;
            case SequenceType::Particle: draw_particle_track(c, node, t, h, seq); break;
            default: break;
            }
            if (t->m_first_sub != nullptr && type != SequenceType::ClipMask)
                draw_track_list(c, node->firstChild, h, hp, dir, t->m_first_sub, seq);
        }
        if (node != nullptr) node = node->next;
    }
}

}  // namespace

void Layer_DrawSequence(const LayerViewExtents&, CLayer* layer, CLayerSequenceElement* element)
{
    if (element == nullptr) return;
    SequenceManager::UpdateInstance(element, true);
    CSequenceInstance* inst = SequenceManager::GetInstance(element->sequenceInstance);
    if (inst == nullptr || inst->activeTracks == nullptr) return;
    CSequence* seq = inst->Sequence();
    if (seq == nullptr) return;
    const DrawContext c{layer, element};
    const bool placed = element->x != 0 || element->y != 0 || element->image_angle != 0 || element->image_xscale != 1 ||
                        element->image_yscale != 1;
    WorldScope scope;
    if (placed) {
        gfx::Matrix scale = gfx::Matrix_Identity();
        scale.m[0] = element->image_xscale;
        scale.m[5] = element->image_yscale;
        gfx::Matrix rot;
        gfx::Matrix_BuildRotationZ(&rot, element->image_angle);
        gfx::Matrix m;
        gfx::Matrix_Multiply(&m, scale, rot);
        m.m[12] = element->x;
        m.m[13] = element->y;
        m.m[14] = 0.0f;
        set_world(m, scope.saved());
    }
    SeqEvalScope seq_scope(seq);
    draw_root(c, inst->activeTracks, inst->headPosition, inst->previousHeadPosition, inst->headDirection, seq, false);
}
