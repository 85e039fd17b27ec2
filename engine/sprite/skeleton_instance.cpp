// Skeleton instances: the animation state driven in frames (stepping forwards, backwards and
// across a wrap), the track operations and queries, the event listener that turns runtime
// events into object events, and the copy of a skeleton state.
#include <cmath>
#include <cstring>

#include "engine/core/compare.h"
#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/script/dispatch.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/game_speed.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr int32_t k_event_other = 7;
constexpr int32_t k_other_animation_update = 58;
constexpr int32_t k_other_animation_event = 59;

CInstance* g_current = nullptr;
int32_t g_event_data = -1;

// The frame rate of a pose: the sprite's playback speed in frames per second, else the game speed.
float pose_rate(const CSprite* sprite)
{
    if (sprite && sprite->playbackSpeedType != 1) return sprite->playbackSpeed;
    return float(Game_Speed().GetFPS());
}

// A length in seconds as frames at a rate, worked out in double precision: in single
// precision 1 / (1 / 60) is a hair under 60, which would lose a frame wherever it is truncated.
float frames_of(float seconds, float rate) { return float(double(seconds) * double(rate)); }

void warn_missing(const char* name) { DebugConsole().Output("WARNING: Could not find animation \"%s\"\n", name ? name : ""); }

void advance_mixing_from(skel::TrackEntry* e, float delta)
{
    skel::TrackEntry* from = e->mixing_from;
    if (!from) return;
    advance_mixing_from(from, delta);
    from->track_time += delta * from->time_scale;
    if (from->track_time < 0) from->track_time = 0;
    e->mix_time += std::fabs(delta);
}

}  // namespace

CInstance* Skeleton_CurrentInstance() { return g_current; }
void Skeleton_SetCurrentInstance(CInstance* inst) { g_current = inst; }
int32_t Skeleton_EventDataMap() { return g_event_data; }

void Skeleton_AnimationListener(skel::AnimationState*, skel::EventKind kind, skel::TrackEntry* entry, skel::Event* event)
{
    if (kind != skel::EventKind::Event || !event || !event->data || !g_current) return;
    const skel::EventData& d = *event->data;
    const char* text = event->has_string ? event->string_value.c_str() : (d.has_string ? d.string_value.c_str() : "");
    const int32_t map = DsMap_CreateFromPairs(5, "name", 0.0, d.name.c_str(), "track", double(entry ? entry->track_index : 0),
                                              nullptr, "integer", double(event->int_value), nullptr, "float",
                                              double(event->float_value), nullptr, "string", 0.0, text);
    g_event_data = map;
    TryPerformEvent(g_current, g_current, k_event_other, k_other_animation_event);
    if (g_event_data >= 0) {
        DsMutex_Lock();
        DsMap_Destroy(g_event_data);
        DsMutex_Unlock();
    }
    g_event_data = -1;
}

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite)
{
    if (sprite && sprite->skeletonData) Init(sprite->skeletonData);
}

void CSkeletonInstance::Init(skel::SkeletonData* data)
{
    skeletonData = data;
    skeleton = skel::Skeleton_Create(data);
    stateData = skel::AnimationStateData_Create(data);
    state = skel::AnimationState_Create(stateData, this, Skeleton_AnimationListener);
    if (!data->animations.empty()) SetAnimation(nullptr, true, nullptr);
    SetSkinByName(nullptr);
    bounds = skel::SkeletonBounds_Create();
}

CSkeletonInstance::~CSkeletonInstance()
{
    ReleaseSkinObject();
    if (state) {
        skel::AnimationState_Free(state);
        skel::AnimationStateData_Free(stateData);
    }
    if (skeleton) {
        skel::SkeletonBounds_Free(bounds);
        skel::Skeleton_Free(skeleton);
    }
    for (size_t i = 0; i < customAttachments.size(); ++i) {
        // A custom atlas's page record is ours; its texture page is shared and stays.
        delete static_cast<AtlasPageRecord*>(customAtlases[i]->pages->renderer_object);
        customAtlases[i]->pages->renderer_object = nullptr;
        skel::Atlas_Free(customAtlases[i]);
        skel::Attachment_Unref(reinterpret_cast<skel::Attachment*>(customAttachments[i]));
    }
}

