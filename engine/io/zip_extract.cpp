// Unpacking zip archives into the save area: the entry-name rule, the one extraction routine
// over an archive in memory, zip_unzip's immediate form and zip_unzip_async's background form
// (load on the request list, unpack and write on a job worker).
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/engine_limits.h"
#include "engine/core/errors.h"
#include "engine/core/file_write.h"
#include "engine/core/ibuffer.h"
#include "engine/core/job_manager.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_async.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/zip_archive.h"

namespace {

ZipLimits limits()
{
    const EngineLimits l = Limits_Get();
    return ZipLimits{uint64_t(l.zip_entry_bytes), uint64_t(l.zip_archive_bytes), uint64_t(l.zip_entries)};
}

constexpr size_t k_Chunk = 64 * 1024;

// Reads one entry in chunks; false (and nothing kept) past the cap or on a read error.
bool read_entry(zip_t* archive, zip_uint64_t index, uint64_t cap, std::vector<uint8_t>* out)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) return false;
    bool ok = true;
    std::vector<uint8_t> chunk(k_Chunk);
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (out->size() + uint64_t(got) > cap) {
            ok = false;
            break;
        }
        out->insert(out->end(), chunk.begin(), chunk.begin() + got);
    }
    zip_fclose(file);
    if (!ok) std::vector<uint8_t>().swap(*out);
    return ok;
}

bool is_symlink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t read_u64(const uint8_t* p) { return uint64_t(read_u32(p)) | uint64_t(read_u32(p + 4)) << 32; }

// The entry count an archive's end records declare (the zip64 record's when the plain one
// says 0xFFFF), or -1 when they cannot be found: read before the archive is opened, so that
// one with too many entries is refused without reading its whole directory.
int64_t declared_entries(const uint8_t* data, size_t size)
{
    if (size < 22) return -1;
    const size_t lowest = size > 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
    for (size_t at = size - 22 + 1; at-- > lowest;) {
        if (read_u32(data + at) != 0x06054b50) continue;
        const uint32_t entries = uint32_t(data[at + 10]) | uint32_t(data[at + 11]) << 8;
        if (entries != 0xFFFF) return entries;
        // The zip64 locator sits just before, and names where the zip64 record is.
        if (at < 20 || read_u32(data + at - 20) != 0x07064b50) return -1;
        const uint64_t record = read_u64(data + at - 20 + 8);
        if (size < 56 || record > size - 56 || read_u32(data + record) != 0x06064b50) return -1;
        return int64_t(std::min<uint64_t>(read_u64(data + record + 32), uint64_t(INT64_MAX)));
    }
    return -1;
}

// Loads the archive the way zip_unzip names it; the save-area path for messages.
bool load_archive(const char* archive, std::vector<uint8_t>* bytes, std::string* shown)
{
    SaveArea_ResolvePath(archive, shown);
    if (SaveArea_FileExists(archive)) return SaveArea_LoadFile(archive, bytes);
    if (BundleArea_FileExists(archive)) {
        BundleArea_ResolvePath(archive, shown);
        return BundleArea_LoadFile(archive, bytes);
    }
    return false;
}

std::string resolve_folder(const char* folder)
{
    std::string path;
    SaveArea_ResolvePath(folder, &path);
    return path;
}

// ---- the background form ----

struct UnzipJob {
    int32_t request_id = -1;
    std::string archive, folder;
    int32_t archive_buffer = -1;
    IBuffer* archive_memory = nullptr;  // held by its users count while a worker reads it
    int32_t status = 0;
};

void queue_done(int32_t id, int32_t status)
{
    Async_QueueEvent(DsMap_CreateFromPairs(2, "id", double(id), nullptr, "status", double(status), nullptr), 72);
}

void drop_archive_buffer(UnzipJob* job)
{
    if (job->archive_buffer < 0) return;
    if (IBuffer* buffer = Buffer_Get(job->archive_buffer))
        if (--buffer->m_users < 0) DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
    Buffer_Delete(job->archive_buffer);
    job->archive_buffer = -1;
    job->archive_memory = nullptr;
}

