// The async request list: every result that reaches scripts in the background (HTTP requests,
// asynchronous dialogs, buffer saves and loads, and plain queued events) is a request in one
// list guarded by "HttpMutex". Once per frame the delivery hands each complete request's map
// to the async event of its number, with `async_load` set to the map.
//
// Locks: "HttpMutex" is always taken before "DsMutex", never the other way round. Any thread
// may create requests and queue events. The delivery runs on the main thread: under both
// locks it runs nothing but the walk that unlinks the complete requests into a list of its
// own (and notes the progress of receiving ones); it then releases the locks and, outside
// them, runs the callbacks and the script events in list order. So a script event never runs
// holding a lock, a handler that throws leaves the list usable (the requests not yet
// delivered go back to the head of the list for the next frame), and an event queued while
// the delivery runs waits for the next frame.
#pragma once

#include <atomic>
#include <cstdint>

// What a request is doing; only receiving and complete mean something to the delivery.
enum HttpRequestState : int32_t {
    k_HttpCreated = 1,
    k_HttpReceiving = 3,
    k_HttpOpened = 5,
    k_HttpPostOpened = 6,
    k_HttpComplete = 7,
    k_HttpPostWaiting = 8,
    k_HttpGetWaiting = 9,
    k_HttpFullWaiting = 10,
};

struct HTTP_REQ_CONTEXT;
// Asked once the request is complete: stores the event's map index and answers the async
// event number (below 60: no event is delivered).
using HttpProcessFn = int32_t (*)(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index);
// Called after the event (delivered or not): releases what the user data holds.
using HttpCleanupFn = void (*)(HTTP_REQ_CONTEXT* request);
// Called every frame while the request is active, before the delivery looks at its state.
using HttpPerFrameFn = void (*)(HTTP_REQ_CONTEXT* request);

struct HTTP_REQ_CONTEXT {
    // Takes "HttpMutex" then "DsMutex", takes the next id, makes the response-headers map and
    // links the request: at the end of the list with append (queued events), else at its
    // head. A data block of size bytes (filled with 0xFF) when size > 0.
    HTTP_REQ_CONTEXT(const char* url, int32_t size, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data,
                     bool append, int32_t state = k_HttpCreated);
    // Under "HttpMutex": frees the block and the url, destroys the response-headers map.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_next = nullptr;
    // The data block: a memory-manager block of m_capacity bytes (or null).
    uint8_t* m_data = nullptr;
    void* m_user_data = nullptr;
    char* m_url = nullptr;
    HttpProcessFn m_process = nullptr;
    HttpCleanupFn m_cleanup = nullptr;
    HttpPerFrameFn m_per_frame = nullptr;
    uint8_t m_active = 1;
    std::atomic<int32_t> m_state{k_HttpCreated};
    int32_t m_id = -1;
    int32_t m_http_status = 200;
    int32_t m_response_headers = -1;
    int32_t m_kind_flag = 0;
    int32_t m_capacity = 0;
    std::atomic<int32_t> m_received{0};
    std::atomic<int32_t> m_content_length{-1};
};

// What a queued event carries.
struct AsyncEventRecord {
    int32_t map_index;
    int32_t event_number;
    int32_t buffer_index;  // deleted after the event; -1 none
    // Called once the event has been delivered, or dropped unrun (null: nobody asks).
    void (*done)(uint64_t tag) = nullptr;
    uint64_t tag = 0;
};

// The "HttpMutex" lock (recursive, made on first use).
class HttpLock {
public:
    HttpLock();
    ~HttpLock();
    HttpLock(const HttpLock&) = delete;
    HttpLock& operator=(const HttpLock&) = delete;
};

// Queues a map as a complete request delivered as async event number; answers the request's
// id. Any thread.
int32_t Async_QueueEvent(int32_t map_index, int32_t event_number);
// The same; the buffer is deleted once the event has been delivered (or refused).
int32_t Async_QueueEventWithBuffer(int32_t map_index, int32_t buffer_index, int32_t event_number);
// The same, and done(tag) is called (on the main thread, or at shutdown) once the event has been
// delivered or dropped: a producer counts what it has waiting this way.
int32_t Async_QueueEventTracked(int32_t map_index, int32_t buffer_index, int32_t event_number,
                                void (*done)(uint64_t tag), uint64_t tag);
// Runs work(arg) on the main thread during the next delivery pass, as a complete request that
// delivers no event. Any thread; background jobs hand their results back this way, since the
// pass runs every frame. Answers the request's id. A request freed unrun (shutdown) calls
// dropped(arg) when dropped is given.
using AsyncMainWork = void (*)(void* arg);
int32_t Async_RunOnMainThread(AsyncMainWork work, void* arg, AsyncMainWork dropped);
// The request counter: the id the next request will take.
int32_t Async_NextRequestId();
// Where the counter lives, for extension libraries that read it themselves (under no lock).
const int32_t* Async_NextRequestIdAddress();
// Unlinks a request (when it is in the list) and destroys it.
void Http_RemoveRequest(HTTP_REQ_CONTEXT* request);
// Requests in the list now.
int32_t Async_PendingCount();

// The process and cleanup callbacks of queued events.
int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT* request, void* record, int32_t* map_index);
void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request);

// The `async_load` map index the async events read (-1 none).
int32_t Async_Load();
// One delivery pass (main thread): per-frame callbacks, a progress event (62) per receiving
// request, then every complete request's event through perform(event number), in list order.
using AsyncPerformFn = void (*)(int32_t event_number);
void Async_DeliverRequests(AsyncPerformFn perform);
// Destroys every request without delivering it (cleanup callbacks run, maps are destroyed);
// the engine's shutdown and tests.
void Async_FreeAll();
