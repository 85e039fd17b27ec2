// The evaluators of the track kinds that act on the rest of the engine: graphic tracks (the
// sprite and its origin), nested sequences, audio tracks (sounds on per-key emitters and the
// bus of effects), instance tracks (driven instances placed, shown and hidden), text tracks
// (which effects are on) and particle tracks (systems placed and stepped).
#include <cmath>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/write_barrier.h"
#include "engine/layer/layer_types.h"
#include "engine/object/instance_state.h"
#include "engine/object/sprite_shapes.h"
#include "engine/particle/particle.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

CTrackKeyBase* Keyframe_DataOf(const Keyframe* keyframe, int32_t kind)
{
    CTrackKeyBase* key = keyframe != nullptr ? keyframe->FirstKey() : nullptr;
    return key != nullptr && key->m_key_kind == kind ? key : nullptr;
}

namespace {

// Every (keyframe, key) pair of a store in store and slot order, with both pushed while visit
// runs and the path it may use.
template <typename Visit>
void each_key(CKeyFrameStore* store, Visit visit)
{
    for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
        Keyframe* k = store->At(i);
        if (k == nullptr) continue;
        SeqEvalScope keyframe_scope(k);
        for (const auto& slot : k->m_channels.Slots()) {
            if (slot.hash == 0 || slot.value == nullptr) continue;
            SeqEvalScope key_scope(slot.value);
            visit(i, k, slot.value);
        }
    }
}

}  // namespace

// ---- graphic ----

void Sequence_EvaluateGraphicTrack(TrackEvalNode* node, CSequenceInstance* instance, CSequenceBaseTrack* track,
                                   float direction, float previous_head, float head, float length, bool reevaluated)
{
    TrackEvalValues& v = node->values;
    v.spriteIndex = -1;
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr) return;
    const int32_t k = store->FindKeyAt(head, length);
    auto* key = static_cast<CGraphicTrackKey*>(Keyframe_DataOf(store->At(k), int32_t(SequenceType::Graphic)));
    if (key == nullptr || !Sprite_Exists(key->m_sprite_index)) return;
    v.spriteIndex = key->m_sprite_index;
    CSprite* sprite = Sprite_AtIndex(v.spriteIndex);
    if (sprite == nullptr) return;
    if (reevaluated) {
        if ((v.valueFlags & k_ValXOriginSet) == 0) v.xorigin += float(sprite->xOrigin);
        if ((v.valueFlags & k_ValYOriginSet) == 0) v.yorigin += float(sprite->yOrigin);
    }
    // The sprite's own message keys, with the sprite-local time as the new head.
    CSequence* ss = sprite->sequence;
    if (ss == nullptr || (v.valueFlags & k_ValImageIndexSet) != 0 || sprite->frameCount < 2) return;
    const Keyframe* kf = store->At(k);
    const float start = kf->m_frame;
    float t = std::min(std::max(head, start), start + store->KeyLength(k, ss->m_length)) - start;
    const float f = ss->m_playback_speed_type == 0 ? 1.0f : float(Sequence_GameFps());
    t *= f;
    if ((v.valueFlags & k_ValImageSpeedSet) != 0 && v.imagePosition >= 0.0f) t = v.imagePosition * f;
    t = Sequence_LoopPosition(ss, t);
    if (ss->m_first_track != nullptr && ss->m_first_track->m_type == int32_t(SequenceType::SpriteFrames))
        Sequence_CollectEventKeys(ss, instance != nullptr ? instance->index : -1, Sequence_MeasuredFps(),
                                  ss->m_playback_speed, direction, previous_head, t);
}

// ---- nested sequences ----

