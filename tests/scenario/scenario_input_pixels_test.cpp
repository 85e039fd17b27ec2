// The scenario harness's input on the real message path (headless window, message pump, the
// input sink), the keyboard and mouse as the game reads them, and pixels: screenshots, probes
// and comparisons with a reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/draw/surface.h"
#include "engine/gfx/batcher.h"
#include "engine/runner/window_input.h"
#include "knl_functions.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/scenario/scenario_test_support.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;
using scenario::Options;
using scenario::Rgba;
using scenario::Scenario;

using fixture::game;
using fixture::lines_starting;

// What reaches the input layer, with the frame that was running when it came.
class FrameSink : public RecordingInputSink {
public:
    void IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat) override
    {
        note("down " + std::to_string(key) + " mods " + std::to_string(modifiers));
    }
    void IO_OnKeyUp(int32_t key, uint32_t) override { note("up " + std::to_string(key)); }
    void IO_OnChar(uint32_t c) override { note("char " + std::to_string(c)); }
    void IO_OnMouseButtonDown(int32_t b, int32_t x, int32_t y) override
    {
        note("button " + std::to_string(b) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    void IO_OnMouseButtonUp(int32_t b, int32_t, int32_t) override { note("release " + std::to_string(b)); }
    void IO_OnWheelUp(uint32_t, int32_t, int32_t, bool*) override { note("wheel up"); }
    void IO_OnWheelDown(uint32_t, int32_t, int32_t, bool*) override { note("wheel down"); }
    std::vector<std::string> seen;

private:
    void note(const std::string& what) { seen.push_back(std::to_string(Scenario::Current()->frame()) + ": " + what); }
};

TEST(ScenarioInput, MessagesReachTheInputLayerInTheFrameTheyPrecede)
{
    Scenario s(game(fixture::k_clock));
    ASSERT_TRUE(s.started()) << s.error();
    WindowInputSink& before = Window_InputSink();
    FrameSink sink;
    Window_SetInputSink(&sink);
    s.step(4);
    s.key_down(scenario::KeyCode("shift"));
    s.key_down(scenario::KeyCode("Z"));
    s.step();  // frame 5
    s.key_up(scenario::KeyCode("Z"));
    s.key_up(scenario::KeyCode("shift"));
    s.text("é");
    s.mouse_move(10, 12);
    s.mouse_button(1, true);
    s.step();  // frame 6
    s.mouse_button(1, false);
    s.wheel(1);
    s.wheel(-2);
    s.step();  // frame 7
    Window_SetInputSink(&before);
    const std::vector<std::string> expected = {
        "5: down 16 mods 1", "5: down 90 mods 1", "6: up 90",     "6: up 16",      "6: char 233",
        "6: button 1 at 10,12", "7: release 1",   "7: wheel up",  "7: wheel down",
    };
    EXPECT_EQ(sink.seen, expected);
}

// A room point through view 0's camera into the window, and the pointer put there: the game's
// mouse_x and mouse_y read the point back.
TEST(ScenarioInput, BoardToWindowGoesThroughTheViewsCamera)
{
    scenario::Options o;
    o.manifest_text = fixture::k_viewed;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);
    const double points[][2] = {{16, 8}, {20, 12}, {31.5, 23.5}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const scenario::WindowPoint w = s.board_to_window(p[0], p[1]);
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_NEAR(w.x, 2 * (p[0] - 16), 1e-4);
        EXPECT_NEAR(w.y, 2 * (p[1] - 8), 1e-4);
    }
    ASSERT_TRUE(s.mouse_move_board(24, 22)) << s.error();
    s.step(1);
    EXPECT_EQ(s.global("mouse_x").value.real(), 24);
    EXPECT_EQ(s.global("mouse_y").value.real(), 22);
    EXPECT_EQ(s.call("window_mouse_get_x").value.real(), 16);
}

