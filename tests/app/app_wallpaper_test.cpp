// Live wallpaper in the running game. Outside wallpaper mode: a definition becomes the
// configuration struct (sections nested, booleans as numbers, items without a name or a value
// left out), each set performs the configuration event, bad definitions raise their messages
// and change nothing, and subscriptions are ignored. In wallpaper mode ("-wallpaper"): a
// companion of the test's own on 127.0.0.1 receives the definition, the configuration, the
// subscriptions and a ping, then sends updates (two in one write, one split over two writes),
// bad JSON, "connected" and a reset, and the game applies each as the link describes; a
// message announcing more than the link takes closes it.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/net/wallpaper.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_variables.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/app/app_fixture.h"

namespace {

namespace ps = platform::sockets;
using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "wallpaper", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oPaper",
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 79},
                          {"event": "Other", "number": 81}]}],
  "rooms": [{"index": 0, "name": "rmPaper", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oPaper", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

constexpr const char* k_definition =
    R"([{"type": "section", "name": "colors", "children": [{"name": "speed", "value": 3}, {"name": "on", "value": true}]},)"
    R"( {"name": "title", "value": "x"}, {"name": "nameless"}, {"value": 4},)"
    R"( {"type": "section", "children": [{"name": "lost", "value": 1}]}])";

Val var(CInstance* self, const char* name)
{
    Val v;
    BuiltinVar_Get(self, BuiltinVar_Find(name), k_NoArrayIndex, &v.v);
    return v;
}

Val json(CInstance* self, const char* text) { return CallBuiltin(self, "json_parse", {text}); }
Val member(CInstance* self, const Val& s, const char* name) { return CallBuiltin(self, "variable_struct_get", {s, name}); }

// The message a call raised ("" for none).
std::string g_message;
std::string raised(const std::function<void()>& call)
{
    g_message.clear();
    SetRaiseErrorHandler([](const char* message) { g_message = message; });
    try {
        call();
    } catch (const QJKNLException& e) {
        g_message = e.Message();
    }
    SetRaiseErrorHandler(nullptr);
    return g_message;
}

// What the events saw: "79" or "81" with the configuration's speed (-1 none) at the time.
struct PaperRun {
    int frame = 0;
    std::vector<std::string> events;
    std::function<void(CInstance*)> step;
};
PaperRun g_run;

double speed_now(CInstance* self)
{
    const Val config = var(self, "wallpaper_config");
    if (!config.v.Is(RValueKind::Object)) return -1;
    const Val colors = member(self, config, "colors");
    const Val speed = colors.v.Is(RValueKind::Object) ? member(self, colors, "speed") : member(self, config, "speed");
    return speed.v.Is(RValueKind::Undefined) ? -1 : speed.Num();
}

void paper_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.step) g_run.step(self);
    if (g_run.frame > 900) Game_RequestEnd();
}
void paper_config(CInstance* self, CInstance*) { g_run.events.push_back("79 " + std::to_string(int(speed_now(self)))); }
void paper_data(CInstance* self, CInstance*)
{
    const Val data = var(self, "wallpaper_subscription_data");
    const Val x = data.v.Is(RValueKind::Object) ? member(self, data, "x") : Val();
    g_run.events.push_back("81 " + std::to_string(x.v.Is(RValueKind::Undefined) ? -1 : int(x.Num())));
}

class AppWallpaperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g_run = PaperRun{};
        DebugConsole().SetCapture(&m_console);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        Wallpaper_SetLinkPort(0);
    }
    int Run(const std::vector<std::string>& options)
    {
        std::string error;
        EXPECT_TRUE(m_game.Build(k_manifest,
                                 {{"knl_Object_oPaper_Step_0", app_test::Event(paper_step)},
                                  {"knl_Object_oPaper_Other_79", app_test::Event(paper_config)},
                                  {"knl_Object_oPaper_Other_81", app_test::Event(paper_data)}},
                                 &error))
            << error;
        return m_game.Run(options);
    }
    std::string m_console;
    app_test::FixtureGame m_game;
};

