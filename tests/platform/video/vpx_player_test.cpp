// The libvpx player on clips written at test time, with a hand-driven clock: the states from
// open to release with their start and end reports, the frames shown as the clock reaches
// them, pause, seeking with and without cue points, looping, and files it refuses.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/video/vpx/vpx_player.h"
#include "platform/video/vpx/webm_index.h"
#include "platform/video/vpx/yuv_rgba.h"
#include "tools/webm/webm_clip.h"

namespace {

using namespace platform::video;

int64_t g_now = 1000000;  // microseconds
int64_t now() { return g_now; }

std::string temp_path(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/kilnary_video_" + std::to_string(getpid()) + "_" + name;
}

// Red for the first half of the frames, blue for the rest.
std::array<uint8_t, 3> red_then_blue(int32_t frame) { return frame < 15 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 0, 255}; }

class VpxPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { g_now = 1000000; }
    void TearDown() override
    {
        for (const std::string& p : m_files) std::remove(p.c_str());
    }

    std::string Clip(const char* name, webm_clip::Recipe recipe)
    {
        const std::string path = temp_path(name);
        std::string error;
        EXPECT_TRUE(webm_clip::Write(recipe, path, &error)) << error;
        m_files.push_back(path);
        return path;
    }

    // Updates (real time passing for the decoder thread, the clock standing still) until the
    // state is wanted; false after five seconds.
    bool UpdateUntilState(int32_t wanted)
    {
        for (int i = 0; i < 5000; ++i) {
            m_player.Update(&m_events);
            if (m_player.State() == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Advances the clock by ms and updates until a frame at or after that time shows.
    void Advance(int64_t ms)
    {
        g_now += ms * 1000;
        for (int i = 0; i < 200; ++i) {
            m_player.Update(&m_events);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::array<uint8_t, 4> Pixel(int32_t x, int32_t y)
    {
        int32_t w = 0, h = 0;
        m_player.VideoSize(&w, &h);
        std::vector<uint8_t> frame(size_t(w) * h * 4, 0);
        if (!m_player.CopyFrame(frame.data(), w, h)) return {0, 0, 0, 0};
        const size_t at = (size_t(y) * w + x) * 4;
        return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
    }

    static void ExpectNear(std::array<uint8_t, 4> got, std::array<uint8_t, 3> want)
    {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << "channel " << c;
        EXPECT_EQ(got[3], 255);
    }

    VpxPlayer m_player{now};
    std::vector<PlayerEvent> m_events;
    std::vector<std::string> m_files;
};

TEST(YuvToRgba, StudioRangeColoursComeBackAsEncoded)
{
    struct Case {
        const char* what;
        int y, u, v;
        uint8_t r, g, b;
    } cases[] = {
        {"black", 16, 128, 128, 0, 0, 0},
        {"white", 235, 128, 128, 255, 255, 255},
        {"red: V drives red", 81, 90, 240, 255, 0, 0},
        {"blue: U drives blue", 41, 240, 110, 0, 0, 255},
        {"green", 145, 54, 34, 0, 255, 0},
        {"below black clamps", 0, 128, 128, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t px[4];
        Yuv_PixelToRgba(c.y, c.u, c.v, px);
        EXPECT_NEAR(px[0], c.r, 1);
        EXPECT_NEAR(px[1], c.g, 1);
        EXPECT_NEAR(px[2], c.b, 1);
        EXPECT_EQ(px[3], 255);
    }
}

TEST(YuvToRgba, ChromaIsSharedByTwoByTwoPixels)
{
    // A 4 x 2 image: the left chroma sample red, the right blue.
    const uint8_t y[8] = {81, 81, 41, 41, 81, 81, 41, 41};
    const uint8_t u[2] = {90, 240};
    const uint8_t v[2] = {240, 110};
    YuvPlanes p;
    p.y = y;
    p.u = u;
    p.v = v;
    p.y_stride = 4;
    p.u_stride = p.v_stride = 2;
    uint8_t out[4 * 2 * 4];
    Yuv_ToRgba(p, 4, 2, out);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            const uint8_t* px = out + (row * 4 + x) * 4;
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << row);
            EXPECT_NEAR(px[0], x < 2 ? 255 : 0, 1);
            EXPECT_NEAR(px[2], x < 2 ? 0 : 255, 1);
        }
    }
}

TEST_F(VpxPlayerTest, PlaysARedClipFromOpenToRelease)
{
    const std::string path = Clip("red.webm", {});
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    EXPECT_EQ(m_player.State(), k_StateOpened);
    EXPECT_EQ(m_player.Duration(), 10000000);  // one second
    int32_t w = 0, h = 0;
    m_player.VideoSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    EXPECT_EQ(m_events, std::vector<PlayerEvent>{PlayerEvent::Started});
    ExpectNear(Pixel(32, 24), {255, 0, 0});
    EXPECT_EQ(m_player.Position(), 0);

    // The clock moves the position; at the end the clip closes and is released.
    Advance(500);
    EXPECT_EQ(m_player.Position(), 5000000);
    EXPECT_EQ(m_player.State(), k_StatePlaying);
    Advance(600);
    EXPECT_EQ(m_player.State(), k_StateClosed);
    EXPECT_EQ(m_events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Ended}));
    EXPECT_FALSE(m_player.CopyFrame(std::vector<uint8_t>(64 * 48 * 4).data(), 64, 48));

    // A released player opens the next clip.
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    EXPECT_EQ(m_player.State(), k_StateOpened);
}

