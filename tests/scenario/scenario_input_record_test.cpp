// Input recording and playback in the running game: the command-line log ("-record" then
// "-playback") replays the harness's input frame by frame, and the buffer recorder's built-ins
// record, save, load and replay the keys with the random sequence, ending with the async
// system event.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/io/buffer.h"
#include "engine/script/builtin_variables.h"
#include "knl_functions.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/support/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Answer;
using scenario::KeyCode;
using scenario::Options;
using scenario::Scenario;

// oWatch writes what the frame's input looks like to scripts; oListen logs the async system
// events it is told about.
const std::string k_watch = fixture::room(
    R"({"index": 0, "name": "oWatch", "events": [{"event": "Step", "number": 0}]},
       {"index": 1, "name": "oListen", "events": [{"event": "Other", "number": 75}]})",
    R"({"object": "oWatch", "x": 0, "y": 0, "layer": "Instances"},
       {"object": "oListen", "x": 0, "y": 0, "layer": "Instances"})");

std::vector<std::string> g_keys;   // keyboard state a frame
std::vector<std::string> g_mouse;  // typed text and mouse state a frame
std::vector<std::string> g_events;

knl::Value n(double v) { return knl::Value(v); }

std::string real_text(Scenario& s, const std::string& name, std::vector<knl::Value> args)
{
    const Answer a = s.call(name, args);
    return a.ok ? a.value.text() : "error: " + a.error;
}

void watch_step(CInstance*, CInstance*)
{
    Scenario& s = *Scenario::Current();
    std::string keys;
    for (const char* key : {"A", "B", "Z", "shift", "space"}) {
        const knl::Value code = n(KeyCode(key));
        keys += std::string(key) + "=" + real_text(s, "keyboard_check", {code}) +
                real_text(s, "keyboard_check_pressed", {code}) + real_text(s, "keyboard_check_released", {code}) + " ";
    }
    keys += "key " + s.global("keyboard_key").text() + " last " + s.global("keyboard_lastkey").text();
    g_keys.push_back(keys);

    std::string mouse = "text '" + s.global("keyboard_string").text() + "' char " +
                        s.global("keyboard_lastchar").text() + " at " + real_text(s, "device_mouse_x", {n(0)}) + "," +
                        real_text(s, "device_mouse_y", {n(0)}) + " left ";
    for (const char* check : {"mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released"})
        mouse += real_text(s, check, {n(1)});
    mouse += " wheel " + real_text(s, "mouse_wheel_up", {}) + real_text(s, "mouse_wheel_down", {});
    g_mouse.push_back(mouse);
}

void listen_event(CInstance* self, CInstance*)
{
    Scenario& s = *Scenario::Current();
    knl::Value map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.raw());
    const Answer type = s.call("ds_map_find_value", {map, knl::Value(std::string("type"))});
    if (type.ok && type.value.text() != "undefined") g_events.push_back(type.value.text());
}

Options watch_game(std::vector<std::string> arguments = {})
{
    Options o;
    o.manifest_text = k_watch;
    o.game = &k_knl_game;
    o.rows = {{"knl_Object_oWatch_Step_0", reinterpret_cast<KnlFunction>(&watch_step)},
              {"knl_Object_oListen_Other_75", reinterpret_cast<KnlFunction>(&listen_event)}};
    o.arguments = std::move(arguments);
    g_keys.clear();
    g_mouse.clear();
    g_events.clear();
    return o;
}

// What the player does before frame f (1-based): held keys, a key tapped between two frames,
// typing, a click and the wheel.
void play_input(Scenario& s, int f)
{
    switch (f) {
    case 2: s.key_down(KeyCode("A")); break;
    case 4: s.text("hi"); break;
    case 5: s.key_up(KeyCode("A")); break;
    case 6:
        s.key_down(KeyCode("Z"));
        s.key_up(KeyCode("Z"));
        break;
    case 7: s.key_down(KeyCode("shift")); break;
    case 8:
        s.mouse_move(10, 12);
        s.mouse_button(1, true);
        break;
    case 10: s.mouse_button(1, false); break;
    case 11: s.wheel(1); break;
    case 12: s.key_down(KeyCode("B")); break;
    case 13: s.key_up(KeyCode("shift")); break;
    case 14: s.key_down(KeyCode("space")); break;
    default: break;
    }
}

// Input the replaying run receives and must not see.
void other_input(Scenario& s, int f)
{
    if (f == 3) s.key_down(KeyCode("Z"));
    if (f == 5) s.mouse_move(30, 1);
    if (f == 9) s.text("nope");
}

