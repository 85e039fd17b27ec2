// HTTP requests: the request record, its worker, the table of running workers and the queue of
// waiting requests. The table and the queue are touched on the main thread only; a worker
// writes only its own request (and the request's headers map, under "DsMutex") until it sets
// its ended flag, which the main thread reads before it looks at anything the worker wrote.
#include "engine/io/http.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/engine_limits.h"
#include "engine/core/memory_manager.h"
#include "engine/core/rvalue.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "platform/http/http.h"

namespace {

enum class HttpKind { Get, Post, Full };

// A body of unknown length, past the request's data block, as it arrives: pieces mapped from
// the system by the worker, each from 1 MiB up to 16 MiB (an eighth of what came before), and
// never moved. Growing one block instead would make the C heap copy it whole now and then
// while holding the lock of the heap it came from, which is the main thread's (the data block
// is made there), and every allocation of the game's frame would wait for that copy. The
// pieces are joined once, at the end, on the worker: each is unmapped as soon as it is copied,
// so the join needs little more than the body's own size.
class BodyPieces {
public:
    BodyPieces() = default;
    ~BodyPieces() { Clear(); }
    BodyPieces(const BodyPieces&) = delete;
    BodyPieces& operator=(const BodyPieces&) = delete;

    // False when the system has no memory for another piece (nothing is appended then).
    bool Append(const uint8_t* bytes, size_t count)
    {
        while (count > 0) {
            if (m_pieces.empty() || m_pieces.back().used == m_pieces.back().size) {
                constexpr size_t k_mib = size_t(1) << 20;
                const size_t size = std::clamp(size_t(m_size) / 8, k_mib, 16 * k_mib);
                void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (map == MAP_FAILED) return false;
                m_pieces.push_back(Piece{static_cast<uint8_t*>(map), size, 0});
            }
            Piece& last = m_pieces.back();
            const size_t n = std::min(count, last.size - last.used);
            std::memcpy(last.bytes + last.used, bytes, n);
            last.used += n;
            m_size += int64_t(n);
            bytes += n;
            count -= n;
        }
        return true;
    }
    bool Empty() const { return m_size == 0; }
    int64_t Size() const { return m_size; }
    // Copies every byte to out, in order, and lets each piece go once copied.
    void MoveInto(uint8_t* out)
    {
        for (Piece& piece : m_pieces) {
            std::memcpy(out, piece.bytes, piece.used);
            out += piece.used;
            ::munmap(piece.bytes, piece.size);
        }
        m_pieces.clear();
        m_size = 0;
    }
    void Clear()
    {
        for (Piece& piece : m_pieces) ::munmap(piece.bytes, piece.size);
        m_pieces.clear();
        m_size = 0;
    }

private:
    struct Piece {
        uint8_t* bytes;
        size_t size;
        size_t used;
    };
    std::vector<Piece> m_pieces;
    int64_t m_size = 0;
};

class HttpRequest final : public HTTP_REQ_CONTEXT {
public:
    HttpRequest(const char* url, HttpKind kind, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data)
        : HTTP_REQ_CONTEXT(url, k_HttpBlockSize, process, cleanup, user_data, false, k_HttpCreated), m_kind(kind)
    {
        // No answer yet: a request that never reaches a server reports http_status 0.
        m_http_status = 0;
    }
    ~HttpRequest() override
    {
        // Only a shutdown that skipped Http_Shutdown gets here with a live worker.
        if (m_thread.joinable()) {
            m_stop.store(true);
            m_thread.join();
        }
    }

    // Grows the data block to an announced length (need bytes, never past limit + 1): once, on
    // the worker, before the body comes. False when the memory is not there.
    bool Reserve(int64_t need, int64_t limit)
    {
        if (need <= m_capacity) return true;
        const int64_t size = std::min(need, limit + 1);
        void* block = nullptr;
        try {
            block = MemoryManager_Grow(m_data, uint64_t(size), __FILE__, __LINE__);
        } catch (...) {
            // The manager reports a failed allocation as a runtime error; on this worker it
            // only means the body cannot be kept.
            block = nullptr;
        }
        if (block == nullptr) return false;
        m_data = static_cast<uint8_t*>(block);
        m_capacity = int32_t(size);
        return true;
    }