TEST_F(VpxPlayerTest, FramesFollowTheClockAndStopWhilePaused)
{
    webm_clip::Recipe r;
    r.colour = red_then_blue;
    const std::string path = Clip("redblue.webm", r);
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    ExpectNear(Pixel(10, 10), {255, 0, 0});

    Advance(200);
    int32_t code = 0;
    ASSERT_TRUE(m_player.Pause(&code));
    EXPECT_EQ(m_player.State(), k_StatePaused);
    Advance(2000);  // paused: neither the position nor the frame moves
    EXPECT_EQ(m_player.Position(), 2000000);
    ExpectNear(Pixel(10, 10), {255, 0, 0});

    ASSERT_TRUE(m_player.Resume(&code));
    Advance(400);  // 600 ms: frame 18, blue
    EXPECT_EQ(m_player.Position(), 6000000);
    ExpectNear(Pixel(10, 10), {0, 0, 255});
    EXPECT_EQ(m_events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Started}));
}

// Frame n's red is 8 n, so a pixel tells which frame is on show.
std::array<uint8_t, 3> numbered(int32_t frame) { return {uint8_t(frame * 8), 64, 128}; }

// The frame a test reads off the picture: its red over 8.
int32_t FrameShown(std::array<uint8_t, 4> pixel) { return (pixel[0] + 4) / 8; }

// One update per tick of the clock and no real time between them, as a loaded machine may
// leave the decoder: playback starts in the update after the open, and each update shows the
// frame whose time the clock has reached, through the end and a loop back to the start.
TEST_F(VpxPlayerTest, EachUpdateShowsTheFrameItsClockSaysHoweverSlowTheDecoder)
{
    webm_clip::Recipe r;
    r.colour = numbered;
    const std::string path = Clip("numbered.webm", r);
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    m_player.SetLooping(true);
    m_player.Update(&m_events);
    ASSERT_EQ(m_player.State(), k_StatePlaying);
    EXPECT_EQ(FrameShown(Pixel(8, 8)), 0);
    int64_t start = g_now;
    int loops = 0;
    for (int tick = 1; tick <= 75; ++tick) {
        g_now += 16667;
        m_player.Update(&m_events);
        const int64_t position = (g_now - start) * 10;
        SCOPED_TRACE(testing::Message() << "tick " << tick << ", " << position / 10000 << " ms");
        if (position >= 10000000) {
            // The end: the clip starts again from the next update's time, its last frame kept till then.
            EXPECT_EQ(FrameShown(Pixel(8, 8)), 29);
            start = g_now + 16667;
            ++loops;
            continue;
        }
        EXPECT_EQ(m_player.Position(), position);
        EXPECT_EQ(FrameShown(Pixel(8, 8)), int32_t(position * 30 / 10000000));
    }
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(m_events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Started}));
}

