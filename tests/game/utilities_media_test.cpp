// The game's sound helpers, beat synchronisation and arched bands in the fixture game: sounds
// play through the harness's null output (and with -noaudio), positions are set on a playing
// track, and draw_arc's band is read back from its vertex buffer and from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/utilities_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;

Value call(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

// The audio calls logged since a mark, as text without their frames.
std::vector<std::string> audio_since(const Scenario& s, size_t mark)
{
    std::vector<std::string> out;
    for (size_t i = mark; i < s.audio_log().size(); ++i) {
        const std::string text = s.audio_log()[i].text();
        out.push_back(text.substr(text.find(": ") + 2));
    }
    return out;
}

class UtilitySounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Scenario s{utilities_fixture::Options({.familiar_tracker = false})};
    const int beep = utilities_fixture::SoundBeep();
    const int song = utilities_fixture::SoundSong();
};

TEST_F(UtilitySounds, LimiterRestartsAPlayingSound)
{
    const double first = call(s, "audio_play_sound", {beep, 10, false}).real();
    ASSERT_EQ(s.step(), 1);
    size_t mark = s.audio_log().size();
    const double second = call(s, "sound_limiter", {beep}).real();
    EXPECT_NE(second, first);
    EXPECT_EQ(audio_since(s, mark),
              (std::vector<std::string>{"audio_stop_sound(0)", "audio_play_sound(0, 0, 0) = " + std::to_string(int(second))}));
    ASSERT_EQ(s.step(), 1);
    EXPECT_FALSE(call(s, "audio_is_playing", {first}).truthy());
    EXPECT_TRUE(call(s, "audio_is_playing", {second}).truthy());
    // Once it has ended, the limiter only plays it.
    ASSERT_EQ(s.step(40), 40);
    mark = s.audio_log().size();
    call(s, "sound_limiter", {beep});
    ASSERT_EQ(audio_since(s, mark).size(), 1u);
    EXPECT_EQ(audio_since(s, mark)[0].rfind("audio_play_sound(0, 0, 0) = ", 0), 0u);
}

TEST_F(UtilitySounds, StopMusicFadesAnAudibleSoundAndStopsASilentOne)
{
    const double voice = call(s, "audio_play_sound", {song, 0, false}).real();
    ASSERT_EQ(s.step(), 1);
    size_t mark = s.audio_log().size();
    // Nothing given, or noone: nothing happens.
    call(s, "stop_music");
    call(s, "stop_music", {-4});
    EXPECT_TRUE(audio_since(s, mark).empty());
    // At gain 1 it starts a 300 ms fade and leaves the sound playing.
    const std::string v = std::to_string(int(voice));
    call(s, "stop_music", {voice});
    EXPECT_EQ(audio_since(s, mark), (std::vector<std::string>{"audio_sound_gain(" + v + ", 0, 300)"}));
    // The fade runs on the audio clock, not the frame clock: step until it is done.
    int frames = 0;
    while (call(s, "audio_sound_get_gain", {voice}).real() > 0 && frames < 3000) frames += s.step();
    EXPECT_TRUE(call(s, "audio_is_playing", {voice}).truthy());
    ASSERT_EQ(call(s, "audio_sound_get_gain", {voice}).real(), 0);
    // Silent now: the next call stops it.
    mark = s.audio_log().size();
    call(s, "stop_music", {voice});
    EXPECT_EQ(audio_since(s, mark),
              (std::vector<std::string>{"audio_sound_gain(" + v + ", 0, 300)", "audio_stop_sound(" + v + ")"}));
    ASSERT_EQ(s.step(), 1);
    EXPECT_FALSE(call(s, "audio_is_playing", {voice}).truthy());
}