TEST(ScenarioInput, KeyNames)
{
    struct Case {
        const char* name;
        int32_t code;
    };
    for (const Case& c : std::vector<Case>{{"Z", 90}, {"z", 90}, {"7", 55}, {"left", 37}, {"enter", 13},
                                           {"f1", 112}, {"F12", 123}, {"rcontrol", 163}, {"65", 65},
                                           {"", -1}, {"f25", -1}, {"nope", -1}, {"300", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scenario::KeyCode(c.name), c.code);
    }
}

// Z goes down before frame 5 and up before frame 7: pressed in 5 only, held in 5 and 6,
// released in 7.
TEST(ScenarioInput, AKeyReadsPressedHeldAndReleasedInItsFrames)
{
    Scenario s(game(fixture::k_keys));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(4);
    s.key_down(scenario::KeyCode("Z"));
    s.step(2);
    s.key_up(scenario::KeyCode("Z"));
    s.step(2);
    const std::vector<std::string> keys = lines_starting(s.log(), "keys ");
    const std::vector<std::string> expected = {
        "keys 1: pressed=0 held=0 released=0", "keys 2: pressed=0 held=0 released=0",
        "keys 3: pressed=0 held=0 released=0", "keys 4: pressed=0 held=0 released=0",
        "keys 5: pressed=1 held=1 released=0", "keys 6: pressed=0 held=1 released=0",
        "keys 7: pressed=0 held=0 released=1", "keys 8: pressed=0 held=0 released=0",
    };
    EXPECT_EQ(keys, expected);
}

TEST(ScenarioInput, AClickOnAnInstanceReachesItsLeftReleasedEventOnce)
{
    Scenario s(game(fixture::k_button));
    ASSERT_TRUE(s.started()) << s.error();
    s.mouse_move(14, 14);
    s.step();
    s.mouse_button(1, true);
    s.step();
    s.mouse_button(1, false);
    s.step(3);
    EXPECT_EQ(lines_starting(s.log(), "button released"), std::vector<std::string>{"button released at 8,8"});
}

class ScenarioPixels : public ::testing::Test {
protected:
    static std::string Reference()
    {
        return kilnary_test::SourceDir() + "/tests/golden/scenario/red_square.png";
    }
    void SetUp() override
    {
        m_out = (fs::temp_directory_path() / ("kilnary_scenario_out_" + std::to_string(::getpid()))).string();
        fs::remove_all(m_out);
    }
    void TearDown() override { fs::remove_all(m_out); }
    Options square()
    {
        Options o = game(fixture::k_square);
        o.pixels = true;
        o.output_directory = m_out;
        o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
        return o;
    }
    std::string m_out;
};

TEST_F(ScenarioPixels, ARedSquareMatchesItsReferenceAndAProbeReadsIt)
{
    Scenario s(square());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const scenario::Image shot = s.screenshot();
    ASSERT_EQ(shot.width, 32) << s.error();
    ASSERT_EQ(shot.height, 32);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    struct Probe {
        int x, y;
        Rgba colour;
    };
    for (const Probe& p : std::vector<Probe>{{12, 10, red}, {19, 17, red}, {15, 13, red}, {11, 10, blue},
                                             {20, 10, blue}, {12, 18, blue}, {0, 0, blue}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(s.pixel(p.x, p.y), p.colour) << s.pixel(p.x, p.y).text();
    }
    const scenario::Comparison c = s.compare(Reference(), 0, 0);
    EXPECT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.differing_pixels, 0);
    EXPECT_EQ(c.largest_difference, 0);
    EXPECT_FALSE(fs::exists(m_out));
}

// With drawing off the batcher is told its draws are dropped: it still gathers and counts the
// frame's batches but hands the device none of them. A frame drawn after such frames, with the
// square moved while they ran, is the one a run that never stopped drawing shows.
TEST_F(ScenarioPixels, AFrameDrawnAfterDroppedFramesIsTheOneARunThatNeverDroppedShows)
{
    scenario::Image always;
    {
        Scenario s(square());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        ASSERT_TRUE(s.set_var("oSquare", "x", knl::Value(13)).ok);
        s.step(4);
        always = s.screenshot();
        ASSERT_FALSE(always.empty()) << s.error();
    }
    {
        Scenario s(square());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        const int64_t mapped = Batch_Stats().mapped_draws;
        ASSERT_GT(mapped, 0) << "the device takes the batches' vertices in mapped ranges";
        s.set_drawing(false);
        EXPECT_TRUE(Batch_DrawsDropped());
        ASSERT_TRUE(s.set_var("oSquare", "x", knl::Value(13)).ok);
        s.step(3);
        EXPECT_EQ(Batch_Stats().mapped_draws, mapped) << "a dropped frame handed the device a batch";
        EXPECT_GT(Batch_Stats().last_frame_draws, 0) << "the dropped frame's batches were not counted";
        s.set_drawing(true);
        EXPECT_FALSE(Batch_DrawsDropped());
        s.step();
        EXPECT_GT(Batch_Stats().mapped_draws, mapped);
        const scenario::Image shot = s.screenshot();
        ASSERT_EQ(shot.width, always.width);
        ASSERT_EQ(shot.height, always.height);
        EXPECT_TRUE(shot.rgba == always.rgba);
        EXPECT_EQ(shot.at(12, 10), (Rgba{0, 0, 255, 255})) << shot.at(12, 10).text();
        EXPECT_EQ(shot.at(20, 10), (Rgba{255, 0, 0, 255})) << shot.at(20, 10).text();
        s.set_drawing(false);
        s.step();
    }
    // A scenario that ends with drawing off leaves the batcher drawing.
    EXPECT_FALSE(Batch_DrawsDropped());
}

TEST_F(ScenarioPixels, ASquareMovedOnePixelFailsTheComparisonAndWritesTheDiff)
{
    Scenario s(square());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.set_var("oSquare", "x", knl::Value(13)).ok);
    s.step();
    const scenario::Comparison c = s.compare(Reference(), 0, 0);
    EXPECT_FALSE(c.ok);
    // A column of 8 pixels uncovered, one of 8 newly covered: red against blue.
    EXPECT_EQ(c.differing_pixels, 16) << c.message;
    EXPECT_EQ(c.largest_difference, 255);
    EXPECT_TRUE(fs::exists(c.actual_path)) << c.message;
    EXPECT_TRUE(fs::exists(c.diff_path)) << c.message;
    EXPECT_EQ(fs::path(c.diff_path).filename(), "diff.png");
    // The same comparison holds when 16 differing pixels are allowed, or any difference is.
    EXPECT_TRUE(s.compare(Reference(), 0, 16).ok);
    EXPECT_TRUE(s.compare(Reference(), 255, 0).ok);
    EXPECT_FALSE(s.compare(Reference(), 254, 15).ok);
}

