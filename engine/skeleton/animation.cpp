// Timelines and the animation state: keyed values with linear, stepped and Bezier curves, bone,
// slot colour, attachment, draw-order and event timelines, and tracks of entries that mix
// linearly from the entry they replace. Events fire once for each time the track passes them,
// also across a loop's wrap, and only while time moves forwards.
#include <algorithm>
#include <cmath>

#include "engine/skeleton/skel.h"
#include "engine/skeleton/timelines.h"

namespace skel {

namespace {

// The last key at or before time; -1 before the first.
template <typename V>
long key_at(const V& times, float time)
{
    if (times.empty() || time < times[0]) return -1;
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    return long(it - times.begin()) - 1;
}

float bezier_at(float t0, float v0, const float* c, float t1, float v1, float time)
{
    // Finds the curve parameter whose x is the time (x grows with the parameter), then its y.
    auto x_of = [&](float s) {
        const float u = 1 - s;
        return u * u * u * t0 + 3 * u * u * s * c[0] + 3 * u * s * s * c[2] + s * s * s * t1;
    };
    float lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const float mid = (lo + hi) * 0.5f;
        if (x_of(mid) < time) lo = mid;
        else hi = mid;
    }
    const float s = (lo + hi) * 0.5f, u = 1 - s;
    return u * u * u * v0 + 3 * u * u * s * c[1] + 3 * u * s * s * c[3] + s * s * s * v1;
}

float wrap180(float d) { return d - std::ceil(d / 360.0f - 0.5f) * 360.0f; }

Animation& empty_animation()
{
    static Animation empty;
    if (empty.name.empty()) empty.name = "<empty>";
    return empty;
}

}  // namespace

Animation* EmptyAnimation() { return &empty_animation(); }

// ---- curve timelines ----

void CurveTimeline::Init(size_t keys, int channel_count)
{
    channels = channel_count;
    times.assign(keys, 0.0f);
    values.assign(keys * size_t(channels), 0.0f);
    curves.assign(keys, k_linear);
    bezier.assign(keys * size_t(channels) * 4, 0.0f);
}

bool CurveTimeline::ValuesAt(float time, float* out) const
{
    const long i = key_at(times, time);
    if (i < 0) return false;
    const size_t k = size_t(i), n = size_t(channels);
    if (k + 1 >= times.size() || curves[k] == k_stepped || time <= times[k]) {
        for (size_t c = 0; c < n; ++c) out[c] = values[k * n + c];
        return true;
    }
    const float t0 = times[k], t1 = times[k + 1];
    for (size_t c = 0; c < n; ++c) {
        const float v0 = values[k * n + c], v1 = values[(k + 1) * n + c];
        if (curves[k] == k_bezier) out[c] = bezier_at(t0, v0, &bezier[(k * n + c) * 4], t1, v1, time);
        else out[c] = v0 + (v1 - v0) * (time - t0) / (t1 - t0);
    }
    return true;
}

// ---- bone timelines ----

namespace {

// Which of a bone's seven values a timeline keys, with the setup value and the way a key
// becomes the target: added to setup, or multiplying it (scales).
struct Channel {
    float* value;
    float setup;
    bool multiply;
    bool angle;
};

int channels_of(const BoneTimeline& t, Bone& b, Channel out[2])
{
    const BoneData& d = *b.data;
    switch (t.property) {
    case BoneProperty::Rotate: out[0] = {&b.rotation, d.rotation, false, true}; return 1;
    case BoneProperty::Translate:
        out[0] = {&b.x, d.x, false, false};
        out[1] = {&b.y, d.y, false, false};
        return 2;
    case BoneProperty::TranslateX: out[0] = {&b.x, d.x, false, false}; return 1;
    case BoneProperty::TranslateY: out[0] = {&b.y, d.y, false, false}; return 1;
    case BoneProperty::Scale:
        out[0] = {&b.scale_x, d.scale_x, true, false};
        out[1] = {&b.scale_y, d.scale_y, true, false};
        return 2;
    case BoneProperty::ScaleX: out[0] = {&b.scale_x, d.scale_x, true, false}; return 1;
    case BoneProperty::ScaleY: out[0] = {&b.scale_y, d.scale_y, true, false}; return 1;
    case BoneProperty::Shear:
        out[0] = {&b.shear_x, d.shear_x, false, false};
        out[1] = {&b.shear_y, d.shear_y, false, false};
        return 2;
    case BoneProperty::ShearX: out[0] = {&b.shear_x, d.shear_x, false, false}; return 1;
    case BoneProperty::ShearY: out[0] = {&b.shear_y, d.shear_y, false, false}; return 1;
    }
    return 0;
}

void blend_into(float* value, float base, float target, float alpha, bool angle)
{
    const float diff = angle ? wrap180(target - base) : target - base;
    *value = base + diff * alpha;
}

}  // namespace

