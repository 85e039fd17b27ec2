// The "TAGS" and "LANG" chunk writers and their manifest readers.
#include "tools/datapack/lib/tags_lang_writer.h"

#include <json-c/json.h>

#include <map>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

namespace {

struct KindName {
    const char* word;
    int32_t kind;
    int list;  // the ManifestKind whose names resolve "asset", -1 for a manifest section read by name
    const char* section;
};

constexpr KindName k_kinds[] = {
    {"object", 0, int(ManifestKind::Object), nullptr},  {"sprite", 1, int(ManifestKind::Sprite), nullptr},
    {"sound", 2, int(ManifestKind::Sound), nullptr},    {"room", 3, int(ManifestKind::Room), nullptr},
    {"path", 4, -1, "paths"},                            {"script", 5, int(ManifestKind::Script), nullptr},
    {"font", 6, int(ManifestKind::Font), nullptr},      {"timeline", 7, -1, "timelines"},
    {"shader", 8, int(ManifestKind::Shader), nullptr},  {"sequence", 9, -1, nullptr},
    {"animcurve", 10, int(ManifestKind::Curve), nullptr}, {"particle_system", 11, -1, nullptr},
    {"tileset", 13, -1, "backgrounds"},
};

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// The index of a named asset of a kind, -1 when the manifest has none of that name.
int32_t index_of(const Manifest& manifest, const KindName& k, const std::string& name)
{
    if (k.list >= 0) {
        for (const ManifestAsset& a : manifest.list(ManifestKind(k.list)))
            if (!a.placeholder && a.name == name) return a.index;
        return -1;
    }
    json_object* list = k.section ? member(manifest.root.get(), k.section) : nullptr;
    for (size_t i = 0; list && json_object_is_type(list, json_type_array) && i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        json_object* n = member(e, "name");
        json_object* at = member(e, "index");
        if (n && at && name == json_object_get_string(n)) return json_object_get_int(at);
    }
    return -1;
}

bool strings(json_object* list, std::vector<std::string>* out)
{
    if (!list || !json_object_is_type(list, json_type_array)) return false;
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* s = json_object_array_get_idx(list, i);
        out->emplace_back(s && json_object_is_type(s, json_type_string) ? json_object_get_string(s) : "");
    }
    return true;
}

}  // namespace

void write_tags_chunk(DataFileWriter& file, const std::vector<AssetTagsSpec>& assets)
{
    ChunkBuilder& c = file.add_chunk("TAGS");
    std::vector<std::string> names;
    std::map<std::string, bool> seen;
    for (const AssetTagsSpec& a : assets)
        for (const std::string& t : a.tags)
            if (!seen[t]) {
                seen[t] = true;
                names.push_back(t);
            }
    c.u32(1);
    c.u32(uint32_t(names.size()));
    for (const std::string& t : names) c.string_ref(t);
    c.u32(uint32_t(assets.size()));
    std::vector<size_t> refs;
    for (size_t i = 0; i < assets.size(); ++i) refs.push_back(c.self_ref());
    for (size_t i = 0; i < assets.size(); ++i) {
        c.set_self_ref(refs[i], c.size());
        c.u32(assets[i].key);
        c.u32(uint32_t(assets[i].tags.size()));
        for (const std::string& t : assets[i].tags) c.string_ref(t);
    }
}

void write_lang_chunk(DataFileWriter& file, const std::vector<std::string>& entries,
                      const std::vector<LanguageSpec>& languages)
{
    ChunkBuilder& c = file.add_chunk("LANG");
    auto text = [&c](const std::string& t) {
        if (t.empty()) c.u32(0);
        else c.string_ref(t);
    };
    c.u32(1);
    c.u32(uint32_t(languages.size()));
    c.u32(uint32_t(entries.size()));
    for (const std::string& e : entries) text(e);
    for (const LanguageSpec& l : languages) {
        text(l.name);
        text(l.region);
        for (size_t j = 0; j < entries.size(); ++j) text(j < l.texts.size() ? l.texts[j] : std::string());
    }
}

bool tags_from_manifest(const Manifest& manifest, std::vector<AssetTagsSpec>* out, std::string* error)
{
    out->clear();
    json_object* list = member(manifest.root.get(), "tags");
    if (!list) return true;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!json_object_is_type(list, json_type_array)) return fail("\"tags\" must be an array");
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        const std::string where = "tags[" + std::to_string(i) + "]";
        json_object* kind = member(e, "kind");
        const KindName* k = nullptr;
        for (const KindName& candidate : k_kinds)
            if (kind && std::string(json_object_get_string(kind)) == candidate.word) k = &candidate;
        if (!k) return fail(where + ": \"kind\" must name an asset kind (object, sprite, room, script, ...)");
        int32_t index = -1;
        if (json_object* asset = member(e, "asset")) {
            index = index_of(manifest, *k, json_object_get_string(asset));
            if (index < 0) return fail(where + ": no " + k->word + " is called \"" + json_object_get_string(asset) + "\"");
        } else if (json_object* at = member(e, "index")) {
            index = json_object_get_int(at);
        }
        if (index < 0) return fail(where + ": \"asset\" or \"index\" is missing");
        // Scripts are named by their id at run time, so their tags are kept under it.
        if (k->kind == 5 && index < 100000) index += 100000;
        AssetTagsSpec spec;
        spec.key = uint32_t(k->kind) << 24 | (uint32_t(index) & 0xFFFFFF);
        if (!strings(member(e, "tags"), &spec.tags)) return fail(where + ": \"tags\" must be an array of texts");
        out->push_back(std::move(spec));
    }
    return true;
}

bool languages_from_manifest(const Manifest& manifest, std::vector<std::string>* entries,
                             std::vector<LanguageSpec>* languages, std::string* error)
{
    entries->clear();
    languages->clear();
    json_object* root = member(manifest.root.get(), "languages");
    if (!root) return true;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!strings(member(root, "entries"), entries)) return fail("languages: \"entries\" must be an array of texts");
    json_object* list = member(root, "list");
    if (!list || !json_object_is_type(list, json_type_array)) return fail("languages: \"list\" must be an array");
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        LanguageSpec l;
        if (json_object* v = member(e, "name")) l.name = json_object_get_string(v);
        if (json_object* v = member(e, "region")) l.region = json_object_get_string(v);
        if (!strings(member(e, "texts"), &l.texts) || l.texts.size() != entries->size())
            return fail("languages.list[" + std::to_string(i) + "]: \"texts\" must hold one text per entry");
        languages->push_back(std::move(l));
    }
    return true;
}

bool write_tags(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<AssetTagsSpec> assets;
    if (!tags_from_manifest(manifest, &assets, error)) return false;
    if (member(manifest.root.get(), "tags")) write_tags_chunk(file, assets);
    return true;
}

bool write_lang(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<std::string> entries;
    std::vector<LanguageSpec> languages;
    if (!languages_from_manifest(manifest, &entries, &languages, error)) return false;
    if (member(manifest.root.get(), "languages")) write_lang_chunk(file, entries, languages);
    return true;
}

}  // namespace datapack