void fail(UnzipJob* job)
{
    drop_archive_buffer(job);
    queue_done(job->request_id, -1);
    delete job;
}

// Main thread: the archive buffer goes and the outcome is reported.
void finish(void* arg)
{
    auto* job = static_cast<UnzipJob*>(arg);
    drop_archive_buffer(job);
    queue_done(job->request_id, job->status);
    delete job;
}

void dropped(void* arg) { delete static_cast<UnzipJob*>(arg); }

// Writes what one unpacking hands on as one batch (see FileWriteBatch); false when any file
// could not be written.
class BatchSink {
public:
    void Take(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        if (SaveArea_WriteFileBatched(path.c_str(), bytes.data(), bytes.size(), m_batch)) return;
        DebugConsole().Output("UNZIP: Failed to write compressed file entry :o\n");
        m_ok = false;
    }
    bool Commit()
    {
        if (m_batch.Commit() != 0) {
            DebugConsole().Output("UNZIP: Failed to write compressed file entry :o\n");
            m_ok = false;
        }
        return m_ok;
    }

private:
    FileWriteBatch m_batch;
    bool m_ok = true;
};

// Worker: unpacks the archive buffer's bytes straight into the save area, then hands the end
// back to the main thread.
void extract_job(void* arg)
{
    auto* job = static_cast<UnzipJob*>(arg);
    BatchSink sink;
    const ZipScan scan = Zip_ExtractFromMemory(
        job->archive_memory->m_data, size_t(job->archive_memory->m_used), job->folder,
        [&sink](const std::string& path, std::vector<uint8_t>&& bytes) { sink.Take(path, bytes); }, job->archive);
    if (!scan.opened) {
        DebugConsole().Output("Unable to open %s for decompression\n", job->archive.c_str());
        job->status = -1;
    } else if (!scan.complete || scan.too_many) {
        job->status = -1;
    }
    if (!sink.Commit()) job->status = -1;
    Async_RunOnMainThread(finish, job, dropped);
}

// Main thread: the archive has been loaded (or not) into the job's buffer.
int32_t on_archive_loaded(HTTP_REQ_CONTEXT* request, void* user_data, int32_t*)
{
    auto* job = static_cast<UnzipJob*>(user_data);
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    job->request_id = r->m_id;
    IBuffer* buffer = Buffer_Get(job->archive_buffer);
    if (r->m_status != 1 || buffer == nullptr) {
        if (r->m_status != 1) DebugConsole().Output("Couldn't load zip file: %s\n", job->archive.c_str());
        if (buffer == nullptr)
            DebugConsole().Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", job->archive.c_str(),
                                  job->archive_buffer);
        fail(job);
        return 0;
    }
    ++buffer->m_users;
    job->archive_memory = buffer;
    JobManager* jobs = JobManager_Get();
    if (jobs == nullptr || !jobs->Initialised()) {
        extract_job(job);
    } else if (jobs->Submit(extract_job, job, -1, nullptr, 0, false) < 0) {
        DebugConsole().Output("Unable to start job to write files from zip %s\n", job->archive.c_str());
        fail(job);
    }
    return 0;
}

}  // namespace

ZipLimits Zip_SetLimits(ZipLimits next)
{
    const ZipLimits previous = limits();
    EngineLimits l = Limits_Get();
    l.zip_entry_bytes = int64_t(next.entry_bytes);
    l.zip_archive_bytes = int64_t(next.archive_bytes);
    l.zip_entries = int64_t(next.entries);
    Limits_Set(l);
    return previous;
}