// A resize of the application surface is taken by the next frame; one asked for after a game's
// last frame ends with that game, and the next game in the process draws at its own size.
TEST_F(ScenarioPixels, AnApplicationSurfaceResizeLeftPendingEndsWithItsGame)
{
    {
        Scenario s(square());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        const knl::Value app(Surface_GetApplicationSurface());
        ASSERT_TRUE(s.call("surface_resize", {app, knl::Value(64), knl::Value(48)}).ok);
        s.step();
        const scenario::Image resized = s.screenshot();
        EXPECT_EQ(resized.width, 64) << s.error();
        EXPECT_EQ(resized.height, 48);
        ASSERT_TRUE(s.call("surface_resize", {app, knl::Value(80), knl::Value(60)}).ok);
    }
    Scenario s(square());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const scenario::Image shot = s.screenshot();
    EXPECT_EQ(shot.width, 32) << s.error();
    EXPECT_EQ(shot.height, 32);
}

TEST_F(ScenarioPixels, NoPixelsOnTheNullDevice)
{
    Options o = square();
    o.pixels = false;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    EXPECT_TRUE(s.screenshot().empty());
    EXPECT_NE(s.error().find("null graphics device"), std::string::npos) << s.error();
    const scenario::Comparison c = s.compare(Reference(), 0, 0);
    EXPECT_FALSE(c.ok);
}

}  // namespace
