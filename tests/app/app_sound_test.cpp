// Sounds through the whole app: a data file the datapack command builds (three WAVE tones, a
// gap in the sound list, a compressed Ogg Vorbis sound in its own audio-group file, a gap in
// the group list and a group whose file is corrupt) runs through the real start-up with audio
// on over the null device. The game's events call the sound built-ins by name and record the
// async events audio raises; "-noaudio", the restart loop and the SDL disk driver are checked
// the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app_install.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/io/async_requests.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtins_misc.h"
#include "tests/app/app_fixture.h"

namespace {

using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "sounds", "speed": 60, "window_width": 32, "window_height": 32},
  "audio_groups": ["audiogroup_default", null, "music", {"name": "broken", "corrupt": true}, "lost"],
  "sounds": [
    {"index": 0, "name": "sndLong", "kind": 101, "tone": {"hz": 440, "seconds": 2.0, "rate": 22050}},
    {"index": 2, "name": "sndShort", "kind": 101, "gain": 0.5, "tone": {"hz": 660, "seconds": 0.25, "rate": 22050}},
    {"index": 3, "name": "sndTheme", "kind": 102, "group": "music", "tone": {"hz": 330, "seconds": 0.5, "rate": 22050, "channels": 2}},
    {"index": 4, "name": "sndBroken", "kind": 101, "group": "broken", "tone": {"seconds": 0.1}},
    {"index": 5, "name": "sndLost", "kind": 101, "group": "lost", "tone": {"seconds": 0.1}}
  ],
  "objects": [{"index": 0, "name": "oSound", "events": [
    {"event": "Create"}, {"event": "Step", "number": 0},
    {"event": "Other", "number": 72}, {"event": "Other", "number": 75}, {"event": "Other", "number": 80}]}],
  "rooms": [
    {"index": 0, "name": "rmSound", "width": 32, "height": 32, "speed": 60,
     "instances": [{"object": "oSound", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

using Clock = std::chrono::steady_clock;

struct Ended {
    int handle, asset, was_stopped, frame;
    double seconds;  // after the short sound started
};

// What the game saw.
enum class Mode { Full, ShortOnly };

struct SoundRun {
    Mode mode = Mode::Full;
    int32_t rate = 0, channels = 0;  // the output device's format
    std::string restart_file;        // set: the first pass asks for a relaunch of this file
    bool noaudio = false;
    std::vector<double> pass_handles;  // the short sound's handle, per pass
    int frame = 0;
    int passes_played = 0;
    std::vector<std::string> names;
    std::vector<double> groups;       // audio_sound_get_audio_group of 0..4
    std::vector<std::string> group_names;
    bool load0 = true;
    std::vector<uint32_t> overlay_flags;
    double sync_debug = -1;
    double short_handle = 0, long_handle = 0;
    double first_handle = 0;  // the voice counter when the game started playing
    int short_frame = 0;
    Clock::time_point short_started;
    double length_short = 0;
    // The optional arguments of audio_play_sound, as the voices took them.
    float gain_undefined_offset = 0, offset_undefined_offset = 0, gain_minus_three = 1;
    float gain_eight = 0, offset_eight = 0, pitch_eight = 0;
    std::string play_missing_error, play_ext_error;
    double play_on_missing = 0, play_ext_missing = 0;
    bool load1 = false, load1_again = true, load2 = false, load3 = true;
    int load_frame = 0;
    std::vector<std::pair<int, int>> loaded;  // group id, frame
    std::vector<std::string> statuses;
    std::vector<Ended> ended;
    double theme_handle = 0;
    std::string errors;
};
SoundRun g;
std::string g_raised;

void capture_error(const char* message) { g_raised += message; }

// Calls a built-in and returns what it raised (the error display is set aside meanwhile).
std::string raised_by(CInstance* self, const char* name, std::vector<Val> args, Val* result = nullptr)
{
    g_raised.clear();
    SetRaiseErrorHandler(capture_error);
    Val r = app_test::CallBuiltin(self, name, std::move(args));
    SetRaiseErrorHandler(nullptr);
    if (result != nullptr) *result = r;
    return g_raised;
}

AudioVoice* voice_of(double handle) { return Audio_FindVoice(int32_t(handle)); }

void sound_create(CInstance* self, CInstance*)
{
    auto call = [&](const char* name, std::vector<Val> args = {}) { return app_test::CallBuiltin(self, name, std::move(args)); };
    g.noaudio = Launch_Options().no_audio;
    // Handles are never reused in a process: a game run after another test's plays starts
    // where that one stopped.
    g.first_handle = Audio_NextVoiceHandle();
    g.frame = 0;
    if (g.mode == Mode::ShortOnly) {
        g.short_handle = call("audio_play_sound", {2, 0, Val::Bool(false)}).Num();
        g.pass_handles.push_back(g.short_handle);
        QJAL_GetDeviceFormat(&g.rate, &g.channels);
        return;
    }
    for (int i = 0; i < 5; ++i) {  // the sounds before the "lost" group's
        g.names.push_back(call("audio_get_name", {i}).Text());
        g.groups.push_back(call("audio_sound_get_audio_group", {i}).I32());
    }
    for (int i = 0; i < 5; ++i) g.group_names.push_back(call("audio_group_name", {i}).Text());
    g.load0 = call("audio_group_load", {0}).Num() != 0;
    call("audio_debug", {Val::Bool(true)});
    g.overlay_flags.push_back(Debug_OverlayState().flags);
    call("audio_debug", {Val::Bool(false)});
    g.overlay_flags.push_back(Debug_OverlayState().flags);
    g.sync_debug = call("audio_sync_group_debug", {3}).Num();
    g.overlay_flags.push_back(Debug_OverlayState().flags);
    call("audio_sync_group_debug", {-1});
    g.overlay_flags.push_back(Debug_OverlayState().flags);
    call("audio_channel_num", {128});
    g.play_missing_error = raised_by(self, "audio_play_sound", {9, 0, Val::Bool(false)});
    Val on = call("audio_play_sound_on", {-1, 9, Val::Bool(false), 0});
    g.play_on_missing = on.Num();
    Val ext;
    g.play_ext_error = raised_by(self, "audio_play_sound_ext", {5});
    if (g.noaudio) return;

    g.long_handle = call("audio_play_sound", {0, 0, Val::Bool(false), Val(), 0.5}).Num();
    if (AudioVoice* v = voice_of(g.long_handle)) {
        g.gain_undefined_offset = v->gain.GetValue();
        g.offset_undefined_offset = v->start_offset;
    }
    double minus_three = call("audio_play_sound", {0, 0, Val::Bool(false), -3}).Num();
    if (AudioVoice* v = voice_of(minus_three)) g.gain_minus_three = v->gain.GetValue();
    double eight = call("audio_play_sound", {0, 0, Val::Bool(false), 0.25, 0.75, 2, 1, 9}).Num();
    if (AudioVoice* v = voice_of(eight)) {
        g.gain_eight = v->gain.GetValue();
        g.offset_eight = v->start_offset;
        g.pitch_eight = v->pitch;
    }
    call("audio_stop_sound", {minus_three});
    call("audio_stop_sound", {eight});

    g.length_short = call("audio_sound_length", {2}).Num();
    g.short_handle = call("audio_play_sound", {2, 0, Val::Bool(false)}).Num();
    g.short_frame = g.frame;
    g.short_started = Clock::now();

    g.load1 = call("audio_group_load", {1}).Num() != 0;
    g.load_frame = g.frame;
    g.load1_again = call("audio_group_load", {1}).Num() != 0;
    g.load2 = call("audio_group_load", {2}).Num() != 0;
    g.load3 = call("audio_group_load", {3}).Num() != 0;
}

void sound_step(CInstance* self, CInstance*)
{
    ++g.frame;
    if (g.mode == Mode::ShortOnly) {
        if (g.frame < 40) return;
        if (!g.restart_file.empty() && g.pass_handles.size() == 1)
            Runner_RequestGameChange(g.restart_file.c_str(), nullptr);
        Game_RequestEnd();
        return;
    }
    // The long sound is stopped once the short one has ended; the theme plays once loaded.
    if (!g.noaudio && g.frame == 30) app_test::CallBuiltin(self, "audio_stop_sound", {g.long_handle});
    if (!g.noaudio && !g.loaded.empty() && g.theme_handle == 0) {
        g.theme_handle = app_test::CallBuiltin(self, "audio_play_sound", {3, 0, Val::Bool(false)}).Num();
    }
    if (g.frame >= 45) Game_RequestEnd();
}

Val async_value(CInstance* self, const char* key) { return app_test::CallBuiltin(self, "ds_map_find_value", {Async_Load(), key}); }

void sound_saveload(CInstance* self, CInstance*)
{
    if (async_value(self, "type").Text() == "audiogroup_load")
        g.loaded.push_back({int(async_value(self, "group_id").Num()), g.frame});
}

void sound_system(CInstance* self, CInstance*)
{
    if (async_value(self, "event_type").Text() == "audio_system_status")
        g.statuses.push_back(async_value(self, "status").Text());
}

void sound_ended(CInstance* self, CInstance*)
{
    double seconds = std::chrono::duration<double>(Clock::now() - g.short_started).count();
    g.ended.push_back({int(async_value(self, "sound_id").Num()), int(async_value(self, "asset_id").Num()),
                       int(async_value(self, "was_stopped").Num()), g.frame, seconds});
}

const Ended* ended_of(double handle)
{
    for (const Ended& e : g.ended)
        if (e.handle == int(handle)) return &e;
    return nullptr;
}

class AppSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g = SoundRun{};
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_sound_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string manifest = (m_dir / "sounds.json").string();
        std::ofstream(manifest) << k_manifest;
        m_win = (m_dir / "sounds.win").string();
        const std::string command =
            std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest + "\" \"" + m_win + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The "lost" group's file goes missing.
        ASSERT_TRUE(std::filesystem::remove(m_dir / "audiogroup3.dat"));
        std::string error;
        ASSERT_TRUE(m_game.Adopt(k_manifest, m_win,
                                 {{"knl_Object_oSound_Create_0", app_test::Event(sound_create)},
                                  {"knl_Object_oSound_Step_0", app_test::Event(sound_step)},
                                  {"knl_Object_oSound_Other_72", app_test::Event(sound_saveload)},
                                  {"knl_Object_oSound_Other_75", app_test::Event(sound_system)},
                                  {"knl_Object_oSound_Other_80", app_test::Event(sound_ended)}},
                                 &error))
            << error;
        DebugConsole().SetCapture(&m_debug);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        setenv("SDL_AUDIODRIVER", app_test::k_no_audio_driver, 1);
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    std::string m_win;
    std::string m_debug;
    app_test::FixtureGame m_game;
};

TEST_F(AppSoundTest, TheGamePlaysItsSoundsLoadsItsGroupsAndHearsTheirEvents)
{
    testing::internal::CaptureStdout();
    int code = m_game.Run();
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);

    // The sound chunks: a gap is an "unused" sound of no group; group ids skip the empty entry.
    EXPECT_EQ(g.names, (std::vector<std::string>{"sndLong", "unused", "sndShort", "sndTheme", "sndBroken"}));
    EXPECT_EQ(g.groups, (std::vector<double>{0, -1, 0, 1, 2}));
    EXPECT_EQ(g.group_names, (std::vector<std::string>{"audiogroup_default", "music", "broken", "lost", ""}));
    EXPECT_FALSE(g.load0);
    EXPECT_EQ(g.statuses, std::vector<std::string>{"available"});
    // The debug views: the overlay's flags word; a channel count already in force says nothing.
    EXPECT_EQ(g.overlay_flags, (std::vector<uint32_t>{0x40000010u, 0u, 0x40000020u, 0u}));
    EXPECT_EQ(g.sync_debug, 0.0);
    EXPECT_EQ(printed.find("Audio setting channel count"), std::string::npos);

    // By name: the play built-ins' arguments and their errors.
    EXPECT_EQ(g.long_handle, g.first_handle) << "the first handle";
    EXPECT_EQ(g.gain_undefined_offset, 1.0f);
    EXPECT_EQ(g.offset_undefined_offset, 0.5f);
    EXPECT_EQ(g.gain_minus_three, 0.0f);
    EXPECT_EQ(g.gain_eight, 1.0f) << "eight arguments: the optional ones are not read";
    EXPECT_EQ(g.offset_eight, -1.0f);
    EXPECT_EQ(g.pitch_eight, 1.0f);
    EXPECT_NE(g.play_missing_error.find("invalid reference"), std::string::npos) << g.play_missing_error;
    EXPECT_EQ(g.play_on_missing, -1.0);
    EXPECT_EQ(g.play_ext_error, "Error: audio_play_sound_ext -> argument must be a struct");

    // Playback ended: the short sound by running out, not before its length and within ten frames
    // after it, before the long one is stopped (the mixer runs on a thread of its own, which a
    // loaded machine may hold back a few frames); the stopped ones with their mark; one event each.
    EXPECT_NEAR(g.length_short, 0.25, 1.0 / 22050);
    const Ended* short_end = ended_of(g.short_handle);
    ASSERT_NE(short_end, nullptr);
    EXPECT_EQ(short_end->asset, 2);
    EXPECT_EQ(short_end->was_stopped, 0);
    EXPECT_GE(short_end->seconds, 0.25);
    EXPECT_LE(short_end->frame - g.short_frame, int(std::ceil(g.length_short * 60)) + 10);
    const Ended* long_end = ended_of(g.long_handle);
    ASSERT_NE(long_end, nullptr);
    EXPECT_EQ(long_end->was_stopped, 1);
    EXPECT_GE(long_end->frame, 30);
    int events_of_long = 0;
    for (const Ended& e : g.ended) events_of_long += e.handle == int(g.long_handle);
    EXPECT_EQ(events_of_long, 1);
    // The theme is compressed: the stream manager plays it once its group has loaded (its end
    // may fall after the game's last frame, so its event is not counted on).
    EXPECT_GE(g.theme_handle, 400001.0);
    EXPECT_GE(g.ended.size(), 4u) << "four voices played, and perhaps the theme";

    // Groups: loading reports a frame later; a second load is refused; the corrupt file says so
    // and never reports.
    EXPECT_TRUE(g.load1);
    EXPECT_FALSE(g.load1_again);
    EXPECT_TRUE(g.load2);
    ASSERT_EQ(g.loaded.size(), 1u);
    EXPECT_EQ(g.loaded[0].first, 1);
    EXPECT_GT(g.loaded[0].second, g.load_frame);
    EXPECT_NE(printed.find("Audio group 1 -> Loading...\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Audio group 1 -> Loaded\n"), std::string::npos);
    EXPECT_NE(m_debug.find("audio_group_load() -> Group 'music' is not unloaded\n"), std::string::npos) << m_debug;
    EXPECT_NE(printed.find("Format error loading audiogroup2.dat, id=58445541, size="), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Audio group 2 ->"), std::string::npos);
    EXPECT_FALSE(g.load3) << "a missing group file";
    EXPECT_NE(printed.find("Failed to load audiogroup3.dat\n"), std::string::npos);
}

TEST_F(AppSoundTest, NoAudioSaysUnavailableOnceAndKnowsNoSound)
{
    m_game.Install();
    ASSERT_EQ(Runner_RunPasses({"kilnary", "-noerrors", "-noaudio", "-game", m_win}), 0);
    EXPECT_TRUE(g.noaudio);
    EXPECT_EQ(g.statuses, std::vector<std::string>{"unavailable"});
    EXPECT_NE(g.play_missing_error.find("invalid reference"), std::string::npos) << g.play_missing_error;
    EXPECT_EQ(g.play_on_missing, -1.0);
    EXPECT_EQ(g.names[0], "<undefined>");
    EXPECT_TRUE(g.ended.empty());
    EXPECT_TRUE(g.loaded.empty());
}

TEST_F(AppSoundTest, BothPassesOfTheRestartLoopPlay)
{
    g.mode = Mode::ShortOnly;
    const CompiledGameTables tables = m_game.Tables("sounds");
    CompiledGame_Register(&tables);
    g.restart_file = m_win;
    int code = m_game.RunPasses();
    CompiledGame_Register(nullptr);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(g.pass_handles.size(), 2u);
    EXPECT_GT(g.pass_handles[0], 400000.0);
    EXPECT_GT(g.pass_handles[1], g.pass_handles[0]) << "a fresh device and context, and handles never reused";
    EXPECT_EQ(g.ended.size(), 2u) << "each pass heard its sound end";
}

TEST_F(AppSoundTest, TheSystemOutputCarriesTheSoundForItsLength)
{
    g.mode = Mode::ShortOnly;
    const std::string raw = (m_dir / "o.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ASSERT_EQ(m_game.Run(), 0);
    ASSERT_GT(g.short_handle, 400000.0);
    // Float frames, stereo at the device's rate: the stretch that is not silent.
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    ASSERT_GT(g.channels, 0);
    const size_t channels = size_t(g.channels), rate = size_t(g.rate);
    const size_t frames = samples.size() / channels;
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (std::fabs(samples[f * channels]) > 1e-3f) {
            first = std::min(first, f);
            last = f;
        }
    ASSERT_LT(first, last) << "the output was silent";
    // The tone is 0.25 s; SDL's disk driver writes in chunks of its buffer (at most 4096 frames).
    EXPECT_NEAR(double(last - first + 1) / double(rate), 0.25, 4096.0 / double(rate));
}

}  // namespace
