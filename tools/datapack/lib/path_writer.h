// The "PATH" chunk writer: paths with their control points, from code or from the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct PathPointSpec {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 100.0f;
};

struct PathSpec {
    bool present = true;  // false leaves the slot empty (offset 0)
    std::string name;
    int32_t kind = 0;  // 1 smooth
    bool closed = false;
    int32_t precision = 4;
    std::vector<PathPointSpec> points;
};

// Appends a "PATH" chunk: {count, record offsets}, each record {name, kind, closed, precision,
// point count, points {x, y, speed}}.
void write_path_chunk(DataFileWriter& file, const std::vector<PathSpec>& paths);

// The manifest's "paths": [{"index", "name", "kind", "closed", "precision",
// "points": [{"x", "y", "speed"}]}]; gaps in the indices are empty slots.
bool paths_from_manifest(const Manifest& manifest, std::vector<PathSpec>* out, std::string* error);
// The writer-table entry (no chunk without paths).
bool write_path(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