bool Zip_IsEntryNameSafe(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            const size_t length = size_t(p - part);
            if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.')) return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

ZipScan Zip_ExtractFromMemory(const uint8_t* data, size_t size, const std::string& folder, const ZipEntrySink& take,
                              const std::string& shown)
{
    ZipScan scan;
    const ZipLimits caps = limits();
    const int64_t declared = declared_entries(data, size);
    if (declared >= 0 && uint64_t(declared) > caps.entries) {
        DebugConsole().Output("UNZIP: %s holds %lld entries, more than the %llu allowed; nothing was unpacked\n",
                              shown.c_str(), (long long)declared, (unsigned long long)caps.entries);
        scan.opened = true;
        scan.entries = declared;
        scan.too_many = true;
        return scan;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (source != nullptr) zip_source_free(source);
        return scan;
    }
    scan.opened = true;
    uint64_t total = 0;
    scan.entries = zip_get_num_entries(archive, 0);
    if (uint64_t(scan.entries) > caps.entries) {
        // Refused whole and at once: even tiny entries cost a file each.
        DebugConsole().Output("UNZIP: %s holds %lld entries, more than the %llu allowed; nothing was unpacked\n",
                              shown.c_str(), (long long)scan.entries, (unsigned long long)caps.entries);
        scan.too_many = true;
        zip_discard(archive);
        return scan;
    }
    for (zip_int64_t i = 0; i < scan.entries; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const std::string path = folder + "/" + (name != nullptr ? name : "");
        if (!Zip_IsEntryNameSafe(name)) {
            DebugConsole().Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", path.c_str());
            continue;
        }
        const size_t length = std::strlen(name);
        if (name[length - 1] == '/' || name[length - 1] == '\\') continue;  // a directory
        if (is_symlink(archive, zip_uint64_t(i))) {
            DebugConsole().Output("UNZIP: Link entry will be ignored: %s\n", path.c_str());
            continue;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
            stat.size == 0)
            continue;
        // The stated size decides nothing about memory: it may lie. Reading stops at the cap.
        const uint64_t cap = std::min(caps.entry_bytes, caps.archive_bytes - std::min(total, caps.archive_bytes));
        const bool claims_too_much = (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > cap;
        std::vector<uint8_t> bytes;
        if (claims_too_much || !read_entry(archive, zip_uint64_t(i), cap, &bytes)) {
            DebugConsole().Output("UNZIP: Entry too large or unreadable, ignored: %s\n", path.c_str());
            scan.complete = false;
            continue;
        }
        if (bytes.empty()) continue;
        total += bytes.size();
        take(path, std::move(bytes));
    }
    zip_discard(archive);
    return scan;
}

int32_t Zip_Unzip(const char* archive, const char* folder)
{
    std::vector<uint8_t> bytes;
    std::string shown;
    if (!load_archive(archive, &bytes, &shown)) {
        DebugConsole().Output("Unable to open %s for decompression\n", shown.empty() ? archive : shown.c_str());
        return 0;
    }
    BatchSink sink;
    const ZipScan scan = Zip_ExtractFromMemory(
        bytes.data(), bytes.size(), resolve_folder(folder),
        [&sink](const std::string& path, std::vector<uint8_t>&& data) { sink.Take(path, data); }, shown);
    sink.Commit();
    if (!scan.opened) {
        DebugConsole().Output("Unable to open %s for decompression\n", shown.c_str());
        return 0;
    }
    if (scan.too_many) return 0;
    return int32_t(scan.entries);
}

int32_t Zip_UnzipAsync(const char* archive, const char* folder)
{
    if (Buffer_AsyncGroupActive()) {
        RaiseError("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    auto* job = new UnzipJob();
    job->archive = archive;
    job->folder = resolve_folder(folder);
    job->archive_buffer = Buffer_Create(0, int32_t(BufferType::Grow), 1);
    const int32_t id = job->archive_buffer >= 0 ? Buffer_LoadAsync(job->archive_buffer, archive, 0, -1,
                                                                    on_archive_loaded, job, nullptr, false, nullptr, dropped)
                                                : -1;
    if (id < 0) {
        if (job->archive_buffer >= 0) Buffer_Delete(job->archive_buffer);
        delete job;
        return -1;
    }
    job->request_id = id;
    return id;
}
