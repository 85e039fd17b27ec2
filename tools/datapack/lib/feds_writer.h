// The "FEDS" chunk writer: the effect type descriptions (a name and JSON text each), from code
// or from the manifest's "effects" key.
#pragma once

#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct EffectTypeSpec {
    std::string name;
    std::string description;  // JSON text; empty writes offset 0
};

// Appends a "FEDS" chunk: a version word 1, the count, then one record offset per type; each
// record is {name offset, description offset}, both into the string table.
void write_feds_chunk(DataFileWriter& file, const std::vector<EffectTypeSpec>& effects);

// The manifest's "effects": [{"name": "...", "description": {...} | "text": "..."}]: the
// description is written as the object's JSON text, or "text" as it stands (any text, for
// fixtures of damaged descriptions).
bool effects_from_manifest(const Manifest& manifest, std::vector<EffectTypeSpec>* out, std::string* error);
// The writer-table entry (no chunk without the key).
bool write_feds(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
