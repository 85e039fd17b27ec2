// The "SEQN" chunk writer, the track-id plan and the manifest's sequences.
#include "tools/datapack/lib/seqn_writer.h"

#include <json-c/json.h>

#include <cstring>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/manifest_list.h"

namespace datapack {

namespace {

// The kinds a track record may name, with their key layout.
enum class KeyLayout { None, Ints, Curve, Colour, String, Text };
struct KindInfo {
    const char* type;
    KeyLayout layout;
    size_t ints;  // integer words after the channel
    bool parameter;
};
constexpr KindInfo k_kinds[] = {
    {"GraphicTrack", KeyLayout::Ints, 1, false},      {"AudioTrack", KeyLayout::Ints, 3, false},
    {"RealTrack", KeyLayout::Curve, 0, true},         {"ColourTrack", KeyLayout::Colour, 0, true},
    {"BoolTrack", KeyLayout::Ints, 1, false},         {"StringTrack", KeyLayout::String, 0, false},
    {"SequenceTrack", KeyLayout::Ints, 1, false},     {"ClipMaskTrack", KeyLayout::None, 0, false},
    {"ClipMask_Mask", KeyLayout::None, 0, false},     {"ClipMask_Subject", KeyLayout::None, 0, false},
    {"GroupTrack", KeyLayout::None, 0, false},        {"SpriteFramesTrack", KeyLayout::Ints, 1, false},
    {"InstanceTrack", KeyLayout::Ints, 1, false},     {"TextTrack", KeyLayout::Text, 3, false},
    {"ParticleTrack", KeyLayout::Ints, 1, false},     {"AudioEffectTrack", KeyLayout::Curve, 0, true},
};

const KindInfo* kind_of(const std::string& type)
{
    for (const KindInfo& k : k_kinds)
        if (type == k.type) return &k;
    return nullptr;
}

void write_curve_record(ChunkBuilder& c, const std::vector<CurveChannelSpec>& channels)
{
    c.u32(0);
    c.i32(int32_t(channels.size()));
    for (const CurveChannelSpec& channel : channels) {
        c.string_ref(channel.name);
        c.i32(channel.type);
        c.i32(channel.iterations);
        c.i32(int32_t(channel.points.size()));
        for (const CurvePointSpec& p : channel.points)
            for (float v : p.values) c.f32(v);
    }
}

void optional_text(ChunkBuilder& c, const std::optional<std::string>& text)
{
    if (text) c.string_ref(*text);
    else c.u32(0);
}

void keyframe_header(ChunkBuilder& c, const SeqKeyframeSpec& k)
{
    c.f32(k.frame);
    c.f32(k.length);
    c.i32(k.stretch ? 1 : 0);
    c.i32(k.disabled ? 1 : 0);
    c.i32(int32_t(k.channels.size()));
}

void write_channel(ChunkBuilder& c, const KindInfo& kind, const SeqChannelSpec& e)
{
    c.i32(e.channel);
    switch (kind.layout) {
    case KeyLayout::Ints:
    case KeyLayout::Text:
        if (kind.layout == KeyLayout::Text) optional_text(c, e.text);
        for (size_t i = 0; i < kind.ints; ++i) c.i32(i < e.ints.size() ? e.ints[i] : 0);
        break;
    case KeyLayout::String: optional_text(c, e.text); break;
    case KeyLayout::Curve:
    case KeyLayout::Colour:
        if (kind.layout == KeyLayout::Curve) c.f32(e.value);
        else c.u32(e.colour);
        c.i32(e.curve ? 1 : 0);
        c.i32(e.curve_index);
        if (e.curve) write_curve_record(c, *e.curve);
        break;
    case KeyLayout::None: break;
    }
}

bool write_track(ChunkBuilder& c, const SeqTrackSpec& t, const TrackIdPlan& plan, std::string* error)
{
    const KindInfo* kind = kind_of(t.type);
    if (kind == nullptr && !t.raw_type) {
        if (error) *error = "track " + t.name + ": \"" + t.type + "\" is not a kind of track";
        return false;
    }
    c.string_ref(t.raw_type ? *t.raw_type : "KN" + t.type);
    c.string_ref(t.name);
    c.i32(t.parameter);
    c.i32(t.traits);
    c.i32(t.fallback_only ? 1 : 0);
    int32_t link = -1;
    if (t.link_id) {
        link = *t.link_id;
    } else if (!t.link.empty()) {
        link = plan.id_of(t.link);
        if (link < 0) {
            if (error) *error = "track " + t.name + " links to \"" + t.link + "\", which labels no track";
            return false;
        }
    }
    const bool linked = t.link_id || !t.link.empty();
    c.i32(int32_t(linked) + int32_t(t.invisible) + int32_t(t.disabled));
    c.i32(int32_t(t.curves.size() + t.other_resources.size()));
    c.i32(int32_t(t.tracks.size()));
    if (linked) c.i32(0), c.i32(link);
    if (t.invisible) c.i32(1);
    if (t.disabled) c.i32(2);
    for (const std::string& other : t.other_resources) c.string_ref(other);
    for (const std::vector<CurveChannelSpec>& curve : t.curves) {
        c.string_ref("KNAnimCurve");
        write_curve_record(c, curve);
    }
    for (const SeqTrackSpec& sub : t.tracks)
        if (!write_track(c, sub, plan, error)) return false;
    if (kind == nullptr || kind->layout == KeyLayout::None) return true;
    while (c.size() % 4 != 0) c.u8(0);
    if (kind->parameter) c.i32(t.interpolation);
    c.i32(int32_t(t.keyframes.size()));
    for (const SeqKeyframeSpec& k : t.keyframes) {
        keyframe_header(c, k);
        for (const SeqChannelSpec& e : k.channels) write_channel(c, *kind, e);
    }
    return true;
}

}  // namespace

// ---- the track-id plan ----

bool TrackIdPlan::add_track(const SeqTrackSpec& track, std::string* error)
{
    const int32_t id = m_next++;
    if (!track.label.empty() && !m_labels.emplace(track.label, id).second) {
        if (error) *error = "the track label \"" + track.label + "\" is used twice";
        return false;
    }
    for (const SeqTrackSpec& sub : track.tracks)
        if (!add_track(sub, error)) return false;
    return true;
}

bool TrackIdPlan::add(const SequenceSpec& sequence, std::string* error)
{
    for (const SeqTrackSpec& t : sequence.tracks)
        if (!add_track(t, error)) return false;
    return true;
}

int32_t TrackIdPlan::id_of(const std::string& label) const
{
    auto it = m_labels.find(label);
    return it != m_labels.end() ? it->second : -1;
}

// ---- records and the chunk ----

bool write_sequence_record(ChunkBuilder& c, const SequenceSpec& s, const TrackIdPlan& plan, std::string* error)
{
    c.string_ref(s.name);
    c.i32(s.loopmode);
    c.f32(s.playback_speed);
    c.i32(s.playback_speed_type);
    c.f32(s.length);
    c.i32(s.xorigin);
    c.i32(s.yorigin);
    c.f32(s.volume);
    c.i32(int32_t(s.messages.size()));
    for (const SeqKeyframeSpec& k : s.messages) {
        keyframe_header(c, k);
        for (const SeqChannelSpec& e : k.channels) {
            c.i32(e.channel);
            c.i32(int32_t(e.messages.size()));
            for (const auto& m : e.messages) optional_text(c, m);
        }
    }
    c.i32(int32_t(s.tracks.size()));
    for (const SeqTrackSpec& t : s.tracks)
        if (!write_track(c, t, plan, error)) return false;
    c.i32(int32_t(s.events.size()));
    for (const auto& [event, function] : s.events) {
        c.i32(event);
        c.string_ref(function);
    }
    c.i32(int32_t(s.moments.size()));
    for (const SeqKeyframeSpec& k : s.moments) {
        keyframe_header(c, k);
        for (const SeqChannelSpec& e : k.channels) {
            c.i32(e.channel);
            const int32_t count = e.moment_count >= 0 ? e.moment_count : (e.text ? 1 : 0);
            c.i32(count);
            if (count > 0) optional_text(c, e.text);
        }
    }
    return true;
}

bool write_sequence_chunk(DataFileWriter& file, const std::vector<SequenceSpec>& sequences, TrackIdPlan& plan,
                          std::string* error)
{
    for (const SequenceSpec& s : sequences)
        if (s.present && !plan.add(s, error)) return false;
    ChunkBuilder& c = file.add_chunk("SEQN");
    // Key blocks are aligned from the start of the file: the payload starts on a word.
    c.require_file_alignment();
    c.u32(0);
    c.u32(uint32_t(sequences.size()));
    std::vector<size_t> refs(sequences.size(), 0);
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (sequences[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i].present) continue;
        c.set_self_ref(refs[i], c.size());
        if (!write_sequence_record(c, sequences[i], plan, error)) {
            if (error) *error = "sequence " + sequences[i].name + ": " + *error;
            return false;
        }
    }
    return true;
}