    // Joins the bytes that went past the data block into one new block of the whole body and a
    // byte more, made and filled here on the worker; each piece is unmapped once copied. False
    // when the memory is not there (the body is then dropped).
    bool JoinOverflow()
    {
        if (m_overflow.Empty()) return true;
        const int64_t in_block = m_received.load() - m_overflow.Size();
        const int64_t total = in_block + m_overflow.Size();
        void* block = nullptr;
        try {
            block = MemoryManager_Alloc(uint64_t(total) + 1, __FILE__, __LINE__, false);
        } catch (...) {
            block = nullptr;
        }
        if (block == nullptr) {
            m_overflow.Clear();
            m_received.store(0);
            return false;
        }
        auto* joined = static_cast<uint8_t*>(block);
        if (in_block > 0) std::memcpy(joined, m_data, size_t(in_block));
        m_overflow.MoveInto(joined + in_block);
        joined[total] = 0;
        MemoryManager_Free(m_data);
        m_data = joined;
        m_capacity = int32_t(total + 1);
        return true;
    }

    HttpKind m_kind;
    std::string m_method;
    std::string m_header_text;
    std::vector<uint8_t> m_body;
    bool m_has_body = false;
    bool m_no_cookies = false;
    std::string m_error;
    // The body past the data block, while it arrives (worker only).
    BodyPieces m_overflow;
    // Where the body's text ends (its first zero byte, else its length): found by the worker
    // once the body is whole, so the frame that hands a long body to the game does not scan it.
    int64_t m_text_length = -1;
    // The bounds in force when the request was made (read on the main thread).
    EngineLimits m_limits = Limits_Get();
    std::thread m_thread;
    // When the transfer last received something (or started): the steady clock in ms.
    std::atomic<int64_t> m_moved_ms{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stop{false};
};

std::vector<HttpRequest*> g_table;   // running workers, in the order started
std::deque<HttpRequest*> g_waiting;  // oldest first
std::atomic<bool> g_stop_all{false};
bool g_used = false;

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Fills the request's headers map from raw header lines: every line holding ": " gives a key
// and a value; the status line has none and is passed over.
void parse_response_headers(HttpRequest& r, const std::string& raw)
{
    DsLock lock;
    if (DsMaps().At(r.m_response_headers) == nullptr) {
        DebugConsole().Output("Unable to find ResponseHeaders map\n");
        return;
    }
    size_t at = 0;
    while (at < raw.size()) {
        const size_t end = raw.find_first_of("\r\n", at);
        const std::string line = raw.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? raw.size() : raw.find_first_not_of("\r\n", end);
        if (at == std::string::npos) at = raw.size();
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        DsMap_AddString(r.m_response_headers, line.substr(0, colon).c_str(), line.substr(colon + 2).c_str());
    }
}

class BlockReceiver final : public platform::http::Receiver {
public:
    BlockReceiver(HttpRequest& r, int64_t limit) : m_r(r), m_limit(limit) {}

    bool Headers(int32_t status, const std::string& raw, int64_t length) override
    {
        m_r.m_moved_ms.store(now_ms());
        m_r.m_http_status = status;
        parse_response_headers(m_r, raw);
        m_r.m_state.store(k_HttpReceiving);
        if (length < 0) return true;
        m_r.m_content_length.store(int32_t(std::min<int64_t>(length, INT32_MAX)));
        if (length > m_limit) return Refuse(length);
        if (!m_r.Reserve(length + 1, m_limit)) return OutOfMemory(length + 1);
        return true;
    }

    bool Body(const uint8_t* bytes, size_t count) override
    {
        m_r.m_moved_ms.store(now_ms());
        const int64_t have = m_r.m_received.load(std::memory_order_relaxed);
        const int64_t need = have + int64_t(count);
        if (need > m_limit) return Refuse(need);
        // The data block takes what fits (all of an announced body); the rest goes to pieces.
        const int64_t in_block = have - m_r.m_overflow.Size();
        const size_t fits = m_r.m_overflow.Empty() ? size_t(std::clamp<int64_t>(m_r.m_capacity - in_block, 0, int64_t(count))) : 0;
        if (fits > 0) std::memcpy(m_r.m_data + in_block, bytes, fits);
        if (fits < count && !m_r.m_overflow.Append(bytes + fits, count - fits)) return OutOfMemory(need);
        m_r.m_received.store(int32_t(need));
        return true;
    }

    bool Cancelled() override { return g_stop_all.load() || m_r.m_stop.load(); }

    bool refused = false;
    std::string message;

private:
    // Too large: nothing of the body is kept, so the event says "status" -1.
    bool Refuse(int64_t size)
    {
        refused = true;
        m_r.m_overflow.Clear();
        message = "InternetReadFile: the response of " + std::to_string(size) + " bytes or more is larger than " +
                  std::to_string(m_limit) + " bytes";
        m_r.m_received.store(0);
        return false;
    }