void BoneTimeline::Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const
{
    if (size_t(bone) >= skeleton.bones.size()) return;
    Bone& b = *skeleton.bones[size_t(bone)];
    Channel ch[2];
    const int n = channels_of(*this, b, ch);
    float v[2];
    if (!ValuesAt(time, v)) {
        if (blend == MixBlend::Setup)
            for (int c = 0; c < n; ++c) *ch[c].value = ch[c].setup;
        return;
    }
    for (int c = 0; c < n; ++c) {
        const float target = ch[c].multiply ? ch[c].setup * v[c] : ch[c].setup + v[c];
        const float base = blend == MixBlend::Setup ? ch[c].setup : *ch[c].value;
        blend_into(ch[c].value, base, target, alpha, ch[c].angle);
    }
}

void BoneTimeline::Reset(Skeleton& skeleton) const
{
    if (size_t(bone) >= skeleton.bones.size()) return;
    Bone& b = *skeleton.bones[size_t(bone)];
    Channel ch[2];
    const int n = channels_of(*this, b, ch);
    for (int c = 0; c < n; ++c) *ch[c].value = ch[c].setup;
}

// ---- slot timelines ----

void SlotColorTimeline::Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const
{
    if (size_t(slot) >= skeleton.slots.size()) return;
    Slot& s = *skeleton.slots[size_t(slot)];
    float* target[7] = {&s.color.r, &s.color.g, &s.color.b, &s.color.a, &s.dark.r, &s.dark.g, &s.dark.b};
    const Color& lc = s.data->color;
    const Color& dc = s.data->dark;
    const float setup[7] = {lc.r, lc.g, lc.b, lc.a, dc.r, dc.g, dc.b};
    const int n = two_colour && s.has_dark ? 7 : 4;
    float v[7];
    if (!ValuesAt(time, v)) {
        if (blend == MixBlend::Setup)
            for (int c = 0; c < n; ++c) *target[c] = setup[c];
        return;
    }
    for (int c = 0; c < n; ++c) blend_into(target[c], blend == MixBlend::Setup ? setup[c] : *target[c], v[c], alpha, false);
}

void SlotColorTimeline::Reset(Skeleton& skeleton) const
{
    if (size_t(slot) >= skeleton.slots.size()) return;
    Slot& s = *skeleton.slots[size_t(slot)];
    s.color = s.data->color;
    if (two_colour && s.has_dark) s.dark = s.data->dark;
}

void AttachmentTimeline::Apply(Skeleton& skeleton, float time, float, MixBlend blend) const
{
    if (size_t(slot) >= skeleton.slots.size()) return;
    const long i = key_at(times, time);
    if (i < 0) {
        if (blend == MixBlend::Setup) Reset(skeleton);
        return;
    }
    Slot& s = *skeleton.slots[size_t(slot)];
    s.SetAttachment(has_name[size_t(i)] ? skeleton.GetAttachment(slot, names[size_t(i)].c_str()) : nullptr);
}

void AttachmentTimeline::Reset(Skeleton& skeleton) const
{
    if (size_t(slot) >= skeleton.slots.size()) return;
    Slot& s = *skeleton.slots[size_t(slot)];
    s.SetAttachment(s.data->has_attachment ? skeleton.GetAttachment(slot, s.data->attachment_name.c_str()) : nullptr);
}

void DrawOrderTimeline::Apply(Skeleton& skeleton, float time, float, MixBlend blend) const
{
    const long i = key_at(times, time);
    if (i < 0) {
        if (blend == MixBlend::Setup) Reset(skeleton);
        return;
    }
    const Vec<int32_t>& order = orders[size_t(i)];
    if (order.empty() || order.size() != skeleton.slots.size()) {
        Reset(skeleton);
        return;
    }
    for (size_t k = 0; k < order.size(); ++k) skeleton.draw_order[k] = skeleton.slots[size_t(order[k])];
}

