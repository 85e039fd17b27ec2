// A real clip in the running game: a 64 x 48 red VP8 clip of 30 frames, written beside the
// data file at test time, opened by name from a step event. It reports status 1 at once, then
// 2 with one "video_start" social event; video_draw gives a surface of its size whose pixels are
// red; without looping it ends with one "video_end" and status 0. Then the errors a script
// meets: a second open while one plays, a seek in a clip without cue points, and a file that is
// not a video.
#if KILNARY_VIDEO_VPX

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/value_text.h"
#include "engine/core/reference.h"
#include "engine/draw/surface.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "tests/app/app_fixture.h"
#include "tools/webm/webm_clip.h"

namespace {

using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "videoplay", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oPlayer",
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 70}]}],
  "rooms": [{"index": 0, "name": "rmPlay", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oPlayer", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct PlayRun {
    int frame = 0;
    int phase = 0;
    double status_after_open = -1;
    std::vector<double> statuses;  // each distinct status in turn, from the frame after the open
    std::vector<std::string> events;
    bool probed = false;
    std::array<int, 4> probe{};
    int32_t surface_width = 0, surface_height = 0;
    double status_after_garbage = -1;
    // The clips' names in the program area (scratch files beside the data file).
    std::string red, no_cues, garbage;
};
PlayRun g_run;

int count(const char* type)
{
    int n = 0;
    for (const std::string& e : g_run.events) n += e == type;
    return n;
}

void probe(CInstance* self)
{
    Val v = CallBuiltin(self, "video_draw");
    if (v.Length() != 3 || v.At(0).Num() != 0) return;
    const int32_t surface = Ref_Index(v.At(1).v.v64);
    if (surface < 0 || !Surface_Exists(surface)) return;
    g_run.surface_width = Surface_GetWidth(surface);
    g_run.surface_height = Surface_GetHeight(surface);
    const std::vector<uint8_t> px = Surface_ReadPixels(surface, 32, 24, 1, 1);
    if (px.size() < 4) return;
    g_run.probe = {px[0], px[1], px[2], px[3]};
    g_run.probed = true;
}

void play_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame > 900) {
        Game_RequestEnd();
        return;
    }
    switch (g_run.phase) {
    case 0:
        CallBuiltin(self, "video_open", {g_run.red.c_str()});
        g_run.status_after_open = CallBuiltin(self, "video_get_status").Num();
        CallBuiltin(self, "video_open", {g_run.red.c_str()});  // refused: one is open
        g_run.phase = 1;
        return;
    case 1: {
        const double status = CallBuiltin(self, "video_get_status").Num();
        if (g_run.statuses.empty() || g_run.statuses.back() != status) g_run.statuses.push_back(status);
        if (status == 2 && !g_run.probed) probe(self);
        if (count("video_end") == 1) {
            // The clip without cue points: seeking is refused, then it is closed.
            CallBuiltin(self, "video_open", {g_run.no_cues.c_str()});
            g_run.phase = 2;
        }
        return;
    }
    case 2:
        if (CallBuiltin(self, "video_get_status").Num() == 2) {
            CallBuiltin(self, "video_seek_to", {500});
            CallBuiltin(self, "video_close");
            g_run.phase = 3;
        }
        return;
    case 3:
        if (count("video_end") == 2) {
            CallBuiltin(self, "video_open", {g_run.garbage.c_str()});
            g_run.status_after_garbage = CallBuiltin(self, "video_get_status").Num();
            Game_RequestEnd();
        }
        return;
    default: return;
    }
}

void play_social(CInstance* self, CInstance*)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    const Val type = CallBuiltin(self, "ds_map_find_value", {map, "type"});
    g_run.events.push_back(RValue_TextOf(&type.v));
}

class AppVideoPlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g_run = PlayRun{};
        DebugConsole().SetCapture(&m_console);
    }
    void TearDown() override { DebugConsole().SetCapture(nullptr); }
    std::string m_console;
};

TEST_F(AppVideoPlayTest, ARedClipPlaysIsDrawnAndReportsItsStartAndEnd)
{
    app_test::FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest,
                           {{"knl_Object_oPlayer_Step_0", app_test::Event(play_step)},
                            {"knl_Object_oPlayer_Other_70", app_test::Event(play_social)}},
                           &error))
        << error;
    const auto scratch = [&](const char* name, std::string* file_name) {
        const std::string path = game.Scratch(name);
        *file_name = std::filesystem::path(path).filename().string();
        return path;
    };
    webm_clip::Recipe red;
    ASSERT_TRUE(webm_clip::Write(red, scratch("red.webm", &g_run.red), &error)) << error;
    webm_clip::Recipe no_cues;
    no_cues.cues = false;
    ASSERT_TRUE(webm_clip::Write(no_cues, scratch("nocues.webm", &g_run.no_cues), &error)) << error;
    FILE* f = std::fopen(scratch("garbage.webm", &g_run.garbage).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is no video at all, only some text standing in for one", f);
    std::fclose(f);

    ASSERT_EQ(game.Run(), 0);
    ASSERT_LT(g_run.frame, 900) << "the clips did not end; console:\n" << m_console;

    EXPECT_EQ(g_run.status_after_open, 1);
    // From the next frame on: playing, then nothing open once it ended. On a busy machine the
    // first frame may still be decoding then, and the clip stays "opening" (1) a frame or more.
    std::vector<double> statuses = g_run.statuses;
    if (!statuses.empty() && statuses.front() == 1) statuses.erase(statuses.begin());
    EXPECT_EQ(statuses, (std::vector<double>{2, 0})) << m_console;
    ASSERT_TRUE(g_run.probed);
    EXPECT_EQ(g_run.surface_width, 64);
    EXPECT_EQ(g_run.surface_height, 48);
    EXPECT_NEAR(g_run.probe[0], 255, 8);
    EXPECT_NEAR(g_run.probe[1], 0, 8);
    EXPECT_NEAR(g_run.probe[2], 0, 8);
    EXPECT_EQ(g_run.probe[3], 255);
    EXPECT_EQ(g_run.events, (std::vector<std::string>{"video_start", "video_end", "video_start", "video_end"}));

    EXPECT_NE(m_console.find("Please close video player before attempting to play a new one\n"), std::string::npos);
    EXPECT_NE(m_console.find("Error seeking video (No capability)\n"), std::string::npos) << m_console;
    EXPECT_NE(m_console.find("Video player being freed\n"), std::string::npos) << m_console;
    EXPECT_EQ(g_run.status_after_garbage, 0);
}

}  // namespace

#endif