    bool OutOfMemory(int64_t size)
    {
        refused = true;
        m_r.m_overflow.Clear();
        message = "InternetReadFile: no memory for a response of " + std::to_string(size) + " bytes";
        m_r.m_received.store(0);
        return false;
    }

    HttpRequest& m_r;
    int64_t m_limit;
};

void run_worker(HttpRequest* r)
{
    platform::http::Request q;
    q.url = r->m_url != nullptr ? r->m_url : "";
    switch (r->m_kind) {
    case HttpKind::Get:
        q.method = "GET";
        r->m_state.store(k_HttpOpened);
        break;
    case HttpKind::Post:
        q.method = "POST";
        q.header_text = "Content-Type: application/x-www-form-urlencoded\r\n";
        r->m_state.store(k_HttpOpened);
        break;
    case HttpKind::Full:
        q.method = r->m_method.c_str();
        q.header_text = r->m_header_text.c_str();
        if (r->m_method == "POST") r->m_state.store(k_HttpPostOpened);
        else if (r->m_method == "GET") r->m_state.store(k_HttpOpened);
        break;
    }
    q.body = r->m_body.data();
    q.body_length = r->m_body.size();
    q.has_body = r->m_has_body;
    q.shared_cookies = !r->m_no_cookies;
    q.max_body = r->m_limits.http_max_body;
    q.connect_timeout_ms = r->m_limits.http_connect_ms;
    q.stall_timeout_ms = r->m_limits.http_stall_ms;
    BlockReceiver receiver(*r, q.max_body);
    const platform::http::Outcome out = platform::http::Http().Perform(q, receiver);
    const int64_t body = r->m_received.load();
    if (!receiver.refused && !r->JoinOverflow()) {
        receiver.refused = true;
        receiver.message = "InternetReadFile: no memory for a response of " + std::to_string(body) + " bytes";
    }
    if (receiver.refused) r->m_error = receiver.message;
    else if (!out.ok) r->m_error = out.operation + ": " + out.message;
    if (!receiver.refused && r->m_data != nullptr)
        r->m_text_length = int64_t(StrNLen(reinterpret_cast<const char*>(r->m_data), size_t(r->m_received.load())));
    r->m_ended.store(true, std::memory_order_release);
}

int32_t waiting_state(HttpKind kind)
{
    switch (kind) {
    case HttpKind::Post: return k_HttpPostWaiting;
    case HttpKind::Full: return k_HttpFullWaiting;
    default: return k_HttpGetWaiting;
    }
}

// Gives a request its worker. False when the request is gone (its thread could not be made).
bool start_worker(HttpRequest* r)
{
    r->m_state.store(k_HttpCreated);
    r->m_moved_ms.store(now_ms());
    try {
        r->m_thread = std::thread(run_worker, r);
    } catch (const std::system_error& e) {
        DebugConsole().Output("Create Http Thread: %s\n", e.what());
        Http_RemoveRequest(r);
        return false;
    }
    g_table.push_back(r);
    return true;
}

// The workers that hold one of the eight places: running, and either moving or quiet for less
// than the hold.
int32_t holding_places()
{
    const int64_t now = now_ms();
    int32_t n = 0;
    for (const HttpRequest* r : g_table)
        if (!r->m_ended.load(std::memory_order_acquire) && now - r->m_moved_ms.load() < r->m_limits.http_quiet_hold_ms)
            ++n;
    return n;
}

bool place_free() { return holding_places() < k_HttpMaxWorkers && int32_t(g_table.size()) < k_HttpMaxThreads; }

// Starts the request now, or queues it when every place is taken. Answers its id.
int32_t launch(HttpRequest* r)
{
    const int32_t id = r->m_id;
    if (!g_waiting.empty() || !place_free()) {
        r->m_state.store(waiting_state(r->m_kind));
        g_waiting.push_back(r);
        return id;
    }
    start_worker(r);
    return id;
}

bool open_backend()
{
    std::string error;
    if (platform::http::Http().Open(&error)) return true;
    DebugConsole().Output("InternetOpen: %s\n", error.c_str());
    return false;
}

// A method is one token of the characters HTTP allows in it.
bool is_token(const std::string& text)
{
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0) continue;
        if (std::strchr("!#$%&'*+-.^_`|~", c) == nullptr || c == '\0') return false;
    }
    return true;
}

// Header lines are whole: no CR or LF except in the CR LF that ends each line.
bool header_text_is_clean(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (text[i] == '\r' || text[i] == '\n') return false;
    }
    return true;
}

}  // namespace

int32_t Http_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data)
{
    if (!open_backend()) return -1;
    return launch(new HttpRequest(url, HttpKind::Get, process, cleanup, user_data));
}

