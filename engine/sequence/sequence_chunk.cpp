// The "SEQN" chunk and the sequence record a sprite may embed: the sequence's fields, its
// message and moment keyframes, its event-function entries and its track records with their
// tags, embedded curves, sub-tracks and key blocks. Every offset and count goes through the
// bounds-checked reader; a record that does not fit, or a track whose type name matches no
// kind (its key block could not be skipped), fails the load with a message naming the sequence.
//
// Layouts (little-endian 32-bit words; offsets are absolute, 0 none):
//   payload: word, count N, N record offsets (0: a sequence with the defaults)
//   sequence: name, loopmode, speed, speed type, length, x origin (int), y origin (int), volume,
//             M message keyframes, T tracks, F {event number, function name}, K moment keyframes
//   keyframe: frame, length, stretch, disabled, C channel entries of the kind's layout
//   track: type name, name, parameter id, traits, fallback flag, G tags, R resources, S
//          sub-tracks; the tags, resources, sub-tracks; then the key block (aligned to 4 from
//          the file's start; an interpolation word for parameter kinds; the keyframes)
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/write_barrier.h"
#include "engine/core/qj_object.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_chunk.h"
#include "engine/sequence/sequence_track.h"

namespace {

// Sub-tracks deeper than this are taken as damage rather than design.
constexpr int k_max_track_depth = 64;

class RecordCursor {
public:
    RecordCursor(DataReader& file, uint32_t at) : m_file(file), m_at(at) {}

    int32_t i32() { return int32_t(u32()); }
    uint32_t u32()
    {
        const uint32_t v = m_file.u32_at(m_at);
        m_at += 4;
        return v;
    }
    float f32()
    {
        const float v = m_file.f32_at(m_at);
        m_at += 4;
        return v;
    }
    const char* text(uint32_t offset) { return offset != 0 ? m_file.string_at(offset) : nullptr; }
    // A count read from the file: negative reads nothing; one whose records of at least
    // min_size bytes cannot fit before the end of the file fails.
    int32_t count(uint32_t min_size, const char* what)
    {
        const int32_t n = i32();
        if (!ok() || n <= 0) return 0;
        if (uint64_t(m_at) + uint64_t(n) * min_size > m_file.file_size()) {
            fail("%s count %d runs past the end of the file", what, n);
            return 0;
        }
        return n;
    }
    void align4() { m_at = (m_at + 3u) & ~3u; }
    bool ok() const { return m_file.ok(); }
    void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_file.errors() == nullptr || m_file.errors()->failed()) return;
        char detail[256];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(detail, sizeof detail, fmt, ap);
        va_end(ap);
        m_file.errors()->fail("%s", detail);
    }
    DataReader& file() { return m_file; }
    uint32_t& at() { return m_at; }

private:
    DataReader& m_file;
    uint32_t m_at;
};

// A keyframe record's header; event keyframes just below the end count as the end.
struct KeyframeHeader {
    float frame, length;
    bool stretch, disabled;
    int32_t channels;
};

KeyframeHeader read_header(RecordCursor& r, uint32_t min_entry)
{
    KeyframeHeader h;
    h.frame = r.f32();
    h.length = r.f32();
    h.stretch = r.i32() != 0;
    h.disabled = r.i32() != 0;
    h.channels = r.count(min_entry, "channel");
    return h;
}

void prepare_event_keyframe(const CSequence* s, KeyframeHeader* h)
{
    if (s->m_length > h->frame && h->frame > s->m_length - 0.0002f) h->frame = s->m_length;
    h->length = 0.0f;
}

