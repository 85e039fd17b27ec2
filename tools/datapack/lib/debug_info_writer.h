// The debug-info file (".qjdebug") beside a data file whose manifest gives bytecode: the line
// maps and source texts of the bytecode functions and the names of instance creation code
// (layout in engine/datafile/format/debug_info_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

struct Manifest;

// The file's bytes; empty (and true) when no function is bytecode.
bool build_debug_info_file(const Manifest& m, std::vector<uint8_t>* out, std::string* error);
// Writes it beside the data file at data_path; without bytecode, removes one an earlier build
// left there.
bool write_debug_info_file(const Manifest& m, const std::string& data_path, std::string* error);

} // namespace datapack
