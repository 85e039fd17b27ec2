// HTTP requests over libcurl against a server on 127.0.0.1 in this process: the request
// built-ins answer an id, the worker table holds at most eight, and each request's async HTTP
// event carries its status, result and response headers. Oversized, redirected-away and
// header-injecting requests fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_limits.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_file.h"
#include "engine/io/ds_map.h"
#include "engine/io/http.h"
#include "engine/io/http_headers.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "platform/http/curl/curl_http.h"
#include "tests/io/file_fixture.h"
#include "tests/support/local_http_server.h"

namespace {

using filetest::Val;
using testhttp::LocalServer;
using testhttp::Received;
using testhttp::Response;

// What one async HTTP event showed.
struct Seen {
    int32_t number = 0;
    double id = -1, status = -99, http_status = -99;
    std::string url, result_text;
    double result_number = -1;
    std::map<std::string, std::string> headers;
    double content_length = -1;
};

std::string map_text(CDS_Map* m, const char* key, bool* is_number = nullptr, double* number = nullptr)
{
    RValue k;
    RValue_InitString(&k, key);
    DsMapNode* node = m->Find(&k);
    free_value(&k);
    if (node == nullptr) return "<none>";
    if (node->value.Is(RValueKind::String)) return RValue_GetTextOrEmpty(&node->value);
    if (is_number != nullptr) *is_number = true;
    if (number != nullptr) *number = node->value.real;
    return "<number>";
}

double map_number(CDS_Map* m, const char* key)
{
    double n = -1000;
    bool is_number = false;
    map_text(m, key, &is_number, &n);
    return is_number ? n : -1000;
}

std::vector<Seen> g_seen;

void record(int32_t number)
{
    Seen s;
    s.number = number;
    CDS_Map* m = DsMap_Get(Async_Load());
    ASSERT_NE(m, nullptr);
    s.id = map_number(m, "id");
    s.status = map_number(m, "status");
    s.http_status = map_number(m, "http_status");
    s.url = map_text(m, "url");
    bool is_number = false;
    s.result_text = map_text(m, "result", &is_number, &s.result_number);
    s.content_length = map_number(m, "contentLength");
    const double headers = map_number(m, "response_headers");
    if (CDS_Map* h = DsMap_Get(int32_t(headers)))
        for (DsMapNode* n = h->FindFirst(); n != nullptr; n = h->Next(n))
            s.headers[RValue_GetTextOrEmpty(&n->key)] = RValue_GetTextOrEmpty(&n->value);
    g_seen.push_back(s);
}

class HttpTest : public filetest::FileTest {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1", 1);
        FileTest::SetUp();
        Http_SupplyBuiltins();
        Builtin_FreeTable();
        File_RegisterBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::File);
        platform::http::SetHttp(&platform::http::CurlHttp());
        g_seen.clear();
    }
    void TearDown() override
    {
        Http_Shutdown();
        Async_FreeAll();
        Http_SetBodyLimit(k_HttpDefaultBodyLimit);
        Limits_Reset();
        platform::http::SetHttp(nullptr);
        FileTest::TearDown();
    }

    // Runs frames (poll, then delivery) until count final events (not progress ones) have
    // arrived or a minute passes (a busy machine slows the request threads); the final events in order.
    std::vector<Seen> Frames(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<Seen> done;
        while (done.size() < count && std::chrono::steady_clock::now() < deadline) {
            Http_PollThreads();
            const size_t before = g_seen.size();
            Async_DeliverRequests(record);
            for (size_t i = before; i < g_seen.size(); ++i)
                if (g_seen[i].status != 1) done.push_back(g_seen[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done;
    }

    Val Map(const std::vector<std::pair<std::string, Val>>& entries)
    {
        const int32_t index = DsMap_AllocSlot(new CDS_Map());
        for (const auto& [key, value] : entries) DsMap_AddValue(index, key.c_str(), &value.v);
        return Val::Ref(k_RefDsMap, index);
    }
};

// Opens a gate a test's server holds its replies behind, however the test ends: a failed
// assertion returns before the test opens it, and the server's threads, still waiting, would
// keep the server's end (and the test) from ever returning. Made after the server, so it opens
// the gate before the server ends.
struct OpenAtTheEnd {
    std::atomic<bool>& gate;
    ~OpenAtTheEnd() { gate.store(true); }
};

std::string hello_handler(const Received& r)
{
    if (r.path == "/hello") return Response(200, "hello", {"Content-Type: text/plain", "X-Twice: one", "X-Twice: two"});
    return Response(404, "missing");
}

TEST_F(HttpTest, AGetDeliversItsStatusResultAndResponseHeaders)
{
    LocalServer server(hello_handler);
    ASSERT_TRUE(server.ok());
    const double id = Num("http_get", {server.Url("/hello").c_str()});
    ASSERT_GE(id, 0);
    const std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    Seen e = done[0];
    EXPECT_EQ(e.number, 62);
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.http_status, 200);
    EXPECT_EQ(e.result_text, "hello");
    EXPECT_EQ(e.url, server.Url("/hello"));
    EXPECT_EQ(e.headers["Content-Type"], "text/plain");
    EXPECT_EQ(e.headers["X-Twice"], "one");  // a repeated header keeps its first value
    EXPECT_EQ(e.headers.count("HTTP/1.1 200 OK"), 0u);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].headers["User-Agent"], "Kilnary HTTP");
    EXPECT_EQ(Async_PendingCount(), 0);

    // A server's error status is no failure: its body arrives with status 0.
    const double missing = Num("http_get", {server.Url("/nothing").c_str()});
    const std::vector<Seen> second = Frames(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, missing);
    EXPECT_EQ(second[0].http_status, 404);
    EXPECT_EQ(second[0].status, 0);
    EXPECT_EQ(second[0].result_text, "missing");
}