void read_message_keyframes(RecordCursor& r, CSequence* s)
{
    const int32_t count = r.count(20, "message keyframe");
    for (int32_t i = 0; i < count && r.ok(); ++i) {
        KeyframeHeader h = read_header(r, 8);
        prepare_event_keyframe(s, &h);
        ChannelMap map = ChannelMap_Create();
        for (int32_t c = 0; c < h.channels && r.ok(); ++c) {
            auto* key = new CMessageEventKey();
            key->m_channel = r.i32();
            const int32_t n = r.count(4, "message");
            for (int32_t m = 0; m < n && r.ok(); ++m) {
                const char* text = r.text(r.u32());
                key->m_events.emplace_back(text != nullptr ? text : "");
            }
            map.Insert(key->m_channel, key);
        }
        if (r.ok()) s->m_message_keyframes->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map);
    }
}

void read_moment_keyframes(RecordCursor& r, CSequence* s)
{
    const int32_t count = r.count(20, "moment keyframe");
    for (int32_t i = 0; i < count && r.ok(); ++i) {
        KeyframeHeader h = read_header(r, 8);
        prepare_event_keyframe(s, &h);
        ChannelMap map = ChannelMap_Create();
        for (int32_t c = 0; c < h.channels && r.ok(); ++c) {
            auto* key = new CMomentEventKey();
            key->m_channel = r.i32();
            // At most one name follows, and only when the count is above 0.
            if (r.i32() > 0) key->m_event_name.set(r.text(r.u32()));
            map.Insert(key->m_channel, key);
        }
        if (r.ok()) s->m_moment_keyframes->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map);
    }
}

// Reads the curve after a key's entry when the key says one follows.
void read_key_curve(RecordCursor& r, CCurveTrackKey* key)
{
    key->m_has_embedded_curve = r.i32();
    key->m_curve_index = r.i32();
    if (key->m_has_embedded_curve == 0 || !r.ok()) return;
    key->m_embedded_curve = AnimCurve_LoadEmbedded(r.file(), &r.at(), false);
    if (key->m_embedded_curve != nullptr) GC_WriteBarrier(key, key->m_embedded_curve);
}

CTrackKeyBase* read_key(RecordCursor& r, int32_t type)
{
    CTrackKeyBase* key = TrackKey_Create(type);
    key->m_channel = r.i32();
    switch (SequenceType(type)) {
    case SequenceType::Graphic: static_cast<CGraphicTrackKey*>(key)->m_sprite_index = r.i32(); break;
    case SequenceType::Audio: {
        auto* k = static_cast<CAudioTrackKey*>(key);
        k->m_sound_index = r.i32();
        k->m_emitter_index = r.i32();
        k->m_playback_mode = r.i32();
        break;
    }
    case SequenceType::Real:
    case SequenceType::AudioEffect: {
        auto* k = static_cast<CCurveTrackKey*>(key);
        k->m_value = r.f32();
        read_key_curve(r, k);
        break;
    }
    case SequenceType::Colour: {
        auto* k = static_cast<CCurveTrackKey*>(key);
        k->m_colour = r.u32();
        read_key_curve(r, k);
        break;
    }
    case SequenceType::Bool: static_cast<CBoolTrackKey*>(key)->m_value = (r.u32() & 0xFFu) != 0; break;
    case SequenceType::String: static_cast<CStringTrackKey*>(key)->m_value.set(r.text(r.u32())); break;
    case SequenceType::Sequence: static_cast<CSequenceTrackKey*>(key)->m_sequence = r.i32(); break;
    case SequenceType::SpriteFrames: static_cast<CSpriteFramesTrackKey*>(key)->m_image_index = r.i32(); break;
    case SequenceType::Instance: static_cast<CInstanceTrackKey*>(key)->m_object_index = r.i32(); break;
    case SequenceType::Particle: static_cast<CParticleTrackKey*>(key)->m_particle_system_index = r.i32(); break;
    case SequenceType::Text: {
        auto* k = static_cast<CTextTrackKey*>(key);
        k->m_text.set(r.text(r.u32()));
        k->m_wrap = r.i32() == 1;
        k->m_alignment = r.i32();
        k->m_font_index = r.i32();
        break;
    }
    default: break;
    }
    return key;
}

