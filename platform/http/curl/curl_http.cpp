// HTTP over libcurl: an easy handle per transfer, a share handle holding the cookies every
// request of the run sees (unless it asks for none). libcurl is loaded when the first request
// opens the back end, not with the program: with its own libraries it is a third of what the
// loader maps at every start, and most runs of the game make no request at all.
#include "platform/http/curl/curl_http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace platform::http {

namespace {

constexpr const char* k_agent = "Kilnary HTTP";
constexpr const char* k_protocols = "http,https";
constexpr const char* k_library = "libcurl.so.4";

// The libcurl functions the back end calls, found in the library once it is loaded.
struct CurlApi {
    CURLcode (*global_init)(long) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLSH* (*share_init)() = nullptr;
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};
CurlApi g_curl;

template <typename Fn>
bool bind(void* library, const char* name, Fn* slot, std::string* error)
{
    *slot = reinterpret_cast<Fn>(::dlsym(library, name));
    if (*slot == nullptr && error->empty()) *error = std::string(k_library) + " has no " + name;
    return *slot != nullptr;
}

// Loads libcurl and finds every function; the library stays loaded for the rest of the run.
bool load_curl(std::string* error)
{
    void* library = ::dlopen(k_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        *error = std::string("cannot load ") + k_library + (why != nullptr ? std::string(": ") + why : std::string());
        return false;
    }
    bool ok = true;
    ok &= bind(library, "curl_global_init", &g_curl.global_init, error);
    ok &= bind(library, "curl_easy_strerror", &g_curl.easy_strerror, error);
    ok &= bind(library, "curl_share_init", &g_curl.share_init, error);
    ok &= bind(library, "curl_share_setopt", &g_curl.share_setopt, error);
    ok &= bind(library, "curl_easy_init", &g_curl.easy_init, error);
    ok &= bind(library, "curl_easy_setopt", &g_curl.easy_setopt, error);
    ok &= bind(library, "curl_easy_getinfo", &g_curl.easy_getinfo, error);
    ok &= bind(library, "curl_easy_perform", &g_curl.easy_perform, error);
    ok &= bind(library, "curl_easy_cleanup", &g_curl.easy_cleanup, error);
    ok &= bind(library, "curl_slist_append", &g_curl.slist_append, error);
    ok &= bind(library, "curl_slist_free_all", &g_curl.slist_free_all, error);
    return ok;
}

// The step a libcurl error belongs to, named as the engine reports it.
const char* operation_of(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return "InternetCanonicalizeUrl";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return "InternetConnect";
    case CURLE_RECV_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
        return "InternetReadFile";
    default:
        return "HttpSendRequest";
    }
}

// One transfer's state as libcurl's callbacks see it.
struct Transfer {
    CURL* easy = nullptr;
    Receiver* receiver = nullptr;
    std::string headers;     // the current response's header lines
    bool announced = false;  // Headers() has been called
    bool stopped = false;    // the receiver stopped the transfer

    bool Announce()
    {
        if (announced) return !stopped;
        announced = true;
        long status = 0;
        g_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        if (g_curl.easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        if (!receiver->Headers(int32_t(status), headers, int64_t(length))) stopped = true;
        return !stopped;
    }
};

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Each response of a redirect chain (and a proxy's answer) starts with its status line:
    // only the last one's headers are the response's.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headers.clear();
    t->headers.append(data, n);
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->Announce()) return 0;
    if (!t->receiver->Body(reinterpret_cast<const uint8_t*>(data), n)) {
        t->stopped = true;
        return 0;
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->receiver->Cancelled() ? 1 : 0;
}

class CurlHttpImpl final : public IHttp {
public:
    bool Open(std::string* error) override
    {
        std::call_once(m_once, [this] {
            if (!load_curl(&m_open_error)) return;
            const CURLcode code = g_curl.global_init(CURL_GLOBAL_DEFAULT);
            if (code != CURLE_OK) {
                m_open_error = g_curl.easy_strerror(code);
                return;
            }
            m_share = g_curl.share_init();
            if (m_share == nullptr) {
                m_open_error = "cannot make the cookie store";
                return;
            }
            g_curl.share_setopt(m_share, CURLSHOPT_LOCKFUNC, lock);
            g_curl.share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlock);
            g_curl.share_setopt(m_share, CURLSHOPT_USERDATA, this);
            g_curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            m_open = true;
        });
        if (!m_open && error != nullptr) *error = m_open_error;
        return m_open;
    }

