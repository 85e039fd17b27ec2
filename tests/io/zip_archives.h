// Zip archives for tests, made and read with libzip directly: an archive's bytes from a list of
// entries, and an archive file's entries as libzip reads them back (consistency checked).
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

namespace ziptest {

using Entries = std::map<std::string, std::string>;

struct ArchiveEntry {
    std::string name;  // ending in "/": a directory entry
    std::string bytes;
    bool link = false;  // a symlink entry (Unix attributes)
};

inline std::string MakeArchive(const std::vector<ArchiveEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    zip_source_keep(memory);
    for (const ArchiveEntry& e : entries) {
        const bool directory = !e.name.empty() && e.name.back() == '/';
        zip_int64_t index = -1;
        if (directory) {
            index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* bytes = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
            index = zip_file_add(archive, e.name.c_str(), bytes, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(bytes);
        }
        if (e.link && index >= 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    std::string out;
    if (zip_close(archive) == 0 && zip_source_open(memory) == 0) {
        zip_source_seek(memory, 0, SEEK_END);
        out.resize(size_t(zip_source_tell(memory)));
        zip_source_seek(memory, 0, SEEK_SET);
        zip_source_read(memory, out.data(), out.size());
        zip_source_close(memory);
    }
    zip_source_free(memory);
    zip_error_fini(&error);
    return out;
}

// Empty when the file is missing or not a consistent archive.
inline Entries ReadArchive(const std::string& path)
{
    Entries out;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        std::string bytes(size_t(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (zip_fread(file, bytes.data(), bytes.size()) != zip_int64_t(bytes.size())) bytes = "<short read>";
        zip_fclose(file);
        out[stat.name] = bytes;
    }
    zip_discard(archive);
    return out;
}

}  // namespace ziptest