TEST_F(HttpTest, NineGetsInOneFrameStartEightAndTheNinthWhenOneEnds)
{
    // Waiting workers keep their places for as long as this test runs.
    EngineLimits limits = Limits_Get();
    limits.http_quiet_hold_ms = 600000;
    Limits_Set(limits);
    // The server holds every reply until the gate opens.
    std::atomic<bool> open{false};
    LocalServer server([&](const Received& r) {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return hello_handler(r);
    });
    const OpenAtTheEnd release{open};
    std::vector<double> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(Num("http_get", {server.Url("/hello").c_str()}));
    for (int i = 1; i < 9; ++i) EXPECT_EQ(ids[size_t(i)], ids[0] + i);
    EXPECT_EQ(Http_RunningWorkers(), 8);
    EXPECT_EQ(Http_WaitingRequests(), 1);
    // Frames pass while the eight are held: all eight reach the server (on a busy machine their
    // threads may take a while to connect), and the ninth does not, however long the frames go on.
    auto frames_for = [&](std::chrono::milliseconds span, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until && !done()) {
            Http_PollThreads();
            Async_DeliverRequests(record);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    frames_for(std::chrono::seconds(60), [&] { return server.Requests().size() >= 8; });
    EXPECT_EQ(server.Requests().size(), 8u);
    frames_for(std::chrono::milliseconds(300), [] { return false; });
    EXPECT_EQ(server.Requests().size(), 8u);
    EXPECT_EQ(Http_WaitingRequests(), 1);
    EXPECT_TRUE(g_seen.empty());
    open.store(true);
    const std::vector<Seen> done = Frames(9);
    ASSERT_EQ(done.size(), 9u);
    std::vector<double> seen_ids;
    for (const Seen& e : done) {
        EXPECT_EQ(e.result_text, "hello");
        seen_ids.push_back(e.id);
    }
    std::sort(seen_ids.begin(), seen_ids.end());
    EXPECT_EQ(seen_ids, ids);
    EXPECT_EQ(server.Requests().size(), 9u);
    EXPECT_EQ(Http_RunningWorkers(), 0);
    EXPECT_EQ(Http_WaitingRequests(), 0);
}

// Eight requests to a server that never answers hold their places only for the quiet hold: a new
// request of the game then starts beside them and is answered while they still wait, long before
// their stall time-out.
TEST_F(HttpTest, EightStalledRequestsDoNotKeepANewOneWaiting)
{
    std::atomic<bool> open{false};
    LocalServer server([&](const Received& r) {
        if (r.path == "/stall")
            while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return hello_handler(r);
    });
    const OpenAtTheEnd release{open};
    for (int i = 0; i < 8; ++i) Num("http_get", {server.Url("/stall").c_str()});
    const double id = Num("http_get", {server.Url("/hello").c_str()});
    EXPECT_EQ(Http_WaitingRequests(), 1);
    // Frames until the new request is answered, or ten seconds (the stalled ones would hold it
    // for their sixty-second time-out).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<Seen> done;
    while (done.empty() && std::chrono::steady_clock::now() < give_up) {
        Http_PollThreads();
        const size_t before = g_seen.size();
        Async_DeliverRequests(record);
        for (size_t i = before; i < g_seen.size(); ++i)
            if (g_seen[i].status != 1) done.push_back(g_seen[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(done.size(), 1u) << "the new request waited behind the stalled ones";
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].result_text, "hello");
    EXPECT_EQ(Http_RunningWorkers(), 8);
    open.store(true);
    EXPECT_EQ(Frames(8).size(), 8u);
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

// However many stalled requests a game makes, the workers stay bounded: past the most threads
// the rest wait.
TEST_F(HttpTest, QuietWorkersAreBoundedInNumber)
{
    EngineLimits limits = Limits_Get();
    limits.http_quiet_hold_ms = 1;
    Limits_Set(limits);
    std::atomic<bool> open{false};
    LocalServer server([&](const Received& r) {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return hello_handler(r);
    });
    const OpenAtTheEnd release{open};
    for (int i = 0; i < k_HttpMaxThreads + 10; ++i) Num("http_get", {server.Url("/hello").c_str()});
    for (int i = 0; i < 50; ++i) {
        Http_PollThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Http_RunningWorkers(), k_HttpMaxThreads);
    EXPECT_EQ(Http_WaitingRequests(), 10);
    open.store(true);
    EXPECT_EQ(Frames(size_t(k_HttpMaxThreads + 10)).size(), size_t(k_HttpMaxThreads + 10));
}

TEST_F(HttpTest, UrlsThatAreNotHttpOrHttpsMakeNoRequest)
{
    const std::vector<Val> urls = {"HTTP://127.0.0.1/", "ftp://127.0.0.1/x", "", "httpx://a", 5, Val()};
    for (const Val& url : urls) {
        SCOPED_TRACE(url.Text());
        const int32_t next = Async_NextRequestId();
        EXPECT_EQ(Num("http_get", {url}), -1);
        EXPECT_EQ(Num("http_post_string", {url, "a=b"}), -1);
        EXPECT_EQ(Num("http_request", {url, "GET", -1, ""}), -1);
        EXPECT_EQ(Async_NextRequestId(), next);
    }
    EXPECT_EQ(Async_PendingCount(), 0);
    EXPECT_EQ(Text("http_get_request_crossorigin"), "");
}

TEST_F(HttpTest, ResponsesLargerThanTheLimitFailWithoutTouchingMemory)
{
    LocalServer server([](const Received& r) {
        if (r.path == "/huge")  // announces 4 GiB, sends a little and stops
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\nConnection: close\r\n\r\nabc");
        if (r.path == "/negative")
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nabc");
        // 5000 bytes without a length.
        return Response(200, std::string(5000, 'x'), {}, false);
    });
    const double huge = Num("http_get", {server.Url("/huge").c_str()});
    const double negative = Num("http_get", {server.Url("/negative").c_str()});
    std::vector<Seen> done = Frames(2);
    ASSERT_EQ(done.size(), 2u);
    for (const Seen& e : done) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(e.id == huge || e.id == negative);
        EXPECT_EQ(e.status, -1);
        EXPECT_EQ(e.result_text, "");
    }
    EXPECT_NE(capture.console.find("HttpError:InternetReadFile"), std::string::npos) << capture.console;

    Http_SetBodyLimit(1000);
    Num("http_get", {server.Url("/stream").c_str()});
    done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, -1);
    EXPECT_EQ(done[0].http_status, 200);
    EXPECT_NE(capture.console.find("larger than 1000 bytes"), std::string::npos) << capture.console;
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttpAndHttps)
{
    LocalServer elsewhere([](const Received&) { return Response(200, "should not be asked"); });
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(elsewhere.port()) + "/file";
    const std::string file = "file:///etc/hostname";
    LocalServer server([&](const Received& r) {
        if (r.path == "/to-ftp") return Response(302, "", {"Location: " + ftp});
        if (r.path == "/to-file") return Response(302, "", {"Location: " + file});
        if (r.path == "/to-hello") return Response(302, "", {"Location: /hello"});
        return hello_handler(r);
    });
    struct Case {
        const char* path;
        double status;
        const char* result;
    };
    for (const Case& c : {Case{"/to-ftp", -1, ""}, Case{"/to-file", -1, ""}, Case{"/to-hello", 0, "hello"}}) {
        SCOPED_TRACE(c.path);
        Num("http_get", {server.Url(c.path).c_str()});
        const std::vector<Seen> done = Frames(1);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].status, c.status);
        EXPECT_EQ(done[0].result_text, c.result);
    }
    EXPECT_EQ(elsewhere.Connections(), 0);
}