// ---- the manifest ----

namespace {

std::string number(json_object* o, const char* key, double* out, const std::string& where)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return "";
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
        return where + ": \"" + key + "\" must be a number";
    *out = json_object_get_double(v);
    return "";
}

template <typename T>
std::string number_as(json_object* o, const char* key, T* out, const std::string& where)
{
    double d = double(*out);
    std::string problem = number(o, key, &d, where);
    if (problem.empty()) *out = T(d);
    return problem;
}

std::string flag(json_object* o, const char* key, bool* out, const std::string& where)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return "";
    if (!json_object_is_type(v, json_type_boolean)) return where + ": \"" + key + "\" must be true or false";
    *out = json_object_get_boolean(v);
    return "";
}

std::string text(json_object* o, const char* key, std::string* out, const std::string& where)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return "";
    if (!json_object_is_type(v, json_type_string)) return where + ": \"" + key + "\" must be a text";
    *out = json_object_get_string(v);
    return "";
}

std::string optional(json_object* o, const char* key, std::optional<std::string>* out, const std::string& where)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return "";
    std::string t;
    std::string problem = text(o, key, &t, where);
    if (problem.empty()) *out = t;
    return problem;
}

// The array member key (absent: empty); each element through read.
template <typename Read>
std::string each(json_object* o, const char* key, const std::string& where, Read read)
{
    json_object* list = nullptr;
    if (!json_object_object_get_ex(o, key, &list)) return "";
    if (!json_object_is_type(list, json_type_array)) return where + ": \"" + key + "\" must be an array";
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        std::string problem = read(e, at);
        if (!problem.empty()) return problem;
    }
    return "";
}

#define KNL_TRY(expr)                                                                                                  \
    do {                                                                                                               \
        std::string problem_ = (expr);                                                                                 \
        if (!problem_.empty()) return problem_;                                                                        \
    } while (0)

// An embedded curve: {"channels": [...]} as the curves section writes them.
std::string curve_channels(json_object* o, const std::string& where, std::vector<CurveChannelSpec>* out)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    return each(o, "channels", where, [&](json_object* c, const std::string& at) {
        CurveChannelSpec channel;
        std::string problem = curve_channel_from_json(c, at, &channel);
        out->push_back(std::move(channel));
        return problem;
    });
}

std::string read_channel(json_object* o, const std::string& where, const std::string& kind, SeqChannelSpec* e)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    KNL_TRY(number_as(o, "channel", &e->channel, where));
    KNL_TRY(number_as(o, "value", &e->value, where));
    double colour = double(e->colour);
    KNL_TRY(number(o, "colour", &colour, where));
    e->colour = uint32_t(int64_t(colour));
    KNL_TRY(number_as(o, "curve_index", &e->curve_index, where));
    json_object* v = nullptr;
    if (json_object_object_get_ex(o, "curve", &v)) {
        std::vector<CurveChannelSpec> channels;
        KNL_TRY(curve_channels(v, where + ".curve", &channels));
        e->curve = channels;
    }
    KNL_TRY(optional(o, kind == "moment" ? "function" : "text", &e->text, where));
    KNL_TRY(number_as(o, "count", &e->moment_count, where));
    KNL_TRY(each(o, "events", where, [&](json_object* m, const std::string& at) -> std::string {
        if (json_object_is_type(m, json_type_null)) {
            e->messages.emplace_back();
            return "";
        }
        if (!json_object_is_type(m, json_type_string)) return at + " must be a text or null";
        e->messages.emplace_back(json_object_get_string(m));
        return "";
    }));
    // The integer words of each kind, by their names.
    static const std::map<std::string, std::vector<const char*>> k_ints = {
        {"GraphicTrack", {"sprite"}},          {"AudioTrack", {"sound", "emitter", "mode"}},
        {"BoolTrack", {"value"}},              {"SequenceTrack", {"sequence"}},
        {"SpriteFramesTrack", {"image"}},      {"InstanceTrack", {"object"}},
        {"ParticleTrack", {"particle_system"}}, {"TextTrack", {"wrap", "alignment", "font"}},
    };
    auto it = k_ints.find(kind);
    if (it != k_ints.end()) {
        for (const char* name : it->second) {
            double d = (std::strcmp(name, "sprite") == 0 || std::strcmp(name, "sound") == 0 ||
                        std::strcmp(name, "emitter") == 0 || std::strcmp(name, "sequence") == 0 ||
                        std::strcmp(name, "object") == 0 || std::strcmp(name, "particle_system") == 0 ||
                        std::strcmp(name, "font") == 0)
                           ? -1.0
                           : 0.0;
            json_object* b = nullptr;
            if (json_object_object_get_ex(o, name, &b) && json_object_is_type(b, json_type_boolean))
                d = json_object_get_boolean(b) ? 1.0 : 0.0;
            else KNL_TRY(number(o, name, &d, where));
            e->ints.push_back(int32_t(d));
        }
    }
    return "";
}