constexpr int k_frames = 16;

void run(Scenario& s, const std::function<void(Scenario&, int)>& input, int frames)
{
    for (int f = 1; f <= frames; ++f) {
        input(s, f);
        s.step();
    }
}

int count_lines(const std::vector<std::string>& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : log) count += line.find(text) != std::string::npos;
    return count;
}

class ScenarioInputRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_input_record_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t s32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST_F(ScenarioInputRecord, CommandLineLogReplaysEveryFrameAndIgnoresLiveInput)
{
    const std::string log = path("input.log");
    std::vector<std::string> keys, mouse;
    {
        Scenario s(watch_game({"-record", log}));
        ASSERT_TRUE(s.started()) << s.error();
        run(s, play_input, k_frames);
        keys = g_keys;
        mouse = g_mouse;
    }
    ASSERT_EQ(keys.size(), size_t(k_frames));
    // The recorded run saw what was played (a sample of frames).
    EXPECT_EQ(keys[1].substr(0, 12), "A=110 B=000 ") << keys[1];
    EXPECT_EQ(keys[2].substr(0, 12), "A=100 B=000 ") << keys[2];
    EXPECT_NE(keys[5].find("Z=011"), std::string::npos) << keys[5];
    EXPECT_EQ(mouse[4].substr(0, 9), "text 'hi'");
    EXPECT_NE(mouse[7].find("at 10,12 left 110"), std::string::npos) << mouse[7];

    // One raw record a frame, its fields in place: the typed text after the last character,
    // the key-down bytes after the two key words, the mouse position last.
    const std::vector<uint8_t> bytes = file_bytes(log);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % 5146, 0u);
    const size_t records = bytes.size() / 5146;
    ASSERT_GE(records, size_t(k_frames));
    const size_t last = (records - 1) * 5146;
    EXPECT_EQ(s32_at(bytes, last + 4), 'h');
    EXPECT_EQ(s32_at(bytes, last + 8), 'i');
    EXPECT_EQ(s32_at(bytes, last + 12), 0);
    EXPECT_EQ(bytes[last + 4112 + KeyCode("B")], 1);
    EXPECT_EQ(bytes[last + 4112 + KeyCode("A")], 0);
    EXPECT_EQ(s32_at(bytes, last + 5138), 10);
    EXPECT_EQ(s32_at(bytes, last + 5142), 12);

    // The replay sees the same state frame by frame, whatever arrives live.
    {
        Scenario s(watch_game({"-playback", log}));
        ASSERT_TRUE(s.started()) << s.error();
        run(s, other_input, k_frames);
        EXPECT_EQ(g_keys, keys);
        EXPECT_EQ(g_mouse, mouse);
        // Past the end of the log the last state stays, without its edges, and live input
        // never comes back.
        s.key_down(KeyCode("Z"));
        s.step(3);
        EXPECT_NE(g_keys.back().find("B=100 Z=000 shift=000 space=100"), std::string::npos) << g_keys.back();
    }

    // With both options only the playback happens: no record file is made.
    {
        const std::string second = path("second.log");
        Scenario s(watch_game({"-record", second, "-playback", log}));
        ASSERT_TRUE(s.started()) << s.error();
        run(s, other_input, k_frames);
        EXPECT_EQ(g_keys, keys);
        EXPECT_FALSE(fs::exists(second));
    }
}

TEST_F(ScenarioInputRecord, AShortLogEndsWithWhatItHolds)
{
    const std::string log = path("short.log");
    {
        Scenario s(watch_game({"-record", log}));
        ASSERT_TRUE(s.started()) << s.error();
        run(s, play_input, 3);
    }
    // The log cut inside the typed text of a record: the record is read up to the cut.
    std::vector<uint8_t> bytes = file_bytes(log);
    ASSERT_GE(bytes.size(), 5146u);
    bytes.resize(bytes.size() - 5146 + 8);
    std::ofstream(log, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Scenario s(watch_game({"-playback", log}));
    ASSERT_TRUE(s.started()) << s.error();
    run(s, other_input, 6);
    EXPECT_NE(g_keys.back().find("A=100"), std::string::npos) << g_keys.back();
}

TEST_F(ScenarioInputRecord, ALogThatCannotBeOpenedLeavesLiveInput)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"-playback", path("missing.log")}, "Unable to open the input playback file "},
        {{"-record", path("no/such/folder/in.log")}, "Unable to open the input record file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Scenario s(watch_game(c.arguments));
        ASSERT_TRUE(s.started()) << s.error();
        run(s, play_input, 3);
        EXPECT_EQ(count_lines(s.debug_log(), c.message + c.arguments[1]), 1);
        EXPECT_EQ(g_keys.back().substr(0, 6), "A=100 ");
    }
}

