// The "EXTN" chunk writer: extension packages with their library files, declared functions
// and options, from code or from the manifest's "extensions" key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct ExtensionFunctionSpec {
    std::string name, external;
    int32_t id = 0, kind = 12, return_type = 2;
    std::vector<int32_t> args;  // 1 text, 2 number
};
struct ExtensionFileSpec {
    std::string name, init, final;
    int32_t kind = 1;
    std::vector<ExtensionFunctionSpec> functions;
};
struct ExtensionOptionSpec {
    std::string name, value;  // the value as plain text; the chunk stores it in Base64
    int32_t kind = 2;         // 0 boolean, 1 number, 2 string
};
struct ExtensionSpec {
    std::string internal_name, name, version;
    std::vector<ExtensionFileSpec> files;
    std::vector<ExtensionOptionSpec> options;
};

// Base64 with the standard alphabet and "=" padding.
std::string base64_text(const std::string& bytes);

// Appends an "EXTN" chunk: the package count and records; each package {internal name, name,
// version, a fourth text, file list, option list}; files {name, finalisation, initialisation,
// kind, functions}; functions {name, id, kind, return type, external name, argument types};
// options {name, Base64 value, kind}.
void write_extn_chunk(DataFileWriter& file, const std::vector<ExtensionSpec>& packages);

// The manifest's "extensions": [{"name", "internal_name" (default the name), "version",
// "files": [{"name", "init", "final", "kind", "functions": [{"name", "external" (default the
// name), "id", "kind", "return", "args": [types]}]}], "options": [{"name", "value", "kind"}]}].
bool extensions_from_manifest(const Manifest& manifest, std::vector<ExtensionSpec>* out, std::string* error);
// The writer-table entry (no chunk without the key).
bool write_extn(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
