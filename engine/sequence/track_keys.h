// The fourteen kinds of track key: the data one channel of a keyframe carries (a sprite, a
// sound, a value with an optional curve, the messages of a message event...). Every key is a
// script object ("keyframe data") whose fields scripts read and write through accessor
// properties, one shared prototype per kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/knl/knl_constants.h"
#include "engine/sequence/sequence_base.h"

class CAnimCurve;

// The type numbers shared by tracks, keyframes and keyframe data (scripts pass them to the
// constructors; tracks carry them as their "type").
enum class SequenceType : int32_t {
    Graphic = knl::seqtracktype_graphic,
    Audio = knl::seqtracktype_audio,
    Real = knl::seqtracktype_real,
    Colour = knl::seqtracktype_colour,
    Bool = knl::seqtracktype_bool,
    String = knl::seqtracktype_string,
    Sequence = knl::seqtracktype_sequence,
    ClipMask = knl::seqtracktype_clipmask,
    ClipMask_Mask = knl::seqtracktype_clipmask_mask,
    ClipMask_Subject = knl::seqtracktype_clipmask_subject,
    Group = knl::seqtracktype_group,
    SpriteFrames = knl::seqtracktype_spriteframes,
    Instance = knl::seqtracktype_instance,
    MessageEvent = knl::seqtracktype_message,
    MomentEvent = knl::seqtracktype_moment,
    Text = knl::seqtracktype_text,
    Particle = knl::seqtracktype_particlesystem,
    AudioEffect = knl::seqtracktype_audioeffect,
};

// Whether a type number has a key class (every listed type but the four without keys).
bool SequenceType_HasKeys(int32_t type);

class CTrackKeyBase : public CSequenceBaseClass {
public:
    explicit CTrackKeyBase(int32_t key_kind);
    // Applies the kind's keyframe-data property set-up again.
    virtual void SetupProperties();

    int32_t m_key_kind;   // the SequenceType of the key class
    int32_t m_channel = -1;
};

// Real, colour and audio-effect keys: a value (a packed colour for colour keys) or a curve,
// either one of the curve table (by index) or one held directly.
class CCurveTrackKey : public CTrackKeyBase {
public:
    using CTrackKeyBase::CTrackKeyBase;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // The curve the key reads: the embedded curve when set, else the table's at curveIndex.
    CAnimCurve* Curve() const;
    // Whether the key refers to a curve at all (an index or an embedded curve).
    bool RefersToCurve() const { return m_curve_index != -1 || m_embedded_curve != nullptr; }
    void DropCurve();

    float m_value = 0.0f;
    uint32_t m_colour = 0xFFFFFFFFu;  // red in bits 0-7, green 8-15, blue 16-23, alpha 24-31
    int32_t m_has_embedded_curve = 0;
    int32_t m_curve_index = -1;
    CAnimCurve* m_embedded_curve = nullptr;
};

class CRealTrackKey final : public CCurveTrackKey {
public:
    CRealTrackKey();
};
class CColorTrackKey final : public CCurveTrackKey {
public:
    CColorTrackKey();
};
class CAudioEffectTrackKey final : public CCurveTrackKey {
public:
    CAudioEffectTrackKey();
};

class CAudioTrackKey final : public CTrackKeyBase {
public:
    CAudioTrackKey();
    int32_t m_sound_index = -1;
    int32_t m_emitter_index = -1;
    int32_t m_playback_mode = 0;
};

class CBoolTrackKey final : public CTrackKeyBase {
public:
    CBoolTrackKey();
    bool m_value = false;
};

class CGraphicTrackKey final : public CTrackKeyBase {
public:
    CGraphicTrackKey();
    int32_t m_sprite_index = -1;
};

class CInstanceTrackKey final : public CTrackKeyBase {
public:
    CInstanceTrackKey();
    int32_t m_object_index = -1;
};

class CParticleTrackKey final : public CTrackKeyBase {
public:
    CParticleTrackKey();
    int32_t m_particle_system_index = -1;
};

class CSpriteFramesTrackKey final : public CTrackKeyBase {
public:
    CSpriteFramesTrackKey();
    int32_t m_image_index = 0;
};

class CSequenceTrackKey final : public CTrackKeyBase {
public:
    CSequenceTrackKey();
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    int32_t m_sequence = -1;
};

// A text the key owns, or none (reads as the empty string).
struct KeyText {
    std::string text;
    bool present = false;
    const char* c_str() const { return present ? text.c_str() : nullptr; }
    void set(const char* t)
    {
        present = t != nullptr;
        text = t != nullptr ? t : "";
    }
};

class CStringTrackKey final : public CTrackKeyBase {
public:
    CStringTrackKey();
    KeyText m_value;
};

class CTextTrackKey final : public CTrackKeyBase {
public:
    CTextTrackKey();
    KeyText m_text;
    bool m_wrap = false;
    int32_t m_alignment = 0;  // bits 0-7 horizontal, bits 8-15 vertical
    int32_t m_font_index = -1;
};

class CMessageEventKey final : public CTrackKeyBase {
public:
    CMessageEventKey();
    std::vector<std::string> m_events;  // the messages it broadcasts, in order
};

// A moment key names the function to run; its script member "event" holds that function once
// the game's event functions are bound (-1 until then).
class CMomentEventKey final : public CTrackKeyBase {
public:
    CMomentEventKey();
    KeyText m_event_name;
};

// A new key of a type number; null for a type without a key class.
CTrackKeyBase* TrackKey_Create(int32_t type);
