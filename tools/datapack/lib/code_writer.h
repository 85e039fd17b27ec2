// The interpreted-code chunks "CODE", "VARI" and "FUNC" of a data file: empty unless the
// manifest gives some function a bytecode listing.
#pragma once

#include <string>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

bool write_code_chunks_code(const Manifest& m, DataFileWriter& f, std::string* error);
bool write_code_chunks_vari(const Manifest& m, DataFileWriter& f, std::string* error);
bool write_code_chunks_func(const Manifest& m, DataFileWriter& f, std::string* error);

} // namespace datapack
