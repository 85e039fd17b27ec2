// Zip archives: unpacking into a folder of the save area (at once or in the background) and
// building archives from files (QJZipFile, saved in the background). Archives are read and
// written by libzip over memory; every file passes the file sandbox.
//
// Unpacking trusts nothing in the archive: an entry whose name is absolute or has a "." or ".."
// component (slash and backslash both separate) is refused, symlink and directory entries are
// skipped, and entries are read in chunks under a per-entry and a per-archive cap, so a small
// archive that claims huge entries allocates nothing large.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/qj_object.h"

class IBuffer;

// ---- unpacking ----
struct ZipLimits {
    uint64_t entry_bytes;    // the most one entry may unpack to
    uint64_t archive_bytes;  // the most all entries of one archive may unpack to
    uint64_t entries = 65536;  // the most entries an archive may have; past it nothing is unpacked
};
// 256 MiB per entry, 1 GiB per archive, 65536 entries.
constexpr ZipLimits k_ZipDefaultLimits{uint64_t(256) << 20, uint64_t(1) << 30, 65536};
// Sets the caps (the zip bounds of engine/core/engine_limits.h); answers the previous ones.
ZipLimits Zip_SetLimits(ZipLimits limits);

// An entry name that stays inside the folder it is unpacked into.
bool Zip_IsEntryNameSafe(const char* name);

// What one unpacking found: the entries in the archive, and whether every accepted entry was
// read whole (false after a cap or a read error).
struct ZipScan {
    bool opened = false;
    int64_t entries = 0;
    bool complete = true;
    bool too_many = false;  // more entries than the bound: none was looked at
};
// Unpacks an archive held in memory: each accepted, non-empty entry is read and handed to
// take(full path = folder + "/" + name, bytes). Refused and skipped entries print their line
// on the debug console; an archive with more entries than the bound prints
// "UNZIP: <archive> holds N entries, more than the M allowed; nothing was unpacked" (shown
// names the archive) and hands on nothing. Any thread.
using ZipEntrySink = std::function<void(const std::string& path, std::vector<uint8_t>&& bytes)>;
ZipScan Zip_ExtractFromMemory(const uint8_t* data, size_t size, const std::string& folder, const ZipEntrySink& take,
                              const std::string& shown = "the archive");

// The name of the archive to read: the save area's file when it exists, else the program
// area's when that exists, else the save area's name. The folder is always in the save area.
// Both answer the number of entries (0 when the archive cannot be opened or has too many
// entries) or the id of the background load (-1 refused); the background form ends in one
// async event 72 {"id", "status"}. The files are written crash-consistently as one batch: each
// beside its target, one flush, then the renames and one flush of each directory.
int32_t Zip_Unzip(const char* archive, const char* folder);
int32_t Zip_UnzipAsync(const char* archive, const char* folder);

// ---- building ----
class QJZipFile : public QJObjectBase {
public:
    QJZipFile();
    void DeleteThis(int flag) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    struct Entry {
        std::string name;    // inside the archive
        std::string source;  // the file it is read from
        int32_t level = 0;   // kept; the archive uses libzip's default compression
        int32_t buffer = -1;
    };
    int32_t m_async_id = -1;
    int32_t m_level = 0;
    std::atomic<int32_t> m_pending_loads{0};
    std::atomic<bool> m_saving{false};
    std::string m_output;
    int32_t m_archive_buffer = -1;
    int32_t m_status = 0;
    int64_t m_option = 0;
    std::vector<Entry> m_entries;
    std::vector<IBuffer*> m_entry_memory;  // the entries' buffers while the build job reads them
    std::vector<uint8_t> m_built;          // the archive the build job made, until it is written
};

// The zip object a value holds, or null.
QJZipFile* Zip_FromValue(const RValue* value);
// Starts a save (the checks and messages of zip_save are the caller's): the async id, or -1
// when no source load could start.
int32_t Zip_StartSave(QJZipFile* zip, const char* output);

// Supplies the five zip rows of the file group.
void Zip_SupplyBuiltins();