void Sequence_EvaluateSequenceTrack(CLayerSequenceElement* element, CSequence* outer, CSequenceInstance* instance,
                                    TrackEvalNode* node, gfx::Matrix& world, CSequenceBaseTrack* track, float head,
                                    float previous_head, float direction, int32_t phase, bool reevaluated)
{
    TrackEvalValues& v = node->values;
    v.sequenceID = -1;
    v.sequence = nullptr;
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || outer == nullptr) return;
    float speed = outer->m_playback_speed, d = direction;
    if (speed < 0.0f) {
        speed = -speed;
        d = -d;
    }
    int32_t firsts[2] = {-1, -1}, lasts[2] = {-1, -1};
    const float inv_step = speed != 0.0f ? 1.0f / speed : 0.0f;
    if (!store->FindCrossedKeys(outer->m_loopmode, inv_step, outer->m_length, previous_head, head, d, firsts, lasts,
                                false, false))
        return;
    const float F = std::trunc(head);
    for (int r = 0; r < 2; ++r) {
        if (firsts[r] == -1) continue;
        const int32_t step = firsts[r] <= lasts[r] ? 1 : -1;
        for (int32_t i = firsts[r];; i += step) {
            Keyframe* k = store->At(i);
            auto* key = static_cast<CSequenceTrackKey*>(Keyframe_DataOf(k, int32_t(SequenceType::Sequence)));
            CSequence* C = key != nullptr ? SequenceManager::GetSequence(key->m_sequence) : nullptr;
            if (C != nullptr) {
                SeqEvalScope s1(k), s2(key), s3(C);
                float span = k->m_length;
                if (k->m_stretch) {
                    const Keyframe* next = store->At(i + 1);
                    span = (next != nullptr ? next->m_frame : outer->m_length) - k->m_frame;
                }
                if (k->m_frame <= F && F < k->m_frame + span) {
                    if (phase == 0) {
                        if (reevaluated) {
                            if ((v.valueFlags & k_ValXOriginSet) == 0) v.xorigin += C->m_xorigin;
                            if ((v.valueFlags & k_ValYOriginSet) == 0) v.yorigin += C->m_yorigin;
                        }
                    } else {
                        v.sequenceID = C->m_index;
                        v.sequence = C;
                        GC_WriteBarrier(node, C);
                        const float g = k->m_frame, e = k->m_frame + span;
                        float J = std::min(std::max(head, g), e) - g;
                        float K = std::min(std::max(previous_head, g), e) - g;
                        float f = 1.0f;
                        if (outer->m_playback_speed != 0.0f) {
                            f = C->m_playback_speed;
                            if (outer->m_playback_speed_type == 0) f /= outer->m_playback_speed;
                        }
                        J *= f;
                        K *= f;
                        float M = previous_head > head ? -1.0f : 1.0f;
                        int32_t reflected = 0;
                        J = Sequence_LoopPosition(C, J, &reflected);
                        if (C->m_loopmode == 2 && reflected != 0) M = float(reflected);
                        SequenceManager::EvaluateTracks(element, C, instance, &node->firstChild, node, world, track,
                                                        C->m_first_track, J, K, M, reevaluated);
                    }
                }
            }
            if (i == lasts[r]) break;
        }
    }
}

// ---- audio ----

void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance, TrackEvalValues& v,
                                 const gfx::Matrix& world, CSequenceBaseTrack* track, float head, float previous_head,
                                 float direction)
{
    v.emitterIndex = v.soundIndex = -1;
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || instance == nullptr || sequence == nullptr) return;
    const float x = world.m[12], y = world.m[13];
    const float g = v.gain * instance->volume * sequence->m_volume;
    const float p = v.pitch;
    int32_t current = store->FindKeyAt(head, sequence->m_length);
    if (instance->paused || instance->finished || !track->IsVisible()) current = -1;
    auto* bus = static_cast<AudioBusStruct*>(track->m_audio_bus);
    each_key(store, [&](int32_t i, Keyframe* k, CTrackKeyBase* base) {
        AudioSoundEntry* e = instance->audioSounds.Get(SeqEvalStack_Snapshot());
        if (e == nullptr) return;
        const float ed = float(e->playDirection);
        if (i != current) {
            if (e->sound != -1) {
                AudioInterface_StopSound(e->sound);
                e->sound = -1;
                if (bus != nullptr) AudioInterface_BusClearEmitters(bus);
            }
            return;
        }
        if (e->sound != -1 && (ed * direction <= 0.0f || (head - previous_head) * ed <= 0.0f)) {
            AudioInterface_StopSound(e->sound);
            e->sound = -1;
            if (bus != nullptr) AudioInterface_BusClearEmitters(bus);
        }
        if (e->sound == -1 && base->m_key_kind == int32_t(SequenceType::Audio)) {
            auto* key = static_cast<CAudioTrackKey*>(base);
            e->playDirection = int32_t(direction);
            if (bus != nullptr) AudioInterface_EmitterSetBus(e->emitter, bus);
            SoundPlayParams params;
            SoundPlayParams_Init(&params);
            params.kind = 2;
            params.sound = key->m_sound_index;
            params.priority = 1;
            params.loop = key->m_playback_mode == 0;
            params.emitter = e->emitter;
            e->sound = AudioInterface_PlaySound(params);
            float t = e->playDirection > 0 ? head - k->m_frame : std::max(0.0f, k->m_frame + k->m_length - 1.0f - head);
            const float r = instance->speedScale * sequence->m_playback_speed;
            if (r > 0.0f) t /= r;
            if (e->sound != -1) AudioInterface_SetTrackPosition(e->sound, t);
        }
        if (e->sound != -1 && AudioInterface_EmitterExists(e->emitter)) {
            AudioInterface_EmitterSetGain(e->emitter, g);
            AudioInterface_EmitterSetPitch(e->emitter, p);
            AudioInterface_EmitterSetPosition(e->emitter, x, y, 0.0);
            int32_t slot = 7;
            for (CSequenceBaseTrack* sub = track->m_first_sub; sub != nullptr; sub = sub->m_next) {
                if (sub->m_type != int32_t(SequenceType::AudioEffect) || sub->m_audio_effect == nullptr) continue;
                if (track->m_audio_bus == nullptr) {
                    if (AudioBusStruct* made = AudioInterface_CreateBus()) {
                        track->m_audio_bus = made;
                        GC_WriteBarrier(track, made);
                    }
                }
                bus = static_cast<AudioBusStruct*>(track->m_audio_bus);
                if (bus == nullptr) break;
                if (slot < 0) {
                    RaiseError("Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect "
                               "tracks\n",
                               8);
                    break;
                }
                auto* effect = static_cast<AudioEffectStruct*>(sub->m_audio_effect);
                if (bus->GetEffect(slot) != effect) bus->SetEffect(slot, effect);
                --slot;
            }
            if (bus != nullptr) {
                for (int32_t s = slot; s >= 0; --s)
                    if (bus->GetEffect(s) != nullptr) bus->SetEffect(s, nullptr);
                if (AudioInterface_EmitterGetBus(e->emitter) != bus) AudioInterface_EmitterSetBus(e->emitter, bus);
            }
        }
        v.emitterIndex = e->emitter;
        v.soundIndex = e->sound;
    });
}

