// The runtime's timeline kinds (internal to the skeleton library): keyed values with linear,
// stepped or Bezier curves between keys.
#pragma once

#include "engine/skeleton/skel.h"

namespace skel {

struct CurveTimeline : Timeline {
    static constexpr uint8_t k_linear = 0, k_stepped = 1, k_bezier = 2;
    int channels = 1;
    Vec<float> times;
    Vec<float> values;   // channels per key
    Vec<uint8_t> curves; // per key: the curve to the next key
    Vec<float> bezier;   // per key and channel: cx1, cy1, cx2, cy2
    void Init(size_t keys, int channel_count);
    // The values at time into out (channels floats); false before the first key.
    bool ValuesAt(float time, float* out) const;
};

enum class BoneProperty { Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY };
struct BoneTimeline : CurveTimeline {
    BoneProperty property;
    int32_t bone;
    BoneTimeline(BoneProperty p, int32_t b) : property(p), bone(b) {}
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
    uint64_t Property() const override { return (uint64_t(1 + int(property)) << 32) | uint32_t(bone); }
};

struct SlotColorTimeline : CurveTimeline {
    int32_t slot;
    bool two_colour;
    SlotColorTimeline(int32_t s, bool two) : slot(s), two_colour(two) {}
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
    uint64_t Property() const override { return (uint64_t(two_colour ? 21 : 20) << 32) | uint32_t(slot); }
};

struct AttachmentTimeline : Timeline {
    int32_t slot;
    Vec<float> times;
    Vec<Str> names;
    Vec<bool> has_name;
    explicit AttachmentTimeline(int32_t s) : slot(s) {}
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
    uint64_t Property() const override { return (uint64_t(30) << 32) | uint32_t(slot); }
};

struct DrawOrderTimeline : Timeline {
    Vec<float> times;
    Vec<Vec<int32_t>> orders;  // empty: the setup order
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
    uint64_t Property() const override { return uint64_t(40) << 32; }
};

}  // namespace skel