std::string read_keyframe(json_object* o, const std::string& where, const std::string& kind, SeqKeyframeSpec* k)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    KNL_TRY(number_as(o, "frame", &k->frame, where));
    KNL_TRY(number_as(o, "length", &k->length, where));
    KNL_TRY(flag(o, "stretch", &k->stretch, where));
    KNL_TRY(flag(o, "disabled", &k->disabled, where));
    return each(o, "channels", where, [&](json_object* e, const std::string& at) {
        SeqChannelSpec channel;
        std::string problem = read_channel(e, at, kind, &channel);
        k->channels.push_back(std::move(channel));
        return problem;
    });
}

std::string read_track(json_object* o, const std::string& where, SeqTrackSpec* t)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    KNL_TRY(text(o, "type", &t->type, where));
    if (kind_of(t->type) == nullptr) return where + ": \"type\" must name a kind of track (\"" + t->type + "\")";
    KNL_TRY(text(o, "name", &t->name, where));
    KNL_TRY(number_as(o, "parameter", &t->parameter, where));
    KNL_TRY(number_as(o, "traits", &t->traits, where));
    KNL_TRY(flag(o, "fallback_only", &t->fallback_only, where));
    KNL_TRY(text(o, "label", &t->label, where));
    KNL_TRY(text(o, "link", &t->link, where));
    KNL_TRY(flag(o, "invisible", &t->invisible, where));
    KNL_TRY(flag(o, "disabled", &t->disabled, where));
    KNL_TRY(number_as(o, "interpolation", &t->interpolation, where));
    KNL_TRY(each(o, "curves", where, [&](json_object* c, const std::string& at) {
        std::vector<CurveChannelSpec> channels;
        std::string problem = curve_channels(c, at, &channels);
        t->curves.push_back(std::move(channels));
        return problem;
    }));
    KNL_TRY(each(o, "keyframes", where, [&](json_object* k, const std::string& at) {
        SeqKeyframeSpec keyframe;
        std::string problem = read_keyframe(k, at, t->type, &keyframe);
        t->keyframes.push_back(std::move(keyframe));
        return problem;
    }));
    return each(o, "tracks", where, [&](json_object* s, const std::string& at) {
        SeqTrackSpec sub;
        std::string problem = read_track(s, at, &sub);
        t->tracks.push_back(std::move(sub));
        return problem;
    });
}

}  // namespace

