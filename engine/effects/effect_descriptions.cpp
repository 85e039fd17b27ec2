// Effect type descriptions: the JSON form every description is written in, the "FEDS" chunk
// that carries the game's descriptions, and the map the manager keeps them in.
#include <json-c/json.h>

#include <cstring>
#include <map>
#include <memory>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/effects/effects.h"

namespace {

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o != nullptr && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

std::string text_of(json_object* o, const char* key)
{
    json_object* v = member(o, key);
    return v != nullptr && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "";
}

int32_t int_of(json_object* o, const char* key)
{
    json_object* v = member(o, key);
    return v != nullptr ? json_object_get_int(v) : 0;
}

double value_of(EffectParamType type, json_object* v)
{
    switch (type) {
    case EffectParamType::Float: return double(float(json_object_get_double(v)));
    case EffectParamType::Int: return double(json_object_get_int(v));
    case EffectParamType::Bool: return json_object_get_boolean(v) ? 1.0 : 0.0;
    default: return 0;
    }
}

// Fills a block of the parameter's size from an array of values, or (elements 1, no array
// size) from a single value. Values beyond the array stay zero; values beyond the block are
// ignored. Without a usable source the block stays empty.
void fill_block(const EffectParameter& p, json_object* source, std::vector<double>* numbers,
                std::vector<std::string>* texts)
{
    if (source == nullptr) return;
    const int32_t n = p.ValueCount();
    const bool is_array = json_object_is_type(source, json_type_array);
    if (!is_array && !(p.elements == 1 && p.array_size == 0)) return;
    if (n <= 0) return;
    const size_t given = is_array ? json_object_array_length(source) : 1;
    if (p.type == EffectParamType::Sampler) {
        if (texts == nullptr) return;
        texts->assign(size_t(n), std::string());
        for (size_t i = 0; i < given && i < size_t(n); ++i) {
            json_object* v = is_array ? json_object_array_get_idx(source, i) : source;
            (*texts)[i] = v != nullptr && json_object_get_string(v) ? json_object_get_string(v) : "";
        }
        return;
    }
    numbers->assign(size_t(n), 0.0);
    for (size_t i = 0; i < given && i < size_t(n); ++i) {
        json_object* v = is_array ? json_object_array_get_idx(source, i) : source;
        (*numbers)[i] = v != nullptr ? value_of(p.type, v) : 0.0;
    }
}

EffectParamType type_named(const std::string& word)
{
    if (word == "float") return EffectParamType::Float;
    if (word == "int") return EffectParamType::Int;
    if (word == "bool") return EffectParamType::Bool;
    if (word == "sampler") return EffectParamType::Sampler;
    return EffectParamType::None;
}

void read_options(EffectParameter* p, const std::string& options)
{
    size_t at = 0;
    while (at <= options.size()) {
        size_t bar = options.find('|', at);
        if (bar == std::string::npos) bar = options.size();
        const std::string word = options.substr(at, bar - at);
        if (word == "repeat") p->repeat = true;
        if (word == "filter") p->filter = true;
        at = bar + 1;
    }
}

std::map<std::string, std::unique_ptr<EffectDescription>>& descriptions()
{
    static std::map<std::string, std::unique_ptr<EffectDescription>> map;
    return map;
}

// Replaced descriptions: effect instances made from them still point at them, so they stay
// until the manager is reset.
std::vector<std::unique_ptr<EffectDescription>>& retired()
{
    static std::vector<std::unique_ptr<EffectDescription>> list;
    return list;
}

}  // namespace

const EffectParameter* EffectDescription::Find(const char* parameter) const
{
    if (parameter == nullptr) return nullptr;
    for (const EffectParameter& p : parameters)
        if (p.name == parameter) return &p;
    return nullptr;
}

