// Writing the general chunk ("GEN8") in the layout of any header version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/datafile/format/chunk_format.h"

namespace datapack {

class DataFileWriter;

struct GeneralInfo {
    uint8_t quiet = 0;
    uint8_t version = datafile::k_written_bytecode_version;
    std::string config_name = "Default"; // empty writes offset 0
    uint32_t instance_id_counter = 100000;
    uint32_t saved_id_counter = 0;
    uint32_t game_id = 0;
    uint32_t reserved_words[4] = {};
    std::string project_name;
    uint32_t window_width = 1280;
    uint32_t window_height = 720;
    uint32_t info_flags = datafile::gen::k_flag_show_cursor;
    std::string display_name;
    uint64_t field_68 = 0;
    int64_t target_flags = 0;
    uint32_t field_78 = 0;
    uint32_t field_7c = 0;
    std::vector<int32_t> room_order;
    float game_speed = 60.0f;
};

// Appends a general chunk (tag "GEN8", or another header tag) laid out for info.version.
void write_general_chunk(DataFileWriter& file, const GeneralInfo& info, const char* tag = "GEN8");

} // namespace datapack