bool CSkeletonInstance::SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* inst)
{
    if (!skeletonData || track < 0) return false;
    skel::Animation* a = name ? skeletonData->FindAnimation(name)
                              : (track == 0 && !skeletonData->animations.empty() ? skeletonData->animations[0] : nullptr);
    if (!a) return false;
    if (state && stateData) {
        skel::TrackEntry* cur = state->GetCurrent(track);
        if (cur && cur->animation && stateData->GetMix(cur->animation, a) == 0) {
            state->SetEmptyAnimation(track, 0);
            if (inst && Instance_IsInstance(inst) && inst->m_image_speed == 0) state->Update(0.001f);
        }
    }
    skel::TrackEntry* e = state ? state->SetAnimation(track, a, loop) : nullptr;
    if (track != 0) return false;
    bool result = true;
    if (!e || e->mix_duration == 0) {
        lastFrame = 0;
        poseDirty = true;
        result = false;
    }
    currentAnimation = a;
    return result;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, CInstance* inst)
{
    return SetTrackAnimation(name, 0, loop, inst);
}

void CSkeletonInstance::ClearTrack(int32_t track, bool empty, float mix)
{
    if (!state || track < 0 || size_t(track) >= state->tracks.size()) return;
    if (empty) state->SetEmptyAnimation(track, mix);
    else state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (stateData) stateData->SetMixByName(from, to, duration);
}

bool CSkeletonInstance::Update(float frame, float x, float y, float xs, float ys, float angle, CInstance* inst,
                               CSprite* sprite)
{
    if (!skeleton) return false;
    const bool changed = std::fabs(double(lastFrame) - double(frame)) > MathEpsilon;
    bool result = false;
    if (!poseDirty && !changed && x == skeleton->x && y == skeleton->y && xs == skeleton->scale_x &&
        ys == skeleton->scale_y && angle == lastAngle) {
        if (!inst) return false;
    } else {
        if (!sprite && inst) sprite = Sprite_AtIndex(inst->m_sprite_index);
        const float rate = pose_rate(sprite);
        const skel::TrackEntry* t0 = state ? state->GetCurrent(0) : nullptr;
        const float u = t0 && t0->animation ? frames_of(t0->animation->duration, rate) : 0.0f;
        if (poseDirty && u == 0) {
            state->Update(1.0f);
        } else if (changed && frame != lastFrame) {
            const int32_t d = u * 0.5f <= std::fabs(frame - lastFrame) ? 0 : (frame > lastFrame ? 1 : -1);
            float target = frame;
            if (lastDirection > 0 && lastFrame > frame) target = u + frame;
            else if (lastDirection < 0 && frame > lastFrame) lastFrame += u;
            float delta = (target - lastFrame) * (1.0f / rate);
            if (!(delta >= 0)) {
                for (skel::TrackEntry* e : state->tracks) {
                    if (!e) continue;
                    e->track_time += delta;
                    advance_mixing_from(e, delta);
                    if (e->track_time < 0) {
                        const float dur = e->animation ? e->animation->duration : 0.0f;
                        e->track_time = e->loop && dur > 0 ? dur - std::fmod(-e->track_time, dur) : 0.0f;
                    }
                    // Moving back never passes events again.
                    e->track_last = e->track_time;
                }
                delta = 0;
            }
            state->Update(delta);
            lastFrame = FloatWrap(frame, u);
            lastDirection = d;
        } else if (poseDirty && frame == lastFrame) {
            state->Update(0);
        }
        state->Apply(*skeleton);
        skeleton->x = x;
        skeleton->y = y;
        skeleton->scale_x = xs;
        skeleton->scale_y = ys;
        lastAngle = angle;
        poseDirty = false;
        result = true;
    }
    if (inst && Instance_IsInstance(inst)) TryPerformEvent(inst, inst, k_event_other, k_other_animation_update);
    UpdateWorldAndBounds();
    return result;
}