TEST_F(AppWallpaperTest, ADefinitionBecomesTheConfigurationStruct)
{
    struct Seen {
        bool unset_before = false, data_unset = false;
        std::vector<std::string> errors;
        std::vector<std::string> events_after_errors;
        double speed = -2, on = -2, names = -2, colors_names = -2, empty_names = -2, old_title_kept = 0;
        std::string title;
    } seen;
    g_run.step = [&](CInstance* self) {
        seen.unset_before = var(self, "wallpaper_config").v.Is(RValueKind::Unset);
        const char* bad[] = {
            nullptr,
            "[3]",
            R"([{"type": "section", "name": "s", "children": 4}])",
            R"([{"name": "a", "value": [1]}])",
        };
        for (const char* text : bad) {
            const Val arg = text != nullptr ? json(self, text) : Val(5);
            seen.errors.push_back(raised([&] { CallBuiltin(self, "wallpaper_set_config", {arg}); }));
        }
        seen.events_after_errors = g_run.events;
        if (!var(self, "wallpaper_config").v.Is(RValueKind::Unset)) seen.errors.push_back("a failed set left a config");

        CallBuiltin(self, "wallpaper_set_config", {json(self, k_definition)});
        const Val config = var(self, "wallpaper_config");
        const Val colors = member(self, config, "colors");
        seen.speed = member(self, colors, "speed").Num();
        seen.on = member(self, colors, "on").Num();
        seen.title = member(self, config, "title").Text();
        seen.names = CallBuiltin(self, "variable_struct_names_count", {config}).Num();
        seen.colors_names = CallBuiltin(self, "variable_struct_names_count", {colors}).Num();

        // A new definition replaces the struct; one a script kept is left as it was.
        CallBuiltin(self, "wallpaper_set_config", {json(self, "[]")});
        seen.empty_names = CallBuiltin(self, "variable_struct_names_count", {var(self, "wallpaper_config")}).Num();
        seen.old_title_kept = member(self, config, "title").Text() == "x";

        // Outside wallpaper mode the subscriptions are not taken.
        CallBuiltin(self, "wallpaper_set_subscriptions", {json(self, R"(["clock"])")});
        seen.data_unset = var(self, "wallpaper_subscription_data").v.Is(RValueKind::Unset);
        Game_RequestEnd();
    };
    ASSERT_EQ(Run({"-noerrors"}), 0);
    ASSERT_EQ(g_run.frame, 1);

    EXPECT_TRUE(seen.unset_before);
    EXPECT_EQ(seen.errors, (std::vector<std::string>{
                               "Error in LiveWallpaper config definition. Expected array.",
                               "Error in LiveWallpaper config definition. Array members should be objects.",
                               "Error in LiveWallpaper config definition. Expected array in children property in section.",
                               "Error in LiveWallpaper config definition. Unsupported value of property 'a' of kind '2'.",
                           }));
    EXPECT_TRUE(seen.events_after_errors.empty());
    EXPECT_EQ(seen.speed, 3);
    EXPECT_EQ(seen.on, 1);
    EXPECT_EQ(seen.title, "x");
    EXPECT_EQ(seen.names, 2);  // colors and title: no nameless item, no unnamed section
    EXPECT_EQ(seen.colors_names, 2);
    EXPECT_EQ(seen.empty_names, 0);
    EXPECT_EQ(seen.old_title_kept, 1);
    EXPECT_EQ(g_run.events, (std::vector<std::string>{"79 3", "79 -1"}));
    EXPECT_TRUE(seen.data_unset);
}

