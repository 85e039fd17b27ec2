// Parameter evaluation: the parameter sub-tracks of an evaluated track read into its node's
// values (position, rotation, scale, origin, colours, gain, image speed and index, text
// settings and effects), the fallback-only rule that holds a value once written, the image
// position integrated from an image speed, and the audio-effect parameters that fill and drive
// an audio track's bus.
#include <cmath>

#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/core/errors.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"

namespace {

// The track that evaluates a sub-track's channels: the last of its links, else itself.
CSequenceParameterTrack* evaluating_track(CSequenceBaseTrack* sub)
{
    CSequenceBaseTrack* t = sub->HasTag(0) ? sub->EffectiveTrack() : sub;
    if (t == nullptr || t->m_type != sub->m_type) t = sub;
    return static_cast<CSequenceParameterTrack*>(t);
}

bool channel(CSequenceBaseTrack* sub, int32_t row, float head, float length, float* out)
{
    return evaluating_track(sub)->Evaluate(row, head, length, out);
}

bool colour(CSequenceBaseTrack* sub, float head, float length, uint32_t* out)
{
    return evaluating_track(sub)->EvaluateColour(head, length, out);
}

void unpack(uint32_t c, float out[4])
{
    out[0] = float(double(c & 255) / 255.0);
    out[1] = float(double((c >> 8) & 255) / 255.0);
    out[2] = float(double((c >> 16) & 255) / 255.0);
    out[3] = float(double(c >> 24) / 255.0);
}

void text_colour(CSequenceBaseTrack* sub, float head, float length, uint32_t* packed, float* alpha)
{
    uint32_t c;
    if (!colour(sub, head, length, &c)) return;
    *packed = c;
    *alpha = float(c >> 24) / 255.0f;
}

// The effect type of an audio-effect parameter id (35 to 45).
int32_t effect_type_of(int32_t id)
{
    static const int32_t k_types[] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};
    return id >= 35 && id <= 45 ? k_types[id - 35] : -1;
}

// The audio track a sub-track animates, when it is one.
CSequenceBaseTrack* audio_parent(CSequenceBaseTrack* track)
{
    return track != nullptr && track->m_type == int32_t(SequenceType::Audio) ? track : nullptr;
}

AudioBusStruct* ensure_bus(CSequenceBaseTrack* audio)
{
    if (audio->m_audio_bus == nullptr) {
        AudioBusStruct* bus = AudioInterface_CreateBus();
        if (bus == nullptr) return nullptr;
        audio->m_audio_bus = bus;
        GC_WriteBarrier(audio, bus);
    }
    return static_cast<AudioBusStruct*>(audio->m_audio_bus);
}

void evaluate_audio_effect(CSequenceBaseTrack* audio, CSequenceBaseTrack* sub, int32_t id, float head, float length,
                           bool skip_values)
{
    if (audio == nullptr) return;
    if (id == 34) {
        AudioBusStruct* bus = ensure_bus(audio);
        if (bus == nullptr || skip_values) return;
        const std::vector<double> current = bus->GetParamValues();
        for (size_t i = 0; i < current.size(); ++i) {
            float v = float(current[i]);
            channel(sub, int32_t(i), head, length, &v);
            bus->SetParam(int32_t(i), v);
        }
        return;
    }
    if (sub->m_audio_effect == nullptr) {
        AudioEffectStruct* effect = AudioInterface_CreateEffect(effect_type_of(id), nullptr);
        if (effect == nullptr) return;
        sub->m_audio_effect = effect;
        GC_WriteBarrier(sub, effect);
        AudioBusStruct* bus = ensure_bus(audio);
        if (bus == nullptr) return;
        int32_t slot = 7;
        while (slot >= 0 && bus->GetEffect(slot) != nullptr) --slot;
        if (slot < 0) {
            RaiseError("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n", 8);
            return;
        }
        bus->SetEffect(slot, effect);
    }
    if (skip_values) return;
    auto* effect = static_cast<AudioEffectStruct*>(sub->m_audio_effect);
    const std::vector<double> current = effect->GetParamValues();
    for (size_t i = 0; i < current.size(); ++i) {
        float v = float(current[i]);
        channel(sub, int32_t(i), head, length, &v);
        effect->SetParam(int32_t(i), v);
    }
}

