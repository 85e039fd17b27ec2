// The async request list, its lock and id counter, queued events, and the once-a-frame
// delivery that runs every callback and script event outside the locks.
#include "engine/io/async_requests.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/core/rvalue.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"

namespace {

std::recursive_mutex& http_mutex()
{
    static std::recursive_mutex mutex;  // "HttpMutex"
    return mutex;
}

// The list and the id counter; changed only under "HttpMutex".
HTTP_REQ_CONTEXT* g_head = nullptr;
int32_t g_next_id = 0;
int32_t g_async_load = -1;

// Unlinks request from the list when it is there. Hold the lock.
void unlink(HTTP_REQ_CONTEXT* request)
{
    for (HTTP_REQ_CONTEXT** link = &g_head; *link != nullptr; link = &(*link)->m_next) {
        if (*link == request) {
            *link = request->m_next;
            request->m_next = nullptr;
            return;
        }
    }
}

// Destroys a map the delivery made or received, if it still exists.
void destroy_map(int32_t index)
{
    if (index < 0) return;
    DsLock lock;
    if (DsMaps().At(index) != nullptr) DsMap_Destroy(index);
}

// An event's map, destroyed after the event unless a script destroyed it already (its slot
// may then hold a new map of the game's, which stays).
class EventMap {
public:
    void Set(int32_t index)
    {
        DsLock lock;
        m_index = index;
        if (CDS_Map* map = DsMaps().At(index)) m_serial = map->m_serial;
    }
    int32_t Index() const { return m_index; }
    ~EventMap()
    {
        if (m_serial == 0) return;
        DsLock lock;
        CDS_Map* map = DsMaps().At(m_index);
        if (map != nullptr && map->m_serial == m_serial) DsMap_Destroy(m_index);
    }

private:
    int32_t m_index = -1;
    uint64_t m_serial = 0;
};

// `async_load` holds a map for the length of one event, then -1 again.
class AsyncLoadScope {
public:
    explicit AsyncLoadScope(int32_t map) { g_async_load = map; }
    ~AsyncLoadScope() { g_async_load = -1; }
    AsyncLoadScope(const AsyncLoadScope&) = delete;
    AsyncLoadScope& operator=(const AsyncLoadScope&) = delete;
};

// One thing the delivery found: the progress of a receiving request, or a complete request
// unlinked from the list (then it belongs to the delivery).
struct Found {
    HTTP_REQ_CONTEXT* complete = nullptr;
    int32_t id = -1;
    std::string url;
    int32_t content_length = -1;
    int32_t received = 0;
};

// Puts back, at the head of the list and in their order, the complete requests that a
// throwing event left undelivered.
class PutBack {
public:
    explicit PutBack(std::vector<Found>& found) : m_found(found) {}
    ~PutBack()
    {
        HttpLock lock;
        for (size_t i = m_found.size(); i-- > m_next;) {
            HTTP_REQ_CONTEXT* r = m_found[i].complete;
            if (r == nullptr) continue;
            r->m_next = g_head;
            g_head = r;
        }
    }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;
    // The next item is taken: it is no longer put back.
    Found& Take() { return m_found[m_next++]; }
    bool Done() const { return m_next >= m_found.size(); }

private:
    std::vector<Found>& m_found;
    size_t m_next = 0;
};

void deliver_progress(const Found& f, AsyncPerformFn perform)
{
    EventMap map;
    map.Set(DsMap_CreateFromPairs(0));
    DsMap_AddReal(map.Index(), "id", f.id);
    DsMap_AddReal(map.Index(), "status", 1);
    DsMap_AddString(map.Index(), "url", f.url.c_str());
    DsMap_AddReal(map.Index(), "contentLength", f.content_length);
    DsMap_AddReal(map.Index(), "sizeDownloaded", f.received);
    AsyncLoadScope scope(map.Index());
    perform(62);
}

// Asks a complete request for its event, delivers it, then (also when the event throws)
// destroys its map, cleans up and destroys the request.
void deliver_complete(HTTP_REQ_CONTEXT* request, AsyncPerformFn perform)
{
    struct Finish {
        HTTP_REQ_CONTEXT* request;
        ~Finish()
        {
            g_async_load = -1;
            if (request->m_cleanup != nullptr) request->m_cleanup(request);
            delete request;
        }
    } finish{request};
    EventMap map;  // destroyed before the cleanup runs
    g_async_load = -1;
    int32_t number = 0;
    if (request->m_process != nullptr) {
        int32_t index = -1;
        number = request->m_process(request, request->m_user_data, &index);
        map.Set(index);
    }
    if (number >= 60) {
        AsyncLoadScope scope(map.Index());
        perform(number);
    }
}

}  // namespace

HttpLock::HttpLock() { http_mutex().lock(); }
HttpLock::~HttpLock() { http_mutex().unlock(); }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t size, HttpProcessFn process, HttpCleanupFn cleanup,
                                   void* user_data, bool append, int32_t state)
    : m_user_data(user_data), m_process(process), m_cleanup(cleanup), m_state(state)
{
    HttpLock http;
    DsLock ds;
    if (size > 0) {
        // A manager block, so that an HTTP body can grow where it lies and become the result
        // text without a copy.
        m_data = static_cast<uint8_t*>(MemoryManager_Alloc(uint64_t(size), __FILE__, __LINE__, false));
        std::memset(m_data, 0xFF, size_t(size));
    }
    m_capacity = size > 0 ? size : 0;
    if (url != nullptr) {
        m_url = new char[std::strlen(url) + 1];
        std::strcpy(m_url, url);
    }
    m_id = g_next_id++;
    m_response_headers = DsMap_AllocSlot(new CDS_Map());
    HTTP_REQ_CONTEXT** link = &g_head;
    if (append)
        while (*link != nullptr) link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    HttpLock http;
    MemoryManager_Free(m_data);
    delete[] m_url;
    destroy_map(m_response_headers);
}