bool EffectDescription_Parse(EffectDescription* d, const char* json_text)
{
    *d = EffectDescription{};
    json_tokener* tokener = json_tokener_new();
    json_object* tree = json_text ? json_tokener_parse_ex(tokener, json_text, int(std::strlen(json_text)) + 1) : nullptr;
    const bool parsed = json_text != nullptr && json_tokener_get_error(tokener) == json_tokener_success;
    json_tokener_free(tokener);
    if (!parsed) {
        json_object_put(tree);
        return false;
    }
    d->name = text_of(tree, "name");
    d->display_name = text_of(tree, "displayname");
    const std::string type = text_of(tree, "type");
    if (type == "filter") {
        d->kind = EffectKind::Filter;
        d->target_name = d->name + "_shader";
    } else if (type == "effect") {
        d->kind = EffectKind::Script;
        d->target_name = d->name;
    }
    json_object* params = member(tree, "parameters");
    for (size_t i = 0; params && json_object_is_type(params, json_type_array) && i < json_object_array_length(params);
         ++i) {
        json_object* o = json_object_array_get_idx(params, i);
        if (o == nullptr || !json_object_is_type(o, json_type_object)) {
            DebugConsole().Output("Malformed parameter in filter/effect %s\n", d->name.c_str());
            continue;
        }
        EffectParameter p;
        p.name = text_of(o, "name");
        p.display_name = text_of(o, "displayname");
        p.type = type_named(text_of(o, "type"));
        p.elements = int_of(o, "elements");
        p.array_size = int_of(o, "arraysize");
        if (json_object* m = member(o, "convertValueToTimeModulated")) p.time_modulation = float(json_object_get_double(m));
        json_object* defaults = member(o, "defaults");
        if (defaults == nullptr) defaults = member(o, "default");
        fill_block(p, defaults, &p.defaults, &p.default_texts);
        fill_block(p, member(o, "min"), &p.minimum, nullptr);
        fill_block(p, member(o, "max"), &p.maximum, nullptr);
        read_options(&p, text_of(o, "options"));
        d->parameters.push_back(std::move(p));
    }
    json_object_put(tree);
    return true;
}

bool Effects_Load(DataReader& payload)
{
    // A reader of its own without the pass's error sink: a damaged chunk loses its effects but
    // never stops the game from loading.
    uint8_t* file = payload.mutable_at(0, payload.file_size());
    if (file == nullptr) return false;
    DataReader r(file, payload.file_size(), payload.begin(), payload.length(), nullptr);
    r.u32();  // format version
    const uint32_t count = r.u32();
    if (!r.ok() || !r.fits(count, 4)) {
        DebugConsole().Output("FEDS chunk is damaged: no effect descriptions loaded\n");
        return false;
    }
    struct Record {
        const char* name;
        const char* json;
    };
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = r.u32();
        DataReader rec = r.window(at, 8);
        const uint32_t name_at = rec.u32(), json_at = rec.u32();
        const char* name = name_at != 0 ? rec.string_at(name_at) : "";
        const char* json = json_at != 0 ? rec.string_at(json_at) : nullptr;
        if (!rec.ok() || !r.ok() || name == nullptr) {
            DebugConsole().Output("FEDS chunk is damaged: no effect descriptions loaded\n");
            return false;
        }
        records.push_back({name, json});
    }
    for (const Record& rec : records) {
        EffectDescription d;
        if (rec.json != nullptr && !EffectDescription_Parse(&d, rec.json)) {
            DebugConsole().Output("JSON parse error\n");
            d = EffectDescription{};
        }
        EffectsManager::Enter(rec.name, std::move(d));
    }
    return true;
}

void Effects_RegisterReader()
{
    RegisterChunkReader("FEDS", ChunkPass::Second, [](ChunkContext& chunk) { Effects_Load(chunk.payload); });
}

namespace EffectsManager {

const EffectDescription* Enter(const std::string& name, EffectDescription description)
{
    auto& slot = descriptions()[name];
    if (slot) retired().push_back(std::move(slot));
    slot = std::make_unique<EffectDescription>(std::move(description));
    return slot.get();
}

const EffectDescription* Find(const char* name)
{
    if (name == nullptr) return nullptr;
    auto it = descriptions().find(name);
    return it == descriptions().end() ? nullptr : it->second.get();
}

int32_t DescriptionCount() { return int32_t(descriptions().size()); }

void ForgetDescriptions()
{
    descriptions().clear();
    retired().clear();
}

}  // namespace EffectsManager
