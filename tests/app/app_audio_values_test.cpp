// The kinds of value the audio built-ins answer, called by name from a game's Create event in
// the whole app: handles, masks, group ids and counts come back as int32, gains, lengths and
// voice handles as numbers, yes/no answers as bools; an emitter index past the table warns.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/object/room_commands.h"
#include "engine/script/knl/knl_constants.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "audiovalues", "speed": 60, "window_width": 32, "window_height": 32},
  "sounds": [{"index": 0, "name": "sndBeep", "kind": 101, "tone": {"hz": 440, "seconds": 0.5, "rate": 22050}}],
  "objects": [{"index": 0, "name": "oAudio", "events": [{"event": "Create"}]}],
  "rooms": [
    {"index": 0, "name": "rmAudio", "width": 32, "height": 32, "speed": 60,
     "instances": [{"object": "oAudio", "x": 0, "y": 0, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

struct Answer {
    std::string call;
    RValueKind kind;
    double value;
    std::vector<RValueKind> items;  // an array's element kinds
};
std::vector<Answer> g_answers;

using app_test::Call;
using app_test::Real;

// Calls a built-in and keeps the kind and numeric value of what it answered.
RValue keep(CInstance* self, const char* label, const char* name, std::vector<RValue> args = {})
{
    RValue result = Call(name, self, std::move(args));
    Answer a{label, result.Kind(), 0, {}};
    if (result.Is(RValueKind::Array) && result.arr != nullptr)
        for (int32_t i = 0; i < result.arr->m_length; ++i) a.items.push_back(result.arr->m_items[i].Kind());
    else if (!result.Is(RValueKind::Undefined) && !result.Is(RValueKind::Object) && !result.Is(RValueKind::Ref))
        a.value = RValue_ToReal(&result);
    g_answers.push_back(a);
    return result;
}

void audio_create(CInstance* self, CInstance*)
{
    RValue emitter = keep(self, "audio_emitter_create", "audio_emitter_create");
    const int32_t e = int32_t(RValue_ToReal(&emitter));
    keep(self, "audio_emitter_get_listener_mask", "audio_emitter_get_listener_mask", {Real(e)});
    keep(self, "audio_emitter_exists(e)", "audio_emitter_exists", {Real(e)});
    keep(self, "audio_emitter_exists(99)", "audio_emitter_exists", {Real(99)});
    keep(self, "audio_emitter_exists(-1)", "audio_emitter_exists", {Real(-1)});
    keep(self, "audio_emitter_get_gain", "audio_emitter_get_gain", {Real(e)});
    keep(self, "audio_get_listener_mask", "audio_get_listener_mask");
    keep(self, "audio_get_listener_count", "audio_get_listener_count");
    keep(self, "audio_system", "audio_system");
    keep(self, "audio_system_is_available", "audio_system_is_available");
    keep(self, "audio_get_recorder_count", "audio_get_recorder_count");
    keep(self, "audio_start_recording(99)", "audio_start_recording", {Real(99)});
    keep(self, "audio_sound_get_audio_group", "audio_sound_get_audio_group", {Real(0)});
    keep(self, "audio_sound_get_listener_mask", "audio_sound_get_listener_mask", {Real(0)});
    keep(self, "audio_sound_length", "audio_sound_length", {Real(0)});
    keep(self, "audio_exists", "audio_exists", {Real(0)});
    keep(self, "audio_group_get_assets", "audio_group_get_assets", {Real(0)});
    RValue group = keep(self, "audio_create_sync_group", "audio_create_sync_group", {Real(0)});
    keep(self, "audio_play_in_sync_group", "audio_play_in_sync_group", {group, Real(0)});
    RValue voice = keep(self, "audio_play_sound", "audio_play_sound", {Real(0), Real(0), Real(0)});
    keep(self, "audio_sound_get_listener_mask(voice)", "audio_sound_get_listener_mask", {voice});
    keep(self, "audio_is_playing", "audio_is_playing", {voice});
    keep(self, "audio_sound_get_gain", "audio_sound_get_gain", {voice});
    RValue queue = keep(self, "audio_create_play_queue", "audio_create_play_queue",
                        {Real(knl::buffer_s16), Real(22050), Real(knl::audio_mono)});
    RValue buffer = Call("buffer_create", self, {Real(256), Real(knl::buffer_fixed), Real(1)});
    Call("buffer_fill", self, {buffer, Real(0), Real(knl::buffer_u8), Real(0), Real(256)});
    keep(self, "audio_queue_sound", "audio_queue_sound", {queue, buffer, Real(0), Real(256)});
    keep(self, "audio_free_play_queue", "audio_free_play_queue", {queue});
    keep(self, "audio_group_get_gain", "audio_group_get_gain", {Real(0)});
    keep(self, "audio_group_is_loaded", "audio_group_is_loaded", {Real(0)});
    std::fflush(stdout);
    Game_RequestEnd();
}

class AppAudioValuesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override { g_answers.clear(); }
};

TEST_F(AppAudioValuesTest, EachCallAnswersItsKindAndABadEmitterIndexWarns)
{
    app_test::FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest, {{"knl_Object_oAudio_Create_0", app_test::Event(audio_create)}}, &error)) << error;
    testing::internal::CaptureStdout();
    const int code = game.Run();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);

    const RValueKind I = RValueKind::Int32, N = RValueKind::Number, B = RValueKind::Bool;
    const struct {
        const char* call;
        RValueKind kind;
    } expected[] = {
        {"audio_emitter_create", I},
        {"audio_emitter_get_listener_mask", I},
        {"audio_emitter_exists(e)", B},
        {"audio_emitter_exists(99)", B},
        {"audio_emitter_exists(-1)", B},
        {"audio_emitter_get_gain", N},
        {"audio_get_listener_mask", I},
        {"audio_get_listener_count", N},
        {"audio_system", I},
        {"audio_system_is_available", B},
        {"audio_get_recorder_count", I},
        {"audio_start_recording(99)", I},
        {"audio_sound_get_audio_group", I},
        {"audio_sound_get_listener_mask", I},
        {"audio_sound_length", N},
        {"audio_exists", N},
        {"audio_group_get_assets", RValueKind::Array},
        {"audio_create_sync_group", I},
        {"audio_play_in_sync_group", I},
        {"audio_play_sound", N},
        {"audio_sound_get_listener_mask(voice)", I},
        {"audio_is_playing", N},
        {"audio_sound_get_gain", N},
        {"audio_create_play_queue", I},
        {"audio_queue_sound", I},
        {"audio_free_play_queue", B},
        {"audio_group_get_gain", N},
        {"audio_group_is_loaded", B},
    };
    ASSERT_EQ(g_answers.size(), std::size(expected));
    for (size_t i = 0; i < g_answers.size(); ++i) {
        SCOPED_TRACE(expected[i].call);
        EXPECT_EQ(g_answers[i].call, expected[i].call);
        EXPECT_EQ(int(g_answers[i].kind), int(expected[i].kind));
    }
    auto value = [&](const char* call) {
        for (const Answer& a : g_answers)
            if (a.call == call) return a.value;
        return -12345.0;
    };
    EXPECT_GE(value("audio_emitter_create"), 0);
    EXPECT_EQ(value("audio_emitter_exists(e)"), 1);
    EXPECT_EQ(value("audio_emitter_exists(99)"), 0);
    EXPECT_EQ(value("audio_emitter_exists(-1)"), 0);
    EXPECT_EQ(value("audio_system"), 1);
    EXPECT_EQ(value("audio_start_recording(99)"), -1);
    EXPECT_EQ(value("audio_sound_get_audio_group"), 0);
    EXPECT_EQ(value("audio_sound_get_listener_mask"), 1);
    EXPECT_EQ(value("audio_emitter_get_listener_mask"), 1);
    EXPECT_GE(value("audio_create_sync_group"), 0);
    EXPECT_GE(value("audio_create_play_queue"), 0);
    // The group's one sound, slot 0, as an int32.
    for (const Answer& a : g_answers)
        if (a.call == "audio_group_get_assets") {
            ASSERT_EQ(a.items.size(), 1u);
            EXPECT_EQ(int(a.items[0]), int(I));
        }
    // Only the index past the table warns; -1 names nothing silently.
    EXPECT_NE(out.find("Warning: Invalid audio emitter index (99)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Invalid audio emitter index (-1)"), std::string::npos) << out;
}

} // namespace