TEST_F(HttpTest, AFailedConnectionCompletesWithStatusMinusOneAndItsErrorText)
{
    int port = 0;
    {
        LocalServer closed([](const Received&) { return std::string(); });
        port = closed.port();
    }
    const double id = Num("http_get", {("http://127.0.0.1:" + std::to_string(port) + "/").c_str()});
    const std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].status, -1);
    EXPECT_EQ(done[0].http_status, 0);
    EXPECT_NE(capture.console.find("HttpError:InternetConnect: "), std::string::npos) << capture.console;
}

TEST_F(HttpTest, GetFileWritesTheBodyIntoTheSaveArea)
{
    std::string body(300 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : body) c = char(random());
    LocalServer server([&](const Received&) { return Response(200, body, {}, false); });
    const double id = Num("http_get_file", {server.Url("/data").c_str(), "downloads/data.bin"});
    const std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].status, 0);
    EXPECT_EQ(done[0].result_text, (tree.save / "downloads" / "data.bin").string());
    EXPECT_TRUE(filetest::SandboxTree::Read(tree.save / "downloads" / "data.bin") == body);
}

TEST_F(HttpTest, ABodyCutShortFailsEveryKindOfRequestAndLeavesTheSavedFile)
{
    // The server announces 100 bytes, sends 10 and closes.
    LocalServer server([](const Received&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    });
    filetest::SandboxTree::Write(tree.save / "cards.txt", "the good file");
    const int32_t target = Buffer_Create(4, int32_t(BufferType::Grow), 1);
    const double ids[] = {
        Num("http_get_file", {server.Url("/a").c_str(), "cards.txt"}),
        Num("http_get", {server.Url("/b").c_str()}),
        Num("http_request", {server.Url("/c").c_str(), "GET", -1, Val::Ref(k_RefBuffer, target)}),
    };
    const std::vector<Seen> done = Frames(3);
    ASSERT_EQ(done.size(), 3u);
    for (const Seen& e : done) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(e.id == ids[0] || e.id == ids[1] || e.id == ids[2]);
        EXPECT_EQ(e.status, -1);
        EXPECT_EQ(e.http_status, 200);
    }
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "cards.txt"), "the good file");
    for (const auto& entry : std::filesystem::directory_iterator(tree.save))
        EXPECT_EQ(entry.path().filename(), "cards.txt");
    EXPECT_NE(capture.console.find("HttpError:InternetReadFile: "), std::string::npos) << capture.console;
    Buffer_Delete(target);
}