    Outcome Perform(const Request& request, Receiver& receiver) override
    {
        std::string error;
        if (!Open(&error)) return Outcome{false, "InternetOpen", error};
        CURL* easy = g_curl.easy_init();
        if (easy == nullptr) return Outcome{false, "InternetConnect", "cannot make a transfer"};
        Transfer t;
        t.easy = easy;
        t.receiver = &receiver;
        char message[CURL_ERROR_SIZE] = {0};

        curl_slist* lines = nullptr;
        const char* text = request.header_text != nullptr ? request.header_text : "";
        for (const char* p = text; *p != '\0';) {
            const char* end = std::strstr(p, "\r\n");
            const size_t len = end != nullptr ? size_t(end - p) : std::strlen(p);
            if (len > 0) lines = g_curl.slist_append(lines, std::string(p, len).c_str());
            p += len;
            if (end != nullptr) p += 2;
        }
        // No "Expect: 100-continue" round trip before a large body.
        lines = g_curl.slist_append(lines, "Expect:");

        g_curl.easy_setopt(easy, CURLOPT_URL, request.url);
        g_curl.easy_setopt(easy, CURLOPT_USERAGENT, k_agent);
        g_curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, k_protocols);
        g_curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, k_protocols);
        g_curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        g_curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
        g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        g_curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        g_curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
        g_curl.easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
        g_curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        g_curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        g_curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        g_curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        g_curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
        g_curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        g_curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        if (request.max_body > 0) g_curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_body));
        if (request.connect_timeout_ms > 0)
            g_curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.connect_timeout_ms));
        if (request.stall_timeout_ms > 0) {
            // Below one byte a second for the whole span (in whole seconds, at least one) is a
            // stalled peer: a server that accepts and never answers, or one that stops midway.
            g_curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            g_curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long((request.stall_timeout_ms + 999) / 1000));
        }
        if (request.shared_cookies) {
            g_curl.easy_setopt(easy, CURLOPT_SHARE, m_share);
            g_curl.easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, no file
        }

        const std::string method = request.method != nullptr ? request.method : "GET";
        const bool send_body = request.has_body && (method == "POST" || request.body_length > 0);
        if (send_body) {
            static const uint8_t k_empty = 0;
            g_curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body_length));
            g_curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body != nullptr ? request.body : &k_empty);
            if (method != "POST") g_curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "HEAD") {
            g_curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET") {
            g_curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            g_curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        const CURLcode code = g_curl.easy_perform(easy);
        Outcome out;
        if (code == CURLE_OK) {
            t.Announce();
        } else if (!t.stopped || code != CURLE_WRITE_ERROR) {
            // The status and headers of a response whose body failed still reach the engine.
            long status = 0;
            g_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status > 0) t.Announce();
            out.ok = false;
            out.operation = operation_of(code);
            if (code == CURLE_OPERATION_TIMEDOUT) {
                // The step that stalled: the connect, the wait for an answer, or the body.
                curl_off_t connected = 0;
                g_curl.easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
                out.operation = status > 0 ? "InternetReadFile" : connected > 0 ? "HttpSendRequest" : "InternetConnect";
            }
            out.message = message[0] != '\0' ? message : g_curl.easy_strerror(code);
        }
        if (t.stopped && out.ok) {
            out.ok = false;
            out.operation = "InternetReadFile";
            out.message = "the transfer was stopped";
        }
        g_curl.slist_free_all(lines);
        g_curl.easy_cleanup(easy);
        return out;
    }

    const char* Name() const override { return "curl"; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<CurlHttpImpl*>(user)->mutex_of(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<CurlHttpImpl*>(user)->mutex_of(data).unlock();
    }
    std::mutex& mutex_of(curl_lock_data data) { return m_locks[size_t(data) % k_locks]; }

    static constexpr size_t k_locks = CURL_LOCK_DATA_LAST;
    std::once_flag m_once;
    bool m_open = false;
    std::string m_open_error;
    CURLSH* m_share = nullptr;
    std::mutex m_locks[k_locks];
};

}  // namespace

IHttp& CurlHttp()
{
    static CurlHttpImpl http;
    return http;
}

}  // namespace platform::http
