// Tracks: construction by type, the track-id map, tags and link resolution, sub-track lists,
// the clip-mask sub-track replacement, parameter ids from names, marking and release.
#include "engine/sequence/sequence_track.h"

#include <strings.h>

#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/sequence_properties.h"

namespace {

int32_t g_track_counter = 0;

SeqIntMap<CSequenceBaseTrack*>& id_map()
{
    static SeqIntMap<CSequenceBaseTrack*> map(8);
    return map;
}

}  // namespace

CSequenceBaseTrack* Track_FindById(int32_t id)
{
    CSequenceBaseTrack** found = id_map().Find(id);
    return found != nullptr ? *found : nullptr;
}

int32_t Track_Count() { return id_map().Count(); }
int32_t Track_NextId() { return g_track_counter; }

void Track_ResetIds()
{
    g_track_counter = 0;
    id_map().InitSlots(8);
}

// ---- construction and release ----

CSequenceBaseTrack::CSequenceBaseTrack() : m_track_id(g_track_counter++)
{
    m_kind = int32_t(SequenceObjectKind::Track);
    id_map().Insert(m_track_id, this);
}

CSequenceBaseTrack::~CSequenceBaseTrack()
{
    if (m_tags != nullptr) {
        for (const auto& s : m_tags->Slots())
            if (s.hash != 0) delete s.value;
        delete m_tags;
        m_tags = nullptr;
    }
}

void CSequenceBaseTrack::ReleaseSharedTables()
{
    for (CAnimCurve* curve : m_embedded_curves)
        if (curve != nullptr) AnimCurveManager::DestroyCurve(curve);
    // The map entry is this track's only while no later pass reused the id.
    if (CSequenceBaseTrack** entry = id_map().Find(m_track_id); entry != nullptr && *entry == this)
        id_map().Delete(m_track_id);
}

void CSequenceBaseTrack::PreFree()
{
    ReleaseSharedTables();
    QJObjectBase::PreFree();
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (CAnimCurve* curve : m_embedded_curves)
        if (curve != nullptr) GC_QueueForScan(curve, false);
    if (m_parent != nullptr) GC_QueueForScan(m_parent, false);
    for (CSequenceBaseTrack* t = m_first_sub; t != nullptr; t = t->m_next) GC_QueueForScan(t, false);
    for (CSequenceBaseTrack* t = m_next; t != nullptr; t = t->m_next) GC_QueueForScan(t, false);
    if (CKeyFrameStore* store = EffectiveStore()) GC_QueueForScan(store, false);
    if (CSequenceBaseTrack* linked = GetLinkedTrack()) GC_QueueForScan(linked, false);
    if (m_audio_bus != nullptr) GC_QueueForScan(m_audio_bus, false);
    if (m_audio_effect != nullptr) GC_QueueForScan(m_audio_effect, false);
    return true;
}

void CSequenceBaseTrack::SetName(const char* name)
{
    m_has_name = name != nullptr;
    m_name = name != nullptr ? name : "";
}

// ---- tags and links ----

void CSequenceBaseTrack::SetTag(TrackTag* tag)
{
    if (m_tags == nullptr) {
        m_tags = new SeqIntMap<TrackTag*>(8);
        m_tags->m_release = [](int32_t, TrackTag* old) { delete old; };
    }
    m_tags->Insert(tag->m_kind, tag);
}

void CSequenceBaseTrack::RemoveTag(int32_t kind)
{
    if (m_tags != nullptr) m_tags->Delete(kind);
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack()
{
    if (m_tags == nullptr) return nullptr;
    TrackTag** found = m_tags->Find(0);
    if (found == nullptr || *found == nullptr) return nullptr;
    auto* link = static_cast<TagLink*>(*found);
    if (link->m_cached_track == nullptr) link->m_cached_track = Track_FindById(link->m_linked_id);
    return link->m_cached_track;
}

CSequenceBaseTrack* CSequenceBaseTrack::EffectiveTrack()
{
    CSequenceBaseTrack* at = this;
    // A chain can pass at most every live track once; one that goes on longer loops back.
    const int32_t limit = Track_Count() + 1;
    for (int32_t hops = 0; hops <= limit; ++hops) {
        CSequenceBaseTrack* next = at->GetLinkedTrack();
        if (next == nullptr) return at;
        at = next;
    }
    return this;
}

int32_t CSequenceBaseTrack::GetKeyframeCount()
{
    CKeyFrameStore* store = EffectiveStore();
    return store != nullptr ? store->GetKeyframeCount() : 0;
}

// ---- sub-tracks ----

std::vector<CSequenceBaseTrack*> CSequenceBaseTrack::SubTracks() const
{
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = m_first_sub; t != nullptr; t = t->m_next) out.push_back(t);
    return out;
}

void CSequenceBaseTrack::PushSubTrackFront(CSequenceBaseTrack* track)
{
    track->m_parent = this;
    if (m_first_sub == nullptr) {
        m_first_sub = m_last_sub = track;
        track->m_next = nullptr;
    } else {
        track->m_next = m_first_sub;
        m_first_sub->m_previous = track;
        m_first_sub = track;
    }
    track->m_previous = nullptr;
    GC_WriteBarrier(this, track);
}

