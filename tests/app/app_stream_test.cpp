// Streamed and script-made sounds through the whole app: a data file the datapack command
// builds (a 3-second compressed tone) and two Ogg files beside it run through the real start-up
// with audio on over the null device, in real time. The game's events call the built-ins by
// name: a looped compressed sound streams on a worker and keeps to its loop region, two streams
// play in a looping sync group, buffer sounds and play queues play from script buffers and
// report their pieces as "Audio Playback" events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/io/async_requests.h"
#include "engine/core/errors.h"
#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/runner/runner_hooks.h"
#include "platform/audio_in/null/null_capture.h"
#include "tests/app/app_fixture.h"

namespace {

using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "streams", "speed": 60, "window_width": 32, "window_height": 32},
  "sounds": [
    {"index": 0, "name": "sndLoop", "kind": 102, "tone": {"hz": 440, "seconds": 3.0, "rate": 22050}}
  ],
  "objects": [{"index": 0, "name": "oStream", "events": [
    {"event": "Create"}, {"event": "Step", "number": 0}, {"event": "Other", "number": 74},
    {"event": "Other", "number": 73}]}],
  "rooms": [
    {"index": 0, "name": "rmStream", "width": 32, "height": 32, "speed": 60,
     "instances": [{"object": "oStream", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

constexpr int k_last_frame = 200;

using Clock = std::chrono::steady_clock;

struct Piece {
    double queue, buffer, shutdown;
    double seconds;  // after the queue started
};

struct StreamRun {
    int frame = 0;
    double loop_handle = 0;
    std::vector<double> loop_positions;  // per frame
    double stream_a = 0, stream_b = 0, group = -1;
    std::vector<double> track_a, track_b;
    std::vector<double> group_positions;
    bool group_playing_after_stop = true;
    double group_missing_stream = 0;
    std::string missing_stream_error;
    // Buffer sounds.
    std::vector<std::string> refusals;
    double stereo_length = 0;
    double first_id = 0, again_id = 0;
    std::string delete_refused, resize_refused;
    double deleted_after_free = -1;
    // Play queues.
    double queue = 0, freed_queue = 0;
    std::vector<double> pieces, freed_pieces;
    std::vector<Piece> events;
    Clock::time_point queue_started;
    bool freed_pieces_deletable = false;
};
StreamRun g;
std::string g_raised;

// Recording: a game that records from a scripted input instead.
struct Recorded {
    double buffer, channel, length;
    int frame;
};
struct RecordRun {
    bool on = false;
    platform::audio_in::NullCaptureSystem* input = nullptr;
    int frame = 0;
    double count = -1, first = -2, again = -2, stopped = -2, other = -2;
    std::string name;
    double rate = 0, format = 0;
    std::vector<Recorded> recorded;
    double exists_after = -1;
    bool sdl = false;              // the system's input: no scripted feeding
    std::vector<uint8_t> bytes;    // what the events' buffers held, in order
};
RecordRun r;

void capture_error(const char* message) { g_raised += message; }

Val call(CInstance* self, const char* name, std::vector<Val> args = {})
{
    return app_test::CallBuiltin(self, name, std::move(args));
}

// The index of a reference (buffers, buffer sounds and streams come back as references): the
// low 32 bits of the typed index.
double ref_index(Val v, int32_t type) { return double(int32_t(RValue_ToRefIndex(&v.v, 0, type, true) & 0xFFFFFFFF)); }
double sound_index(Val v) { return ref_index(std::move(v), k_RefSound); }

std::string raised_by(CInstance* self, const char* name, std::vector<Val> args)
{
    g_raised.clear();
    SetRaiseErrorHandler(capture_error);
    app_test::CallBuiltin(self, name, std::move(args));
    SetRaiseErrorHandler(nullptr);
    return g_raised;
}

// A fixed buffer of bytes of 16-bit samples (all 1000).
Val sample_buffer(CInstance* self, int bytes)
{
    Val buffer = call(self, "buffer_create", {bytes, 0, 1});
    call(self, "buffer_fill", {buffer, 0, 4, 1000, bytes});
    return buffer;
}

void record_create(CInstance* self, CInstance*)
{
    r.count = call(self, "audio_get_recorder_count").I32();
    const Val info = call(self, "audio_get_recorder_info", {0});
    r.name = call(self, "ds_map_find_value", {info, "name"}).Text();
    r.rate = call(self, "ds_map_find_value", {info, "sample_rate"}).Num();
    r.format = call(self, "ds_map_find_value", {info, "data_format"}).Num();
    r.first = call(self, "audio_start_recording", {0}).I32();
    r.again = call(self, "audio_start_recording", {0}).I32();
}

void record_step(CInstance* self)
{
    ++r.frame;
    if (r.sdl) {
        if (r.frame == 40) Game_RequestEnd();
        return;
    }
    // The input's own thread would deliver these; here the game's frames do.
    if (r.frame == 2) r.input->Feed("mic A", std::vector<uint8_t>(3200, 5));
    if (r.frame == 5 && !r.recorded.empty()) r.exists_after = call(self, "buffer_exists", {r.recorded[0].buffer}).Num();
    if (r.frame == 6) {
        r.stopped = call(self, "audio_stop_recording", {0}).I32();
        r.other = call(self, "audio_start_recording", {1}).I32();
    }
    if (r.frame == 8) r.input->Feed("mic B", std::vector<uint8_t>(1001, 9));
    if (r.frame == 12) Game_RequestEnd();
}

void stream_recording(CInstance* self, CInstance*)
{
    auto value = [&](const char* key) { return call(self, "ds_map_find_value", {Async_Load(), key}).Num(); };
    r.recorded.push_back({value("buffer_id"), value("channel_index"), value("data_len"), r.frame});
    const Val buffer = call(self, "ds_map_find_value", {Async_Load(), "buffer_id"});
    for (int i = 0; i < int(r.recorded.back().length) && r.bytes.size() < 256; ++i)
        r.bytes.push_back(uint8_t(call(self, "buffer_peek", {buffer, i, 1}).Num()));
}

void stream_create(CInstance* self, CInstance* other)
{
    if (r.on) return record_create(self, other);
    g.frame = 0;
    // A compressed sound looped between 1 and 2 seconds.
    call(self, "audio_sound_loop_end", {0, 2.0});
    call(self, "audio_sound_loop_start", {0, 1.0});
    g.loop_handle = call(self, "audio_play_sound", {0, 0, Val::Bool(true)}).Num();

    // Two streams from the program's area in a looping sync group.
    const Val a = call(self, "audio_create_stream", {"a.ogg"}), b = call(self, "audio_create_stream", {"b.ogg"});
    g.stream_a = sound_index(a);
    g.stream_b = sound_index(b);
    g.missing_stream_error = raised_by(self, "audio_create_stream", {"gone.ogg"});
    g.group = call(self, "audio_create_sync_group", {1}).I32();
    g.track_a.push_back(call(self, "audio_play_in_sync_group", {g.group, a}).I32());
    g.track_b.push_back(call(self, "audio_play_in_sync_group", {g.group, b}).I32());
    call(self, "audio_start_sync_group", {g.group});

    // Buffer sounds: every refusal in the order of the checks, then what passes.
    const Val data = sample_buffer(self, 4000);
    const Val grow = call(self, "buffer_create", {16, 1, 1});
    call(self, "buffer_write", {grow, 4, 5});
    const Val empty = call(self, "buffer_create", {64, 0, 1});
    const std::vector<std::vector<Val>> refused = {
        {99, 4, 8000, 0, 2, 0},      {grow, 4, 8000, 0, 2, 0},     {empty, 4, 8000, 0, 2, 0},
        {data, 2, 8000, 0, 2, 0},    {data, 4, 7999, 0, 2, 0},     {data, 4, 48001, 0, 2, 0},
        {data, 4, 8000, -1, 2, 0},   {data, 4, 8000, 0, 4001, 0},  {data, 4, 8000, 0, 2, -1},
        {data, 4, 8000, 0, 0, 0},
    };
    for (const auto& args : refused) g.refusals.push_back(raised_by(self, "audio_create_buffer_sound", args));
    for (int rate : {8000, 48000}) {
        const Val id = call(self, "audio_create_buffer_sound", {data, 4, rate, 0, 4000, 0});
        g.refusals.push_back(sound_index(id) >= 100000 ? "passes" : "refused");
        call(self, "audio_free_buffer_sound", {id});
    }
    const Val first = call(self, "audio_create_buffer_sound", {data, 4, 8000, 0, 4000, 1});
    g.first_id = sound_index(first);
    g.stereo_length = call(self, "audio_sound_length", {first}).Num();
    call(self, "audio_play_sound", {first, 0, Val::Bool(false)});
    g.delete_refused = raised_by(self, "buffer_delete", {data});
    g.resize_refused = raised_by(self, "buffer_resize", {data, 8000});
    call(self, "audio_free_buffer_sound", {first});
    const Val again = call(self, "audio_create_buffer_sound", {data, 4, 8000, 0, 4000, 1});
    g.again_id = sound_index(again);
    call(self, "audio_free_buffer_sound", {again});
    raised_by(self, "buffer_delete", {data});
    g.deleted_after_free = call(self, "buffer_exists", {data}).Num();

    // A queue of three tenths of a second, played; another freed with its three pieces queued.
    g.queue = call(self, "audio_create_play_queue", {4, 8000, 0}).I32();
    for (int i = 0; i < 3; ++i) {
        const Val piece = sample_buffer(self, 1600);
        g.pieces.push_back(ref_index(piece, k_RefBuffer));
        call(self, "audio_queue_sound", {g.queue, piece, 0, 1600});
    }
    call(self, "audio_play_sound", {g.queue, 0, Val::Bool(false)});
    g.queue_started = Clock::now();
    g.freed_queue = call(self, "audio_create_play_queue", {4, 8000, 0}).I32();
    std::vector<Val> freed;
    for (int i = 0; i < 3; ++i) {
        freed.push_back(sample_buffer(self, 1600));
        g.freed_pieces.push_back(ref_index(freed.back(), k_RefBuffer));
        call(self, "audio_queue_sound", {g.freed_queue, freed.back(), 0, 1600});
    }
    const bool in_use = !raised_by(self, "buffer_delete", {freed[0]}).empty();
    call(self, "audio_free_play_queue", {g.freed_queue});
    // Their use is settled before the call returns: the buffers can go at once.
    g.freed_pieces_deletable = in_use;
    for (const Val& piece : freed) {
        if (!raised_by(self, "buffer_delete", {piece}).empty()) g.freed_pieces_deletable = false;
    }
}

void stream_step(CInstance* self, CInstance*)
{
    if (r.on) return record_step(self);
    ++g.frame;
    g.loop_positions.push_back(call(self, "audio_sound_get_track_position", {g.loop_handle}).Num());
    g.group_positions.push_back(call(self, "audio_sync_group_get_track_pos", {g.group}).Num());
    if (g.frame == k_last_frame - 10) call(self, "audio_stop_sync_group", {g.group});
    if (g.frame == k_last_frame) {
        g.group_playing_after_stop = call(self, "audio_sync_group_is_playing", {g.group}).Num() != 0;
        Game_RequestEnd();
    }
}

void stream_playback(CInstance* self, CInstance*)
{
    auto value = [&](const char* key) {
        return call(self, "ds_map_find_value", {Async_Load(), key}).Num();
    };
    const double seconds = std::chrono::duration<double>(Clock::now() - g.queue_started).count();
    g.events.push_back({value("queue_id"), value("buffer_id"), value("queue_shutdown"), seconds});
}

class AppStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g = StreamRun{};
        r = RecordRun{};
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_stream_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string manifest = (m_dir / "streams.json").string();
        std::ofstream(manifest) << k_manifest;
        m_win = (m_dir / "streams.win").string();
        const std::string exe = std::string("\"") + KILNARY_DATAPACK_EXE + "\" ";
        for (const std::string& command :
             {exe + "build \"" + manifest + "\" \"" + m_win + "\"",
              exe + "ogg-tone 440 1.0 22050 1 \"" + (m_dir / "a.ogg").string() + "\"",
              exe + "ogg-tone 660 1.5 22050 1 \"" + (m_dir / "b.ogg").string() + "\""})
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string error;
        ASSERT_TRUE(m_game.Adopt(k_manifest, m_win,
                                 {{"knl_Object_oStream_Create_0", app_test::Event(stream_create)},
                                  {"knl_Object_oStream_Step_0", app_test::Event(stream_step)},
                                  {"knl_Object_oStream_Other_74", app_test::Event(stream_playback)},
                                  {"knl_Object_oStream_Other_73", app_test::Event(stream_recording)}},
                                 &error))
            << error;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::string m_win;
    app_test::FixtureGame m_game;
};

TEST_F(AppStreamTest, StreamsSyncGroupsBufferSoundsAndQueuesPlayInTheRunningGame)
{
    testing::internal::CaptureStdout();
    const int code = m_game.Run();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << printed;
    ASSERT_EQ(g.frame, k_last_frame);

    // The looped compressed sound: its position rises to the loop end, then stays in [1, 2).
    ASSERT_GE(g.loop_handle, 400001.0);
    size_t wrap = 0;
    for (size_t i = 1; i < g.loop_positions.size() && wrap == 0; ++i)
        if (g.loop_positions[i] < g.loop_positions[i - 1]) wrap = i;
    ASSERT_GT(wrap, 0u) << "the stream came round to its loop start";
    EXPECT_NEAR(g.loop_positions[wrap - 1], 2.0, 0.1);
    for (size_t i = wrap; i < g.loop_positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(g.loop_positions[i], 1.0);
        EXPECT_LT(g.loop_positions[i], 2.0);
    }

    // The sync group: both tracks taken, the position rises and wraps round the longer track,
    // and the group stops when told.
    EXPECT_EQ(g.stream_a, 300000.0);
    EXPECT_EQ(g.stream_b, 300001.0);
    EXPECT_EQ(g.group, 0.0);
    EXPECT_EQ(g.track_a, std::vector<double>{0});
    EXPECT_EQ(g.track_b, std::vector<double>{1});
    EXPECT_EQ(g.missing_stream_error, "audio_create_stream: could not find file 'gone.ogg'\n");
    double highest = 0;
    bool group_wrapped = false;
    for (size_t i = 1; i + 10 < g.group_positions.size(); ++i) {
        highest = std::max(highest, g.group_positions[i]);
        if (g.group_positions[i] < g.group_positions[i - 1] - 0.5) group_wrapped = true;
    }
    EXPECT_GT(highest, 1.3);
    EXPECT_LE(highest, 1.5) << "never past the longer track";
    EXPECT_TRUE(group_wrapped);
    EXPECT_FALSE(g.group_playing_after_stop);

    // Buffer sounds.
    const std::vector<std::string> expected = {
        "audio_create_buffer_sound: invalid buffer id: 99\n",
        "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n",
        "audio_create_buffer_sound: buffer with index 2 is empty\n",
        "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n",
        "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n",
        "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n",
        "audio_create_buffer_sound: offset cannot be a negative value\n",
        "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length 4001",
        "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d",
        "audio_create_buffer_sound: length must be greater than zero",
        "passes",
        "passes",
    };
    EXPECT_EQ(g.refusals, expected);
    EXPECT_EQ(g.first_id, 100000.0);
    EXPECT_DOUBLE_EQ(g.stereo_length, 0.125) << "1,000 stereo frames at 8 kHz";
    EXPECT_EQ(g.delete_refused, "Cannot delete buffer, it's in use by 1 others");
    EXPECT_EQ(g.resize_refused, "Cannot resize buffer, it's in use by 1 others");
    EXPECT_EQ(g.again_id, 100000.0) << "a freed slot comes back";
    EXPECT_EQ(g.deleted_after_free, 0.0);

    // Play queues: the freed queue's three pieces come first (shutdown), then the played
    // queue's three, each once, in the order they were queued.
    EXPECT_TRUE(g.freed_pieces_deletable) << "refused while queued, deletable once the queue is freed";
    ASSERT_EQ(g.events.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.events[size_t(i)].queue, g.freed_queue);
        EXPECT_EQ(g.events[size_t(i)].buffer, g.freed_pieces[size_t(i)]);
        EXPECT_EQ(g.events[size_t(i)].shutdown, 1.0);
        EXPECT_EQ(g.events[size_t(i + 3)].queue, g.queue);
        EXPECT_EQ(g.events[size_t(i + 3)].buffer, g.pieces[size_t(i)]);
        EXPECT_EQ(g.events[size_t(i + 3)].shutdown, 0.0);
    }
    EXPECT_NE(printed.find("create queue 200000\n"), std::string::npos) << printed;
    // Each piece is a tenth of a second: the last one cannot be given back before 0.3 s.
    EXPECT_GE(g.events[5].seconds, 0.29);
    EXPECT_LT(g.events[3].seconds, g.events[5].seconds);
    EXPECT_EQ(printed.find("Error (thread index"), std::string::npos) << printed;
}

TEST_F(AppStreamTest, RecordingDeliversCapturedSamplesAsEventsThroughTheRunningGame)
{
    platform::audio_in::NullCaptureSystem input({"mic A", "mic B"});
    AppHost host;
    host.audio_capture = &input;
    r.on = true;
    r.input = &input;
    App_SetHost(&host);
    testing::internal::CaptureStdout();
    const int code = m_game.Run();
    const std::string printed = testing::internal::GetCapturedStdout();
    App_SetHost(nullptr);
    ASSERT_EQ(code, 0) << printed;

    EXPECT_EQ(r.count, 2.0);
    EXPECT_EQ(r.name, "mic A");
    EXPECT_EQ(r.rate, 16000.0);
    EXPECT_EQ(r.format, 4.0);
    EXPECT_EQ(r.first, 0.0);
    EXPECT_EQ(r.again, 0.0) << "started twice: the same handle";
    EXPECT_NE(printed.find("Error: Audio input device 'mic A' is already capturing\n"), std::string::npos) << printed;
    EXPECT_EQ(r.stopped, 0.0);
    EXPECT_EQ(r.other, 0.0) << "the stopped handle is given out again";
    // One event per delivery, the frame after the samples came; an odd packet gives whole
    // samples; the buffer goes once its event has been delivered.
    ASSERT_EQ(r.recorded.size(), 2u);
    EXPECT_EQ(r.recorded[0].channel, 0.0);
    EXPECT_EQ(r.recorded[0].length, 3200.0);
    EXPECT_EQ(r.recorded[0].frame, 3) << "fed in frame 2";
    EXPECT_EQ(r.exists_after, 0.0);
    EXPECT_EQ(r.recorded[1].channel, 0.0);
    EXPECT_EQ(r.recorded[1].length, 1000.0);
    EXPECT_EQ(input.OpenCount(), 0) << "shutdown closed the recorder's device";
}

TEST_F(AppStreamTest, RecordingReadsTheSystemInputThroughSdlCapture)
{
    // SDL2's disk driver: the capture device reads this file, the output writes beside it.
    const std::string in = (m_dir / "in.raw").string(), out = (m_dir / "out.raw").string();
    std::vector<uint8_t> samples(16000 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i % 251 + 1);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    r.on = true;
    r.sdl = true;
    const int code = m_game.Run();
    setenv("SDL_AUDIODRIVER", app_test::k_no_audio_driver, 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_EQ(code, 0);
    EXPECT_GE(r.count, 1.0);
    EXPECT_EQ(r.first, 0.0);
    ASSERT_FALSE(r.recorded.empty());
    // A packet that arrives between the device's opening and the start of capturing is taken
    // as silence; after it come the file's bytes, as the game's buffers carried them.
    size_t silent = 0;
    while (silent < r.bytes.size() && r.bytes[silent] == 0) ++silent;
    ASSERT_GE(r.bytes.size(), silent + 64);
    EXPECT_TRUE(std::equal(r.bytes.begin() + long(silent), r.bytes.begin() + long(silent) + 64,
                           samples.begin() + long(silent)));
}

}  // namespace