// The companion: a listening socket on 127.0.0.1 and the one connection it accepts, serviced
// without waiting from the game's step event.
class Companion {
public:
    // Listens on port (0: a free one the system picks).
    bool Listen(int on_port = 0)
    {
        ps::ISockets& s = ps::PosixSockets();
        m_listener = s.Create(true);
        s.SetReuseAddress(m_listener, true);
        if (s.Bind(m_listener, ps::Address::V4(127, 0, 0, 1, uint16_t(on_port))) != 0 || s.Listen(m_listener, 1) != 0)
            return false;
        s.SetNonBlocking(m_listener, true);
        ps::Address a;
        s.LocalAddress(m_listener, &a);
        port = a.port;
        return port != 0;
    }
    ~Companion() { Quit(); }
    // The companion goes away: its connection and its listener close.
    void Quit()
    {
        ps::ISockets& s = ps::PosixSockets();
        if (m_peer != ps::k_invalid_handle) s.Close(m_peer);
        if (m_listener != ps::k_invalid_handle) s.Close(m_listener);
        m_peer = m_listener = ps::k_invalid_handle;
        m_bytes.clear();
    }
    // Accepts and reads what has come; every whole message goes to received.
    void Service()
    {
        ps::ISockets& s = ps::PosixSockets();
        if (m_listener == ps::k_invalid_handle) return;
        if (m_peer == ps::k_invalid_handle) {
            ps::Address peer;
            m_peer = s.Accept(m_listener, &peer);
            if (m_peer == ps::k_invalid_handle) return;
            s.SetNonBlocking(m_peer, true);
        }
        uint8_t buffer[4096];
        while (s.BytesAvailable(m_peer) > 0) {
            const int64_t r = s.Receive(m_peer, buffer, sizeof buffer);
            if (r <= 0) break;
            m_bytes.append(reinterpret_cast<const char*>(buffer), size_t(r));
        }
        while (m_bytes.size() >= 4) {
            const uint32_t n = uint8_t(m_bytes[0]) | uint8_t(m_bytes[1]) << 8 | uint8_t(m_bytes[2]) << 16 |
                               uint32_t(uint8_t(m_bytes[3])) << 24;
            if (m_bytes.size() < 4 + n) break;
            received.push_back(m_bytes.substr(4, n));
            m_bytes.erase(0, 4 + n);
        }
    }
    static std::string Frame(const std::string& text)
    {
        const uint32_t n = uint32_t(text.size());
        std::string f = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        return f + text;
    }
    void Send(const std::string& bytes) { ps::PosixSockets().Send(m_peer, bytes.data(), bytes.size()); }
    // The "type" of each message received so far.
    std::vector<std::string> Types() const
    {
        std::vector<std::string> out;
        for (const std::string& m : received) {
            json_object* tree = json_tokener_parse(m.c_str());
            json_object* type = nullptr;
            out.push_back(tree != nullptr && json_object_object_get_ex(tree, "type", &type) ? json_object_get_string(type)
                                                                                            : "?");
            json_object_put(tree);
        }
        return out;
    }
    int Count(const char* type) const
    {
        int n = 0;
        for (const std::string& t : Types()) n += t == type;
        return n;
    }

    int port = 0;
    std::vector<std::string> received;

private:
    ps::Handle m_listener = ps::k_invalid_handle;
    ps::Handle m_peer = ps::k_invalid_handle;
    std::string m_bytes;
};