// The recorder's saved file: the inflated bytes.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& compressed)
{
    std::vector<uint8_t> copy = compressed;
    if (copy.empty()) return {};
    Buffer_Standard in(copy.data(), int32_t(copy.size()), BufferType::Fixed, 1, false);
    in.m_used = in.m_size;
    int32_t count = 0;
    uint8_t* out = in.Decompress(&count);
    std::vector<uint8_t> bytes(out, out + count);
    if (out != nullptr) MemoryManager_Free(out);
    return bytes;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy = bytes;
    Buffer_Standard in(copy.data(), int32_t(copy.size()), BufferType::Fixed, 1, false);
    in.m_used = in.m_size;
    int32_t count = 0;
    uint8_t* out = in.Compress(0, -1, &count);
    std::vector<uint8_t> result(out, out + count);
    if (out != nullptr) MemoryManager_Free(out);
    return result;
}

std::string save_dir(Scenario& s) { return s.global("game_save_id").text(); }

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> irandoms(Scenario& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) out.push_back(real_text(s, "irandom", {n(1000000)}));
    return out;
}

TEST_F(ScenarioInputRecord, BufferRecorderReplaysTheKeysAndTheRandomSequence)
{
    Scenario s(watch_game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    s.call("vqz_record_input_playback", {n(4)});
    const std::vector<std::string> drawn = irandoms(s);
    const size_t from = g_keys.size();
    run(s, play_input, 60);
    const std::vector<std::string> recorded(g_keys.begin() + std::ptrdiff_t(from), g_keys.end());
    s.call("vqz_save_input_playback", {knl::Value(std::string("replay.rec"))});

    // The file: a zlib stream of the header and 60 keyboard frames of 773 words.
    const std::vector<uint8_t> data = inflated(file_bytes(save_dir(s) + "replay.rec"));
    ASSERT_EQ(data.size(), 89u + 60u * 3092u);
    EXPECT_EQ(s32_at(data, 0), 20817);
    EXPECT_EQ(s32_at(data, 80), 60);  // the frame count
    EXPECT_EQ(s32_at(data, 84), 4);   // the flags
    EXPECT_EQ(data[88], 0);           // an empty name

    // Let go of everything, then replay: the same keys frame by frame and the same numbers.
    for (const char* key : {"B", "space"}) s.key_up(KeyCode(key));
    s.step(3);
    g_keys.clear();
    s.call("vqz_input_playback", {knl::Value(std::string("replay.rec"))});
    EXPECT_EQ(irandoms(s), drawn);
    s.step(60);
    EXPECT_EQ(g_keys, recorded);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(count_lines(s.debug_log(), "Found input playback of 60 frames"), 1);

    // The data runs out: one event, and live input is back.
    s.key_down(KeyCode("Z"));
    s.step(2);
    EXPECT_EQ(g_events, std::vector<std::string>{"ReplayPlaybackStopped"});
    EXPECT_EQ(count_lines(s.debug_log(), "Ending playback as we have reached the end of the buffer 185609"), 1);
    EXPECT_NE(g_keys.back().find("Z=100"), std::string::npos) << g_keys.back();
}

TEST_F(ScenarioInputRecord, RecorderFlagsChooseTheDevices)
{
    struct Case {
        int flags;
        size_t frame_size;
    };
    const Case cases[] = {{0, 0}, {1, 84}, {3, 840}, {2, 840}, {4, 3092}, {5, 84 + 3092}};
    Scenario s(watch_game());
    ASSERT_TRUE(s.started()) << s.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        s.call("vqz_record_input_playback", {n(c.flags)});
        run(s, play_input, 5);
        s.call("vqz_save_input_playback", {knl::Value(std::string("flags.rec"))});
        const std::vector<uint8_t> data = inflated(file_bytes(save_dir(s) + "flags.rec"));
        EXPECT_EQ(data.size(), 89u + 5u * c.frame_size);
        EXPECT_EQ(s32_at(data, 80), 5);
    }
    // A recording of nothing but its header ends on the first step of its playback.
    s.call("vqz_record_input_playback", {n(0)});
    s.step(4);
    s.call("vqz_save_input_playback", {knl::Value(std::string("empty.rec"))});
    g_events.clear();
    s.call("vqz_input_playback", {knl::Value(std::string("empty.rec"))});
    s.step(2);
    EXPECT_EQ(g_events, std::vector<std::string>{"ReplayPlaybackStopped"});
}

