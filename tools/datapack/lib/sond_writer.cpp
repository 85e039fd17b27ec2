// The sound chunks and the audio-group files.
#include "tools/datapack/lib/sond_writer.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/file_write.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {
namespace {

OggEncodeFn g_ogg_encoder = nullptr;

// One sound as the chunks need it.
struct SoundRecord {
    bool placeholder = true;
    std::string name;
    uint32_t kind = 101;
    float gain = 1.0f;
    int32_t group = 0;
    int32_t data_index = -1;
    std::string file;            // kind 100: the external file name
    std::vector<uint8_t> data;   // the data entry's bytes (WAVE or Ogg)
};

struct GroupRecord {
    bool present = true;  // false: an empty entry (offset 0) that takes no id
    std::string name;
    bool corrupt = false;
};

const char* text_of(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) && json_object_is_type(v, json_type_string) ? json_object_get_string(v)
                                                                                            : nullptr;
}

bool read_file(const std::string& path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool read_groups(const Manifest& manifest, std::vector<GroupRecord>* out, std::string* error)
{
    out->clear();
    json_object* list = nullptr;
    if (!json_object_object_get_ex(manifest.root.get(), "audio_groups", &list)) {
        if (!manifest.list(ManifestKind::Sound).empty()) out->push_back({true, "audiogroup_default", false});
        return true;
    }
    if (!json_object_is_type(list, json_type_array)) {
        *error = "audio_groups: a list";
        return false;
    }
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* entry = json_object_array_get_idx(list, i);
        GroupRecord group;
        if (entry == nullptr) {
            group.present = false;
        } else if (json_object_is_type(entry, json_type_string)) {
            group.name = json_object_get_string(entry);
        } else if (json_object_is_type(entry, json_type_object) && text_of(entry, "name") != nullptr) {
            group.name = text_of(entry, "name");
            json_object* corrupt = nullptr;
            group.corrupt = json_object_object_get_ex(entry, "corrupt", &corrupt) && json_object_get_boolean(corrupt);
        } else {
            *error = "audio_groups[" + std::to_string(i) + "]: a name, {\"name\": ...} or null";
            return false;
        }
        out->push_back(group);
    }
    return true;
}

// The id of a group named by text or number (ids count the present entries from 0).
bool group_id(json_object* value, const std::vector<GroupRecord>& groups, int32_t* id)
{
    if (value == nullptr) {
        *id = 0;
        return true;
    }
    if (json_object_is_type(value, json_type_int)) {
        *id = json_object_get_int(value);
        return true;
    }
    if (!json_object_is_type(value, json_type_string)) return false;
    int32_t next = 0;
    for (const GroupRecord& g : groups) {
        if (!g.present) continue;
        if (g.name == json_object_get_string(value)) {
            *id = next;
            return true;
        }
        ++next;
    }
    return false;
}