void CSequenceBaseTrack::ClearSubTracks() { m_first_sub = m_last_sub = nullptr; }

void CSequenceBaseTrack::AddEmbeddedCurve(CAnimCurve* curve)
{
    m_embedded_curves.push_back(curve);
    GC_WriteBarrier(this, curve);
}

CSequenceBaseTrack* CSequenceClipMaskTrack::FirstSubTrackOfType(int32_t code) const
{
    for (CSequenceBaseTrack* t = m_first_sub; t != nullptr; t = t->m_next)
        if (t->m_type == code) return t;
    return nullptr;
}

void CSequenceClipMaskTrack::ReplaceSubTrack(CSequenceBaseTrack* track, int32_t code)
{
    CSequenceBaseTrack* old = FirstSubTrackOfType(code);
    if (old == nullptr) {
        PushSubTrackFront(track);
        return;
    }
    if (old != track) {
        track->m_previous = old->m_previous;
        track->m_next = old->m_next;
        if (old->m_previous != nullptr) old->m_previous->m_next = track;
        if (old->m_next != nullptr) old->m_next->m_previous = track;
        if (m_first_sub == old) m_first_sub = track;
        if (m_last_sub == old) m_last_sub = track;
        old->m_previous = old->m_next = nullptr;
    }
    track->m_parent = this;
    GC_WriteBarrier(this, track);
}

// ---- kinds and names ----

namespace {

struct TypeName {
    const char* name;
    int32_t type;
};
constexpr TypeName k_type_names[] = {
    {"GraphicTrack", 1},      {"AudioTrack", 2},       {"RealTrack", 3},          {"ColourTrack", 4},
    {"BoolTrack", 5},         {"StringTrack", 6},      {"SequenceTrack", 7},      {"ClipMaskTrack", 8},
    {"ClipMask_Mask", 9},     {"ClipMask_Subject", 10}, {"GroupTrack", 11},        {"SpriteFramesTrack", 13},
    {"InstanceTrack", 14},    {"TextTrack", 17},       {"ParticleTrack", 18},     {"AudioEffectTrack", 19},
};

struct ParameterName {
    int32_t id;
    const char* name;
};
constexpr ParameterName k_parameter_names[] = {
    {5, "gain"},
    {6, "pitch"},
    {7, "falloff"},
    {8, "rotation"},
    {8, "image_angle"},
    {9, "blend_add"},
    {10, "blend_multiply"},
    {10, "image_blend"},
    {12, "mask"},
    {13, "subject"},
    {14, "position"},
    {15, "scale"},
    {16, "origin"},
    {17, "image_speed"},
    {18, "image_index"},
    {20, "frameSize"},
    {20, "frame_size"},
    {21, "characterSpacing"},
    {21, "character_spacing"},
    {22, "lineSpacing"},
    {22, "line_spacing"},
    {23, "paragraphSpacing"},
    {23, "paragraph_spacing"},
    {24, "texteffect_thickness"},
    {25, "texteffect_coreColour"},
    {26, "texteffect_glowStart"},
    {27, "texteffect_glowEnd"},
    {28, "texteffect_glowColour"},
    {29, "texteffect_outlineDist"},
    {30, "texteffect_outlineColour"},
    {31, "textEffect_shadowSoftness"},
    {32, "textEffect_shadowOffset"},
    {33, "textEffect_shadowColour"},
    {34, "audioEffect_bus"},
    {35, "audioEffect_bitcrusher"},
    {36, "audioEffect_compressor"},
    {37, "audioEffect_delay"},
    {38, "audioEffect_gain"},
    {39, "audioEffect_hishelf"},
    {40, "audioEffect_hpf2"},
    {41, "audioEffect_loshelf"},
    {42, "audioEffect_lpf2"},
    {43, "audioEffect_peakeq"},
    {44, "audioEffect_reverb1"},
    {45, "audioEffect_tremolo"},
};

}  // namespace

int32_t Track_TypeFromName(const char* name)
{
    if (name == nullptr) return 0;
    for (const TypeName& t : k_type_names)
        if (std::strcmp(t.name, name) == 0) return t.type;
    return 0;
}

int32_t Track_ParameterIdOfName(const char* name)
{
    if (name == nullptr) return 0;
    for (const ParameterName& p : k_parameter_names)
        if (strcasecmp(p.name, name) == 0) return p.id;
    return 0;
}

void CSequenceBaseTrack::SetParameterIdFromName() { m_sub_type = Track_ParameterIdOfName(Name()); }

CSequenceBaseTrack* Track_Create(int32_t type)
{
    bool known = false;
    for (const TypeName& t : k_type_names) known = known || t.type == type;
    if (!known) return nullptr;
    CSequenceBaseTrack* track;
    switch (SequenceType(type)) {
    case SequenceType::ClipMask: track = new CSequenceClipMaskTrack(); break;
    case SequenceType::Real:
    case SequenceType::Colour:
    case SequenceType::AudioEffect: track = new CSequenceParameterTrack(); break;
    default: track = new CSequenceBaseTrack(); break;
    }
    track->m_type = type;
    if (SequenceType_HasKeys(type)) {
        track->m_keyframes = new CKeyFrameStore(type);
        GC_WriteBarrier(track, track->m_keyframes);
    }
    Track_InitProperties(track);
    return track;
}