TEST_F(AppWallpaperTest, TheCompanionLinkCarriesEveryMessageBothWays)
{
    Companion companion;
    ASSERT_TRUE(companion.Listen());
    Wallpaper_SetLinkPort(companion.port);

    const std::string update = Companion::Frame(R"({"type": "config_update", "value": {"colors": {"speed": 7}}})");
    int phase = 0, phase_frame = 0;
    size_t received_at_connected = 0;
    double speed_after_split = -2, speed_after_reset = -2;
    std::vector<std::string> events_after_split;
    g_run.step = [&](CInstance* self) {
        companion.Service();
        const int frame = g_run.frame;
        switch (phase) {
        case 0:
            if (frame == 1) {
                CallBuiltin(self, "wallpaper_set_config", {json(self, k_definition)});
                CallBuiltin(self, "wallpaper_set_subscriptions", {json(self, R"(["desktop_mouse", "clock"])")});
            }
            if (companion.Count("ping") == 1 && companion.Count("subscriptions") == 1) {
                // Two messages in one write.
                companion.Send(Companion::Frame(R"({"type": "config_update", "value": {"colors": {"speed": 5}}})") +
                               Companion::Frame(R"({"type": "subscription_data", "value": {"x": 1}})"));
                phase = 1;
            }
            break;
        case 1:
            if (g_run.events.size() == 3) {
                // One message in two writes, frames apart.
                companion.Send(update.substr(0, 9));
                phase = 2;
                phase_frame = frame;
            }
            break;
        case 2:
            if (frame == phase_frame + 3) {
                companion.Send(update.substr(9));
                phase = 3;
            }
            break;
        case 3:
            if (g_run.events.size() == 4) {
                speed_after_split = speed_now(self);
                events_after_split = g_run.events;
                received_at_connected = companion.received.size();
                companion.Send(Companion::Frame("{not json") +
                               Companion::Frame(R"({"type": "config_update", "value": [1, 2]})") +
                               Companion::Frame(R"({"type": "connected"})"));
                phase = 4;
            }
            break;
        case 4:
            if (companion.received.size() >= received_at_connected + 3) {
                companion.Send(Companion::Frame(R"({"type": "config_reset"})"));
                phase = 5;
            }
            break;
        case 5:
            if (companion.Count("config") == 3) {
                speed_after_reset = speed_now(self);
                // A length no message may have: the link closes rather than wait for it.
                companion.Send(std::string("\xff\xff\xff\x7f{", 5));
                phase = 6;
            }
            break;
        case 6:
            if (m_console.find("is refused") != std::string::npos) Game_RequestEnd();
            break;
        default: break;
        }
    };
    ASSERT_EQ(Run({"-noerrors", "-wallpaper"}), 0);
    ASSERT_LT(g_run.frame, 900) << "stopped in phase " << phase << "\n" << m_console;

    // The game's messages: definition, configuration, subscriptions and the ping; the three
    // again after "connected"; the configuration after the reset.
    const std::vector<std::string> types = companion.Types();
    ASSERT_GE(types.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 4),
              (std::vector<std::string>{"config_definition", "config", "subscriptions", "ping"}));
    EXPECT_EQ(companion.received[3], R"({"type": "ping"})");
    EXPECT_EQ(std::vector<std::string>(types.end() - 4, types.end()),
              (std::vector<std::string>{"config_definition", "config", "subscriptions", "config"}));
    EXPECT_NE(companion.received[0].find(R"("value":[{"type":"section","name":"colors")"), std::string::npos)
        << companion.received[0];
    EXPECT_EQ(companion.received[2],
              R"({"type":"subscriptions","value":{"subscriber":"win_runner","subscriptions":["desktop_mouse","clock"]}})");

    // The updates in order; the split message once.
    EXPECT_EQ(events_after_split, (std::vector<std::string>{"79 3", "79 5", "81 1", "79 7"}));
    EXPECT_EQ(speed_after_split, 7);
    EXPECT_EQ(speed_after_reset, 3);
    EXPECT_NE(m_console.find("LiveWallpaper: JSON parse error of packet.\n"), std::string::npos) << m_console;
    EXPECT_NE(m_console.find("LiveWallpaper: Error in LiveWallpaper config update. Expected object as argument.\n"),
              std::string::npos);
    EXPECT_NE(m_console.find("NetworkManager::Process, a message of 2147483647 bytes is refused (at most 16777216); "
                             "the link closes.\n"),
              std::string::npos);
    EXPECT_NE(m_console.find("Connecting to 127.0.0.1:" + std::to_string(companion.port) + "...\n"), std::string::npos);
}

TEST_F(AppWallpaperTest, WithoutACompanionTheGameRunsOnAndTheLinkWaitsForTheNextCycle)
{
    // Nothing listens on a port the test has just given up: the connection is refused.
    int port = 0;
    {
        Companion gone;
        ASSERT_TRUE(gone.Listen());
        port = gone.port;
    }
    Wallpaper_SetLinkPort(port);
    g_run.step = [&](CInstance* self) {
        CallBuiltin(self, "wallpaper_set_config", {json(self, k_definition)});
        if (g_run.frame == 5) Game_RequestEnd();
    };
    ASSERT_EQ(Run({"-noerrors", "-wallpaper"}), 0);
    EXPECT_EQ(g_run.frame, 5);
    EXPECT_EQ(g_run.events.size(), 5u);
    // One attempt at start-up; the next waits ten seconds.
    const std::string attempt = "Connecting to 127.0.0.1:" + std::to_string(port) + "...\n";
    const size_t first = m_console.find(attempt);
    ASSERT_NE(first, std::string::npos) << m_console;
    EXPECT_EQ(m_console.find(attempt, first + 1), std::string::npos) << m_console;
}

