// The key classes: defaults, property set-up, marking of the curves and sequences keys name.
#include "engine/sequence/track_keys.h"

#include "engine/core/gc.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_properties.h"

bool SequenceType_HasKeys(int32_t type)
{
    switch (SequenceType(type)) {
    case SequenceType::Graphic:
    case SequenceType::Audio:
    case SequenceType::Real:
    case SequenceType::Colour:
    case SequenceType::Bool:
    case SequenceType::String:
    case SequenceType::Sequence:
    case SequenceType::SpriteFrames:
    case SequenceType::Instance:
    case SequenceType::MessageEvent:
    case SequenceType::MomentEvent:
    case SequenceType::Text:
    case SequenceType::Particle:
    case SequenceType::AudioEffect: return true;
    default: return false;
    }
}

CTrackKeyBase::CTrackKeyBase(int32_t key_kind) : m_key_kind(key_kind)
{
    m_kind = int32_t(SequenceObjectKind::TrackKey);
}

void CTrackKeyBase::SetupProperties() { TrackKey_InitProperties(this); }

bool CCurveTrackKey::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (CAnimCurve* listed = AnimCurveManager::GetCurve(m_curve_index)) GC_QueueForScan(listed, false);
    if (m_embedded_curve != nullptr) GC_QueueForScan(m_embedded_curve, false);
    return true;
}

CAnimCurve* CCurveTrackKey::Curve() const
{
    if (m_has_embedded_curve != 0 && m_embedded_curve != nullptr) return m_embedded_curve;
    return AnimCurveManager::GetCurve(m_curve_index);
}

void CCurveTrackKey::DropCurve()
{
    m_curve_index = -1;
    m_has_embedded_curve = 0;
    m_embedded_curve = nullptr;
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (CSequence* s = SequenceManager::GetSequence(m_sequence)) GC_QueueForScan(s, false);
    return true;
}

#define KNL_KEY_CONSTRUCTOR(Class, Type)                                                                               \
    Class::Class() : CTrackKeyBase(int32_t(SequenceType::Type)) { SetupProperties(); }
#define KNL_CURVE_KEY_CONSTRUCTOR(Class, Type)                                                                         \
    Class::Class() : CCurveTrackKey(int32_t(SequenceType::Type)) { SetupProperties(); }

KNL_CURVE_KEY_CONSTRUCTOR(CRealTrackKey, Real)
KNL_CURVE_KEY_CONSTRUCTOR(CColorTrackKey, Colour)
KNL_CURVE_KEY_CONSTRUCTOR(CAudioEffectTrackKey, AudioEffect)
KNL_KEY_CONSTRUCTOR(CAudioTrackKey, Audio)
KNL_KEY_CONSTRUCTOR(CBoolTrackKey, Bool)
KNL_KEY_CONSTRUCTOR(CGraphicTrackKey, Graphic)
KNL_KEY_CONSTRUCTOR(CInstanceTrackKey, Instance)
KNL_KEY_CONSTRUCTOR(CParticleTrackKey, Particle)
KNL_KEY_CONSTRUCTOR(CSpriteFramesTrackKey, SpriteFrames)
KNL_KEY_CONSTRUCTOR(CSequenceTrackKey, Sequence)
KNL_KEY_CONSTRUCTOR(CStringTrackKey, String)
KNL_KEY_CONSTRUCTOR(CTextTrackKey, Text)
KNL_KEY_CONSTRUCTOR(CMessageEventKey, MessageEvent)

#undef KNL_KEY_CONSTRUCTOR
#undef KNL_CURVE_KEY_CONSTRUCTOR

CMomentEventKey::CMomentEventKey() : CTrackKeyBase(int32_t(SequenceType::MomentEvent))
{
    SetupProperties();
    AddReal("event", -1.0, 0);
}

CTrackKeyBase* TrackKey_Create(int32_t type)
{
    switch (SequenceType(type)) {
    case SequenceType::Graphic: return new CGraphicTrackKey();
    case SequenceType::Audio: return new CAudioTrackKey();
    case SequenceType::Real: return new CRealTrackKey();
    case SequenceType::Colour: return new CColorTrackKey();
    case SequenceType::Bool: return new CBoolTrackKey();
    case SequenceType::String: return new CStringTrackKey();
    case SequenceType::Sequence: return new CSequenceTrackKey();
    case SequenceType::SpriteFrames: return new CSpriteFramesTrackKey();
    case SequenceType::Instance: return new CInstanceTrackKey();
    case SequenceType::MessageEvent: return new CMessageEventKey();
    case SequenceType::MomentEvent: return new CMomentEventKey();
    case SequenceType::Text: return new CTextTrackKey();
    case SequenceType::Particle: return new CParticleTrackKey();
    case SequenceType::AudioEffect: return new CAudioEffectTrackKey();
    default: return nullptr;
    }
}
