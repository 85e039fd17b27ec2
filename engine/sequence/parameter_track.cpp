// Parameter tracks: each channel ("row") of a real, colour or audio-effect track's keys turned
// into (frame, value) samples, rebuilt when the keys change, looked up by binary search.
#include <cstdint>

#include "engine/core/console.h"
#include "engine/sequence/sequence_track.h"

namespace {

bool is_colour(const CSequenceParameterTrack* t) { return t->m_type == int32_t(SequenceType::Colour); }

// The component of a packed colour a colour row holds, as 0..1.
float colour_component(uint32_t colour, int32_t row)
{
    switch (row) {
    case 0: return float((colour >> 24) & 0xFF) / 255.0f;
    case 1: return float(colour & 0xFF) / 255.0f;
    case 2: return float((colour >> 8) & 0xFF) / 255.0f;
    case 3: return float((colour >> 16) & 0xFF) / 255.0f;
    default: return 0.0f;
    }
}

}  // namespace

bool CSequenceParameterTrack::KeysChangedSince(int64_t stamp)
{
    CKeyFrameStore* store = EffectiveStore();
    return store != nullptr && store->IsChangedSince(stamp);
}

int64_t CSequenceParameterTrack::GetKeysStamp()
{
    CKeyFrameStore* store = EffectiveStore();
    return store != nullptr ? store->m_change_stamp : -1;
}

void CSequenceParameterTrack::AppendCurveSamples(CAnimCurve*, CAnimCurveChannel* channel, int32_t row, float x_offset,
                                                 float x_scale, float y_scale)
{
    if (channel->NeedsRebuild()) {
        channel->Rebuild();
        channel->MarkDirty();
    }
    std::vector<CurveSample>& out = m_rows[size_t(row)];
    for (const CurveSample& s : channel->Samples()) out.push_back({x_scale * s.x + x_offset, y_scale * s.y});
}

void CSequenceParameterTrack::BuildRow(int32_t row, float length)
{
    if (row < 0) return;
    if (size_t(row) >= m_rows.size()) {
        m_rows.resize(size_t(row) + 1);
        m_row_counts.resize(size_t(row) + 1, -1);
    }
    std::vector<CurveSample>& samples = m_rows[size_t(row)];
    samples.clear();
    const float end = length + 1.0f;
    const bool colour = is_colour(this);
    // Count and keyframes both come from the store the keys live in (the linked one).
    CKeyFrameStore* store = EffectiveStore();
    const int32_t count = store != nullptr ? store->GetKeyframeCount() : 0;
    for (int32_t k = 0; k < count; ++k) {
        const Keyframe* keyframe = store->At(k);
        if (keyframe == nullptr) continue;
        const float P = keyframe->m_frame, L = keyframe->m_length;
        const bool S = keyframe->m_stretch;
        const bool last = k == count - 1;
        const Keyframe* next = last ? nullptr : store->At(k + 1);
        const float P2 = next != nullptr ? next->m_frame : 0.0f;

        CTrackKeyBase* const* found = const_cast<ChannelMap&>(keyframe->m_channels).Find(row);
        CTrackKeyBase* base = found != nullptr ? *found : nullptr;
        bool fallback = false;
        if (base == nullptr) {
            base = keyframe->FirstKey();
            fallback = true;
        }
        if (base == nullptr || base->m_key_kind != m_type) continue;
        auto* key = static_cast<CCurveTrackKey*>(base);
        // Real keys of another channel serve this row only through a curve; one colour key
        // serves all four rows.
        if (fallback && !colour && !key->RefersToCurve()) continue;

        if (key->RefersToCurve()) {
            int32_t width = int32_t(L);
            if (S) {
                if (last) {
                    if (end <= 0.0f) continue;
                    width = int32_t(end - P);
                } else if (P2 > P) {
                    width = int32_t(P2 - P);
                }
            }
            CAnimCurve* curve = key->Curve();
            if (curve == nullptr) {
                DebugConsole().Output("Could not find anim curve.\n");
                continue;
            }
            if (curve->m_channels.empty()) continue;
            CAnimCurveChannel* channel =
                size_t(row) < curve->m_channels.size() ? curve->m_channels[size_t(row)] : curve->m_channels.back();
            if (channel == nullptr) continue;
            AppendCurveSamples(curve, channel, row, P, float(width), colour ? 1.0f / 255.0f : 1.0f);
            continue;
        }

        const float v = colour ? colour_component(key->m_colour, row) : key->m_value;
        // Colour holds sit one frame before the point real holds sit on.
        const float hold_shift = colour ? 1.0f : 0.0f;
        samples.push_back({P, v});
        if (!S) {
            if (L > 1.0f) samples.push_back({P + L - hold_shift, v});
        } else if (last) {
            if (end - P > 1.0f) samples.push_back({(end - P) + P, v});
        } else if (P2 > P + 1.0f) {
            samples.push_back({P2 - hold_shift, v});
        }
    }
    m_row_counts[size_t(row)] = int32_t(samples.size());
}

