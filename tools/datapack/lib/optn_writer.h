// Writing the game options chunk ("OPTN") in its newer (flags word) or older (one field per
// switch) layout, from the manifest's "options" object or from code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct json_object;

namespace datapack {

class DataFileWriter;
struct Manifest;

struct OptionsInfo {
    bool new_layout = true;
    int32_t layout_version = 2;  // newer layout only; the engine reads version 2
    // Flag bits as the newer layout numbers them; the older layout writes each as its field.
    uint64_t flags = (uint64_t(1) << 4) | (uint64_t(1) << 9) | (uint64_t(1) << 29);
    int32_t value_10 = 100;
    uint32_t window_colour = 0xFFFFFF;
    int32_t value_24 = 0;
    int32_t value_28 = 0;
    int32_t value_38 = 255;
    std::vector<std::pair<std::string, std::string>> constants;  // name, value text
};

// Flag-bit names the manifest may use, with their bits (newer layout numbering).
struct OptionFlagName {
    const char* name;
    int bit;
};
const std::vector<OptionFlagName>& option_flag_names();

// Appends an "OPTN" chunk for info.
void write_options_chunk(DataFileWriter& file, const OptionsInfo& info);

// Reads the manifest's "options" object: "layout" ("new" or "old"), "version", the flag
// names as booleans, "window_colour", and "constants" (an object of name to text).
bool options_from_json(json_object* options, OptionsInfo* out, std::string* error);

// The writer-table entry: an "OPTN" chunk when the manifest has "options", else none.
bool write_optn(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack
