// The "FEDS" chunk writer and its manifest reader.
#include "tools/datapack/lib/feds_writer.h"

#include <json-c/json.h>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

void write_feds_chunk(DataFileWriter& file, const std::vector<EffectTypeSpec>& effects)
{
    ChunkBuilder& c = file.add_chunk("FEDS");
    c.u32(1);
    c.u32(uint32_t(effects.size()));
    std::vector<size_t> refs;
    for (size_t i = 0; i < effects.size(); ++i) refs.push_back(c.self_ref());
    for (size_t i = 0; i < effects.size(); ++i) {
        c.set_self_ref(refs[i], c.size());
        c.string_ref(effects[i].name);
        if (effects[i].description.empty()) c.u32(0);
        else c.string_ref(effects[i].description);
    }
}

bool effects_from_manifest(const Manifest& manifest, std::vector<EffectTypeSpec>* out, std::string* error)
{
    json_object* list = nullptr;
    if (!json_object_object_get_ex(manifest.root.get(), "effects", &list)) return true;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!json_object_is_type(list, json_type_array)) return fail("\"effects\" must be an array");
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        const std::string where = "effects[" + std::to_string(i) + "]";
        json_object *name = nullptr, *description = nullptr, *text = nullptr;
        if (!json_object_object_get_ex(e, "name", &name) || !json_object_is_type(name, json_type_string))
            return fail(where + ": \"name\" must be a text");
        EffectTypeSpec spec;
        spec.name = json_object_get_string(name);
        if (json_object_object_get_ex(e, "description", &description))
            spec.description = json_object_to_json_string_ext(description, JSON_C_TO_STRING_PLAIN);
        else if (json_object_object_get_ex(e, "text", &text))
            spec.description = json_object_get_string(text);
        else
            return fail(where + ": give a \"description\" object or a \"text\"");
        out->push_back(std::move(spec));
    }
    return true;
}

bool write_feds(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    json_object* list = nullptr;
    if (!json_object_object_get_ex(manifest.root.get(), "effects", &list)) return true;
    std::vector<EffectTypeSpec> effects;
    if (!effects_from_manifest(manifest, &effects, error)) return false;
    write_feds_chunk(file, effects);
    return true;
}

}  // namespace datapack