// The game's clock, moved on by the test: every frame lasts 2.5 seconds, so one ten-second
// cycle of the link is four frames.
class SteppedClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepPrecise(int64_t micros) override { now += micros > 0 ? micros : 0; }
    int64_t now = 1000000;
};

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<int> gaps(const std::vector<int>& frames)
{
    std::vector<int> out;
    for (size_t i = 1; i < frames.size(); ++i) out.push_back(frames[i] - frames[i - 1]);
    return out;
}

TEST_F(AppWallpaperTest, PingsEveryTenSecondsAndReconnectsEveryTenSecondsOnceTheCompanionGoes)
{
    Companion companion;
    ASSERT_TRUE(companion.Listen());
    const int port = companion.port;
    Wallpaper_SetLinkPort(port);
    SteppedClock clock;
    const std::string attempt = "Connecting to 127.0.0.1:" + std::to_string(port) + "...\n";

    int phase = 0, quit_frame = 0, pings_at_return = 0;
    size_t attempts_before = 0, received_at_connected = 0;
    std::vector<int> ping_frames, attempt_frames;
    std::vector<std::string> after_connected;
    g_run.step = [&](CInstance* self) {
        const int frame = g_run.frame;
        if (frame == 1) {
            CallBuiltin(self, "wallpaper_set_config", {json(self, k_definition)});
            CallBuiltin(self, "wallpaper_set_subscriptions", {json(self, R"(["clock"])")});
        }
        companion.Service();
        const int pings = companion.Count("ping");
        const size_t attempts = occurrences(m_console, attempt);
        switch (phase) {
        case 0:
            // Connected: a ping every cycle.
            if (pings > int(ping_frames.size())) ping_frames.push_back(frame);
            if (ping_frames.size() == 3) {
                companion.Quit();
                quit_frame = frame;
                attempts_before = attempts;
                phase = 1;
            }
            break;
        case 1:
            // Gone: the link finds out and tries again every cycle, and the game runs on.
            if (attempts > attempts_before + attempt_frames.size()) attempt_frames.push_back(frame);
            if (attempt_frames.size() == 3) {
                ASSERT_TRUE(companion.Listen(port));
                pings_at_return = pings;
                phase = 2;
            }
            break;
        case 2:
            // Back: the next cycle connects and pings; "connected" asks for the rest again.
            if (pings > pings_at_return) {
                received_at_connected = companion.received.size();
                companion.Send(Companion::Frame(R"({"type": "connected"})"));
                phase = 3;
            }
            break;
        case 3: {
            // What "connected" asked for (a ping of the cycle may come in between).
            const std::vector<std::string> types = companion.Types();
            after_connected.clear();
            for (size_t i = received_at_connected; i < types.size(); ++i)
                if (types[i] != "ping") after_connected.push_back(types[i]);
            if (after_connected.size() >= 3) Game_RequestEnd();
            break;
        }
        default: break;
        }
        clock.now += 2500000;
    };
    Frame_SetClock(&clock);
    const int code = Run({"-noerrors", "-wallpaper"});
    Frame_SetClock(nullptr);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(phase, 3) << "frame " << g_run.frame << "\n" << m_console;

    EXPECT_EQ(gaps(ping_frames), (std::vector<int>{4, 4}));
    EXPECT_EQ(gaps(attempt_frames), (std::vector<int>{4, 4})) << m_console;
    // The lost companion is noticed within two cycles (the first write after it went may
    // still be taken by the system).
    ASSERT_FALSE(attempt_frames.empty());
    EXPECT_LE(attempt_frames[0] - quit_frame, 12) << m_console;
    EXPECT_NE(m_console.find("Error sending packet. Error code: "), std::string::npos) << m_console;
    EXPECT_EQ(after_connected, (std::vector<std::string>{"config_definition", "config", "subscriptions"}));
}

TEST_F(AppWallpaperTest, TheLinkGoesToTheStandardPort)
{
    g_run.step = [](CInstance*) { Game_RequestEnd(); };
    ASSERT_EQ(Run({"-noerrors", "-wallpaper"}), 0);
    EXPECT_NE(m_console.find("Connecting to 127.0.0.1:38183...\n"), std::string::npos) << m_console;
}

}  // namespace