TEST_F(UtilitySounds, LoopAudioJumpsBackOneLoopPastTheEnd)
{
    const Value voice = call(s, "audio_play_sound", {song, 0, false});
    struct Case {
        double at, expected;
    };
    for (const Case c : {Case{2.0, 2.0}, Case{2.1, 1.1}, Case{1.5, 1.5}}) {
        SCOPED_TRACE(c.at);
        call(s, "audio_sound_set_track_position", {voice, c.at});
        call(s, "loop_audio", {voice, 1, 1});
        EXPECT_NEAR(call(s, "audio_sound_get_track_position", {voice}).real(), c.expected, 1e-3);
    }
}

TEST_F(UtilitySounds, SyncChecksFollowTheTrackPosition)
{
    const Value voice = call(s, "audio_play_sound", {song, 0, false});
    const Value sync = call(s, "SyncInit", {120});
    auto at = [&](double seconds) { call(s, "audio_sound_set_track_position", {voice, seconds}); };
    struct Case {
        double position;
        bool on_beat;  // a quarter note (0.5 s) within one frame (1/60 s)
    };
    for (const Case c : {Case{1.49, true}, Case{1.50, true}, Case{1.51, true}, Case{1.485, true}, Case{1.47, false},
                         Case{1.25, false}, Case{0.005, true}}) {
        SCOPED_TRACE(c.position);
        at(c.position);
        const Value on = call(s, "SyncCheck", {sync, voice, 2});
        EXPECT_EQ(on.kind(), RValueKind::Bool);
        EXPECT_EQ(on.truthy(), c.on_beat);
    }
    // The delay moves the grid; before it nothing is on a beat. SyncCheckTime ignores it.
    const Value late = call(s, "SyncInit", {120, 0.2});
    at(0.1);
    EXPECT_FALSE(call(s, "SyncCheck", {late, voice, 2}).truthy());
    at(0.7);
    EXPECT_TRUE(call(s, "SyncCheck", {late, voice, 2}).truthy());
    EXPECT_TRUE(call(s, "SyncCheckTime", {late, voice, 0.71}).truthy());
    EXPECT_FALSE(call(s, "SyncCheckTime", {late, voice, 0.5}).truthy());

    // A pattern is walked note by note and starts over after its last.
    const Value pattern = call(s, "SyncPatternCreate", {sync, 1.0, knl::Array({2, 3, 3})});
    struct Step {
        double position;
        bool hit;
        double next;  // the pattern's position after the check
    };
    for (const Step st : {Step{1.5, false, 0}, Step{1.0, true, 1}, Step{1.0, false, 1}, Step{1.5, true, 2},
                          Step{1.75, true, 0}, Step{1.75, false, 0}}) {
        SCOPED_TRACE(st.position);
        at(st.position);
        EXPECT_EQ(call(s, "SyncPatternCheck", {sync, voice, pattern}).truthy(), st.hit);
        EXPECT_EQ(call(s, "variable_struct_get", {pattern, "position"}).real(), st.next);
    }
    // Records are read with the runtime's checked reads: a missing field is an error.
    const Answer missing = s.call("SyncCheckTime", {pattern, voice, Value(1)});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("margin"), std::string::npos) << missing.error;
    call(s, "variable_struct_set", {pattern, "position", 2});
    call(s, "SyncPatternReset", {pattern});
    EXPECT_EQ(call(s, "variable_struct_get", {pattern, "position"}).real(), 0);
}

// With audio off no sound exists: audio_is_playing reads false, so the limiter stops nothing and
// only asks to play, which refuses the sound with the invalid-reference error.
TEST(UtilitySoundsNoAudio, LimiterOnlyPlaysWithAudioOff)
{
    scenario::Options o = utilities_fixture::Options({.familiar_tracker = false});
    o.arguments.push_back("-noaudio");
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_FALSE(call(s, "audio_is_playing", {utilities_fixture::SoundBeep()}).truthy());
    const size_t mark = s.audio_log().size();
    const Answer a = s.call("sound_limiter", {utilities_fixture::SoundBeep()});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("audio_play_sound argument 1 invalid reference to (sound)"), std::string::npos) << a.error;
    for (const std::string& c : audio_since(s, mark)) EXPECT_EQ(c.rfind("audio_stop_sound", 0), std::string::npos) << c;
}