bool CSkeletonInstance::UpdateFromInstance(CInstance* inst)
{
    const float frame = inst->GetImageIndex() + inst->m_frame_advance;
    inst->m_frame_advance = 0;
    CSprite* sprite = Sprite_AtIndex(inst->m_sprite_index);
    CInstance* saved = g_current;
    g_current = inst;
    const bool r = Update(frame, inst->m_x, inst->m_y, inst->m_image_xscale, inst->m_image_yscale, inst->m_image_angle,
                          nullptr, sprite);
    g_current = saved;
    return r;
}

void CSkeletonInstance::UpdateWorldAndBounds()
{
    if (!skeleton) return;
    skel::SetYDown(true);
    skeleton->UpdateWorldTransform();
    if (!bounds) return;
    bounds->Update(*skeleton, true);
    const double a = -double(lastAngle) * 3.1415927410125732 / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    const float cx = skeleton->x, cy = skeleton->y;
    bool first = true;
    for (skel::BoundsPolygon& p : bounds->polygons) {
        for (size_t i = 0; i + 1 < p.points.size(); i += 2) {
            const float px = p.points[i] - cx, py = p.points[i + 1] - cy;
            const float x = cx + c * px - s * py, y = cy + s * px + c * py;
            p.points[i] = x;
            p.points[i + 1] = y;
            if (first) {
                bounds->min_x = bounds->max_x = x;
                bounds->min_y = bounds->max_y = y;
                first = false;
            } else {
                bounds->min_x = std::min(bounds->min_x, x);
                bounds->max_x = std::max(bounds->max_x, x);
                bounds->min_y = std::min(bounds->min_y, y);
                bounds->max_y = std::max(bounds->max_y, y);
            }
        }
    }
}

// A track's frame, its frame count and the frames of an animation are all time x the pose
// rate of the same sprite, so that a frame read, a frame set and a position agree with each
// other and with image_index whatever the game speed is.
float CSkeletonInstance::GetTrackFrame(const CSprite* sprite, int32_t track) const
{
    const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    const float rate = pose_rate(sprite);
    if (!e || !(rate > 0)) return 0.0f;
    const float dur = e->animation ? e->animation->duration : 0.0f;
    return FloatWrap(frames_of(e->track_time, rate), frames_of(dur, rate));
}

void CSkeletonInstance::SetTrackFrame(const CSprite* sprite, int32_t track, float frame)
{
    skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    const float rate = pose_rate(sprite);
    if (!e || !(rate > 0)) return;
    const float dur = e->animation ? e->animation->duration : 0.0f;
    e->track_time = float(double(FloatWrap(frame, frames_of(dur, rate))) / double(rate));
    // A frame set by hand does not replay the events it skips.
    e->track_last = e->track_time;
    poseDirty = true;
}

float CSkeletonInstance::GetTrackFrameCount(const CSprite* sprite, int32_t track) const
{
    const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    if (!e || !e->animation) return 0.0f;
    const float rate = pose_rate(sprite);
    return frames_of(e->animation->duration, rate);
}

bool CSkeletonInstance::IsTrackFinished(int32_t track) const
{
    const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && !e->loop && e->animation && e->track_time >= e->animation->duration;
}

bool CSkeletonInstance::IsTrackLooping(int32_t track) const
{
    const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->loop;
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const
{
    const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->animation ? std::string(e->animation->name.c_str()) : std::string();
}

double CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    const skel::Animation* a = skeletonData ? skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        warn_missing(name);
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const CSprite* sprite, const char* name) const
{
    const skel::Animation* a = skeletonData ? skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        warn_missing(name);
        return 0;
    }
    return int32_t(frames_of(a->duration, pose_rate(sprite)) + 0.5f);
}