// A seek between two frames shows the one whose time covers the seek's, in the next update.
TEST_F(VpxPlayerTest, ASeekShowsTheFrameThatCoversItsTime)
{
    webm_clip::Recipe r;
    r.colour = numbered;
    const std::string path = Clip("numbered_seek.webm", r);
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    m_player.Update(&m_events);
    int32_t code = 0;
    ASSERT_EQ(m_player.Seek(4900000, &code), SeekResult::Done);  // frame 14 runs from 466.7 ms to 500 ms
    m_player.Update(&m_events);
    EXPECT_EQ(m_player.Position(), 4900000);
    EXPECT_EQ(FrameShown(Pixel(8, 8)), 14);
    g_now += 10000;
    m_player.Update(&m_events);
    EXPECT_EQ(FrameShown(Pixel(8, 8)), 15);
}

TEST_F(VpxPlayerTest, SeeksByCuePointsAndOnlyWithThem)
{
    webm_clip::Recipe r;
    r.colour = red_then_blue;
    const std::string with = Clip("cues.webm", r);
    r.cues = false;
    const std::string without = Clip("nocues.webm", r);

    std::string reason;
    ASSERT_TRUE(m_player.Open(with, &reason)) << reason;
    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    int32_t code = 0;
    ASSERT_EQ(m_player.Seek(7000000, &code), SeekResult::Done);  // frame 21: blue
    Advance(0);
    EXPECT_EQ(m_player.Position(), 7000000);
    ExpectNear(Pixel(5, 5), {0, 0, 255});
    EXPECT_EQ(m_events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Started}));
    ASSERT_EQ(m_player.Seek(1000000, &code), SeekResult::Done);  // back to red
    Advance(0);
    ExpectNear(Pixel(5, 5), {255, 0, 0});
    m_player.RequestClose();
    m_player.Update(&m_events);
    ASSERT_EQ(m_player.State(), k_StateClosed);

    ASSERT_TRUE(m_player.Open(without, &reason)) << reason;
    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    EXPECT_EQ(m_player.Seek(7000000, &code), SeekResult::NoCapability);
    EXPECT_EQ(m_player.Position(), 0);
}

TEST_F(VpxPlayerTest, ALoopingClipStartsAgainInsteadOfEnding)
{
    webm_clip::Recipe r;
    r.colour = red_then_blue;
    r.vp9 = true;
    const std::string path = Clip("loop.webm", r);
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    m_player.SetLooping(true);
    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    Advance(900);
    ExpectNear(Pixel(5, 5), {0, 0, 255});
    Advance(200);  // past the end: back to the red start
    EXPECT_EQ(m_player.State(), k_StatePlaying);
    ExpectNear(Pixel(5, 5), {255, 0, 0});
    EXPECT_LT(m_player.Position(), 2000000);
    EXPECT_EQ(m_events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Started}));
}

TEST_F(VpxPlayerTest, RefusesWhatItCannotPlayAndStaysEmpty)
{
    const std::string garbage = temp_path("garbage.webm");
    m_files.push_back(garbage);
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 4096; ++i) std::fputc((i * 7919) & 0xFF, f);
    std::fclose(f);
    // A WebM file cut off inside its first frame's header still has no frame.
    std::string error;
    std::vector<uint8_t> clip = webm_clip::Make({}, &error);
    ASSERT_FALSE(clip.empty()) << error;
    const std::string cut = temp_path("cut.webm");
    m_files.push_back(cut);
    f = std::fopen(cut.c_str(), "wb");
    std::fwrite(clip.data(), 1, 120, f);
    std::fclose(f);

    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {garbage, "is not a WebM file"},
        {temp_path("missing.webm"), "cannot open"},
        {"https://example.com/clip.webm", "is a URL"},
        {cut, "has no video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(m_player.Open(c.path, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(m_player.State(), k_StateNone);
        m_player.Update(&m_events);
        EXPECT_TRUE(m_events.empty());
    }
}

