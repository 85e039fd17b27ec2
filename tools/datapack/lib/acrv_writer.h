// The "ACRV" chunk writer: animation curves with their channels and points, from code or from
// the manifest's "curves".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;

namespace datapack {

class DataFileWriter;
struct Manifest;

struct CurvePointSpec {
    // position, value, in-handle x and y, out-handle x and y
    float values[6] = {0, 0, 0, 0, 0, 0};
};

struct CurveChannelSpec {
    std::string name;
    int32_t type = 0;  // 0 linear, 1 catmull-rom, 2 bezier
    int32_t iterations = 16;
    std::vector<CurvePointSpec> points;
};

struct CurveSpec {
    bool present = true;  // false writes a zero entry (no curve)
    std::string name;
    std::vector<CurveChannelSpec> channels;
};

// Appends an "ACRV" chunk: {0, count, curve offsets}; each curve {name, 0, channel count,
// channel records {name, type, iterations, point count, six floats per point}}.
void write_curve_chunk(DataFileWriter& file, const std::vector<CurveSpec>& curves);

// The manifest's "curves": [{"index", "name", "channels": [{"name", "type" ("linear",
// "catmull-rom", "bezier"), "iterations", "points": [[x, y] or [x, y, in x, in y, out x, out
// y], ...]}]}]. A gap in the indices is a named placeholder curve without channels.
bool curves_from_manifest(const Manifest& manifest, std::vector<CurveSpec>* out, std::string* error);
// One channel of a curve entry ({"name", "type", "iterations", "points"}); "" when fine.
std::string curve_channel_from_json(json_object* o, const std::string& where, CurveChannelSpec* channel);
// The writer-table entry (no chunk without curves).
bool write_acrv(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