int32_t Async_QueueEvent(int32_t map_index, int32_t event_number)
{
    return Async_QueueEventWithBuffer(map_index, -1, event_number);
}

int32_t Async_QueueEventWithBuffer(int32_t map_index, int32_t buffer_index, int32_t event_number)
{
    return Async_QueueEventTracked(map_index, buffer_index, event_number, nullptr, 0);
}

int32_t Async_QueueEventTracked(int32_t map_index, int32_t buffer_index, int32_t event_number,
                                void (*done)(uint64_t tag), uint64_t tag)
{
    auto* record = new AsyncEventRecord{map_index, event_number, buffer_index, done, tag};
    // Complete from the start: the delivery may find and free it as soon as it is linked, so
    // its id is read before the lock lets the delivery in.
    HttpLock lock;
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, AsyncEvent_Cleanup, record, true,
                                         k_HttpComplete);
    return request->m_id;
}

namespace {

struct MainWork {
    AsyncMainWork work;
    void* arg;
    AsyncMainWork dropped;
};

int32_t main_work_process(HTTP_REQ_CONTEXT* request, void* user_data, int32_t*)
{
    auto* item = static_cast<MainWork*>(user_data);
    request->m_user_data = nullptr;  // ran: nothing left to drop
    const MainWork copy = *item;
    delete item;
    copy.work(copy.arg);
    return 0;
}

void main_work_cleanup(HTTP_REQ_CONTEXT* request)
{
    auto* item = static_cast<MainWork*>(request->m_user_data);
    if (item == nullptr) return;
    if (item->dropped != nullptr) item->dropped(item->arg);
    delete item;
    request->m_user_data = nullptr;
}

}  // namespace

int32_t Async_RunOnMainThread(AsyncMainWork work, void* arg, AsyncMainWork dropped)
{
    auto* item = new MainWork{work, arg, dropped};
    HttpLock lock;  // the delivery may free the request once it is linked: read its id first
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, main_work_process, main_work_cleanup, item, true, k_HttpComplete);
    return request->m_id;
}

int32_t Async_NextRequestId()
{
    HttpLock lock;
    return g_next_id;
}

const int32_t* Async_NextRequestIdAddress() { return &g_next_id; }

void Http_RemoveRequest(HTTP_REQ_CONTEXT* request)
{
    {
        HttpLock lock;
        unlink(request);
    }
    delete request;
}

int32_t Async_PendingCount()
{
    HttpLock lock;
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->m_next) ++n;
    return n;
}

int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT*, void* user_data, int32_t* map_index)
{
    auto* record = static_cast<AsyncEventRecord*>(user_data);
    // The delivery owns the map from here on.
    *map_index = record->map_index;
    record->map_index = -1;
    return record->event_number;
}

void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request)
{
    auto* record = static_cast<AsyncEventRecord*>(request->m_user_data);
    if (record == nullptr) return;
    // A map never handed to the delivery (a request freed at shutdown) goes with the record.
    destroy_map(record->map_index);
    if (record->buffer_index >= 0) Buffer_Delete(record->buffer_index);
    if (record->done != nullptr) record->done(record->tag);
    delete record;
    request->m_user_data = nullptr;
}

int32_t Async_Load() { return g_async_load; }

void Async_DeliverRequests(AsyncPerformFn perform)
{
    // The per-frame work first. Only the main thread unlinks or destroys requests, so the
    // ones noted here live until their callbacks have run.
    std::vector<HTTP_REQ_CONTEXT*> work;
    {
        HttpLock lock;
        for (HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->m_next)
            if (r->m_active && r->m_per_frame != nullptr) work.push_back(r);
    }
    for (HTTP_REQ_CONTEXT* r : work) r->m_per_frame(r);

    // Under both locks: note what receiving requests have and unlink the complete ones.
    std::vector<Found> found;
    {
        HttpLock http;
        DsLock ds;
        for (HTTP_REQ_CONTEXT** link = &g_head; *link != nullptr;) {
            HTTP_REQ_CONTEXT* r = *link;
            const int32_t state = r->m_active ? r->m_state.load() : 0;
            if (state == k_HttpComplete) {
                *link = r->m_next;
                r->m_next = nullptr;
                found.push_back(Found{r, -1, {}, -1, 0});
                continue;
            }
            if (state == k_HttpReceiving && r->m_process != nullptr)
                found.push_back(Found{nullptr, r->m_id, r->m_url != nullptr ? r->m_url : "", r->m_content_length.load(),
                                      r->m_received.load()});
            link = &r->m_next;
        }
    }

    // Outside the locks, in list order.
    PutBack pending(found);
    while (!pending.Done()) {
        Found& f = pending.Take();
        if (f.complete != nullptr) deliver_complete(f.complete, perform);
        else deliver_progress(f, perform);
    }
}

void Async_FreeAll()
{
    HTTP_REQ_CONTEXT* list = nullptr;
    {
        HttpLock lock;
        list = g_head;
        g_head = nullptr;
    }
    while (list != nullptr) {
        HTTP_REQ_CONTEXT* next = list->m_next;
        if (list->m_cleanup != nullptr) list->m_cleanup(list);
        delete list;
        list = next;
    }
    g_async_load = -1;
}