bool type_fits(int32_t id, int32_t type)
{
    const bool real = type == int32_t(SequenceType::Real);
    const bool col = type == int32_t(SequenceType::Colour);
    switch (id) {
    case 5: case 6: case 7: case 17: case 18: case 20: case 21: case 22: case 23: case 24: case 26: case 27:
    case 29: case 31: case 32: return real;
    case 25: case 28: case 30: case 33: return col;
    case 8: case 9: case 10: case 14: case 15: case 16: return true;
    default: return id >= 34 && id <= 45 && type == int32_t(SequenceType::AudioEffect);
    }
}

}  // namespace

bool ParameterTrack_IntegrateRow(CSequenceParameterTrack* track, int32_t row, float a, float b, float length,
                                 float* out)
{
    (void)length;
    if (out == nullptr || track == nullptr || track->HasTag(2)) return false;
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || store->GetKeyframeCount() == 0) return false;
    CSequenceParameterTrack* points_of = evaluating_track(track);
    if (row < 0 || size_t(row) >= points_of->m_rows.size() || points_of->m_rows[size_t(row)].empty()) return false;
    const std::vector<CurveSample>& p = points_of->m_rows[size_t(row)];
    if (b - a <= 0.0f) {
        *out = 0.0f;
        return true;
    }
    double sum = 0.0;
    if (p.size() == 1) {
        sum = double(b - a) * p[0].y;
    } else {
        const bool lerp = points_of->m_interpolation == 1;
        const float first_end = std::min(p[0].x, b);
        if (first_end > a) sum += double(first_end - a) * p[0].y;
        size_t i = 0;
        for (; i + 1 < p.size() && p[i].x < b; ++i) {
            const float x0 = p[i].x, x1 = p[i + 1].x;
            const float lo = std::max(x0, a), hi = std::min(x1, b);
            if (hi <= lo) continue;
            const double w = hi - lo;
            if (lerp && x1 > x0) {
                const double s = double(p[i + 1].y - p[i].y) / double(x1 - x0);
                const double ys = p[i].y + s * double(lo - x0);
                sum += ys * w + 0.5 * s * w * w;
            } else {
                sum += double(p[i].y) * w;
            }
        }
        const CurveSample& last = p[std::min(i, p.size() - 1)];
        if (b > last.x && i + 1 >= p.size()) sum += double(b - std::max(last.x, a)) * last.y;
    }
    *out = sum < 0.0 ? 0.0f : float(sum);
    return true;
}

