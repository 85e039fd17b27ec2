// Building zip archives: the QJZipFile script object and its background save (source files
// loaded on the request list, the archive built by libzip on a job worker, written on the main
// thread, one async event 72 {"id", "status"} at the end).
#include <zip.h>

#include <cstring>

#include "engine/core/console.h"
#include "engine/core/ibuffer.h"
#include "engine/core/job_manager.h"
#include "engine/core/object_services.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_async.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"
#include "engine/io/zip_archive.h"

namespace {

void release_buffer(int32_t& index)
{
    if (index < 0) return;
    if (IBuffer* buffer = Buffer_Get(index))
        if (--buffer->m_users < 0) DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
    Buffer_Delete(index);
    index = -1;
}

void release_entry_buffers(QJZipFile* zip)
{
    for (QJZipFile::Entry& e : zip->m_entries) release_buffer(e.buffer);
}

// The end of a save, whatever its outcome: the event, the buffers, the object free again.
void finish(QJZipFile* zip)
{
    Async_QueueEvent(DsMap_CreateFromPairs(2, "id", double(zip->m_async_id), nullptr, "status",
                                           double(zip->m_status), nullptr),
                     72);
    release_entry_buffers(zip);
    release_buffer(zip->m_archive_buffer);
    std::vector<uint8_t>().swap(zip->m_built);
    zip->m_entry_memory.clear();
    zip->m_saving = false;
    GC_UnregisterObject(zip);
}

int32_t on_saved(HTTP_REQ_CONTEXT* request, void* user_data, int32_t*)
{
    auto* zip = static_cast<QJZipFile*>(user_data);
    if (static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request)->m_status != 1) {
        DebugConsole().Output("Couldn't write file: %s\n", zip->m_output.c_str());
        zip->m_status = -1;
    }
    finish(zip);
    return 0;
}

// Main thread: the built archive goes into the archive buffer and is saved.
void write_job(void* arg)
{
    auto* zip = static_cast<QJZipFile*>(arg);
    release_entry_buffers(zip);
    IBuffer* archive = Buffer_Get(zip->m_archive_buffer);
    if (zip->m_status != 0 || archive == nullptr) {
        if (archive == nullptr) DebugConsole().Output("Couldn't save buffers for zip: %s\n", zip->m_output.c_str());
        zip->m_status = -1;
        finish(zip);
        return;
    }
    IBuffer_CopyBytes(archive, zip->m_built.data(), int32_t(zip->m_built.size()), 0, -1, 0, true, false, false);
    std::vector<uint8_t>().swap(zip->m_built);
    if (Buffer_SaveAsync(zip->m_archive_buffer, zip->m_output.c_str(), 0, -1, on_saved, zip, &zip->m_option, false,
                         nullptr) < 0) {
        zip->m_status = -1;
        finish(zip);
    }
}

