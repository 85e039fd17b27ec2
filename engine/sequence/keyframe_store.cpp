// Keyframes and keyframe stores: adding keyframes in frame order, change propagation, marking,
// the crossed-key search, the position look-ups and the track-path hash.
#include "engine/sequence/keyframe_store.h"

#include <algorithm>

#include "engine/core/gc.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/sequence_properties.h"

// ---- keyframes ----

Keyframe::Keyframe(int32_t key_kind) : m_key_kind(key_kind)
{
    m_kind = int32_t(SequenceObjectKind::Keyframe);
    Keyframe_InitProperties(this);
}

bool Keyframe::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (const ChannelMap::Slot& s : m_channels.Slots())
        if (s.hash != 0 && s.value != nullptr) GC_QueueForScan(s.value, false);
    return true;
}

void Keyframe::Update()
{
    const int64_t since = m_change_stamp;
    const bool by_curve = m_key_kind == int32_t(SequenceType::Real) || m_key_kind == int32_t(SequenceType::AudioEffect);
    for (const ChannelMap::Slot& s : m_channels.Slots()) {
        if (s.hash == 0 || s.value == nullptr) continue;
        CSequenceBaseClass* source = s.value;
        if (by_curve) {
            // These keys change with the table curve they name; an embedded curve is not asked.
            source = AnimCurveManager::GetCurve(static_cast<CCurveTrackKey*>(s.value)->m_curve_index);
            if (source == nullptr) continue;
        }
        if (source->IsChangedSince(since) && source->m_change_stamp > m_change_stamp)
            m_change_stamp = source->m_change_stamp;
    }
}

CTrackKeyBase* Keyframe::FirstKey() const
{
    const ChannelMap::Slot* s = FirstChannelEntry();
    return s != nullptr ? s->value : nullptr;
}

void Keyframe::InsertKey(CTrackKeyBase* key)
{
    m_channels.Insert(key->m_channel, key);
    GC_WriteBarrier(this, key);
}

// ---- stores ----

CKeyFrameStore::CKeyFrameStore(int32_t key_kind) : m_key_kind(key_kind)
{
    m_kind = int32_t(SequenceObjectKind::KeyframeStore);
    KeyframeStore_InitProperties(this);
}

bool CKeyFrameStore::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (Keyframe* k : m_keys)
        if (k != nullptr) GC_QueueForScan(k, false);
    return true;
}

void CKeyFrameStore::Update()
{
    const int64_t since = m_change_stamp;
    for (Keyframe* k : m_keys)
        if (k != nullptr && k->IsChangedSince(since) && k->m_change_stamp > m_change_stamp)
            m_change_stamp = k->m_change_stamp;
}

bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool disabled, ChannelMap& channels)
{
    for (const Keyframe* k : m_keys)
        if (k != nullptr && k->m_frame == frame) return false;
    size_t at = 0;
    while (at < m_keys.size() && (m_keys[at] == nullptr || !(m_keys[at]->m_frame > frame))) ++at;
    auto* keyframe = new Keyframe(m_key_kind);
    keyframe->m_frame = frame;
    keyframe->m_length = length;
    keyframe->m_stretch = stretch;
    keyframe->m_disabled = disabled;
    keyframe->m_channels = std::move(channels);
    channels = ChannelMap_Create();
    for (const ChannelMap::Slot& s : keyframe->m_channels.Slots())
        if (s.hash != 0) GC_WriteBarrier(keyframe, s.value);
    m_keys.insert(m_keys.begin() + std::ptrdiff_t(at), keyframe);
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkDirty();
    MarkDirty();
    return true;
}

void CKeyFrameStore::SetKeyframes(const std::vector<Keyframe*>& keyframes)
{
    m_keys = keyframes;
    for (Keyframe* k : m_keys) GC_WriteBarrier(this, k);
}

