// The async request list: queued events from other threads arrive in order in one frame with
// their own maps, numbers below 60 are dropped, receiving requests report progress, a handler
// that throws or queues more events leaves the list working, and a worker queueing during the
// delivery loses nothing.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

struct Seen {
    int32_t number;
    int32_t map;
    double n;  // the map's "n" entry
};

std::vector<Seen> g_seen;
std::function<void(int32_t)> g_handler;

void perform(int32_t number)
{
    const int32_t map = Async_Load();
    double n = -1;
    if (CDS_Map* m = DsMap_Get(map)) {
        RValue key;
        RValue_InitString(&key, "n");
        if (DsMapNode* node = m->Find(&key)) n = node->value.real;
        free_value(&key);
    }
    g_seen.push_back({number, map, n});
    if (g_handler) g_handler(number);
}

int32_t event_map(double n) { return DsMap_CreateFromPairs(1, "n", n, nullptr); }

class AsyncRequestsTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Async_FreeAll();
        g_seen.clear();
        g_handler = nullptr;
    }
    void TearDown() override
    {
        g_handler = nullptr;
        Async_FreeAll();
        Buffer_FreeAll();
        DsTest::TearDown();
    }
    void Deliver() { Async_DeliverRequests(perform); }
};

TEST_F(AsyncRequestsTest, EventsQueuedByAWorkerArriveInOneFrameInOrder)
{
    const int32_t first_id = Async_NextRequestId();
    std::vector<int32_t> ids;
    std::thread worker([&] {
        ids.push_back(Async_QueueEvent(event_map(1), 72));
        ids.push_back(Async_QueueEvent(event_map(2), 75));
    });
    worker.join();
    EXPECT_EQ(ids, (std::vector<int32_t>{first_id, first_id + 1}));
    EXPECT_EQ(Async_NextRequestId(), first_id + 2);

    Deliver();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].number, 72);
    EXPECT_EQ(g_seen[0].n, 1);
    EXPECT_EQ(g_seen[1].number, 75);
    EXPECT_EQ(g_seen[1].n, 2);
    EXPECT_NE(g_seen[0].map, g_seen[1].map);
    // The maps (and the requests' header maps) are gone; async_load is back to none.
    EXPECT_EQ(LiveMaps(), 0);
    EXPECT_EQ(Async_Load(), -1);
    EXPECT_EQ(Async_PendingCount(), 0);
    Deliver();
    EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(AsyncRequestsTest, NumbersBelowSixtyAreDroppedButCleanedUp)
{
    const int32_t buffer = Buffer_Create(8, 1, 1);
    Async_QueueEventWithBuffer(event_map(1), buffer, 59);
    const int32_t kept = Buffer_Create(8, 1, 1);
    Async_QueueEventWithBuffer(event_map(2), kept, 73);
    Deliver();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].number, 73);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(Buffer_Get(kept), nullptr);
    EXPECT_EQ(LiveMaps(), 0);
}

// A request a producer fills over several frames, as an HTTP worker does.
int32_t complete_process(HTTP_REQ_CONTEXT* request, void*, int32_t* map)
{
    *map = DsMap_CreateFromPairs(1, "n", double(request->m_id), nullptr);
    return 62;
}

TEST_F(AsyncRequestsTest, ReceivingRequestsReportProgressEveryFrame)
{
    auto* request = new HTTP_REQ_CONTEXT("http://example.invalid/f", 16, complete_process, nullptr, nullptr, false);
    const int32_t id = request->m_id;
    auto* silent = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    request->m_content_length = 100;
    request->m_received = 40;
    request->m_state = k_HttpReceiving;
    silent->m_state = k_HttpReceiving;
    int32_t progress_map = -1;
    std::string url;
    double size = -1;
    g_handler = [&](int32_t) {
        progress_map = Async_Load();
        RValue key;
        RValue_InitString(&key, "url");
        if (DsMapNode* node = DsMap_Get(progress_map)->Find(&key)) url = RValue_GetTextOrEmpty(&node->value);
        RValue_AssignString(&key, "sizeDownloaded");
        if (DsMapNode* node = DsMap_Get(progress_map)->Find(&key)) size = node->value.real;
        free_value(&key);
    };
    Deliver();
    Deliver();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].number, 62);
    EXPECT_EQ(url, "http://example.invalid/f");
    EXPECT_EQ(size, 40);
    g_handler = nullptr;
    request->m_state = k_HttpComplete;
    Deliver();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].number, 62);
    EXPECT_EQ(g_seen[2].n, id);
    EXPECT_EQ(Async_PendingCount(), 1);  // the request without a process callback stays
    Http_RemoveRequest(silent);
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncRequestsTest, AThrowingHandlerLeavesTheRestForTheNextFrame)
{
    for (int i = 1; i <= 3; ++i) Async_QueueEvent(event_map(i), 72);
    g_handler = [](int32_t) {
        if (g_seen.size() == 1) throw std::runtime_error("script error");
    };
    EXPECT_THROW(Deliver(), std::runtime_error);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Async_Load(), -1);
    // Nothing is locked: another thread queues at once.
    std::thread worker([] { Async_QueueEvent(event_map(4), 72); });
    worker.join();
    Deliver();
    std::vector<double> order;
    for (const Seen& s : g_seen) order.push_back(s.n);
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(LiveMaps(), 0);
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncRequestsTest, EventsQueuedByAHandlerWaitAFrame)
{
    Async_QueueEvent(event_map(1), 72);
    g_handler = [](int32_t) { Async_QueueEvent(event_map(double(g_seen.size() + 1)), 72); };
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        Deliver();
        EXPECT_EQ(g_seen.size(), size_t(frame));
    }
    EXPECT_EQ(g_seen.back().n, 3);
}

TEST_F(AsyncRequestsTest, AMapAHandlerReplacedIsNotDestroyed)
{
    Async_QueueEvent(event_map(1), 72);
    int32_t made = -1;
    g_handler = [&](int32_t) {
        DsMap_Destroy(Async_Load());
        made = DsMap_CreateFromPairs(0);
    };
    Deliver();
    ASSERT_EQ(made, g_seen[0].map);  // the freed slot was taken again
    EXPECT_NE(DsMap_Get(made), nullptr);
}

TEST_F(AsyncRequestsTest, AWorkerQueueingDuringDeliveriesLosesNothing)
{
    constexpr int k_events = 400;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < k_events; ++i) Async_QueueEvent(event_map(i), 72);
        done = true;
    });
    while (!done) Deliver();
    worker.join();
    Deliver();
    ASSERT_EQ(g_seen.size(), size_t(k_events));
    for (int i = 0; i < k_events; ++i) ASSERT_EQ(g_seen[size_t(i)].n, i);
    EXPECT_EQ(LiveMaps(), 0);
}

TEST_F(AsyncRequestsTest, FreeAllDropsUndeliveredRequestsAndTheirMaps)
{
    const int32_t buffer = Buffer_Create(8, 1, 1);
    Async_QueueEventWithBuffer(event_map(1), buffer, 73);
    new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    Async_FreeAll();
    EXPECT_EQ(Async_PendingCount(), 0);
    EXPECT_EQ(LiveMaps(), 0);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    Deliver();
    EXPECT_TRUE(g_seen.empty());
}

}  // namespace