void load_keys(RecordCursor& r, CSequenceBaseTrack* track)
{
    r.align4();
    // The keys go to the store of the last track along the links when that store holds this
    // kind of key; a link to another kind of track is taken as no link.
    CKeyFrameStore* target = track->EffectiveStore();
    if (target == nullptr || target->m_key_kind != track->m_type) target = track->GetKeyframeStore();
    const bool parameter = track->m_type == int32_t(SequenceType::Real) ||
                           track->m_type == int32_t(SequenceType::Colour) ||
                           track->m_type == int32_t(SequenceType::AudioEffect);
    if (parameter) static_cast<CSequenceParameterTrack*>(track)->m_interpolation = r.i32();
    const int32_t count = r.count(20, "keyframe");
    for (int32_t i = 0; i < count && r.ok(); ++i) {
        KeyframeHeader h = read_header(r, 8);
        ChannelMap map = ChannelMap_Create();
        for (int32_t c = 0; c < h.channels && r.ok(); ++c) {
            CTrackKeyBase* key = read_key(r, track->m_type);
            map.Insert(key->m_channel, key);
        }
        if (!r.ok()) return;
        // A second keyframe at the same frame is dropped; its keys go to the collector.
        if (!target->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map)) continue;
        if (track->m_type != int32_t(SequenceType::Real)) continue;
        // The store now reaches the table curves its new keys name.
        for (const Keyframe* k : target->m_keys) {
            if (k == nullptr || k->m_frame != h.frame) continue;
            for (const ChannelMap::Slot& s : k->m_channels.Slots()) {
                if (s.hash == 0) continue;
                const int32_t index = static_cast<const CCurveTrackKey*>(s.value)->m_curve_index;
                if (CAnimCurve* curve = AnimCurveManager::GetCurve(index)) GC_WriteBarrier(target, curve);
            }
        }
    }
}

CSequenceBaseTrack* load_track(RecordCursor& r, int depth)
{
    if (depth > k_max_track_depth) {
        r.fail("tracks are nested more than %d deep", k_max_track_depth);
        return nullptr;
    }
    const uint32_t type_at = r.u32();
    const char* type_name = r.text(type_at);
    if (!r.ok()) return nullptr;
    const int32_t type =
        type_name != nullptr && std::strlen(type_name) >= 2 ? Track_TypeFromName(type_name + 2) : 0;
    if (type == 0) {
        r.fail("track type \"%s\" matches no kind of track", type_name != nullptr ? type_name : "");
        return nullptr;
    }
    CSequenceBaseTrack* track = Track_Create(type);
    track->SetName(r.text(r.u32()));
    track->m_sub_type = r.i32();
    track->m_traits = r.i32();
    track->m_fallback_only = r.i32() != 0;
    const int32_t tags = r.count(4, "tag");
    const int32_t resources = r.count(4, "resource");
    const int32_t subs = r.count(32, "sub-track");
    for (int32_t i = 0; i < tags && r.ok(); ++i) {
        switch (r.i32()) {
        case 0: track->SetTag(new TagLink(r.i32())); break;
        case 1: track->SetTag(new TagInvisible()); break;
        case 2: track->SetTag(new TagDisable()); break;
        default: break;
        }
    }
    for (int32_t i = 0; i < resources && r.ok(); ++i) {
        const char* kind = r.text(r.u32());
        if (kind == nullptr || std::strcmp(kind, "KNAnimCurve") != 0) continue;
        if (CAnimCurve* curve = AnimCurve_LoadEmbedded(r.file(), &r.at(), true)) track->AddEmbeddedCurve(curve);
    }
    for (int32_t i = 0; i < subs && r.ok(); ++i) {
        CSequenceBaseTrack* sub = load_track(r, depth + 1);
        if (sub != nullptr) track->PushSubTrackFront(sub);
    }
    if (r.ok() && SequenceType_HasKeys(type)) load_keys(r, track);
    return r.ok() ? track : nullptr;
}

}  // namespace