namespace {

// The index the binary search of a range query settles on: the last keyframe whose frame
// passes the test (0 when none does).
template <typename Test>
int32_t search_last(const std::vector<Keyframe*>& keys, Test passes)
{
    int32_t low = 0, high = int32_t(keys.size());
    int32_t mid = high / 2;
    while (mid != low) {
        if (passes(keys[size_t(mid)]->m_frame)) low = mid;
        else high = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

}  // namespace

bool CKeyFrameStore::FindKeyRange(float from, float to, int32_t* first, int32_t* last, float direction,
                                  bool inclusive_ends, float limit) const
{
    const int32_t count = GetKeyframeCount();
    if (count == 0) return false;
    for (const Keyframe* k : m_keys)
        if (k == nullptr) return false;
    const float lo = std::min(from, to), hi = std::max(from, to);
    // The point the head leaves counts, the point it arrives at does not, except the end of
    // the sequence reached forwards and frame 0 reached backwards, with inclusive ends.
    bool lo_in, hi_in;
    if (direction > 0.0f) {
        lo_in = true;
        hi_in = inclusive_ends && hi == limit;
    } else {
        hi_in = true;
        lo_in = inclusive_ends && lo == 0.0f;
    }
    const Keyframe* head = m_keys.front();
    if (hi_in ? head->m_frame > hi : head->m_frame >= hi) return false;
    const Keyframe* tail = m_keys.back();
    const float tail_end = tail->m_frame + tail->m_length;
    if (!tail->m_stretch && (tail_end < lo || (tail_end == lo && !lo_in))) return false;

    int32_t a = search_last(m_keys, [lo](float f) { return f <= lo; });
    const float a_end = m_keys[size_t(a)]->m_frame + m_keys[size_t(a)]->m_length;
    if (a_end < lo || (a_end == lo && !lo_in)) ++a;
    const int32_t b = hi_in ? search_last(m_keys, [hi](float f) { return f <= hi; })
                            : search_last(m_keys, [hi](float f) { return f < hi; });
    if (b < a) return false;
    if (from > to) {
        *first = b;
        *last = a;
    } else {
        *first = a;
        *last = b;
    }
    return true;
}

bool CKeyFrameStore::FindCrossedKeys(int32_t loop_mode, float inv_step, float length, float from, float to,
                                     float direction, int32_t firsts[2], int32_t lasts[2], bool inclusive_ends,
                                     bool wrapped) const
{
    firsts[0] = firsts[1] = lasts[0] = lasts[1] = -1;
    const float step = inv_step > 0.0f ? 1.0f / inv_step : 0.0f;
    const float d = direction, L = length;
    const bool f = inclusive_ends;
    bool any = false;
    auto query = [&](int i, float a, float b, float dir, bool inclusive, float limit) {
        if (FindKeyRange(a, b, &firsts[i], &lasts[i], dir, inclusive, limit)) any = true;
    };
    switch (loop_mode) {
    case 0: query(0, from, to, d, f, L); break;
    case 1:
        if (d > 0.0f) {
            if (!wrapped && from <= to) {
                query(0, from, to, d, f, L);
            } else {
                if (!(f && from == L)) query(0, from, L, d, f, L);
                query(1, 0.0f, to, d, f, L);
            }
        } else {
            if (!wrapped && to <= from) {
                query(0, from, to, d, f, L);
            } else {
                if (!(f && from == 0.0f)) query(0, from, 0.0f, d, f, L);
                query(1, L, to, d, f, L);
            }
        }
        break;
    case 2:
        // A bounce: wrapped, or the head moved against its direction or less than 0.99 of a
        // step along it. The end it touched is reported by the second query only.
        if (d > 0.0f) {
            if (!wrapped && from <= to && to - from >= 0.99f * step) {
                query(0, from, to, d, false, -1.0f);
            } else {
                if (!(f && from <= 0.0f)) query(0, from, 0.0f, -d, false, -1.0f);
                query(1, 0.0f, to, d, f, L);
            }
        } else {
            if (!wrapped && to <= from && from - to >= 0.99f * step) {
                query(0, from, to, d, false, -1.0f);
            } else {
                if (!(f && from >= L)) query(0, from, L, -d, false, -1.0f);
                query(1, L, to, d, f, L);
            }
        }
        break;
    default: return false;
    }
    return any;
}

float CKeyFrameStore::KeyLength(int32_t index, float sequence_length) const
{
    const Keyframe* k = At(index);
    if (k == nullptr) return 0.0f;
    if (!k->m_stretch) return k->m_length;
    const Keyframe* next = At(index + 1);
    if (next != nullptr) return next->m_frame - k->m_frame - 1.0f;
    return sequence_length - k->m_frame - 1.0f;
}

namespace {

constexpr float k_unbounded = 3.4028235e38f;

// The span of keyframe i: its length, or stretched, up to the next keyframe (the last: for ever).
float span_of(const std::vector<Keyframe*>& keys, size_t i)
{
    const Keyframe* k = keys[i];
    if (!k->m_stretch) return k->m_length;
    return i + 1 < keys.size() ? keys[i + 1]->m_frame - k->m_frame : k_unbounded;
}

bool covers(const std::vector<Keyframe*>& keys, size_t i, float x)
{
    return keys[i]->m_frame <= x && x < keys[i]->m_frame + span_of(keys, i);
}

// The binary search of the covering keyframe: its index, or the index it ended on with
// found false.
int32_t search_covering(const std::vector<Keyframe*>& keys, float x, bool* found)
{
    int32_t low = 0, high = int32_t(keys.size());
    int32_t mid = high >> 1;
    *found = false;
    while (mid != low) {
        if (covers(keys, size_t(mid), x)) {
            *found = true;
            return mid;
        }
        if (keys[size_t(mid)]->m_frame <= x) low = mid;
        else high = mid;
        mid = (low + high) >> 1;
    }
    *found = covers(keys, size_t(mid), x);
    return mid;
}

bool all_present(const std::vector<Keyframe*>& keys)
{
    return std::none_of(keys.begin(), keys.end(), [](const Keyframe* k) { return k == nullptr; });
}

}  // namespace

int32_t CKeyFrameStore::FindKeyAt(float position, float sequence_length) const
{
    if (m_keys.empty() || !all_present(m_keys)) return -1;
    bool found = false;
    const int32_t mid = search_covering(m_keys, position, &found);
    if (found) return mid;
    const size_t m = size_t(mid);
    if (m + 1 == m_keys.size() && position == sequence_length &&
        m_keys[m]->m_frame + span_of(m_keys, m) == sequence_length)
        return mid;
    return -1;
}

float SpriteFrames_FrameAtPosition(const CKeyFrameStore* store, float position)
{
    if (store == nullptr || store->m_keys.empty() || !all_present(store->m_keys)) return -1.0f;
    const std::vector<Keyframe*>& keys = store->m_keys;
    bool found = false;
    const int32_t mid = search_covering(keys, position, &found);
    if (!found) return -1.0f;
    const Keyframe* current = keys[size_t(mid)];
    const Keyframe* next = size_t(mid) + 1 < keys.size() ? keys[size_t(mid) + 1] : nullptr;
    auto image_of = [](const Keyframe* k, float* out) {
        if (k == nullptr || k->m_key_kind != int32_t(SequenceType::SpriteFrames)) return false;
        const CTrackKeyBase* key = k->FirstKey();
        if (key == nullptr || key->m_key_kind != int32_t(SequenceType::SpriteFrames)) return false;
        *out = float(static_cast<const CSpriteFramesTrackKey*>(key)->m_image_index);
        return true;
    };
    float a = 0.0f, b = 0.0f;
    const bool has_a = image_of(current, &a);
    const bool has_b = image_of(next, &b);
    if (has_a && has_b) return a + (position - current->m_frame) / (next->m_frame - current->m_frame) * (b - a);
    if (has_a) {
        float len = current->m_length;
        if (current->m_frame + current->m_length == current->m_frame) len = 1.0f;
        return a + (position - current->m_frame) / len;
    }
    if (has_b) return b;
    return -1.0f;
}

// ---- track paths ----

int32_t PtrArray_Hash(const TrackPath& path)
{
    uint32_t h = 0;
    for (size_t j = 0; j < path.size(); ++j) {
        const uint32_t k = uint32_t(j + 7) & 31u;
        const uint32_t x = uint32_t(path[j]);
        // The two shifts add up to 31, not 32: the hash the paths have always had.
        h ^= (x << (31u - k)) | (x >> k);
    }
    return int32_t(h);
}

bool PtrArray_Equals(const TrackPath& a, const TrackPath& b) { return a == b; }