TEST_F(HttpTest, ALargeBodyBecomesTheResultTextWithoutBeingCopied)
{
    std::string body(3 << 20, 'q');
    body[body.size() / 2] = '\0';  // the text ends at the first zero byte
    LocalServer server([&](const Received&) { return Response(200, body, {}, false); });
    static const uint8_t* block = nullptr;
    static RValue text;
    block = nullptr;
    value_from_undefined(&text);
    const auto take = [](HTTP_REQ_CONTEXT* r, void*, int32_t*) -> int32_t {
        block = r->m_data;
        EXPECT_FALSE(Http_Failed(r));
        EXPECT_TRUE(Http_TakeBodyText(r, &text));
        EXPECT_EQ(r->m_data, nullptr);
        return 0;
    };
    Http_Get(server.Url("/big").c_str(), take, nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (block == nullptr && std::chrono::steady_clock::now() < deadline) {
        Http_PollThreads();
        Async_DeliverRequests(record);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(text.Is(RValueKind::String));
    EXPECT_EQ(std::string(RValue_GetTextOrEmpty(&text)), body.substr(0, body.size() / 2));
    // The string holds the data block itself, cut to the text. The engine's allocator cuts a
    // block in place; the C++ runtime's (the sanitizer builds) may move it as it shrinks.
#if !defined(KILNARY_SYSTEM_ALLOCATOR)
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(text.str->m_text), block);
#endif
    free_value(&text);
}

TEST_F(HttpTest, TheDataBlockEndsAsTheBodyAndAByteWithOrWithoutALength)
{
    // Past the first block, a body without a length gathers in pieces joined at the end.
    std::string body(300 * 1024, 'b');
    for (size_t i = 0; i < body.size(); i += 4096) body[i] = char('a' + (i / 4096) % 26);
    LocalServer server([&](const Received& r) { return Response(200, body, {}, r.path == "/with"); });
    static std::map<std::string, int32_t> capacity;
    static std::map<std::string, std::string> bytes;
    capacity.clear();
    bytes.clear();
    const auto note = [](HTTP_REQ_CONTEXT* r, void*, int32_t*) -> int32_t {
        capacity[r->m_url] = r->m_capacity;
        bytes[r->m_url].assign(reinterpret_cast<const char*>(r->m_data), size_t(r->m_received.load()));
        return 0;
    };
    Http_Get(server.Url("/without").c_str(), note, nullptr, nullptr);
    Http_Get(server.Url("/with").c_str(), note, nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (capacity.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        Http_PollThreads();
        Async_DeliverRequests(record);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const char* path : {"/without", "/with"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(capacity[server.Url(path)], 300 * 1024 + 1);
        EXPECT_TRUE(bytes[server.Url(path)] == body);
    }
}

// A back end that answers every request with a body of unknown length in pieces of 1 MiB, and
// notes how much the memory manager's blocks grew while they arrived.
class PiecesHttp final : public platform::http::IHttp {
public:
    explicit PiecesHttp(int pieces) : m_pieces(pieces) {}
    bool Open(std::string*) override { return true; }
    platform::http::Outcome Perform(const platform::http::Request&, platform::http::Receiver& receiver) override
    {
        receiver.Headers(200, "HTTP/1.1 200 OK\r\n", -1);
        const std::string piece(1 << 20, 'p');
        const uint64_t before = MemoryManager_Counters().current_bytes;
        for (int i = 0; i < m_pieces; ++i) receiver.Body(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        grown.store(int64_t(MemoryManager_Counters().current_bytes) - int64_t(before));
        return {};
    }
    const char* Name() const override { return "pieces"; }
    std::atomic<int64_t> grown{0};

private:
    int m_pieces;
};

TEST_F(HttpTest, ABodyWithoutALengthDoesNotGrowAManagerBlockWhileItArrives)
{
    // A growing block is copied by the C heap whenever it cannot grow where it lies, under the
    // lock of the heap it came from: the main thread's, whose every allocation then waits. So
    // the body gathers outside the manager's blocks and becomes one block only at its end.
    PiecesHttp pieces(48);
    platform::http::SetHttp(&pieces);
    const double id = Num("http_get", {"http://pieces.invalid/"});
    const std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].status, 0);
    EXPECT_EQ(done[0].result_text.size(), size_t(48) << 20);
    EXPECT_EQ(done[0].result_text.find_first_not_of('p'), std::string::npos);
    EXPECT_LT(pieces.grown.load(), int64_t(1) << 20);
}

TEST_F(HttpTest, AnEmptyBufferBodyReceivesTheReplyAtItsPosition)
{
    LocalServer server(hello_handler);
    const int32_t b = Buffer_Create(4, int32_t(BufferType::Grow), 1);
    IBuffer* buffer = Buffer_Get(b);
    buffer->m_position = 2;
    const double id = Num("http_request", {server.Url("/hello").c_str(), "GET", -1, Val::Ref(k_RefBuffer, b)});
    EXPECT_EQ(buffer->m_users, 1);
    const std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].status, 0);
    EXPECT_EQ(done[0].result_number, 7);
    EXPECT_EQ(done[0].content_length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->m_data) + 2, 5), "hello");
    EXPECT_EQ(buffer->m_users, 0);
    Buffer_Delete(b);
}

