// The "TMLN" chunk writer: timelines with their moments, from code or from the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct TimelineMomentSpec {
    int32_t step = 0;
    int32_t code = -1;  // the compiled function row the moment runs; -1 a moment without code
};

struct TimelineSpec {
    bool present = true;  // false leaves the slot empty (offset 0)
    std::string name;
    std::vector<TimelineMomentSpec> moments;  // ascending steps
};

// Appends a "TMLN" chunk: {count, record offsets}, each record {name, moment count, (step,
// event record) pairs}, each event record one action whose code field is the moment's row.
void write_timeline_chunk(DataFileWriter& file, const std::vector<TimelineSpec>& timelines);

// The manifest's "timelines": [{"index", "name", "moments": [{"step", "function"}]}], each
// function a compiled function of the table (a script, object event or room code row).
// Gaps in the indices are empty slots; moments are sorted by step and a step may appear once.
bool timelines_from_manifest(const Manifest& manifest, std::vector<TimelineSpec>* out, std::string* error);
// The writer-table entry (no chunk without timelines).
bool write_tmln(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