// ---- instances ----

void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                    TrackEvalValues& v, const gfx::Matrix& W, CSequenceBaseTrack* track, float head)
{
    v.instanceID = -4;
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || instance == nullptr || sequence == nullptr) return;
    float a = std::atan2(W.m[1], W.m[0]) * -57.295776f;
    float xs = std::sqrt(W.m[0] * W.m[0] + W.m[1] * W.m[1]);
    float ys = std::sqrt(W.m[4] * W.m[4] + W.m[5] * W.m[5]);
    if (W.m[5] * W.m[0] - W.m[4] * W.m[1] < 0.0f) {
        if (std::fabs(a - v.rotation) > 0.0001f) {
            a -= 180.0f;
            xs = -xs;
        } else {
            ys = -ys;
        }
    }
    const int32_t current = store->FindKeyAt(head, sequence->m_length);
    const uint64_t changed = element != nullptr ? element->changedProperties : 0;
    const bool layer_offset =
        element != nullptr && element->layer != nullptr && (element->layer->xoffset != 0 || element->layer->yoffset != 0);
    each_key(store, [&](int32_t i, Keyframe*, CTrackKeyBase*) {
        TrackInstanceEntry* e = instance->trackInstances.Get(SeqEvalStack_Snapshot());
        if (e == nullptr || e->instanceId < 0) return;
        CInstance* inst = Sequence_FindInstance(e->instanceId);
        if (inst == nullptr) return;
        inst->m_inst_flags |= k_SeqInstControlled | k_SeqInstDriven;
        inst->m_sequence_instance = instance;
        GC_WriteBarrier(inst, instance);
        if (i != current) {
            inst->m_inst_flags &= ~k_InstVisible;
            return;
        }
        v.instanceID = inst->m_id;
        inst->m_inst_flags |= k_InstVisible;
        auto has = [&](int bit) { return ((v.setMask | changed) & (uint64_t(1) << bit)) != 0; };
        if (has(14) || layer_offset) Instance_SetPosition(inst, W.m[12], W.m[13]);
        if (has(8)) Instance_SetImageAngle(inst, a);
        if (has(15)) {
            Instance_SetImageXScale(inst, xs);
            Instance_SetImageYScale(inst, ys);
        }
        const uint32_t blend = element != nullptr ? uint32_t(element->image_blend) : 0xFFFFFFFFu;
        const float alpha = element != nullptr ? element->image_alpha : 1.0f;
        if ((v.setMask & (uint64_t(1) << 10)) != 0 || (blend & 0xFFFFFF) != 0xFFFFFF || alpha != 1.0f) {
            const bool white = (blend & 0xFFFFFF) == 0xFFFFFF;
            uint32_t c[3];
            for (int n = 0; n < 3; ++n) {
                float value = 255.0f * v.colormultiply[n];
                if (!white) value *= float((blend >> (8 * n)) & 0xFF) / 255.0f;
                c[n] = uint32_t(int32_t(value)) & 0xFF;
            }
            inst->m_image_blend = c[0] | c[1] << 8 | c[2] << 16;
            Instance_UpdateSimpleDrawFlag(inst);
            inst->m_image_alpha = alpha * v.colormultiply[3];
            Instance_UpdateSimpleDrawFlag(inst);
        }
        if ((v.setMask & (uint64_t(1) << 17)) != 0) {
            inst->m_image_speed = v.imagespeed;
            CSprite* sprite = Sprite_Exists(inst->m_sprite_index) ? Sprite_AtIndex(inst->m_sprite_index) : nullptr;
            CSequence* S = sprite != nullptr ? sprite->sequence : nullptr;
            if ((v.setMask & (uint64_t(1) << 18)) == 0 && S != nullptr && v.imagePosition >= 0.0f &&
                sequence->m_playback_speed != 0.0f) {
                const double r = S->m_playback_speed_type == 0
                                     ? double(S->m_playback_speed) / sequence->m_playback_speed
                                     : double(S->m_playback_speed) * (Sequence_GameFps() / sequence->m_playback_speed);
                const float q = Sequence_LoopPosition(S, float(v.imagePosition * r));
                CSequenceBaseTrack* frames = S->m_first_track;
                if (frames != nullptr && frames->m_type == int32_t(SequenceType::SpriteFrames)) {
                    CKeyFrameStore* fs = frames->EffectiveStore();
                    const int32_t fk = fs != nullptr ? fs->FindKeyAt(q, S->m_length) : -1;
                    auto* fkey = static_cast<CSpriteFramesTrackKey*>(
                        Keyframe_DataOf(fs != nullptr ? fs->At(fk) : nullptr, int32_t(SequenceType::SpriteFrames)));
                    inst->m_image_index = fkey != nullptr ? float(fkey->m_image_index) : -1.0f;
                }
            }
        }
        if ((v.setMask & (uint64_t(1) << 18)) != 0) inst->m_image_index = v.imageindex;
    });
}

