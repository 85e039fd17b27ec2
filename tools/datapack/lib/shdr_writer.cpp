// Writes the shader chunk: records of name, kind, six unused block offsets, the two stage
// objects and the attribute names, with the stage objects laid out after the records.
#include "tools/datapack/lib/shdr_writer.h"

#include <json-c/json.h>

#include <cstring>

#include "engine/gfx/shader_conventions.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/sdf_shaders.h"

namespace datapack {

std::vector<uint8_t> make_stage_object(const std::string& glsl)
{
    using namespace shader_conventions;
    std::vector<uint8_t> out(k_header_size, 0);
    auto put = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    put(k_code_size, uint32_t(glsl.size()));
    put(k_code_offset, k_header_size);
    out.insert(out.end(), glsl.begin(), glsl.end());
    return out;
}

void write_shdr_chunk(const std::vector<ShaderSpec>& shaders, DataFileWriter& file)
{
    ChunkBuilder& c = file.add_chunk("SHDR");
    c.u32(uint32_t(shaders.size()));
    std::vector<size_t> record_fields(shaders.size(), 0);
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (shaders[i].present) record_fields[i] = c.self_ref();
        else c.u32(0);
    }
    struct Pending {
        size_t field;
        const std::string* glsl;
    };
    std::vector<Pending> objects;
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderSpec& s = shaders[i];
        if (!s.present) continue;
        c.set_self_ref(record_fields[i], c.size());
        c.string_ref(s.name);
        c.u32(uint32_t(s.kind) & 0x7FFFFFFFu);
        c.zeros(6 * 4);  // the further blocks this back end does not read
        for (const std::string* glsl : {&s.vertex_glsl, &s.pixel_glsl}) {
            if (glsl->empty()) {
                c.u32(0);
            } else {
                objects.push_back({c.self_ref(), glsl});
            }
        }
        c.i32(int32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) c.string_ref(a);
    }
    for (const Pending& p : objects) {
        // Stage objects start on a word boundary, as the container's header words expect.
        while (c.size() % 4) c.u8(0);
        c.set_self_ref(p.field, c.size());
        const std::vector<uint8_t> object = make_stage_object(*p.glsl);
        c.bytes(object.data(), object.size());
    }
}

bool write_shdr(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    const std::vector<ManifestAsset>& list = manifest.list(ManifestKind::Shader);
    const bool sdf = manifest_has_sdf_font(manifest);
    if (list.empty() && !sdf) return true;
    std::vector<ShaderSpec> shaders;
    for (const ManifestAsset& a : list) {
        ShaderSpec s;
        s.name = a.name;
        s.present = !a.placeholder;
        json_object* j = a.json;
        json_object* v = nullptr;
        if (j != nullptr && json_object_object_get_ex(j, "vertex", &v)) s.vertex_glsl = json_object_get_string(v);
        if (j != nullptr && json_object_object_get_ex(j, "pixel", &v)) s.pixel_glsl = json_object_get_string(v);
        if (j != nullptr && json_object_object_get_ex(j, "kind", &v)) s.kind = json_object_get_int(v);
        if (j != nullptr && json_object_object_get_ex(j, "attributes", &v)) {
            if (!json_object_is_type(v, json_type_array)) {
                if (error) *error = "shader " + a.name + ": \"attributes\" must be a list of names";
                return false;
            }
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                s.attributes.push_back(json_object_get_string(json_object_array_get_idx(v, i)));
        }
        shaders.push_back(std::move(s));
    }
    // Distance-field fonts draw through shaders of the runner's own, after the game's.
    if (sdf)
        for (ShaderSpec& s : sdf_shaders()) shaders.push_back(std::move(s));
    write_shdr_chunk(shaders, file);
    return true;
}

} // namespace datapack
