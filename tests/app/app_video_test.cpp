// The video rows in the running game. With the null player the app installs, nothing opens
// and every row answers as with no video: video_draw gives [-1, no surface, no surface]. With a
// stand-in back end that delivers a frame of known pixels, video_draw makes a 1 x 1 surface
// first, then one of the clip's size, copies each frame into it, and hands back the last one
// without copying while paused; a second open while one plays is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/reference.h"
#include "engine/draw/surface.h"
#include "engine/io/video_player.h"
#include "engine/object/room_commands.h"
#include "platform/video/null/null_player.h"
#include "platform/video/video.h"
#include "tests/app/app_fixture.h"

namespace {

using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "videogame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oVideo", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmVideo", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oVideo", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

// A video_draw result: status, the surface's index (-1 none), whether both surfaces are
// surface references, and the second surface's index.
struct Drawn {
    double status = -2;
    int32_t surface = -2, second = -2;
    bool references = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Drawn draw(CInstance* self)
{
    Drawn d;
    Val v = CallBuiltin(self, "video_draw");
    if (v.Length() != 3) return d;
    d.status = v.At(0).Num();
    const RValue& a = v.At(1).v;
    const RValue& b = v.At(2).v;
    d.references = a.Is(RValueKind::Ref) && b.Is(RValueKind::Ref) && Ref_Type(a.v64) == k_RefSurface &&
                   Ref_Type(b.v64) == k_RefSurface;
    d.surface = Ref_Index(a.v64);
    d.second = Ref_Index(b.v64);
    if (d.surface >= 0 && Surface_Exists(d.surface)) {
        d.width = Surface_GetWidth(d.surface);
        d.height = Surface_GetHeight(d.surface);
        d.pixels = Surface_ReadPixels(d.surface, 0, 0, d.width, d.height);
    }
    return d;
}

// A back end standing in for a decoder: once opened it plays; its size becomes known on the
// second update; each frame is filled with one colour, the frame number in the red channel.
class StandInPlayer final : public platform::video::IVideoPlayer {
public:
    bool Open(const std::string& path, std::string*) override
    {
        opened.push_back(path);
        m_state = platform::video::k_StatePlaying;
        return true;
    }
    int32_t State() const override { return m_state; }
    void RequestClose() override { m_state = platform::video::k_StateCloseRequested; }
    bool Pause(int32_t*) override
    {
        m_state = platform::video::k_StatePaused;
        return true;
    }
    bool Resume(int32_t*) override
    {
        m_state = platform::video::k_StatePlaying;
        return true;
    }
    platform::video::SeekResult Seek(int64_t time, int32_t*) override
    {
        seeks.push_back(time);
        return platform::video::SeekResult::Done;
    }
    void SetLooping(bool on) override { m_looping = on; }
    bool Looping() const override { return m_looping; }
    void SetVolume(float v) override { m_volume = v; }
    float Volume() const override { return m_volume; }
    int64_t Duration() const override { return 12345678; }
    int64_t Position() const override { return 20000; }
    void VideoSize(int32_t* w, int32_t* h) const override
    {
        *w = m_updates >= 2 ? 4 : 0;
        *h = m_updates >= 2 ? 2 : 0;
    }
    bool CopyFrame(uint8_t* out, int32_t w, int32_t h) override
    {
        ++copies;
        if (m_updates < 1) return false;
        for (int32_t i = 0; i < w * h; ++i) {
            out[i * 4 + 0] = uint8_t(m_updates * 10);
            out[i * 4 + 1] = 200;
            out[i * 4 + 2] = 50;
            out[i * 4 + 3] = 255;
        }
        return true;
    }
    void Update(std::vector<platform::video::PlayerEvent>*) override
    {
        if (m_state == platform::video::k_StateCloseRequested) m_state = platform::video::k_StateClosed;
        else if (m_state == platform::video::k_StatePlaying) ++m_updates;
    }

    std::vector<std::string> opened;
    std::vector<int64_t> seeks;
    int copies = 0;

private:
    int32_t m_state = platform::video::k_StateNone;
    int m_updates = 0;
    bool m_looping = false;
    float m_volume = 1.0f;
};

struct VideoRun {
    int frame = 0;
    std::vector<Drawn> drawn;
    std::vector<double> numbers;
};
VideoRun g_run;

// With the null player: every row called before and after an open that cannot happen.
void null_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    g_run.drawn.push_back(draw(self));
    CallBuiltin(self, "video_open", {"clip.webm"});
    CallBuiltin(self, "video_enable_loop", {1});
    for (const char* row : {"video_get_status", "video_get_duration", "video_get_position", "video_get_volume",
                            "video_is_looping", "video_get_format"})
        g_run.numbers.push_back(CallBuiltin(self, row).Num());
    for (const char* row : {"video_pause", "video_resume", "video_close"}) g_run.numbers.push_back(CallBuiltin(self, row).Num());
    g_run.numbers.push_back(CallBuiltin(self, "video_seek_to", {1000}).Num());
    g_run.drawn.push_back(draw(self));
    Game_RequestEnd();
}

StandInPlayer* g_player = nullptr;

// With the stand-in: open at frame 1; draw each frame; pause at 4; resume and seek at 5;
// close at 6.
void stand_in_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    switch (g_run.frame) {
    case 1:
        g_run.drawn.push_back(draw(self));
        CallBuiltin(self, "video_open", {"clip.webm"});
        g_run.numbers.push_back(CallBuiltin(self, "video_get_status").Num());
        g_run.numbers.push_back(CallBuiltin(self, "video_get_duration").Num());
        g_run.numbers.push_back(CallBuiltin(self, "video_get_position").Num());
        CallBuiltin(self, "video_enable_loop", {1});
        g_run.numbers.push_back(CallBuiltin(self, "video_is_looping").Num());
        CallBuiltin(self, "video_set_volume", {0.25});
        g_run.numbers.push_back(CallBuiltin(self, "video_get_volume").Num());
        CallBuiltin(self, "video_open", {"other.webm"});  // refused: one is playing
        return;
    case 4:
        CallBuiltin(self, "video_pause");
        g_run.numbers.push_back(CallBuiltin(self, "video_get_status").Num());
        break;
    case 5:
        CallBuiltin(self, "video_resume");
        CallBuiltin(self, "video_seek_to", {1500});
        break;
    case 6:
        CallBuiltin(self, "video_close");
        return;
    case 8:
        g_run.drawn.push_back(draw(self));
        Game_RequestEnd();
        return;
    default: break;
    }
    g_run.drawn.push_back(draw(self));
}

class AppVideoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    void SetUp() override
    {
        g_run = VideoRun{};
        DebugConsole().SetCapture(&m_console);
    }
    void TearDown() override { DebugConsole().SetCapture(nullptr); }
    void Run(void (*step)(CInstance*, CInstance*))
    {
        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, {{"knl_Object_oVideo_Step_0", app_test::Event(step)}}, &error)) << error;
        ASSERT_EQ(m_game.Run(), 0);
    }
    std::string m_console;
    app_test::FixtureGame m_game;
};

TEST_F(AppVideoTest, WithoutADecoderNothingOpensAndEveryRowSaysSo)
{
    platform::video::NullPlayer null_player;
    platform::video::IVideoPlayer* installed = VideoPlayer_BackEnd();
    VideoPlayer_SetBackEnd(&null_player);
    Run(null_step);
    VideoPlayer_SetBackEnd(installed);
    ASSERT_EQ(g_run.frame, 1);
    for (const Drawn& d : g_run.drawn) {
        EXPECT_EQ(d.status, -1);
        EXPECT_TRUE(d.references);
        EXPECT_EQ(d.surface, -1);
        EXPECT_EQ(d.second, -1);
    }
    // status, duration, position, volume, looping, format; pause, resume, close, seek.
    EXPECT_EQ(g_run.numbers, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_NE(m_console.find("Video player: this build has no video decoder; \"clip.webm\" is not played\n"
                             "Video player being freed\n"),
              std::string::npos)
        << m_console;
    // No line reports an error (start-up's own "Create Error Form" trace line is not one).
    EXPECT_EQ(("\n" + m_console).find("\nError "), std::string::npos) << m_console;
}

TEST_F(AppVideoTest, DrawCopiesEachFrameIntoASurfaceOfTheClipsSize)
{
    StandInPlayer player;
    g_player = &player;
    platform::video::IVideoPlayer* installed = VideoPlayer_BackEnd();
    VideoPlayer_SetBackEnd(&player);
    Run(stand_in_step);
    VideoPlayer_SetBackEnd(installed);
    g_player = nullptr;

    ASSERT_EQ(g_run.frame, 8);
    // status 2 (playing), duration and position in milliseconds, looping, volume.
    EXPECT_EQ(g_run.numbers, (std::vector<double>{2, 1234, 2, 1, 0.25, 3}));
    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_NE(m_console.find("Please close video player before attempting to play a new one\n"), std::string::npos);
    EXPECT_EQ(player.seeks, (std::vector<int64_t>{15000000}));

    ASSERT_EQ(g_run.drawn.size(), 7u);
    struct Case {
        const char* what;
        double status;
        int32_t width, height;
        uint8_t red;  // of every pixel; 0: not checked
    } cases[] = {
        {"before the open", -1, 0, 0, 0},
        {"frame 2: one update, size not known: a 1 x 1 surface", 0, 1, 1, 10},
        {"frame 3: the clip's size", 0, 4, 2, 20},
        {"frame 4: paused, the last frame's surface", 0, 4, 2, 20},
        {"frame 5: playing again", 0, 4, 2, 30},
        {"frame 7: closed", -1, 0, 0, 0},
        {"frame 8: closed", -1, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Drawn& d = g_run.drawn[i];
        EXPECT_EQ(d.status, cases[i].status);
        EXPECT_TRUE(d.references);
        EXPECT_EQ(d.second, -1);
        EXPECT_EQ(d.width, cases[i].width);
        EXPECT_EQ(d.height, cases[i].height);
        if (cases[i].red == 0) {
            EXPECT_EQ(d.surface, -1);
            continue;
        }
        ASSERT_EQ(d.pixels.size(), size_t(d.width) * d.height * 4);
        for (size_t p = 0; p < d.pixels.size(); p += 4) {
            EXPECT_EQ(d.pixels[p], cases[i].red);
            EXPECT_EQ(d.pixels[p + 1], 200);
            EXPECT_EQ(d.pixels[p + 2], 50);
        }
    }
    // Paused, video_draw copies nothing.
    EXPECT_EQ(player.copies, 3);
}

}  // namespace