// Reads the finished archive out of libzip's in-memory source.
bool read_source(zip_source_t* source, std::vector<uint8_t>* out)
{
    if (zip_source_open(source) != 0) return false;
    bool ok = zip_source_seek(source, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(source) : -1;
    ok = ok && size >= 0 && size <= INT32_MAX && zip_source_seek(source, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(size_t(size));
        ok = size == 0 || zip_source_read(source, out->data(), zip_uint64_t(size)) == size;
    }
    zip_source_close(source);
    return ok;
}

// Worker: builds the archive from the entry buffers, which their users counts hold.
void build_job(void* arg)
{
    auto* zip = static_cast<QJZipFile*>(arg);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = memory != nullptr ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        DebugConsole().Output("Couldn't start creation of zip: %s\n", zip->m_output.c_str());
        if (memory != nullptr) zip_source_free(memory);
        zip->m_status = -1;
    } else {
        zip_source_keep(memory);
        for (const QJZipFile::Entry& e : zip->m_entries) {
            IBuffer* buffer = zip->m_entry_memory[size_t(&e - zip->m_entries.data())];
            if (buffer == nullptr) continue;
            zip_source_t* bytes = zip_source_buffer(archive, buffer->m_data, zip_uint64_t(buffer->m_used), 0);
            if (bytes == nullptr) continue;
            if (zip_file_add(archive, e.name.c_str(), bytes, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
                zip_source_free(bytes);
        }
        if (zip_close(archive) != 0) {
            DebugConsole().Output("Couldn't finish creation of zip: %s\n", zip->m_output.c_str());
            zip_discard(archive);
            zip->m_status = -1;
        } else if (!read_source(memory, &zip->m_built)) {
            DebugConsole().Output("Couldn't finish creation of zip: %s\n", zip->m_output.c_str());
            zip->m_status = -1;
        }
        zip_source_free(memory);
    }
    Async_RunOnMainThread(write_job, zip, nullptr);
}

// Main thread, as each source load completes; the last one starts the build.
int32_t on_source_loaded(HTTP_REQ_CONTEXT* request, void* user_data, int32_t*)
{
    auto* zip = static_cast<QJZipFile*>(user_data);
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    const AsyncSaveLoadNode* node = r->m_nodes;
    if (node == nullptr) {
        DebugConsole().Output("Couldn't load file <unknown> to add to zip\n");
        zip->m_status = -1;
    } else if (r->m_status != 1) {
        DebugConsole().Output("Couldn't load file: %s to add to zip: %s\n", node->name.c_str(), zip->m_output.c_str());
        zip->m_status = -1;
    } else if (Buffer_Get(node->buffer_index) == nullptr) {
        DebugConsole().Output("Couldn't load file: %s, as buffer %d no longer exists\n", node->name.c_str(),
                              node->buffer_index);
        zip->m_status = -1;
    }
    if (zip->m_pending_loads.fetch_sub(1) != 1) return 0;
    if (zip->m_status != 0) {
        finish(zip);
        return 0;
    }
    // The worker reads the entry buffers (held by their users counts since the save began).
    zip->m_entry_memory.assign(zip->m_entries.size(), nullptr);
    for (size_t i = 0; i < zip->m_entries.size(); ++i) zip->m_entry_memory[i] = Buffer_Get(zip->m_entries[i].buffer);
    JobManager* jobs = JobManager_Get();
    if (jobs == nullptr || !jobs->Initialised()) build_job(zip);
    else if (jobs->Submit(build_job, zip, -1, nullptr, 0, false) < 0) {
        DebugConsole().Output("Unable to start job to write zip file %s\n", zip->m_output.c_str());
        zip->m_status = -1;
        finish(zip);
    }
    return 0;
}

}  // namespace

QJZipFile::QJZipFile() : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset))
{
    m_kind = static_cast<int32_t>(ObjectKind::ZipFile);
    Register();
    Services().init_plain_struct(this);
    m_class_name = "QJZipFile";
}

void QJZipFile::DeleteThis(int flag)
{
    release_entry_buffers(this);
    release_buffer(m_archive_buffer);
    m_entries.clear();
    m_output.clear();
    QJObjectBase::DeleteThis(flag);
}

void QJZipFile::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void QJZipFile::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

QJZipFile* Zip_FromValue(const RValue* value)
{
    if (!value->Is(RValueKind::Object) || value->obj == nullptr) return nullptr;
    if (value->obj->m_kind != static_cast<int32_t>(ObjectKind::ZipFile)) return nullptr;
    return static_cast<QJZipFile*>(value->obj);
}

int32_t Zip_StartSave(QJZipFile* zip, const char* output)
{
    zip->m_option = 0;
    zip->m_status = 0;
    AddToGlobalContainer(zip);
    zip->m_output = output;
    zip->m_saving = true;
    zip->m_archive_buffer = Buffer_Create(0, int32_t(BufferType::Grow), 1);
    if (IBuffer* archive = Buffer_Get(zip->m_archive_buffer)) ++archive->m_users;
    release_entry_buffers(zip);
    zip->m_async_id = -1;
    zip->m_pending_loads = int32_t(zip->m_entries.size());
    bool started = false;
    for (QJZipFile::Entry& e : zip->m_entries) {
        e.buffer = Buffer_Create(0, int32_t(BufferType::Grow), 1);
        const int32_t id = e.buffer >= 0 ? Buffer_LoadAsync(e.buffer, e.source.c_str(), 0, -1, on_source_loaded, zip,
                                                             &zip->m_option, false, nullptr)
                                         : -1;
        if (id < 0) {
            --zip->m_pending_loads;
            if (e.buffer >= 0) Buffer_Delete(e.buffer);
            e.buffer = -1;
            continue;
        }
        // The entry buffer is held for the whole save, not only while its load is pending.
        ++Buffer_Get(e.buffer)->m_users;
        if (!started) zip->m_async_id = id;
        started = true;
    }
    if (started) return zip->m_async_id;
    zip->m_saving = false;
    release_buffer(zip->m_archive_buffer);
    GC_UnregisterObject(zip);
    return -1;
}
