// HTTP in the running game: a datapack-built game started through the scenario harness calls
// http_get on a server on 127.0.0.1, and the reply reaches its async HTTP event (other event
// 62) through the real frame loop, with `async_load` holding the request's map.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/script/builtin_variables.h"
#include "knl_functions.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Options;
using scenario::Scenario;

const std::string k_listener =
    fixture::room(R"({"index": 1, "name": "oKeys", "events": [{"event": "Other", "number": 62}]})",
                  R"({"object": "oKeys", "x": 0, "y": 0, "layer": "Instances"})");

struct HttpEvent {
    double id, status, http_status;
    std::string result, content_type;
};
std::vector<HttpEvent> g_events;

void http_event(CInstance* self, CInstance*)
{
    Scenario* s = Scenario::Current();
    knl::Value map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.raw());
    const auto field = [&](const char* key) { return s->call("ds_map_find_value", {map, knl::Value(std::string(key))}).value; };
    const double status = field("status").real();
    if (status == 1) return;  // progress
    const knl::Value headers = field("response_headers");
    const std::string type =
        s->call("ds_map_find_value", {headers, knl::Value(std::string("Content-Type"))}).value.text();
    g_events.push_back({field("id").real(), status, field("http_status").real(), field("result").text(), type});
}

TEST(ScenarioHttp, AGetFromTheGameArrivesAsItsAsyncHttpEvent)
{
    setenv("no_proxy", "127.0.0.1", 1);
    testhttp::LocalServer server([](const testhttp::Received& r) {
        return r.path == "/hello" ? testhttp::Response(200, "hello", {"Content-Type: text/plain"})
                                  : testhttp::Response(404, "");
    });
    ASSERT_TRUE(server.ok());
    g_events.clear();
    Options o;
    o.manifest_text = k_listener;
    o.game = &k_knl_game;
    o.rows = {{"knl_Object_oKeys_Other_62", reinterpret_cast<KnlFunction>(&http_event)}};
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const scenario::Answer a = s.call("http_get", {knl::Value(server.Url("/hello"))});
    ASSERT_TRUE(a.ok) << a.error;
    const double id = a.value.real();
    EXPECT_GE(id, 0);
    // The worker is a real thread: frames run until its event came (or five seconds pass).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_events.empty() && std::chrono::steady_clock::now() < deadline) {
        s.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(g_events[0].http_status, 200);
    EXPECT_EQ(g_events[0].result, "hello");
    EXPECT_EQ(g_events[0].content_type, "text/plain");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].headers.at("User-Agent"), "Kilnary HTTP");
}

}  // namespace
