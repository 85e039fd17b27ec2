// The one table of chunk writers datapack runs, in file order, to build a data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

// Appends one chunk (or none) for the manifest; false with a message on bad content.
using ChunkWriterFn = bool (*)(const Manifest& manifest, DataFileWriter& file, std::string* error);

struct ChunkWriter {
    const char* tag;
    ChunkWriterFn write;
};

// Every writer in file order. A new chunk kind adds its row here; "TPAG" must come before
// "TXTR" because the texture reader rewrites the page entries it kept.
const std::vector<ChunkWriter>& chunk_writers();

// Runs every writer; the string table goes last.
bool build_data_file(const Manifest& manifest, std::vector<uint8_t>* out, std::string* error);

// Writers of the container's own chunks, usable on their own by tests.
bool write_gen8(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_glob(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_scpt(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_empty(const char* tag, DataFileWriter& file);

} // namespace datapack
