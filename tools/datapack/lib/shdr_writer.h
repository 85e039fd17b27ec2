// Writer of the shader chunk "SHDR": one record per shader with its name, kind, the vertex and
// pixel stage objects carrying GLSL 3.30 source, and its vertex attribute names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct ShaderSpec {
    bool present = true;           // false leaves the index empty (record offset 0)
    std::string name;
    int32_t kind = 2;              // 1 would ask for transposed matrices; GLSL 3.30 takes them as they are
    std::string vertex_glsl;       // empty: no vertex object
    std::string pixel_glsl;        // empty: no pixel object
    std::vector<std::string> attributes;
};

// A stage object: the container header (little-endian words, empty reflection tables) and the
// GLSL text as its code.
std::vector<uint8_t> make_stage_object(const std::string& glsl);
// "SHDR": u32 count, count record offsets, the records, then their stage objects.
void write_shdr_chunk(const std::vector<ShaderSpec>& shaders, DataFileWriter& file);
// The manifest's "shaders" list: each entry may carry "vertex" and "pixel" (GLSL text), "kind"
// and "attributes" (names); placeholders become empty indices. When a font has a "spread" the
// three distance-field shaders follow the manifest's. No chunk without shaders.
bool write_shdr(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