void Sequence_EvaluateParameters(CSequenceBaseTrack* track, float head, float length, TrackEvalValues& V,
                                 uint64_t passed)
{
    V.xorigin = V.yorigin = 0.0f;
    V.setMask = 0;
    V.valueFlags = 0;
    const uint64_t m = (passed & 0xFFFFFFFFu) & ~(uint64_t(1) << 16);
    V.inheritedMask &= m;
    uint64_t held = V.inheritedMask;
    for (CSequenceBaseTrack* sub = track->m_first_sub; sub != nullptr; sub = sub->m_next) {
        const int32_t type = sub->m_type;
        const bool parameter = type == int32_t(SequenceType::Real) || type == int32_t(SequenceType::Colour) ||
                               type == int32_t(SequenceType::Bool) || type == int32_t(SequenceType::String) ||
                               type == int32_t(SequenceType::AudioEffect);
        if (!parameter || sub->HasTag(2)) continue;
        const int32_t id = sub->m_sub_type;
        const uint64_t bit = id >= 0 && id < 64 ? uint64_t(1) << id : 0;
        bool skipped_by_hold = false;
        if (sub->m_fallback_only) {
            if (held & bit) skipped_by_hold = true;
            else if ((V.setMask & bit) == 0) held |= bit;
        } else {
            held &= ~bit;
        }
        if (id >= 34 && id <= 45) {
            // The bus and the effect exist whether or not the values are held.
            if (type == int32_t(SequenceType::AudioEffect))
                evaluate_audio_effect(audio_parent(track), sub, id, head, length, skipped_by_hold);
            continue;
        }
        if (skipped_by_hold) continue;
        if (id < 5 || id > 33 || id == 11 || id == 12 || id == 13 || id == 19) continue;
        if (!type_fits(id, type)) continue;
        if (sub->m_fallback_only && (V.setMask & bit)) continue;
        float f = 0.0f;
        switch (id) {
        case 5: if (channel(sub, 0, head, length, &f)) V.gain = f; break;
        case 6: if (channel(sub, 0, head, length, &f)) V.pitch = f; break;
        case 7: if (channel(sub, 0, head, length, &f)) V.falloff = f; break;
        case 8: if (channel(sub, 0, head, length, &f)) V.rotation = f; break;
        case 9:
        case 10: {
            uint32_t c = id == 9 ? 0u : 0xFFFFFFFFu;
            colour(sub, head, length, &c);
            unpack(c, id == 9 ? V.coloradd : V.colormultiply);
            break;
        }
        case 14:
            if (channel(sub, 0, head, length, &f)) V.posx = f;
            if (channel(sub, 1, head, length, &f)) V.posy = f;
            break;
        case 15:
            if (channel(sub, 0, head, length, &f)) V.scalex = f;
            if (channel(sub, 1, head, length, &f)) V.scaley = f;
            break;
        case 16:
            if (channel(sub, 0, head, length, &f)) V.xorigin = f;
            if (channel(sub, 1, head, length, &f)) V.yorigin = f;
            break;
        case 17: {
            if (channel(sub, 0, head, length, &f)) V.imagespeed = f;
            V.valueFlags |= k_ValImageSpeedSet;
            V.imagePosition = -1.0f;
            const int32_t owner = track->m_type;
            if (owner == int32_t(SequenceType::Graphic) || owner == int32_t(SequenceType::Instance)) {
                CKeyFrameStore* store = track->EffectiveStore();
                const int32_t k = store != nullptr ? store->FindKeyAt(head, length) : -1;
                float position = 0.0f;
                if (k >= 0 && ParameterTrack_IntegrateRow(static_cast<CSequenceParameterTrack*>(sub), 0,
                                                          store->At(k)->m_frame, head, length, &position))
                    V.imagePosition = position;
            }
            break;
        }
        case 18:
            if (channel(sub, 0, head, length, &f)) V.imageindex = f;
            V.valueFlags |= k_ValImageIndexSet;
            break;
        case 20:
            if (channel(sub, 0, head, length, &f)) V.frameSizeX = f;
            if (channel(sub, 1, head, length, &f)) V.frameSizeY = f;
            break;
        case 21: if (channel(sub, 0, head, length, &f)) V.characterSpacing = f; break;
        case 22: if (channel(sub, 0, head, length, &f)) V.lineSpacing = f; break;
        case 23: if (channel(sub, 0, head, length, &f)) V.paragraphSpacing = f; break;
        default: {
            TextEffectParams* e = V.EnsureTextEffects();
            switch (id) {
            case 24: if (channel(sub, 0, head, length, &f)) e->thickness = f; break;
            case 25: text_colour(sub, head, length, &e->coreColour, &e->coreAlpha); break;
            case 26: if (channel(sub, 0, head, length, &f)) e->glowStart = f; break;
            case 27: if (channel(sub, 0, head, length, &f)) e->glowEnd = f; break;
            case 28: text_colour(sub, head, length, &e->glowColour, &e->glowAlpha); break;
            case 29: if (channel(sub, 0, head, length, &f)) e->outlineDist = f; break;
            case 30: text_colour(sub, head, length, &e->outlineColour, &e->outlineAlpha); break;
            case 31: if (channel(sub, 0, head, length, &f)) e->shadowSoftness = f; break;
            case 32:
                if (channel(sub, 0, head, length, &f)) e->shadowOffsetX = f;
                if (channel(sub, 1, head, length, &f)) e->shadowOffsetY = f;
                break;
            case 33: text_colour(sub, head, length, &e->shadowColour, &e->shadowAlpha); break;
            default: break;
            }
            break;
        }
        }
        V.setMask |= bit;
    }
    V.inheritedMask = held & m;
}