// The debug console's lines after the first `from`.
std::vector<std::string> lines_after(Scenario& s, size_t from)
{
    std::vector<std::string> all = s.debug_log();
    return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
}

TEST_F(ScenarioInputRecord, RefusalsPrintTheirMessageAndChangeNothing)
{
    Scenario s(watch_game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const std::string dir = save_dir(s);
    fs::create_directories(dir);

    std::vector<uint8_t> header(89, 0);
    const auto put = [&](size_t at, int32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put(0, 20817);
    put(80, 1);
    put(84, 4);
    std::vector<uint8_t> foreign = header;
    std::memcpy(foreign.data(), "\x07\x00\x00\x00", 4);
    std::vector<uint8_t> cut_frame = header;
    cut_frame.resize(89 + 100, 1);  // a keyboard frame needs 3,092 bytes
    write_file(dir + "foreign.rec", deflated(foreign));
    write_file(dir + "short.rec", deflated(std::vector<uint8_t>(header.begin(), header.begin() + 40)));
    write_file(dir + "plain.rec", header);
    write_file(dir + "cut.rec", deflated(cut_frame));

    struct Case {
        const char* call;
        const char* argument;
        const char* message;
        bool plays;
    };
    const Case cases[] = {
        {"vqz_save_input_playback", "x.rec", "Unable to find RecordBuffer, can't save recording", false},
        {"vqz_input_playback", "missing.rec", "Unable to load file unable to playback input missing.rec", false},
        {"vqz_input_playback", "foreign.rec", "Version mismatch in input playback 7 to 20817 ", false},
        {"vqz_input_playback", "short.rec", "Input playback short.rec is shorter than its header", false},
        {"vqz_input_playback", "plain.rec", "Unable to decompress input playback plain.rec", false},
        // The header is whole, but the frame is cut: the playback ends at once.
        {"vqz_input_playback", "cut.rec", "Found input playback of 1 frames ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        g_events.clear();
        s.call("random_set_seed", {n(5)});
        const size_t before = s.debug_log().size();
        s.key_down(KeyCode("A"));
        s.call(c.call, {knl::Value(std::string(c.argument))});
        s.step(3);
        const std::vector<std::string> log = lines_after(s, before);
        EXPECT_EQ(count_lines(log, c.message), 1);
        // Nothing plays without a loaded recording, so nothing is printed each frame.
        EXPECT_EQ(count_lines(log, "can't playback frame"), 0);
        EXPECT_EQ(g_events, c.plays ? std::vector<std::string>{"ReplayPlaybackStopped"} : std::vector<std::string>{});
        // Live keys are seen; a refused file leaves the random sequence alone.
        EXPECT_NE(g_keys.back().find("A=1"), std::string::npos) << g_keys.back();
        if (!c.plays) {
            const std::vector<std::string> after = irandoms(s);
            s.call("random_set_seed", {n(5)});
            EXPECT_EQ(after, irandoms(s));
        }
        s.key_up(KeyCode("A"));
        s.step();
    }

    // One thing at a time: no second recording, no playback while recording (nor a load, which
    // would take over the recording's frame count and flags).
    s.call("vqz_record_input_playback", {n(4)});
    const size_t before = s.debug_log().size();
    s.call("vqz_record_input_playback", {n(4)});
    s.call("vqz_input_playback", {knl::Value(std::string("cut.rec"))});
    s.step(2);
    const std::vector<std::string> log = lines_after(s, before);
    EXPECT_EQ(count_lines(log, "Input already recording, can't record"), 1);
    EXPECT_EQ(count_lines(log, "Input already recording, can't playback"), 1);
    s.call("vqz_save_input_playback", {knl::Value(std::string("after.rec"))});
    const std::vector<uint8_t> after = inflated(file_bytes(dir + "after.rec"));
    EXPECT_EQ(s32_at(after, 80), 2);
    EXPECT_EQ(after.size(), 89u + 2u * 3092u);
    // After a save, a new recording may start.
    s.call("vqz_record_input_playback", {n(1)});
    s.step();
    EXPECT_EQ(count_lines(s.debug_log(), "Record buffer already set"), 0);
}

}  // namespace