// The arc drawer's band: [x1, y1, x2, y2, colour, texture, w, h, n].
Value band(double x1, double y1, double x2, double y2, int colour, double w, double h, double n)
{
    return knl::Array({x1, y1, x2, y2, colour, -1, w, h, n});
}

TEST(UtilityArc, BandFillsTheSharedBufferAsAStrip)
{
    Scenario s(utilities_fixture::Options({.room_width = 128, .room_height = 64, .views = false, .familiar_tracker = false}));
    ASSERT_TRUE(s.started()) << s.error();
    const double arc = call(s, "instance_find", {utilities_fixture::ArcObject(), 0}).real();
    ASSERT_TRUE(s.set_var(arc, "arc", band(0, 0, 100, 0, 0x0000FF, 5, 10, 20)).ok);
    ASSERT_EQ(s.step(), 1);
    const Value buffer = s.global("arcBuffer").value;
    ASSERT_EQ(call(s, "vertex_get_number", {buffer}).real(), 42);
    // Vertices are 20 bytes: position (2 floats), texture coordinate (2 floats), colour.
    const Value bytes = call(s, "buffer_create_from_vertex_buffer", {buffer, 0, 1});
    auto f32 = [&](int vertex, int field) { return call(s, "buffer_peek", {bytes, vertex * 20 + field * 4, 8}).real(); };
    // Direction 0 is below 180, so the strip runs from P2 back to P1.
    EXPECT_NEAR(f32(0, 0), 100, 1e-4);
    EXPECT_NEAR(f32(41, 0), 0, 1e-4);
    // The eleventh pair is the middle: lifted by h, the edges w either side.
    EXPECT_NEAR(f32(20, 0), 50, 1e-4);
    EXPECT_NEAR(f32(20, 1), -15, 1e-4);
    EXPECT_NEAR(f32(21, 0), 50, 1e-4);
    EXPECT_NEAR(f32(21, 1), -5, 1e-4);
    // The texture's left edge is at P1 and its top along the first edge.
    EXPECT_NEAR(f32(41, 2), 0, 1e-6);
    EXPECT_NEAR(f32(0, 2), 1, 1e-6);
    EXPECT_NEAR(f32(0, 3), 0, 1e-6);
    EXPECT_NEAR(f32(1, 3), 1, 1e-6);
    call(s, "buffer_delete", {bytes});
}

TEST(UtilityArc, BandReachesTheScreen)
{
    scenario::Options o = utilities_fixture::Options({.room_width = 128, .room_height = 64, .views = false,
                                                      .familiar_tracker = false});
    o.pixels = true;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const double arc = call(s, "instance_find", {utilities_fixture::ArcObject(), 0}).real();
    ASSERT_TRUE(s.set_var(arc, "arc", band(10, 40, 110, 40, 0x0000FF, 5, 10, 20)).ok);
    ASSERT_EQ(s.step(), 1);
    const scenario::Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
    // In the middle the band is lifted 10 pixels: it spans y 25 to 35 there.
    EXPECT_EQ(s.pixel(60, 30), red) << s.pixel(60, 30).text();
    EXPECT_EQ(s.pixel(60, 38), black) << s.pixel(60, 38).text();
    EXPECT_EQ(s.pixel(60, 22), black) << s.pixel(60, 22).text();
    // Near the ends it lies on the line from P1 to P2.
    EXPECT_EQ(s.pixel(12, 40), red) << s.pixel(12, 40).text();
    EXPECT_EQ(s.pixel(108, 40), red) << s.pixel(108, 40).text();
    EXPECT_EQ(s.pixel(5, 40), black) << s.pixel(5, 40).text();
}

} // namespace
