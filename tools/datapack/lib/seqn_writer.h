// The "SEQN" chunk writer: sequence records with their event keyframes, event functions and
// track records (tags, embedded curves, sub-tracks, key blocks), from code or from the
// manifest's "sequences" (and the "sequence" of a sprite).
//
// Track links name tracks by the id the runner gives each track as it makes them: one counter
// from 0, a track before its sub-tracks, sprites' sequences (read with the sprites) before the
// chunk's sequences in order. The writer hands out the same ids, so a link written by label
// reaches the track that carries the label.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/datapack/lib/acrv_writer.h"

struct json_object;

namespace datapack {

class ChunkBuilder;

// One channel entry of a keyframe. Which fields are written depends on the track kind.
struct SeqChannelSpec {
    int32_t channel = 0;
    std::vector<int32_t> ints;  // graphic: sprite; audio: sound, emitter, mode; bool: value;
                                // sequence: index; sprite frames: image; instance: object;
                                // particle: system; text: wrap, alignment, font
    float value = 0.0f;                 // real and audio effect
    uint32_t colour = 0xFFFFFFFFu;      // colour
    std::optional<std::string> text;    // string, text; a moment's function name
    int32_t moment_count = -1;          // moments: the count word (-1: 1 with a name, else 0)
    std::vector<std::optional<std::string>> messages;  // message events (none: offset 0)
    int32_t curve_index = -1;           // curve kinds
    std::optional<std::vector<CurveChannelSpec>> curve;  // an embedded curve after the entry
};

struct SeqKeyframeSpec {
    float frame = 0.0f;
    float length = 1.0f;
    bool stretch = false;
    bool disabled = false;
    std::vector<SeqChannelSpec> channels;
};

struct SeqTrackSpec {
    std::string type;               // the kind ("RealTrack"...); written after a two-letter prefix
    std::optional<std::string> raw_type;  // a type name written exactly as given (tests)
    std::string name;
    int32_t parameter = 0;  // the parameter id stored as the track's subType
    int32_t traits = 0;
    bool fallback_only = false;
    std::string label;      // names this track for links
    std::string link;       // the label of the track whose keys this one shares
    std::optional<int32_t> link_id;  // a link id written as given (tests)
    bool invisible = false, disabled = false;
    std::vector<std::vector<CurveChannelSpec>> curves;  // embedded curve resources
    std::vector<std::string> other_resources;           // resources of other kinds (nothing follows)
    std::vector<SeqTrackSpec> tracks;
    int32_t interpolation = 0;
    std::vector<SeqKeyframeSpec> keyframes;
};

struct SequenceSpec {
    bool present = true;  // false writes a zero offset (a sequence with the defaults)
    std::string name;
    int32_t loopmode = 0;
    float playback_speed = 30.0f;
    int32_t playback_speed_type = 0;
    float length = 60.0f;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    std::vector<SeqKeyframeSpec> messages;
    std::vector<std::pair<int32_t, std::string>> events;  // event number, function name
    std::vector<SeqKeyframeSpec> moments;
    std::vector<SeqTrackSpec> tracks;
};

// The ids the runner will give the tracks of sequences read in the order they are added.
class TrackIdPlan {
public:
    // Hands out ids to the sequence's tracks (a track before its sub-tracks); false with
    // *error when a label is used twice.
    bool add(const SequenceSpec& sequence, std::string* error);
    // The id of a label, -1 when none.
    int32_t id_of(const std::string& label) const;
    int32_t next() const { return m_next; }

private:
    bool add_track(const SeqTrackSpec& track, std::string* error);
    int32_t m_next = 0;
    std::map<std::string, int32_t> m_labels;
};

// Writes one sequence record at the builder's end; false with *error for a link to a label
// the plan does not know or a track kind the writer does not know.
bool write_sequence_record(ChunkBuilder& c, const SequenceSpec& sequence, const TrackIdPlan& plan,
                           std::string* error);
// Appends a "SEQN" chunk: {0, count, record offsets, records}. The plan must already hold the
// sprites' sequences; this adds the chunk's own.
bool write_sequence_chunk(class DataFileWriter& file, const std::vector<SequenceSpec>& sequences, TrackIdPlan& plan,
                          std::string* error);

// One sequence from its manifest entry (see content/MANIFEST.md); "" when fine.
std::string sequence_from_json(json_object* o, const std::string& where, SequenceSpec* out);
// The manifest's "sequences", pinned by index (gaps are zero entries).
bool sequences_from_manifest(const struct Manifest& manifest, std::vector<SequenceSpec>* out, std::string* error);
// The plan of the sprites' sequences of a manifest (the part read before the chunk).
bool sprite_track_plan(const struct Manifest& manifest, TrackIdPlan* plan, std::string* error);
// The writer-table entry (no chunk without sequences).
bool write_seqn(const struct Manifest& manifest, class DataFileWriter& file, std::string* error);

}  // namespace datapack