bool Sequence_ReadRecord(CSequence* sequence, DataReader& file, uint32_t offset)
{
    if (sequence == nullptr || offset == 0) return true;
    RecordCursor r(file, offset);
    sequence->SetName(r.text(r.u32()));
    sequence->m_loopmode = r.i32();
    sequence->m_playback_speed = r.f32();
    sequence->m_playback_speed_type = r.i32();
    sequence->m_length = r.f32();
    sequence->m_xorigin = float(r.i32());
    sequence->m_yorigin = float(r.i32());
    sequence->m_volume = r.f32();
    if (!r.ok()) return false;
    read_message_keyframes(r, sequence);
    const int32_t tracks = r.count(32, "track");
    for (int32_t i = 0; i < tracks && r.ok(); ++i) {
        CSequenceBaseTrack* t = load_track(r, 0);
        if (t != nullptr) sequence->PushTrackFront(t);
    }
    const int32_t functions = r.count(8, "event function");
    for (int32_t i = 0; i < functions && r.ok(); ++i) {
        const int32_t event = r.i32();
        const char* name = r.text(r.u32());
        if (name == nullptr || name[0] == '\0' || event == -1) continue;
        int32_t id = -1;
        // A name that names no function is dropped without a message.
        if (Code_FindFunctionId(name, &id)) sequence->m_event_functions.Insert(event, id);
    }
    read_moment_keyframes(r, sequence);
    return r.ok();
}

namespace {

// Reads one record with failures of its own, then hands a failure on to the chunk's reader
// under a heading that names the sequence (the detail alone would not say which one).
bool read_named(CSequence* sequence, DataReader& outer, uint32_t offset, const std::string& heading)
{
    uint8_t* bytes = outer.mutable_at(0, outer.file_size());
    if (bytes == nullptr) return false;
    ReadErrors local;
    DataReader file(bytes, outer.file_size(), 0, outer.file_size(), &local);
    std::string what = heading;
    if (offset != 0) {
        ReadErrors quiet;
        DataReader names(bytes, outer.file_size(), 0, outer.file_size(), &quiet);
        const char* name = names.string_at(names.u32_at(offset));
        if (name != nullptr && quiet.message().empty()) what += " (\"" + std::string(name) + "\")";
    }
    if (Sequence_ReadRecord(sequence, file, offset) && !local.failed()) return true;
    if (outer.errors() != nullptr && !outer.errors()->failed())
        outer.errors()->fail("%s: %s", what.c_str(), local.message().empty() ? "malformed" : local.message().c_str());
    return false;
}

}  // namespace

void Sequence_ReadChunk(ChunkContext& chunk)
{
    DataReader& payload = chunk.payload;
    payload.u32();
    const uint32_t n = payload.u32();
    if (!payload.fits(n, 4)) return;
    for (uint32_t i = 0; i < n && payload.ok(); ++i) {
        const uint32_t at = payload.u32();
        auto* sequence = new CSequence();
        if (!SequenceManager::Place(sequence)) {
            if (payload.errors()) payload.errors()->fail("sequence %u: the sequence table is full", i);
            return;
        }
        if (!read_named(sequence, payload, at, "sequence " + std::to_string(i))) return;
        sequence->m_index = int32_t(i);
        sequence->m_from_game_data = true;
    }
}

CSequence* Sequence_LoadForSprite(DataReader& file, uint32_t offset, float* xorigin, float* yorigin)
{
    auto* sequence = new CSequence();
    if (!read_named(sequence, file, offset, "the sequence of a sprite")) return nullptr;
    *xorigin = float(int32_t(sequence->m_xorigin));
    *yorigin = float(int32_t(sequence->m_yorigin));
    AddToGlobalContainer(sequence);
    return sequence;
}

void Sequence_FreeSpriteSequence(CSequence* sequence)
{
    if (sequence != nullptr) GC_UnregisterObject(sequence);
}
