// Ogg streams in a scenario follow the frames: the harness decodes a stream exactly as fast as it
// mixes it, so a 3-second stream's position rises every frame and it ends once, 180 frames
// after it started; a looping stream never ends; a sync group's position rises; a gain fade
// takes the frames its time asks for. The streams are encoded by the datapack command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/scenario_manifests.h"
#include "tests/scenario/scenario_test_support.h"
#include "tests/support/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Options;
using scenario::Scenario;

// The "Audio Playback Ended" events the listener saw: the frame and the voice that ended.
struct Ended {
    int frame;
    double voice;
};
std::vector<Ended> g_ended;

// The listener's Other 80 event reads async_load through the harness, as a test reads any
// built-in variable, and the voice from the map.
void ears_heard(CInstance*, CInstance*)
{
    Scenario* s = Scenario::Current();
    const scenario::Answer map = s->global("async_load");
    ASSERT_TRUE(map.ok) << map.error;
    const scenario::Answer voice = s->call("ds_map_find_value", {map.value, knl::Value("sound_id")});
    g_ended.push_back({s->frame(), voice.value.real()});
}

const std::string k_listener =
    fixture::room(R"({"index": 0, "name": "oEars", "events": [{"event": "Other", "number": 80}]})",
                  R"({"object": "oEars", "x": 0, "y": 0, "layer": "Instances"})");

class ScenarioAudioStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_scenario_ogg_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        g_ended.clear();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // An Ogg tone of the given length at 44.1 kHz, mono, as its bytes.
    std::string tone(double seconds, int hz)
    {
        const fs::path file = m_dir / ("tone_" + std::to_string(hz) + ".ogg");
        const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" ogg-tone " + std::to_string(hz) +
                                    " " + std::to_string(seconds) + " 44100 1 \"" + file.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    Options game_with_streams()
    {
        Options o = fixture::game(k_listener);
        o.rows = {{"knl_Object_oEars_Other_80", reinterpret_cast<KnlFunction>(&ears_heard)}};
        o.files = {{"three.ogg", tone(3.0, 440)}, {"one.ogg", tone(1.0, 660)}};
        return o;
    }

    fs::path m_dir;
};

double number(const scenario::Answer& a)
{
    EXPECT_TRUE(a.ok) << a.error;
    return a.value.real();
}

TEST_F(ScenarioAudioStream, AStreamRisesFrameByFrameAndEndsOnceAfterItsLength)
{
    Scenario s(game_with_streams());
    ASSERT_TRUE(s.started()) << s.error();
    // Outside an asynchronous event the two maps read -1 through the harness, as any built-in
    // variable reads.
    EXPECT_EQ(number(s.global("async_load")), -1);
    EXPECT_EQ(number(s.global("event_data")), -1);
    const double three = number(s.call("audio_create_stream", {knl::Value("three.ogg")}));
    const double one = number(s.call("audio_create_stream", {knl::Value("one.ogg")}));
    // Both start before frame 1: the 3-second one once, the 1-second one looping.
    const double voice = number(s.call("audio_play_sound", {knl::Value(three), knl::Value(0), knl::Value(false)}));
    const double looping = number(s.call("audio_play_sound", {knl::Value(one), knl::Value(0), knl::Value(true)}));
    EXPECT_NEAR(number(s.call("audio_sound_length", {knl::Value(three)})), 3.0, 0.01);

    std::vector<double> positions;
    int last_playing = 0;
    while (s.frame() < 240 && s.step() == 1) {
        if (number(s.call("audio_is_playing", {knl::Value(voice)})) != 0) {
            last_playing = s.frame();
            positions.push_back(number(s.call("audio_sound_get_track_position", {knl::Value(voice)})));
        }
    }
    ASSERT_EQ(s.frame(), 240);

    // The position moves on a frame's worth each frame, up to the stream's end, where it stays.
    ASSERT_GE(positions.size(), 170u);
    for (size_t i = 1; i < positions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GT(positions[i], positions[i - 1]);
        if (i + 1 < positions.size()) { EXPECT_NEAR(positions[i] - positions[i - 1], 1.0 / 60, 0.004); }
    }
    EXPECT_NEAR(positions[89], 1.5, 0.05);  // frame 90: half way
    EXPECT_NEAR(positions.back(), 3.0, 0.001);

    // It ends once, 180 frames (3 s) after it started; the looping one never ends.
    ASSERT_EQ(g_ended.size(), 1u);
    EXPECT_EQ(g_ended[0].voice, voice);
    EXPECT_NEAR(g_ended[0].frame, 180, 2);
    EXPECT_NEAR(last_playing, 180, 2);
    EXPECT_NE(number(s.call("audio_is_playing", {knl::Value(looping)})), 0);
}

TEST_F(ScenarioAudioStream, ASyncGroupsPositionRisesWithTheFrames)
{
    Scenario s(game_with_streams());
    ASSERT_TRUE(s.started()) << s.error();
    const double one = number(s.call("audio_create_stream", {knl::Value("one.ogg")}));
    const double three = number(s.call("audio_create_stream", {knl::Value("three.ogg")}));
    const double group = number(s.call("audio_create_sync_group", {knl::Value(true)}));
    s.call("audio_play_in_sync_group", {knl::Value(group), knl::Value(one)});
    s.call("audio_play_in_sync_group", {knl::Value(group), knl::Value(three)});
    s.call("audio_start_sync_group", {knl::Value(group)});
    struct At {
        int frame;
        double seconds;
    };
    // The group loops over its longest track, 3 s.
    for (const At& at : std::vector<At>{{30, 0.5}, {60, 1.0}, {120, 2.0}, {210, 0.5}}) {
        SCOPED_TRACE(at.frame);
        s.step(at.frame - s.frame());
        EXPECT_NEAR(number(s.call("audio_sync_group_get_track_pos", {knl::Value(group)})), at.seconds, 0.05);
    }
    EXPECT_NE(number(s.call("audio_sync_group_is_playing", {knl::Value(group)})), 0);
    EXPECT_TRUE(g_ended.empty());
}

// A fade asked for one second reaches its target 60 frames later, and is half way at 30.
TEST_F(ScenarioAudioStream, AGainFadeTakesTheFramesItsTimeAsksFor)
{
    Scenario s(game_with_streams());
    ASSERT_TRUE(s.started()) << s.error();
    const double one = number(s.call("audio_create_stream", {knl::Value("one.ogg")}));
    const double voice = number(s.call("audio_play_sound", {knl::Value(one), knl::Value(0), knl::Value(true)}));
    s.step();
    s.call("audio_sound_gain", {knl::Value(voice), knl::Value(0), knl::Value(1000)});
    struct At {
        int frame;
        double gain;
    };
    for (const At& at : std::vector<At>{{31, 0.5}, {46, 0.25}, {61, 0.0}, {90, 0.0}}) {
        SCOPED_TRACE(at.frame);
        s.step(at.frame - s.frame());
        EXPECT_NEAR(number(s.call("audio_sound_get_gain", {knl::Value(voice)})), at.gain, 0.02);
    }
}

}  // namespace