int32_t Http_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* user_data)
{
    if (!open_backend()) return -1;
    auto* r = new HttpRequest(url, HttpKind::Post, process, cleanup, user_data);
    const char* text = body != nullptr ? body : "";
    r->m_body.assign(text, text + std::strlen(text));
    r->m_has_body = true;
    return launch(r);
}

int32_t Http_Request(const char* url, const char* method, const char* header_text, const uint8_t* body,
                     HttpProcessFn process, HttpCleanupFn cleanup, void* user_data, int64_t body_length, bool no_cookies)
{
    const std::string verb = method != nullptr && method[0] != '\0' ? method : "GET";
    const std::string headers = header_text != nullptr ? header_text : "";
    if (!is_token(verb)) {
        DebugConsole().Output("http_request: the method \"%s\" is not a valid HTTP method; no request made\n",
                              verb.c_str());
        return -1;
    }
    if (!header_text_is_clean(headers)) {
        DebugConsole().Output("http_request: a header holds a line break; no request made\n");
        return -1;
    }
    if (!open_backend()) return -1;
    auto* r = new HttpRequest(url, HttpKind::Full, process, cleanup, user_data);
    r->m_method = verb;
    r->m_header_text = headers;
    r->m_no_cookies = no_cookies;
    if (body != nullptr) {
        const size_t n = body_length < 0 ? std::strlen(reinterpret_cast<const char*>(body)) : size_t(body_length);
        r->m_body.assign(body, body + n);
        r->m_has_body = true;
    }
    return launch(r);
}

void Http_PollThreads()
{
    for (size_t i = 0; i < g_table.size(); ++i) {
        HttpRequest* r = g_table[i];
        if (!r->m_ended.load(std::memory_order_acquire)) continue;
        r->m_thread.join();
        if (!r->m_error.empty() && g_used) DebugConsole().Output("HttpError:%s\n", r->m_error.c_str());
        // The last entry takes this place and is looked at in the next frame.
        g_table[i] = g_table.back();
        g_table.pop_back();
        --i;
        r->m_state.store(k_HttpComplete);
    }
    // The places freed by ended workers and by quiet ones go to the oldest waiting requests.
    while (!g_waiting.empty() && place_free()) {
        HttpRequest* next = g_waiting.front();
        g_waiting.pop_front();
        start_worker(next);
    }
}

void Http_Shutdown()
{
    g_stop_all.store(true);
    for (HttpRequest* r : g_table)
        if (r->m_thread.joinable()) r->m_thread.join();
    g_table.clear();
    g_waiting.clear();
    g_stop_all.store(false);
    g_used = false;
}

std::string Http_ErrorText(const HTTP_REQ_CONTEXT* request)
{
    const auto* r = dynamic_cast<const HttpRequest*>(request);
    return r != nullptr ? r->m_error : std::string();
}


void Http_SetUsed() { g_used = true; }
int32_t Http_RunningWorkers() { return int32_t(g_table.size()); }
int32_t Http_WaitingRequests() { return int32_t(g_waiting.size()); }

void Http_SetBodyLimit(int64_t bytes)
{
    EngineLimits limits = Limits_Get();
    limits.http_max_body = bytes;
    Limits_Set(limits);
}
int64_t Http_BodyLimit() { return Limits_Get().http_max_body; }

bool Http_Failed(const HTTP_REQ_CONTEXT* request)
{
    if (!Http_ErrorText(request).empty()) return true;
    const int32_t announced = request->m_content_length.load();
    return announced >= 0 && request->m_received.load() < announced;
}

bool Http_TakeBodyText(HTTP_REQ_CONTEXT* request, RValue* out)
{
    const int32_t n = request->m_data != nullptr ? request->m_received.load() : 0;
    if (n <= 0) return false;
    const auto* r = dynamic_cast<const HttpRequest*>(request);
    const size_t length = r != nullptr && r->m_text_length >= 0 && r->m_text_length <= n
                              ? size_t(r->m_text_length)
                              : StrNLen(reinterpret_cast<const char*>(request->m_data), size_t(n));
    // The block shrinks to the text (a large one where it lies; a small one moves into a pool
    // element), and the string takes it over.
    void* block = MemoryManager_Grow(request->m_data, uint64_t(length) + 1, __FILE__, __LINE__);
    if (block == nullptr) return false;
    auto* text = static_cast<char*>(block);
    text[length] = '\0';
    request->m_data = nullptr;
    request->m_capacity = 0;
    request->m_received.store(0);
    RValue_InitStringAdopt(out, text, int32_t(length));
    return true;
}
