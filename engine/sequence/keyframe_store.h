// Keyframes and keyframe stores. A store keeps keyframes in ascending frame order; a keyframe
// is a span of the timeline (frame, length, stretch and disabled flags) carrying one key per
// channel in a channel map. The crossed-key search finds the keys a moving play head passed
// during a step for every loop mode, with wrap-around and bounce; two position look-ups serve
// sprite-frames tracks and the covering keyframe of graphic and instance tracks. All positions
// are sequence frames as 32-bit floats.
//
// Every store and keyframe has the key kind of its keys; the script setters refuse a keyframe
// of another kind in a store and a key of another kind in a keyframe, so evaluation never reads
// a key as the wrong kind.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sequence/seq_int_map.h"
#include "engine/sequence/track_keys.h"

using ChannelMap = SeqIntMap<CTrackKeyBase*>;

class Keyframe final : public CSequenceBaseClass {
public:
    explicit Keyframe(int32_t key_kind);
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // Raises the keyframe's stamp to its newest changed key (real and audio-effect keys: the
    // curve of the table their curve index names).
    void Update() override;
    // The first occupied slot of the channel map, or null.
    const ChannelMap::Slot* FirstChannelEntry() const { return m_channels.FirstEntry(); }
    // The key of the first occupied slot, or null.
    CTrackKeyBase* FirstKey() const;
    // Puts a key into the channel map under its own channel, with the write barrier.
    void InsertKey(CTrackKeyBase* key);

    int32_t m_key_kind;
    float m_frame = 0.0f;
    float m_length = 0.0f;
    bool m_stretch = false;
    bool m_disabled = false;
    ChannelMap m_channels{1};
};

// A one-slot channel map, as every keyframe read from data starts.
inline ChannelMap ChannelMap_Create() { return ChannelMap(1); }

class CKeyFrameStore final : public CSequenceBaseClass {
public:
    explicit CKeyFrameStore(int32_t key_kind);
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Update() override;

    int32_t GetKeyframeCount() const { return int32_t(m_keys.size()); }
    Keyframe* At(int32_t i) const { return i >= 0 && i < GetKeyframeCount() ? m_keys[size_t(i)] : nullptr; }

    // Adds a keyframe made from the arguments in frame order, taking the channel map; false
    // (nothing changed, the map left with the caller) when a keyframe sits at exactly frame.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, ChannelMap& channels);
    // Replaces the keyframes with the list as given (no sorting), under the write barrier.
    void SetKeyframes(const std::vector<Keyframe*>& keyframes);

    // One range query between two head positions; see FindCrossedKeys. Outputs untouched on false.
    bool FindKeyRange(float from, float to, int32_t* first, int32_t* last, float direction, bool inclusive_ends,
                      float limit) const;
    // The index ranges of keyframes the head crossed from from to to in a loop mode (0 play
    // once, 1 loop, 2 ping-pong): up to two ranges, each walked from firsts[i] to lasts[i];
    // -1 where a range is absent. wrapped forces the wrap-around or bounce handling.
    bool FindCrossedKeys(int32_t loop_mode, float inv_step, float length, float from, float to, float direction,
                         int32_t firsts[2], int32_t lasts[2], bool inclusive_ends, bool wrapped) const;
    // The effective length of a keyframe: its length, or for a stretched one up to one frame
    // before the next keyframe (the last: before the sequence's end); 0 outside the store.
    float KeyLength(int32_t index, float sequence_length) const;
    // The keyframe covering a position (a stretched one lasts until the next starts, the last
    // for ever), or -1; the exact end of the sequence belongs to a last keyframe ending there.
    int32_t FindKeyAt(float position, float sequence_length) const;

    int32_t m_key_kind;
    std::vector<Keyframe*> m_keys;
};

// The fractional sub-image of a sprite-frames store at a head position, or -1.
float SpriteFrames_FrameAtPosition(const CKeyFrameStore* store, float position);

// ---- track paths ----
// A snapshot of the stack of sequence objects being evaluated; only the low 32 bits of each
// item take part in the hash, equality compares whole items.
using TrackPath = std::vector<uint64_t>;
int32_t PtrArray_Hash(const TrackPath& path);
bool PtrArray_Equals(const TrackPath& a, const TrackPath& b);

// A map keyed by track paths (Robin Hood probing, doubling past 0.6), holding its own copy of
// each path and values copied in and out whole.
template <typename V>
class TrackPathMap {
public:
    struct Slot {
        V value{};
        TrackPath path;
        int32_t hash = 0;
    };
    TrackPathMap() { Reset(8); }
    void Reset(int32_t slots)
    {
        m_slots.assign(size_t(slots), Slot{});
        m_count = 0;
        m_threshold = int32_t(float(slots) * 0.6f);
    }
    int32_t Count() const { return m_count; }
    std::vector<Slot>& Slots() { return m_slots; }

    int32_t Find(const TrackPath& path) const
    {
        const int32_t hash = KeyHash(path);
        const int32_t mask = int32_t(m_slots.size()) - 1;
        int32_t pos = hash & mask;
        for (int32_t i = 0; i <= mask; ++i) {
            const Slot& s = m_slots[size_t(pos)];
            if (s.hash == 0) return -1;
            if (s.hash == hash && PtrArray_Equals(s.path, path)) return pos;
            if (Distance(pos, s.hash) < i) return -1;
            pos = (pos + 1) & mask;
        }
        return -1;
    }
    V* Get(const TrackPath& path)
    {
        const int32_t at = Find(path);
        return at >= 0 ? &m_slots[size_t(at)].value : nullptr;
    }
    void Insert(const TrackPath& path, const V& value)
    {
        if (m_count > m_threshold) {
            std::vector<Slot> old;
            old.swap(m_slots);
            Reset(int32_t(old.size()) * 2);
            for (Slot& s : old)
                if (s.hash != 0) Insert(s.path, s.value);
        }
        ++m_count;
        Slot carried{value, path, KeyHash(path)};
        const int32_t mask = int32_t(m_slots.size()) - 1;
        int32_t pos = carried.hash & mask, dist = 0;
        for (;;) {
            Slot& s = m_slots[size_t(pos)];
            if (s.hash == 0) {
                s = std::move(carried);
                return;
            }
            const int32_t theirs = Distance(pos, s.hash);
            if (theirs < dist) {
                std::swap(s, carried);
                dist = theirs;
            } else if (theirs == dist && s.hash == carried.hash && PtrArray_Equals(s.path, carried.path)) {
                s = std::move(carried);
                --m_count;
                return;
            }
            pos = (pos + 1) & mask;
            ++dist;
        }
    }
    void StoreAt(int32_t slot, int32_t hash, const TrackPath& path, const V& value)
    {
        m_slots[size_t(slot)] = Slot{value, path, hash};
    }
    static int32_t KeyHash(const TrackPath& path)
    {
        const int32_t h = PtrArray_Hash(path) & 0x7FFFFFFF;
        return h != 0 ? h : 0x7FFFFFFF;
    }

private:
    int32_t Distance(int32_t pos, int32_t hash) const
    {
        const int32_t n = int32_t(m_slots.size());
        return (n + pos - (hash & (n - 1))) & (n - 1);
    }
    std::vector<Slot> m_slots;
    int32_t m_count = 0;
    int32_t m_threshold = 0;
};