void DrawOrderTimeline::Reset(Skeleton& skeleton) const
{
    skeleton.draw_order.assign(skeleton.slots.begin(), skeleton.slots.end());
}

EventTimeline::~EventTimeline()
{
    for (Event* e : events) Delete(e);
}

void EventTimeline::Collect(float last, float now, Vec<Event*>& out) const
{
    for (Event* e : events)
        if (e->time > last && e->time <= now) out.push_back(e);
}

// ---- animation state data ----

AnimationStateData* AnimationStateData_Create(SkeletonData* data)
{
    AnimationStateData* d = New<AnimationStateData>();
    d->data = data;
    return d;
}

void AnimationStateData_Free(AnimationStateData* data) { Delete(data); }

void AnimationStateData::SetMix(Animation* from, Animation* to, float duration)
{
    for (Mix& m : mixes)
        if (m.from == from && m.to == to) {
            m.duration = duration;
            return;
        }
    mixes.push_back({from, to, duration});
}

bool AnimationStateData::SetMixByName(const char* from, const char* to, float duration)
{
    Animation* a = data->FindAnimation(from);
    Animation* b = data->FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

float AnimationStateData::GetMix(Animation* from, Animation* to) const
{
    for (const Mix& m : mixes)
        if (m.from == from && m.to == to) return m.duration;
    return default_mix;
}

// ---- animation state ----

float TrackEntry::AnimationTime() const
{
    const float d = animation ? animation->duration : 0.0f;
    if (d <= 0) return track_time;
    if (loop) return std::fmod(track_time, d);
    return std::min(track_time, d);
}

namespace {

void free_entry(TrackEntry* e)
{
    while (e) {
        TrackEntry* from = e->mixing_from;
        Delete(e);
        e = from;
    }
}

bool keys(const Animation& a, uint64_t property)
{
    for (const Timeline* t : a.timelines)
        if (!t->IsEvents() && t->Property() == property) return true;
    return false;
}

// Properties that the replaced entries key and the entry does not go back to their setup values.
void reset_dropped(Skeleton& skeleton, const TrackEntry& entry, const TrackEntry* from)
{
    for (; from; from = from->mixing_from) {
        if (!from->animation) continue;
        for (const Timeline* t : from->animation->timelines)
            if (!t->IsEvents() && !(entry.animation && keys(*entry.animation, t->Property()))) t->Reset(skeleton);
    }
}

void collect_events(TrackEntry& e, Vec<Event*>& out)
{
    const Animation* a = e.animation;
    const float last = e.track_last, now = e.track_time;
    e.track_last = now;
    if (!a || now < last) return;
    const EventTimeline* events = nullptr;
    for (const Timeline* t : a->timelines)
        if (t->IsEvents()) events = static_cast<const EventTimeline*>(t);
    if (!events) return;
    const float d = a->duration;
    if (!e.loop || d <= 0) {
        events->Collect(std::min(last, d), std::min(now, d), out);
        return;
    }
    // Each pass of the loop between the two times, in order.
    const long first = long(std::floor(std::max(last, 0.0f) / d));
    const long final_cycle = long(std::floor(now / d));
    for (long k = first; k <= final_cycle; ++k) {
        const float base = float(k) * d;
        events->Collect(last - base, std::min(now - base, d), out);
    }
}

void apply_timelines(Skeleton& skeleton, const TrackEntry& e, float alpha, MixBlend blend)
{
    if (!e.animation) return;
    const float time = e.AnimationTime();
    for (const Timeline* t : e.animation->timelines)
        if (!t->IsEvents()) t->Apply(skeleton, time, alpha, blend);
}

void apply_entry(Skeleton& skeleton, TrackEntry& e, MixBlend blend)
{
    if (e.mixing_from && e.mix_time >= e.mix_duration && e.applied) {
        reset_dropped(skeleton, e, e.mixing_from);
        free_entry(e.mixing_from);
        e.mixing_from = nullptr;
    }
    if (!e.mixing_from) {
        apply_timelines(skeleton, e, 1.0f, blend);
        return;
    }
    TrackEntry& from = *e.mixing_from;
    apply_entry(skeleton, from, blend);
    from.track_last = from.track_time;
    const float a = e.mix_duration > 0 ? std::min(1.0f, e.mix_time / e.mix_duration) : 1.0f;
    apply_timelines(skeleton, e, a, MixBlend::Current);
    // What only the replaced entries key moves back towards its setup value as the mix goes.
    for (const TrackEntry* f = &from; f; f = f->mixing_from) {
        if (!f->animation) continue;
        for (const Timeline* t : f->animation->timelines) {
            if (t->IsEvents() || (e.animation && keys(*e.animation, t->Property()))) continue;
            if (a >= 1.0f) {
                t->Reset(skeleton);
                continue;
            }
            // A setup-blended apply of the replaced key at (1 - a) of its weight.
            t->Apply(skeleton, f->AnimationTime(), 1.0f - a, MixBlend::Setup);
        }
    }
}

void advance_from(TrackEntry& e, float delta)
{
    if (!e.mixing_from) return;
    advance_from(*e.mixing_from, delta);
    e.mixing_from->track_time += delta * e.mixing_from->time_scale;
    e.mix_time += delta;
}

}  // namespace

AnimationState* AnimationState_Create(AnimationStateData* data, void* owner, AnimationListener listener)
{
    AnimationState* s = New<AnimationState>();
    s->data = data;
    s->owner = owner;
    s->listener = listener;
    return s;
}

void AnimationState_Free(AnimationState* state)
{
    if (!state) return;
    state->ClearTracks();
    Delete(state);
}

TrackEntry* AnimationState::GetCurrent(int32_t track) const
{
    return track >= 0 && size_t(track) < tracks.size() ? tracks[size_t(track)] : nullptr;
}

TrackEntry* AnimationState::SetAnimation(int32_t track, Animation* animation, bool loop)
{
    if (track < 0 || !animation) return nullptr;
    if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1, nullptr);
    TrackEntry* current = tracks[size_t(track)];
    TrackEntry* e = New<TrackEntry>();
    e->animation = animation;
    e->track_index = track;
    e->loop = loop;
    if (current) {
        if (!current->applied) {
            // Never shown: the new entry mixes from what the replaced one was mixing from.
            e->mixing_from = current->mixing_from;
            current->mixing_from = nullptr;
            free_entry(current);
            current = e->mixing_from;
        } else {
            e->mixing_from = current;
        }
        if (current) e->mix_duration = data->GetMix(current->animation, animation);
    }
    tracks[size_t(track)] = e;
    return e;
}