bool read_sounds(const Manifest& manifest, std::vector<SoundRecord>* out, std::vector<GroupRecord>* groups,
                 std::string* error)
{
    if (!read_groups(manifest, groups, error)) return false;
    out->clear();
    // The music is synthesized and encoded for all sounds at once, on a few threads.
    if (g_ogg_encoder != nullptr) {
        std::vector<std::string> ogg_names;
        json_object* kind = nullptr;
        for (const ManifestAsset& asset : manifest.list(ManifestKind::Sound)) {
            if (asset.placeholder || !asset.json || !json_object_object_get_ex(asset.json, "kind", &kind)) continue;
            const int k = json_object_get_int(kind);
            if (k == 102 || k == 103) ogg_names.push_back(asset.name);
        }
        const artgen::RenderedSound* first = nullptr;
        if (!ogg_names.empty() && (!manifest_sound(manifest, ogg_names[0], &first, error) ||
                                   !encode_manifest_sounds(manifest, ogg_names, g_ogg_encoder, error)))
            return false;
    }
    std::vector<int32_t> next_index;  // per group
    for (const ManifestAsset& asset : manifest.list(ManifestKind::Sound)) {
        SoundRecord sound;
        const std::string where = "sounds[" + std::to_string(asset.index) + "]: ";
        if (asset.placeholder) {
            out->push_back(sound);
            continue;
        }
        sound.placeholder = false;
        sound.name = asset.name;
        json_object* v = nullptr;
        if (json_object_object_get_ex(asset.json, "kind", &v)) sound.kind = uint32_t(json_object_get_int(v));
        if (json_object_object_get_ex(asset.json, "gain", &v)) sound.gain = float(json_object_get_double(v));
        json_object* group = nullptr;
        json_object_object_get_ex(asset.json, "group", &group);
        if (!group_id(group, *groups, &sound.group)) {
            *error = where + "group names no audio group";
            return false;
        }
        if (sound.kind == 100) {
            const char* file = text_of(asset.json, "file");
            if (file != nullptr) sound.file = file;
            out->push_back(sound);
            continue;
        }
        const bool ogg = sound.kind == 102 || sound.kind == 103 || (sound.kind < 100 && int32_t(sound.kind) > 0);
        if (const char* source = text_of(asset.json, "source")) {
            if (!read_file(source, &sound.data)) {
                *error = where + "cannot read " + source;
                return false;
            }
        } else if (const artgen::RenderedSound* made = nullptr;
                   !manifest_sound(manifest, asset.name, &made, error) || made != nullptr) {
            // A recipe of the manifest's "sound_recipes": synthesized once, encoded once.
            if (made == nullptr) {
                *error = where + *error;
                return false;
            }
            if (ogg) {
                std::vector<uint8_t>& encoded = manifest_encoded_sounds(manifest)[asset.name];
                if (encoded.empty()) {
                    if (g_ogg_encoder == nullptr) {
                        *error = where + "an Ogg sound needs the datapack command's encoder";
                        return false;
                    }
                    if (!g_ogg_encoder(made->samples, made->channels, made->rate, &encoded, error)) {
                        *error = where + *error;
                        return false;
                    }
                }
                sound.data = encoded;
            } else {
                sound.data = wave_image(made->samples, made->channels, made->rate);
            }
        } else {
            // Without a source or a recipe the sound is a tone: the entry's own "tone" or a short 440 Hz beep.
            if (!json_object_object_get_ex(asset.json, "tone", &v)) v = nullptr;
            json_object* f = nullptr;
            double hz = json_object_object_get_ex(v, "hz", &f) ? json_object_get_double(f) : 440.0;
            double seconds = json_object_object_get_ex(v, "seconds", &f) ? json_object_get_double(f) : 0.25;
            int rate = json_object_object_get_ex(v, "rate", &f) ? json_object_get_int(f) : 22050;
            int channels = json_object_object_get_ex(v, "channels", &f) ? json_object_get_int(f) : 1;
            double bpm = json_object_object_get_ex(v, "beats_per_minute", &f) ? json_object_get_double(f) : 0.0;
            if (rate < 1000 || rate > 192000 || channels < 1 || channels > 2 || seconds <= 0.0 || seconds > 600.0 || bpm < 0.0 || bpm > 1000.0) {
                *error = where + "tone: rate 1000-192000, channels 1 or 2, 0 < seconds <= 600, beats_per_minute 0-1000";
                return false;
            }
            std::vector<int16_t> samples = tone_samples(hz, seconds, channels, rate, bpm);
            if (ogg) {
                if (g_ogg_encoder == nullptr) {
                    *error = where + "an Ogg tone needs the datapack command's encoder";
                    return false;
                }
                if (!g_ogg_encoder(samples, channels, rate, &sound.data, error)) {
                    *error = where + *error;
                    return false;
                }
            } else {
                sound.data = wave_image(samples, channels, rate);
            }
        }
        if (sound.group < 0) {
            *error = where + "group below 0";
            return false;
        }
        if (next_index.size() <= size_t(sound.group)) next_index.resize(size_t(sound.group) + 1, 0);
        sound.data_index = next_index[size_t(sound.group)]++;
        out->push_back(std::move(sound));
    }
    return true;
}

// count, offsets, then each entry {u32 length, bytes}, 4-byte aligned; offsets from `base`.
void write_entries(ChunkBuilder& c, const std::vector<const std::vector<uint8_t>*>& entries)
{
    c.u32(uint32_t(entries.size()));
    std::vector<size_t> fields;
    for (size_t i = 0; i < entries.size(); ++i) fields.push_back(c.self_ref());
    for (size_t i = 0; i < entries.size(); ++i) {
        while (c.size() % 4 != 0) c.u8(0);
        c.set_self_ref(fields[i], c.size());
        c.u32(uint32_t(entries[i]->size()));
        c.bytes(entries[i]->data(), entries[i]->size());
    }
}