// ---- text ----

void Sequence_EvaluateTextTrack(TrackEvalValues& v, CSequenceBaseTrack* track, float head, float length)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || store->GetKeyframeCount() == 0 || store->FindKeyAt(head, length) < 0) return;
    TextEffectParams* r = v.EnsureTextEffects();
    r->effectsEnabled = false;
    auto has = [&](int bit) { return (v.setMask & (uint64_t(1) << bit)) != 0; };
    bool any = false;
    for (int b = 24; b <= 33; ++b) any = any || has(b);
    if (!any) return;
    auto differs = [](float a, float b) { return !(a == b); };
    if (has(24) && differs(r->thickness, 0)) r->effectsEnabled = true;
    if (has(25) && ((r->coreColour & 0xFFFFFF) != 0xFFFFFF || differs(r->coreAlpha, 1))) r->effectsEnabled = true;
    r->glowEnabled = (has(26) && differs(r->glowStart, 0)) || (has(27) && differs(r->glowEnd, 0));
    r->outlineEnabled = has(29) && differs(r->outlineDist, 0);
    r->dropShadowEnabled = (has(31) && differs(r->shadowSoftness, 0)) ||
                           (has(32) && (differs(r->shadowOffsetX, 0) || differs(r->shadowOffsetY, 0)));
    if (r->glowEnabled || r->outlineEnabled || r->dropShadowEnabled) r->effectsEnabled = true;
}

// ---- particles ----

void Sequence_EvaluateParticleTrack(CSequenceInstance* instance, const gfx::Matrix& world, CSequenceBaseTrack* track,
                                    float head, float length)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || instance == nullptr) return;
    if (Keyframe_DataOf(store->At(store->FindKeyAt(head, length)), int32_t(SequenceType::Particle)) == nullptr) return;
    const int32_t* found = instance->trackParticleSystems.Find(track->m_track_id);
    if (found == nullptr || *found == -1) return;
    const int32_t ps = *found;
    ParticleSystem_SetMatrix(ps, world.m);
    if (instance->wrapped) {
        if (ParticleSystem* system = ParticleSystem_Get(ps)) {
            for (size_t i = 0; i < system->emitters.size(); ++i) {
                ParticleEmitter* e = system->emitters[i];
                if (e == nullptr) continue;
                ParticleTrack_RandomInRange(e);
                if (e->in_use && e->enabled && e->mode == 1 && e->delay_remaining <= 0)
                    ParticleEmitter_Burst(ps, int32_t(i), e->type, e->number);
            }
        }
    }
    ParticleSystem_Update(ps);
}