TEST_F(HttpTest, RequestsSendTheirMethodHeadersAndBody)
{
    LocalServer server([](const Received& r) { return Response(200, r.method + " " + r.body); });
    // POST of a text: form-urlencoded.
    Num("http_post_string", {server.Url("/form").c_str(), "a=1&b=2"});
    ASSERT_EQ(Frames(1).size(), 1u);
    // A full request: the map's headers, a string body cut to the map's smaller length.
    Num("http_request", {server.Url("/put").c_str(), "PUT", Map({{"X-Card", "ace"}, {"Content-Length", "3"}}),
                         "abcdef"});
    ASSERT_EQ(Frames(1).size(), 1u);
    // A larger Content-Length than the body never makes the server wait for bytes that do not
    // come: the line says what is sent.
    Num("http_request", {server.Url("/long").c_str(), "POST", Map({{"Content-Length", "100"}}), "xyz"});
    ASSERT_EQ(Frames(1).size(), 1u);
    // A lower-case key with a smaller value sends only that many bytes of a buffer.
    const int32_t b = Buffer_Create(5, int32_t(BufferType::Grow), 1);
    Buffer_AppendBytes(b, "12345", 5);
    Num("http_request", {server.Url("/buf").c_str(), "POST", Map({{"content-length", "2"}}), Val::Ref(k_RefBuffer, b)});
    ASSERT_EQ(Frames(1).size(), 1u);
    Buffer_Delete(b);

    const std::vector<Received> got = server.Requests();
    ASSERT_EQ(got.size(), 4u);
    std::map<std::string, Received> by_path;
    for (const Received& r : got) by_path[r.path] = r;
    EXPECT_EQ(by_path["/form"].method, "POST");
    EXPECT_EQ(by_path["/form"].body, "a=1&b=2");
    EXPECT_EQ(by_path["/form"].headers["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(by_path["/put"].method, "PUT");
    EXPECT_EQ(by_path["/put"].headers["X-Card"], "ace");
    EXPECT_EQ(by_path["/put"].body, "abc");
    EXPECT_EQ(by_path["/long"].headers["Content-Length"], "3");
    EXPECT_EQ(by_path["/long"].body, "xyz");
    EXPECT_EQ(by_path["/buf"].headers["content-length"], "2");
    EXPECT_EQ(by_path["/buf"].body, "12");
}

TEST_F(HttpTest, HeadersAndMethodsWithLineBreaksAreRefused)
{
    LocalServer server(hello_handler);
    const struct {
        const char* method;
        const char* key;
        const char* value;
    } cases[] = {
        {"GET", "X-Test", "\r\nX-Evil: 1"},
        {"GET", "X-Test", "a\nX-Evil: 1"},
        {"GET", "X-Evil: 1\r\nX-Test", "v"},
        {"GET / HTTP/1.1\r\nX-Evil: 1\r\n", "X-Test", "v"},
        {"GET X", "X-Test", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + std::string(" / ") + c.key);
        const int32_t next = Async_NextRequestId();
        EXPECT_EQ(Num("http_request", {server.Url("/hello").c_str(), c.method, Map({{c.key, c.value}}), ""}), -1);
        EXPECT_EQ(Async_NextRequestId(), next);
    }
    EXPECT_EQ(Async_PendingCount(), 0);
    EXPECT_NE(capture.console.find("no request made"), std::string::npos);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HttpTest, CookiesAreSharedUnlessTheRequestBringsItsOwn)
{
    LocalServer server([](const Received& r) {
        if (r.path == "/set") return Response(200, "set", {"Set-Cookie: deck=blue; Path=/"});
        const auto it = r.headers.find("Cookie");
        return Response(200, it == r.headers.end() ? "none" : it->second);
    });
    Num("http_get", {server.Url("/set").c_str()});
    ASSERT_EQ(Frames(1).size(), 1u);
    Num("http_get", {server.Url("/echo").c_str()});
    std::vector<Seen> done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result_text, "deck=blue");
    Num("http_request", {server.Url("/echo").c_str(), "GET", Map({{"Cookie", "mine=1"}}), ""});
    done = Frames(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result_text, "mine=1");
}

TEST(HttpHeaderText, BuildsLinesAndTheLengthToSend)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> entries;
        int64_t start, available;
        std::string text;
        int64_t length;
        bool no_cookies;
    };
    const Case cases[] = {
        {{{"Content-Length", "4"}}, -1, 10, "Content-Length: 4\r\n", 4, false},
        {{{"Content-Length", "40"}}, 10, 10, "Content-Length: 10\r\n", 10, false},
        {{{"content-length", "4"}}, 10, 10, "content-length: 4\r\n", 4, false},
        {{{"content-length", "-4"}}, 10, 10, "content-length: 10\r\n", 10, false},
        {{{"cookie", "a=b"}}, -1, -1, "cookie: a=b\r\n", -1, true},
        {{}, -1, 3, "", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t map = DsMap_AllocSlot(new CDS_Map());
        for (const auto& [k, v] : c.entries) DsMap_AddString(map, k, v);
        const HttpHeaderText h = Http_BuildHeaderText(map, c.start, c.available);
        EXPECT_EQ(h.text, c.text);
        EXPECT_EQ(h.content_length, c.length);
        EXPECT_EQ(h.no_cookies, c.no_cookies);
        EXPECT_TRUE(h.clean);
        DsMap_Destroy(map);
    }
    EXPECT_EQ(Http_BuildHeaderText(-1, 5, 5).text, "");
}

}  // namespace
