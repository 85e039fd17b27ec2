// Speaker layouts, the panning table and the per-source gains.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"

namespace {

constexpr float k_pi = 3.14159265358979323846f;
constexpr int32_t k_fl = 0, k_fr = 1, k_fc = 2, k_lfe = 3, k_bl = 4, k_br = 5, k_bc = 6, k_sl = 7, k_sr = 8;

struct Speaker {
    int32_t id;
    float degrees;
};

// The panning circle of a format, speakers in angle order; count 0 for unknown formats.
struct Layout {
    int32_t channels;
    int32_t count;
    Speaker speakers[8];
};

Layout layout_of(int32_t format)
{
    switch (format) {
        case 0x1100: case 0x1101: case 0x10010: return {1, 1, {{k_fc, 0}}};
        case 0x1102: case 0x1103: case 0x10011: return {2, 2, {{k_fl, -90}, {k_fr, 90}}};
        case 0x1204: case 0x1205: case 0x1206:
            return {4, 4, {{k_bl, -135}, {k_fl, -45}, {k_fr, 45}, {k_br, 135}}};
        case 0x120A: case 0x120B: case 0x120C:
            return {6, 5, {{k_bl, -110}, {k_fl, -30}, {k_fc, 0}, {k_fr, 30}, {k_br, 110}}};
        case 0x120D: case 0x120E: case 0x120F:
            return {7, 6, {{k_sl, -90}, {k_fl, -30}, {k_fc, 0}, {k_fr, 30}, {k_sr, 90}, {k_bc, 180}}};
        case 0x1210: case 0x1211: case 0x1212:
            return {8, 7, {{k_bl, -150}, {k_sl, -90}, {k_fl, -30}, {k_fc, 0}, {k_fr, 30}, {k_sr, 90}, {k_br, 150}}};
        default: return {0, 0, {}};
    }
}

// The direction of table row k, in radians (0 ahead, positive to the right).
float row_angle(int32_t k)
{
    float fk = float(k);
    if (k < 128) return std::atan(fk / (128.0f - fk));
    if (k < 256) return std::atan((fk - 128.0f) / (256.0f - fk)) + k_pi / 2.0f;
    if (k < 384) return std::atan((fk - 256.0f) / (384.0f - fk)) - k_pi;
    return std::atan((fk - 384.0f) / (512.0f - fk)) - k_pi / 2.0f;
}

void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float attenuation(const QJALSource* s, float dist)
{
    float ref = s->reference_distance, max = s->max_distance, roll = s->rolloff;
    float dc = std::min(std::max(ref, dist), max);
    auto inverse = [&](float d) {
        float denominator = ref + roll * (d - ref);
        return ref > 0.0f && denominator > 0.0f ? ref / denominator : 1.0f;
    };
    auto linear = [&](float d) { return 1.0f - roll * (std::min(d, max) - ref) / (max - ref); };
    auto exponent = [&](float d) { return d > 0.0f && ref > 0.0f ? std::pow(d / ref, -roll) : 1.0f; };
    auto fade = [&] { return std::pow((max - dc) / (max - ref), dc / max); };
    switch (s->distance_model) {
        case AL_INVERSE_DISTANCE: return inverse(dist);
        case AL_INVERSE_DISTANCE_CLAMPED: return max >= ref ? inverse(dc) : 1.0f;
        case AL_LINEAR_DISTANCE: return max != ref ? linear(dist) : 1.0f;
        case AL_LINEAR_DISTANCE_CLAMPED: return max >= ref && max != ref ? linear(dc) : 1.0f;
        case AL_EXPONENT_DISTANCE: return exponent(dist);
        case AL_EXPONENT_DISTANCE_CLAMPED: return max >= ref ? exponent(dc) : 1.0f;
        case QJAL_INVERSE_DISTANCE_FADED:
            if (ref < max && ref > 0.0f && ref + roll * (dc - ref) > 0.0f)
                return fade() * ref / (ref + roll * (dc - ref));
            return 1.0f;
        case QJAL_EXPONENT_DISTANCE_FADED:
            if (ref < max && ref > 0.0f) return fade() * std::pow(dc / ref, -roll);
            return 1.0f;
        default: return 1.0f;
    }
}

}  // namespace