float* CSkeletonInstance::GetEventFrames(const char* animation, const char* event, int32_t* count) const
{
    *count = 0;
    const skel::Animation* a = skeletonData ? skeletonData->FindAnimation(animation) : nullptr;
    if (!a) {
        warn_missing(animation);
        return nullptr;
    }
    if (a->timelines.empty()) {
        DebugConsole().Output("WARNING: Animation \"%s\" has no timelines\n", animation);
        return nullptr;
    }
    const skel::EventTimeline* events = nullptr;
    for (const skel::Timeline* t : a->timelines)
        if (t->IsEvents()) {
            events = static_cast<const skel::EventTimeline*>(t);
            break;
        }
    if (!events) {
        DebugConsole().Output("WARNING: Could not find any events in animation \"%s\"\n", animation);
        return nullptr;
    }
    float* out = new float[events->events.size()];
    const float speed = float(Game_Speed().GetFPS());
    for (const skel::Event* e : events->events)
        if (e->data && e->data->name == (event ? event : "")) out[(*count)++] = speed * e->time;
    if (*count == 0) {
        delete[] out;
        DebugConsole().Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event, animation);
        return nullptr;
    }
    return out;
}

CSkeletonInstance::CSkeletonInstance(CSkeletonInstance* source)
{
    if (!source->skeletonData) return;
    Init(source->skeletonData);
    if (source->state && !source->state->tracks.empty()) {
        const std::string name = source->GetTrackAnimationName(0);
        if (!name.empty() && skeletonData->FindAnimation(name.c_str())) SetAnimation(name.c_str(), true, nullptr);
    }
    if (source->skinObject) {
        skinObject = source->skinObject;
        if (++skinObject->useCount == 1) AddToGlobalContainer(skinObject);
        if (skeleton->skin != skinObject->skin) {
            skeleton->SetSkin(skinObject->skin);
            Skeleton_SetSlotsToSetupPose(skeleton);
        }
    } else if (source->skeleton && source->skeleton->skin) {
        std::string name = source->skeleton->skin->name.c_str();
        if (name.empty() && skeletonData->default_skin) name = skeletonData->default_skin->name.c_str();
        if (!(skeleton->skin && skeleton->skin->name == name.c_str())) {
            skeleton->SetSkinByName(name.c_str());
            Skeleton_SetSlotsToSetupPose(skeleton);
        }
    }
    for (size_t i = 0; i < source->customAttachments.size(); ++i) {
        const skel::RegionAttachment* a = source->customAttachments[i];
        const skel::AtlasRegion* r = source->customAtlases[i]->regions;
        const skel::AtlasPage* p = r ? r->page : nullptr;
        const auto* rec = p ? static_cast<const AtlasPageRecord*>(p->renderer_object) : nullptr;
        const float rect[4] = {r ? r->u : 0, r ? r->v : 0, r ? r->u2 : 1, r ? r->v2 : 1};
        const float colour[4] = {a->color.r, a->color.g, a->color.b, a->color.a};
        AddCustomAttachment(a->name.c_str(), p ? p->name.c_str() : "", rec ? rec->TexturePage() : -1,
                            r ? r->width : int32_t(a->width), r ? r->height : int32_t(a->height), rect, a->x, a->y,
                            a->scale_x, a->scale_y, a->rotation, colour, false);
    }
    if (source->skeleton)
        for (const skel::SlotData* sd : skeletonData->slots) {
            const skel::Slot* s = source->skeleton->slots[size_t(sd->index)];
            if (s->attachment) SetAttachment(sd->name.c_str(), s->attachment->name.c_str(), false);
        }
    if (source->stateData)
        for (const skel::AnimationStateData::Mix& m : source->stateData->mixes)
            stateData->SetMixByName(m.from->name.c_str(), m.to->name.c_str(), m.duration);
    drawCollision = source->drawCollision;
    if (source->skeleton) {
        skeleton->x = -source->skeleton->x;
        const skel::Bone* root = source->skeleton->bones.empty() ? nullptr : source->skeleton->bones[0];
        Update(source->lastFrame, source->skeleton->x, source->skeleton->y, root ? root->scale_x : 1.0f,
               root ? root->scale_y : 1.0f, source->lastAngle, nullptr, nullptr);
    }
    lastDirection = 0;
    poseDirty = false;
}