TrackEntry* AnimationState::SetEmptyAnimation(int32_t track, float mix_duration)
{
    TrackEntry* e = SetAnimation(track, EmptyAnimation(), false);
    if (e) e->mix_duration = mix_duration;
    return e;
}

void AnimationState::ClearTrack(int32_t track)
{
    if (track < 0 || size_t(track) >= tracks.size()) return;
    free_entry(tracks[size_t(track)]);
    tracks[size_t(track)] = nullptr;
}

void AnimationState::ClearTracks()
{
    for (TrackEntry*& e : tracks) {
        free_entry(e);
        e = nullptr;
    }
    tracks.clear();
}

void AnimationState::Update(float delta)
{
    delta *= time_scale;
    for (TrackEntry*& e : tracks) {
        if (!e) continue;
        // An empty entry whose mix is done leaves the track empty.
        if (e->animation == EmptyAnimation() && !e->mixing_from && e->applied) {
            free_entry(e);
            e = nullptr;
            continue;
        }
        const float d = delta * e->time_scale;
        e->track_time += d;
        advance_from(*e, d);
    }
}

bool AnimationState::Apply(Skeleton& skeleton)
{
    bool applied = false;
    Vec<Event*> events;
    Vec<int32_t> event_tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        TrackEntry* e = tracks[i];
        if (!e) continue;
        apply_entry(skeleton, *e, i == 0 ? MixBlend::Setup : MixBlend::Current);
        collect_events(*e, events);
        event_tracks.resize(events.size(), int32_t(i));
        e->applied = true;
        applied = true;
    }
    // The listener may change the tracks: it gets a copy of what the entry was.
    if (listener)
        for (size_t k = 0; k < events.size(); ++k) {
            TrackEntry info;
            info.track_index = event_tracks[k];
            if (const TrackEntry* e = GetCurrent(event_tracks[k])) {
                info.animation = e->animation;
                info.loop = e->loop;
                info.track_time = e->track_time;
            }
            listener(this, EventKind::Event, &info, events[k]);
        }
    return applied;
}

}  // namespace skel