TEST_F(VpxPlayerTest, ShutdownStopsAPlayingClipWithoutReports)
{
    const std::string path = Clip("stop.webm", {});
    std::string reason;
    ASSERT_TRUE(m_player.Open(path, &reason)) << reason;
    m_player.Shutdown();
    EXPECT_EQ(m_player.State(), k_StateNone);
    m_player.Update(&m_events);
    EXPECT_TRUE(m_events.empty());
}

#ifdef KILNARY_DATAPACK_EXE
// datapack's video recipes: the build writes each clip beside the data file or in a folder below
// it, its colours in equal runs of frames; a recipe that would write elsewhere or names no codec it knows fails
// the build with a message that says which entry.
TEST_F(VpxPlayerTest, DatapackWritesTheClipsOfItsRecipesBesideTheDataFile)
{
    const std::string dir = temp_path("recipes");
    std::filesystem::create_directories(dir);
    auto build = [&](const std::string& videos, std::string* err) {
        std::ofstream(dir + "/manifest.json") << R"({"game": {"name": "clips"}, "videos": )" << videos << "}";
        const std::string command = std::string(KILNARY_DATAPACK_EXE) + " build " + dir + "/manifest.json " + dir +
                                    "/game.win 2>" + dir + "/err.txt";
        const int status = std::system(command.c_str());
        std::ifstream in(dir + "/err.txt");
        err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return status;
    };
    std::string err;
    ASSERT_EQ(build(R"([{"file": "intro.webm", "width": 32, "height": 16, "frames": 20, "fps": 20,
                        "colours": [[0, 255, 0], [0, 0, 255]]},
                       {"file": "loop.webm", "codec": "vp9", "frames": 6, "cues": false},
                       {"file": "clips/tutorial/step.webm", "frames": 2}])",
                    &err),
              0)
        << err;
    ClipIndex index;
    std::string reason;
    ASSERT_TRUE(ClipIndex_Read(dir + "/intro.webm", &index, &reason)) << reason;
    EXPECT_EQ(index.codec, VideoCodec::Vp8);
    EXPECT_EQ(index.width, 32);
    EXPECT_EQ(index.height, 16);
    EXPECT_EQ(index.frames.size(), 20u);
    EXPECT_FALSE(index.cues.empty());
    ASSERT_TRUE(ClipIndex_Read(dir + "/loop.webm", &index, &reason)) << reason;
    EXPECT_EQ(index.codec, VideoCodec::Vp9);
    EXPECT_EQ(index.width, 64);
    EXPECT_EQ(index.frames.size(), 6u);
    EXPECT_TRUE(index.cues.empty());
    ASSERT_TRUE(ClipIndex_Read(dir + "/clips/tutorial/step.webm", &index, &reason)) << reason;
    EXPECT_EQ(index.frames.size(), 2u);

    // The first half green, the second blue, as the recipe says.
    m_files.push_back(dir + "/intro.webm");
    ASSERT_TRUE(m_player.Open(dir + "/intro.webm", &reason)) << reason;
    ASSERT_TRUE(UpdateUntilState(k_StatePlaying));
    ExpectNear(Pixel(10, 8), {0, 255, 0});
    Advance(750);  // frame 15 of 20 at 20 a second
    ExpectNear(Pixel(10, 8), {0, 0, 255});

    const struct {
        const char* videos;
        const char* message;
    } refused[] = {
        {R"([{"file": "../out.webm"}])", "videos[0]: \"file\" must be a relative path below"},
        {R"([{"file": "clips/../../out.webm"}])", "videos[0]: \"file\" must be a relative path below"},
        {R"([{"file": "/tmp/out.webm"}])", "videos[0]: \"file\" must be a relative path below"},
        {R"([{"file": "clips//out.webm"}])", "videos[0]: \"file\" must be a relative path below"},
        {R"([{"file": "a.webm"}, {"file": "b.webm", "codec": "h264"}])", "videos[1]: \"codec\" must be"},
        {R"([{"file": "c.webm", "width": 0}])", "videos[0]: \"width\" must be a whole number from 2"},
        {R"([{"file": "d.webm", "colours": [[1, 2]]}])", "videos[0]: \"colours\" must be a list"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.videos);
        EXPECT_NE(build(r.videos, &err), 0);
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(temp_path("out.webm")));
    m_player.Shutdown();
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