bool CSequenceParameterTrack::EvaluateParameter(int32_t row, float head, float length, float* out)
{
    if (out == nullptr || row < 0) return false;
    const int32_t row_count = int32_t(m_rows.size());
    bool rebuild = row >= row_count || m_row_counts[size_t(row)] == 0;
    if (!rebuild && m_update_stamp < SequenceChangeCounter()) {
        m_update_stamp = SequenceChangeCounter();
        rebuild = KeysChangedSince(m_change_stamp);
    }
    if (rebuild) {
        const int32_t upto = row_count > row + 1 ? row_count : row + 1;
        for (int32_t i = 0; i < upto; ++i)
            if (i >= int32_t(m_rows.size()) || m_row_counts[size_t(i)] != -1 || i == row) BuildRow(i, length);
        const int64_t keys = GetKeysStamp();
        if (keys > m_change_stamp) m_change_stamp = keys;
    }
    const std::vector<CurveSample>& s = m_rows[size_t(row)];
    const uint32_t n = uint32_t(s.size());
    if (n == 0) return false;
    if (head < s[0].x) {
        *out = s[0].y;
    } else if (head > s[n - 1].x) {
        *out = s[n - 1].y;
    } else {
        uint32_t lo = 0, hi = n, mid = n / 2;
        while (mid != 0) {
            if (s[mid].x <= head) lo = mid;
            else hi = mid;
            mid = (lo + hi) / 2;
            if (mid == lo) break;
        }
        if (m_interpolation == 1 && mid != n - 1) {
            const float span = s[mid + 1].x - s[mid].x;
            const float g = span > 0.0f ? (head - s[mid].x) / span : 0.0f;
            *out = (1.0f - g) * s[mid].y + g * s[mid + 1].y;
        } else {
            *out = s[mid].y;
        }
    }
    return true;
}

bool CSequenceParameterTrack::Evaluate(int32_t row, float head, float length, float* out)
{
    if (!IsEnabled()) return false;
    CKeyFrameStore* store = EffectiveStore();
    if (store == nullptr || store->GetKeyframeCount() == 0) return false;
    return EvaluateParameter(row, head, length, out);
}

bool CSequenceParameterTrack::EvaluateColour(float head, float length, uint32_t* out)
{
    if (!IsEnabled()) return false;
    CKeyFrameStore* store = EffectiveStore();
    if (store == nullptr || store->GetKeyframeCount() == 0) return false;
    uint32_t c[4];
    for (int32_t row = 0; row < 4; ++row) {
        float v = 1.0f;
        if (!EvaluateParameter(row, head, length, &v)) return false;
        // Truncated toward zero; anything not below 255 as unsigned (negatives too) is 255.
        const float p = v * 255.0f;
        const int32_t t = (p < 2147483647.0f && p > -2147483648.0f) ? int32_t(p) : -1;
        c[row] = uint32_t(t) < 255u ? uint32_t(t) : 255u;
    }
    *out = c[0] << 24 | c[3] << 16 | c[2] << 8 | c[1];
    return true;
}