std::vector<const std::vector<uint8_t>*> group_entries(const std::vector<SoundRecord>& sounds, int32_t group)
{
    std::vector<const std::vector<uint8_t>*> out;
    for (const SoundRecord& s : sounds)
        if (!s.placeholder && s.group == group && s.data_index >= 0) out.push_back(&s.data);
    return out;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void set_ogg_encoder(OggEncodeFn encoder) { g_ogg_encoder = encoder; }

std::vector<int16_t> tone_samples(double hz, double seconds, int channels, int rate, double beats_per_minute)
{
    size_t frames = size_t(std::lround(seconds * rate));
    std::vector<int16_t> out(frames * size_t(channels));
    const double beat = beats_per_minute > 0.0 ? 60.0 / beats_per_minute : 0.0;
    for (size_t f = 0; f < frames; ++f) {
        const double t = double(f) / double(rate);
        // On a beat the tone starts at full strength and dies away to a quarter before the next.
        const double envelope = beat > 0.0 ? 0.25 + 0.75 * std::exp(-8.0 * std::fmod(t, beat) / beat) : 1.0;
        auto v = int16_t(std::lround(16383.0 * envelope * std::sin(2.0 * M_PI * hz * t)));
        for (int c = 0; c < channels; ++c) out[f * size_t(channels) + size_t(c)] = v;
    }
    return out;
}

std::vector<uint8_t> wave_image(const std::vector<int16_t>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put_u32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_u32(out, 16);
    out.push_back(1);  // PCM
    out.push_back(0);
    out.push_back(uint8_t(channels));
    out.push_back(0);
    put_u32(out, uint32_t(rate));
    put_u32(out, uint32_t(rate * channels * 2));
    out.push_back(uint8_t(channels * 2));
    out.push_back(0);
    out.push_back(16);
    out.push_back(0);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_u32(out, data_bytes);
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

bool write_sond(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<SoundRecord> sounds;
    std::vector<GroupRecord> groups;
    if (!read_sounds(manifest, &sounds, &groups, error)) return false;
    if (sounds.empty()) return true;
    ChunkBuilder& c = file.add_chunk("SOND");
    c.u32(uint32_t(sounds.size()));
    std::vector<size_t> fields(sounds.size(), 0);
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (sounds[i].placeholder)
            c.u32(0);
        else
            fields[i] = c.self_ref();
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundRecord& s = sounds[i];
        if (s.placeholder) continue;
        c.set_self_ref(fields[i], c.size());
        c.string_ref(s.name);
        c.u32(s.kind);
        c.u32(0);
        if (s.kind == 100 && !s.file.empty())
            c.string_ref(s.file);
        else
            c.u32(0);
        c.u32(0);
        c.f32(s.gain);
        c.f32(1.0f);
        c.i32(s.group);
        c.i32(s.data_index);
    }
    return true;
}

bool write_agrp(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<GroupRecord> groups;
    if (!read_groups(manifest, &groups, error)) return false;
    if (groups.empty()) return true;
    ChunkBuilder& c = file.add_chunk("AGRP");
    c.u32(uint32_t(groups.size()));
    std::vector<size_t> fields(groups.size(), 0);
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].present)
            fields[i] = c.self_ref();
        else
            c.u32(0);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].present) continue;
        c.set_self_ref(fields[i], c.size());
        c.string_ref(groups[i].name);
    }
    return true;
}

bool write_audo(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<SoundRecord> sounds;
    std::vector<GroupRecord> groups;
    if (!read_sounds(manifest, &sounds, &groups, error)) return false;
    if (sounds.empty()) return true;
    write_entries(file.add_chunk("AUDO"), group_entries(sounds, 0));
    return true;
}

bool write_audio_group_files(const Manifest& manifest, const std::string& data_file_path, std::string* error)
{
    std::vector<SoundRecord> sounds;
    std::vector<GroupRecord> groups;
    if (!read_sounds(manifest, &sounds, &groups, error)) return false;
    std::string dir = data_file_path;
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    int32_t id = 0;
    for (const GroupRecord& group : groups) {
        if (!group.present) continue;
        int32_t this_id = id++;
        if (this_id == 0) continue;
        // The group file is a container of one chunk, with offsets from the file's start.
        std::vector<const std::vector<uint8_t>*> entries = group_entries(sounds, this_id);
        std::vector<uint8_t> out;
        out.insert(out.end(), {'F', 'O', 'R', 'M'});
        put_u32(out, 0);
        if (group.corrupt)
            out.insert(out.end(), {'A', 'U', 'D', 'X'});
        else
            out.insert(out.end(), {'A', 'U', 'D', 'O'});
        put_u32(out, 0);
        put_u32(out, uint32_t(entries.size()));
        size_t table = out.size();
        out.resize(out.size() + 4 * entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            while (out.size() % 4 != 0) out.push_back(0);
            uint32_t at = uint32_t(out.size());
            std::memcpy(out.data() + table + 4 * i, &at, 4);
            put_u32(out, uint32_t(entries[i]->size()));
            out.insert(out.end(), entries[i]->begin(), entries[i]->end());
        }
        uint32_t form = uint32_t(out.size() - 8), chunk = uint32_t(out.size() - 16);
        std::memcpy(out.data() + 4, &form, 4);
        std::memcpy(out.data() + 12, &chunk, 4);
        const std::string path = dir + "audiogroup" + std::to_string(this_id) + ".dat";
        // Replaced in one step, as the data file is.
        if (!File_WriteWhole(path, out.data(), out.size(), error)) return false;
    }
    return true;
}

} // namespace datapack