std::string sequence_from_json(json_object* o, const std::string& where, SequenceSpec* s)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    if (s->name.empty()) KNL_TRY(text(o, "name", &s->name, where));
    KNL_TRY(number_as(o, "loopmode", &s->loopmode, where));
    KNL_TRY(number_as(o, "playback_speed", &s->playback_speed, where));
    KNL_TRY(number_as(o, "playback_speed_type", &s->playback_speed_type, where));
    KNL_TRY(number_as(o, "length", &s->length, where));
    KNL_TRY(number_as(o, "xorigin", &s->xorigin, where));
    KNL_TRY(number_as(o, "yorigin", &s->yorigin, where));
    KNL_TRY(number_as(o, "volume", &s->volume, where));
    KNL_TRY(each(o, "messages", where, [&](json_object* k, const std::string& at) {
        SeqKeyframeSpec keyframe;
        std::string problem = read_keyframe(k, at, "message", &keyframe);
        s->messages.push_back(std::move(keyframe));
        return problem;
    }));
    KNL_TRY(each(o, "moments", where, [&](json_object* k, const std::string& at) {
        SeqKeyframeSpec keyframe;
        std::string problem = read_keyframe(k, at, "moment", &keyframe);
        s->moments.push_back(std::move(keyframe));
        return problem;
    }));
    KNL_TRY(each(o, "events", where, [&](json_object* e, const std::string& at) -> std::string {
        double event = -1;
        std::string function;
        KNL_TRY(number(e, "event", &event, at));
        KNL_TRY(text(e, "function", &function, at));
        s->events.emplace_back(int32_t(event), function);
        return "";
    }));
    return each(o, "tracks", where, [&](json_object* t, const std::string& at) {
        SeqTrackSpec track;
        std::string problem = read_track(t, at, &track);
        s->tracks.push_back(std::move(track));
        return problem;
    });
}

#undef KNL_TRY

bool sequences_from_manifest(const Manifest& manifest, std::vector<SequenceSpec>* out, std::string* error)
{
    return read_pinned_list<SequenceSpec>(
        manifest, "sequences", out, error,
        [](json_object* e, const std::string& where, SequenceSpec& s) { return sequence_from_json(e, where, &s); });
}

bool sprite_track_plan(const Manifest& manifest, TrackIdPlan* plan, std::string* error)
{
    for (const ManifestAsset& a : manifest.list(ManifestKind::Sprite)) {
        json_object* v = nullptr;
        if (a.placeholder || a.json == nullptr || !json_object_object_get_ex(a.json, "sequence", &v)) continue;
        SequenceSpec s;
        s.name = a.name;
        std::string problem = sequence_from_json(v, "sprite " + a.name + ".sequence", &s);
        if (!problem.empty() || !plan->add(s, &problem)) {
            if (error) *error = problem;
            return false;
        }
    }
    return true;
}

bool write_seqn(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<SequenceSpec> sequences;
    if (!sequences_from_manifest(manifest, &sequences, error)) return false;
    if (sequences.empty()) return true;
    TrackIdPlan plan;
    if (!sprite_track_plan(manifest, &plan, error)) return false;
    return write_sequence_chunk(file, sequences, plan, error);
}

}  // namespace datapack