const char* QJAL_ConfigValueString(const char*, const char*, const char* fallback) { return fallback; }
bool QJAL_ConfigValueBool(const char*, const char*, bool fallback) { return fallback; }

void ALCdevice_struct::UpdateChannelOrder()
{
    static const int32_t k_quad[] = {k_fl, k_fr, k_bl, k_br};
    static const int32_t k_51[] = {k_fl, k_fr, k_fc, k_lfe, k_bl, k_br};
    static const int32_t k_61[] = {k_fl, k_fr, k_fc, k_lfe, k_bc, k_sl, k_sr};
    static const int32_t k_71[] = {k_fl, k_fr, k_fc, k_lfe, k_bl, k_br, k_sl, k_sr};
    auto set = [this](const int32_t* order, int32_t n) { std::copy(order, order + n, channel_order); };
    switch (format) {
        case 0x1204: case 0x1205: case 0x1206: set(k_quad, 4); break;
        case 0x120A: case 0x120B: case 0x120C: set(k_51, 6); break;
        case 0x120D: case 0x120E: case 0x120F: set(k_61, 7); break;
        case 0x1210: case 0x1211: case 0x1212: set(k_71, 8); break;
        default: break;
    }
}

void QJAL_SetupSpeakers(ALCdevice_struct* d)
{
    Layout layout = layout_of(d->format);
    if (layout.count > 0) {
        d->channel_count = layout.channels;
        // The layout setting is read for the multichannel codes; an empty one keeps the table.
        if (layout.channels > 1) QJAL_ConfigValueString("speakers", "layout", "");
        if (layout.channels <= 2)
            for (int32_t i = 0; i < layout.count; ++i) d->channel_order[i] = layout.speakers[i].id;
        float angle[8];
        for (int32_t i = 0; i < layout.count; ++i) angle[i] = layout.speakers[i].degrees * k_pi / 180.0f;
        for (int32_t k = 0; k < 512; ++k) {
            float* entry = d->pan_table[k];
            std::fill(entry, entry + 9, 0.0f);
            if (layout.count == 1) {
                entry[layout.speakers[0].id] = 1.0f;
                continue;
            }
            float theta = row_angle(k);
            bool matched = false;
            for (int32_t s = 0; s + 1 < layout.count; ++s) {
                if (angle[s] <= theta && theta < angle[s + 1]) {
                    float alpha = (theta - angle[s]) * (k_pi / 2.0f) / (angle[s + 1] - angle[s]);
                    entry[layout.speakers[s].id] = std::cos(alpha);
                    entry[layout.speakers[s + 1].id] = std::sin(alpha);
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                int32_t last = layout.count - 1;
                if (theta < angle[0]) theta += 2.0f * k_pi;
                float alpha = (theta - angle[last]) * (k_pi / 2.0f) / (angle[0] + 2.0f * k_pi - angle[last]);
                entry[layout.speakers[last].id] = std::cos(alpha);
                entry[layout.speakers[0].id] = std::sin(alpha);
            }
        }
    } else {
        for (auto& row : d->pan_table) std::fill(row, row + 9, 0.0f);
    }
    d->UpdateChannelOrder();
}

int32_t QJAL_PanIndex(float front, float right)
{
    float d = std::fabs(front) + std::fabs(right);
    int32_t p = d > 0.0f ? int32_t(std::fabs(right) * 128.0f / d + 0.5f) : 0;
    if (front < 0.0f) p = 256 - p;
    if (right < 0.0f) p = 512 - p;
    return ((p % 512) + 512) % 512;
}

void QJAL_CalcSourceGains(const QJALSource* s, const QJALContext* c, const ALCdevice_struct* d, float g,
                          SourceGains* out, bool pan)
{
    // 1. The source in listener space.
    float p[3] = {}, vs[3] = {}, dir[3] = {}, vl[3] = {};
    if (s->relative != 0) {
        std::copy(s->position, s->position + 3, p);
        std::copy(s->velocity, s->velocity + 3, vs);
        std::copy(s->direction, s->direction + 3, dir);
    } else {
        float at[3] = {c->listener_at[0], c->listener_at[1], c->listener_at[2]};
        float up[3] = {c->listener_up[0], c->listener_up[1], c->listener_up[2]};
        normalise(at);
        normalise(up);
        float right[3];
        cross(at, up, right);
        normalise(right);
        const float back[3] = {-at[0], -at[1], -at[2]};
        auto project = [&](const float v[3], float o[3]) {
            o[0] = dot(v, right);
            o[1] = dot(v, up);
            o[2] = dot(v, back);
        };
        const float r[3] = {s->position[0] - c->listener_position[0], s->position[1] - c->listener_position[1],
                            s->position[2] - c->listener_position[2]};
        project(r, p);
        project(s->direction, dir);
        project(s->velocity, vs);
        project(c->listener_velocity, vl);
    }
    // 2. Distance and directions.
    float dist = std::sqrt(dot(p, p));
    float to_listener[3] = {-p[0], -p[1], -p[2]};
    normalise(to_listener);
    normalise(dir);
    // 3. Distance attenuation.
    float a = attenuation(s, dist);
    // 4. Cone.
    float cone = 1.0f;
    float cosine = std::clamp(dot(to_listener, dir), -1.0f, 1.0f);
    float angle = std::acos(cosine) * 180.0f / k_pi;
    if (angle > s->cone_outer_angle)
        cone = s->cone_outer_gain;
    else if (angle >= s->cone_inner_angle && s->cone_outer_angle > s->cone_inner_angle)
        cone = (angle - s->cone_inner_angle) / (s->cone_outer_angle - s->cone_inner_angle) * (s->cone_outer_gain - 1.0f) +
               1.0f;
    // 5. The gain and its limits.
    float gain = a * g * cone;
    gain = std::min(gain, s->max_gain);
    gain = std::max(s->min_gain, gain);
    gain *= c->listener_gain;
    std::fill(out->gains, out->gains + 9, 0.0f);
    int32_t channels = std::clamp(d->channel_count, 0, 9);
    // 6. No panning: every channel gets the gain.
    if (s->no_panning != 0) {
        out->pitch = 1.0f;
        std::fill(out->gains, out->gains + channels, gain);
        return;
    }
    // 7. Doppler.
    float df = s->doppler_factor * c->doppler_factor;
    if (df == 0.0f) {
        out->pitch = 1.0f;
    } else {
        float ss = c->speed_of_sound * c->doppler_velocity;
        float r = ss / df;
        auto limit = [r](float v) { return v >= r ? r - 1.0f : (v <= -r ? 1.0f - r : v); };
        float vls = limit(dot(vl, to_listener));
        float vss = limit(dot(vs, to_listener));
        out->pitch = (ss - df * vls) / (ss - df * vss);
    }
    // 8. Panning.
    float n = std::max(s->reference_distance, dist);
    float px = p[0], pz = p[2];
    if (n > 0.0f) {
        px /= n;
        pz /= n;
    }
    int32_t row = QJAL_PanIndex(-pz, px);
    float dir_gain = std::sqrt(px * px + pz * pz);
    float ambient = channels > 0 ? (1.0f - dir_gain) / std::sqrt(float(channels)) : 0.0f;
    // 9. Per output channel.
    for (int32_t i = 0; i < channels; ++i) {
        int32_t speaker = std::clamp(d->channel_order[i], 0, 8);
        if (speaker == k_lfe || !pan)
            out->gains[i] = gain;
        else
            out->gains[i] = (dir_gain * d->pan_table[row][speaker] + ambient) * gain;
    }
}
