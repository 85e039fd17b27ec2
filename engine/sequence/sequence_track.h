// Tracks: one row of a sequence's timeline. A track has a type, a name (which names the
// parameter a parameter track animates), usually a keyframe store, a list of sub-tracks, and
// tags that hide it, disable it or link it to another track whose keys it shares. Every track
// gets a process-unique id at construction and is found by it in the track-id map until the
// collector reclaims it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sequence/anim_curve.h"
#include "engine/sequence/keyframe_store.h"
#include "engine/sequence/seq_int_map.h"

// A tag of a track: kind 0 link, 1 invisible, 2 disable. A track holds at most one of each.
struct TrackTag {
    explicit TrackTag(int32_t kind) : m_kind(kind) {}
    virtual ~TrackTag() = default;
    int32_t m_kind;
};
struct TagInvisible final : TrackTag {
    TagInvisible() : TrackTag(1) {}
};
struct TagDisable final : TrackTag {
    TagDisable() : TrackTag(2) {}
};
class CSequenceBaseTrack;
struct TagLink final : TrackTag {
    explicit TagLink(int32_t linked_id) : TrackTag(0), m_linked_id(linked_id) {}
    ~TagLink() override { m_cached_track = nullptr; }
    int32_t m_linked_id;
    CSequenceBaseTrack* m_cached_track = nullptr;
};

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    // The id from the track counter; enters the track-id map. The kind (type, store and
    // properties) comes from Track_Create.
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;

    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // Releases the embedded curves from the curve table and leaves the track-id map (Free
    // runs it too).
    void PreFree() override;

    const char* Name() const { return m_has_name ? m_name.c_str() : nullptr; }
    void SetName(const char* name);
    // subType := the parameter id of the name (0 for none or an unlisted name).
    void SetParameterIdFromName();

    // The track's own store; null for the kinds without one.
    CKeyFrameStore* GetKeyframeStore() const { return m_keyframes; }
    // The track the link tag names (cached once found), or null.
    CSequenceBaseTrack* GetLinkedTrack();
    // The store the track's keys live in: the store of the last track along its links, or
    // its own. A chain of links that loops back counts as no link.
    CSequenceBaseTrack* EffectiveTrack();
    CKeyFrameStore* EffectiveStore() { return EffectiveTrack()->GetKeyframeStore(); }
    int32_t GetKeyframeCount();

    bool HasTag(int32_t kind) const { return m_tags != nullptr && m_tags->Contains(kind); }
    bool IsEnabled() const { return !HasTag(2); }
    bool IsVisible() const { return !HasTag(1); }
    // Puts a tag into the map under its kind (the map made on first need); a tag of the same
    // kind is replaced and deleted.
    void SetTag(TrackTag* tag);
    void RemoveTag(int32_t kind);

    // The sub-tracks in list order.
    std::vector<CSequenceBaseTrack*> SubTracks() const;
    // Links a sub-track at the front of the list (its parent set), under the write barrier.
    void PushSubTrackFront(CSequenceBaseTrack* track);
    void ClearSubTracks();
    void AddEmbeddedCurve(CAnimCurve* curve);

    int32_t m_track_id;
    int32_t m_type = 0;
    int32_t m_sub_type = 0;
    int32_t m_traits = 0;
    bool m_fallback_only = false;
    std::vector<CAnimCurve*> m_embedded_curves;
    CSequenceBaseTrack* m_parent = nullptr;
    CSequenceBaseTrack* m_first_sub = nullptr;
    CSequenceBaseTrack* m_last_sub = nullptr;
    SeqIntMap<TrackTag*>* m_tags = nullptr;
    CSequenceBaseTrack* m_next = nullptr;
    CSequenceBaseTrack* m_previous = nullptr;
    CKeyFrameStore* m_keyframes = nullptr;
    // Audio tracks: the bus their effect sub-tracks fill; audio-effect tracks: their effect.
    // Made on first use, shared by every instance of the sequence.
    QJObjectBase* m_audio_bus = nullptr;
    QJObjectBase* m_audio_effect = nullptr;

private:
    void ReleaseSharedTables();
    std::string m_name;
    bool m_has_name = false;
};

class CSequenceClipMaskTrack final : public CSequenceBaseTrack {
public:
    // Puts track in the place of the first sub-track of type code (9 mask, 10 subject), or at
    // the front of the list when there is none.
    void ReplaceSubTrack(CSequenceBaseTrack* track, int32_t code);
    // The first sub-track of type code, or null.
    CSequenceBaseTrack* FirstSubTrackOfType(int32_t code) const;
};

// Real, colour and audio-effect tracks: each channel of their keys turned into a cached row
// of (frame, value) samples, looked up by binary search with step or linear interpolation.
class CSequenceParameterTrack final : public CSequenceBaseTrack {
public:
    ~CSequenceParameterTrack() override = default;
    // The value of channel row at head; false when the row has no samples.
    bool EvaluateParameter(int32_t row, float head, float length, float* out);
    // Real and audio-effect tracks: the row's value; colour tracks: the packed colour of rows
    // 0-3 (alpha, red, green, blue). False for a disabled track or one without keyframes.
    bool Evaluate(int32_t row, float head, float length, float* out);
    bool EvaluateColour(float head, float length, uint32_t* out);
    void BuildRow(int32_t row, float length);
    bool KeysChangedSince(int64_t stamp);
    int64_t GetKeysStamp();

    int32_t m_interpolation = 0;  // 0 step, 1 linear
    std::vector<int32_t> m_row_counts;  // -1 never built
    std::vector<std::vector<CurveSample>> m_rows;

private:
    void AppendCurveSamples(CAnimCurve* curve, CAnimCurveChannel* channel, int32_t row, float x_offset, float x_scale,
                            float y_scale);
};

// A new track of a type code with its keyframe store and properties; null for an unsupported
// code (12, 15, 16 and any not listed).
CSequenceBaseTrack* Track_Create(int32_t type);
// The track type of a type name without its two-character prefix ("GraphicTrack"...), 0 none.
int32_t Track_TypeFromName(const char* name);
// The parameter id of a name (compared without regard to case), 0 for none.
int32_t Track_ParameterIdOfName(const char* name);

// The track-id map and counter.
CSequenceBaseTrack* Track_FindById(int32_t id);
int32_t Track_Count();
int32_t Track_NextId();
// A new pass: the counter starts again at 0 and the map forgets every track (tracks of the old
// pass still alive leave it without touching the new pass's entries).
void Track_ResetIds();
