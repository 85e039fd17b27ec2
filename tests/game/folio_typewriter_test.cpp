// The text element's typewriter, animation settings and box query in the fixture game, through
// the real start-up on the harness's fixed clock: one advance per frame, events fired in text
// order, typing sounds in the audio log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_layout_support.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Scenario;
using namespace folio_layout_support;

class FolioTypewriter : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options({}, false, true)};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        MakeFonts(s);
    }
    Value typing(const std::string& markup, double speed = 1, double smoothness = 0)
    {
        const Value e = Element(s, markup, "fA");
        CallMethod(s, e, "typewriter_in", {Value(speed), Value(smoothness)});
        return e;
    }
    // One frame: the clock moves, then the element's typewriter advances once.
    void frame(const Value& e)
    {
        s.step(1);
        CallMethod(s, e, "__update_typewriter");
    }
    double head(const Value& e) { return CallMethod(s, e, "get_typewriter_pos").real(); }
    Value windows(const Value& e) { return Member(s, e, "tw_window_array"); }
    void set(const Value& target, const char* name, const Value& v)
    {
        Call(s, "variable_struct_set", {target, Value(name), v});
    }
    double now() { return s.global("current_time").value.real(); }
    // The frame's speed factor: the frame's length over 16666 microseconds.
    double frame_factor() { return Call(s, "fx_delta_time").real() / 16666; }
};

TEST_F(FolioTypewriter, AFreshElementIsFullyShown)
{
    const Value e = Element(s, "abc", "fA");
    EXPECT_EQ(CallMethod(s, e, "get_typewriter_state").real(), 1);
    EXPECT_EQ(head(e), 0);
    EXPECT_FALSE(CallMethod(s, e, "get_typewriter_paused").truthy());
}

TEST_F(FolioTypewriter, SettersStoreTheirArgumentsAndChain)
{
    const Value e = Element(s, "abc", "fA");
    const struct {
        const char* method;
        std::vector<Value> args;
        const char* member;
        Value expected;
    } cases[] = {
        {"typewriter_in", {Value(100), Value(5)}, "tw_skip", Value(true)},
        {"typewriter_out", {Value(2), Value(3)}, "tw_backwards", Value(false)},
        {"typewriter_out", {Value(2), Value(3), Value(true)}, "tw_backwards", Value(true)},
        {"typewriter_in", {Value(2), Value(3)}, "tw_backwards", Value(false)},
        {"typewriter_function", {Value(7)}, "tw_function", Value(7)},
        {"typewriter_ease", {Value(3), Value(1), Value(2), Value(0.5), Value(0.5), Value(90), Value(4)},
         "tw_anim_rotation", Value(90)},
        {"animation_blink", {Value(10), Value(5), Value(0)}, "animation_blink_off_duration", Value(5)},
        {"msdf_shadow", {Value(0), Value(0.5), Value(2), Value(3)}, "msdf_shadow_yoffset", Value(3)},
        {"msdf_border", {Value(255), Value(2)}, "msdf_border_thickness", Value(2)},
        {"msdf_feather", {Value(1.5)}, "msdf_feather_thickness", Value(1.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const Value back = CallMethod(s, e, c.method, c.args);
        EXPECT_EQ(back.object(), e.object()) << "setters return the element";
        EXPECT_EQ(Member(s, e, c.member), c.expected);
    }
    // typewriter_in(99, ...) does not skip; a single sound becomes a list of one, and the
    // per-character form keeps the overlap.
    set(e, "tw_skip", false);
    CallMethod(s, e, "typewriter_in", {Value(99), Value(5)});
    EXPECT_FALSE(Member(s, e, "tw_skip").truthy());
    const Value sound = Call(s, "asset_get_index", {Value("sndTick")});
    CallMethod(s, e, "typewriter_sound", {sound, Value(40), Value(0.9), Value(1.1)});
    EXPECT_EQ(Call(s, "array_length", {Member(s, e, "tw_sound_array")}).real(), 1);
    CallMethod(s, e, "typewriter_sound_per_char", {knl::Array({sound, sound}), Value(1), Value(1)});
    EXPECT_EQ(Member(s, e, "tw_sound_overlap").real(), 40);
    EXPECT_TRUE(Member(s, e, "tw_sound_per_char").truthy());
}

TEST_F(FolioTypewriter, TheHeadMovesBySpeedTimesTheFrameAndEventsChangeIt)
{
    const Value e = typing("ab[speed,0.5]cdef[/speed]ghij");
    // Frame by frame: the speed event at 2 applies from the frame after the one whose scan
    // reaches it. The fixed clock's frames are a hair over 16,666 microseconds, so the head runs
    // a little past each whole character and the scan's target (the ceiling of the next head)
    // takes in position 2 on the second frame.
    std::vector<double> heads;
    for (int i = 0; i < 7; ++i) {
        frame(e);
        heads.push_back(head(e));
        EXPECT_NEAR(frame_factor(), 1, 1e-4) << "a 60-a-second frame moves one character at speed 1";
    }
    const std::vector<double> expected = {1, 2, 2.5, 3, 3.5, 4, 4.5};
    ASSERT_EQ(heads.size(), expected.size());
    for (size_t i = 0; i < heads.size(); ++i) EXPECT_NEAR(heads[i], expected[i], 1e-3) << i;
    // /speed at 6 puts the whole speed back.
    for (int i = 0; i < 4; ++i) frame(e);
    const double before = head(e);
    frame(e);
    EXPECT_NEAR(head(e) - before, 1, 1e-3);
}

TEST_F(FolioTypewriter, APauseHoldsTheHeadAtItsPositionUntilUnpaused)
{
    const Value e = typing("abc[pause][pause]defg");
    Value w = windows(e);
    w[0] = 2.4;
    set(e, "tw_event_char_previous", Value(3));
    frame(e);
    EXPECT_EQ(head(e), 3);
    EXPECT_TRUE(CallMethod(s, e, "get_typewriter_paused").truthy());
    EXPECT_EQ(Member(s, e, "tw_event_char_previous").real(), 3);
    EXPECT_EQ(Member(s, e, "tw_event_previous").real(), 0);
    for (int i = 0; i < 3; ++i) frame(e);
    EXPECT_EQ(head(e), 3);
    // Unpausing opens the next window at the head; the second pause at 3 fires next.
    CallMethod(s, e, "typewriter_unpause");
    EXPECT_EQ(Member(s, e, "tw_window").real(), 2);
    frame(e);
    EXPECT_EQ(head(e), 3);
    EXPECT_EQ(Member(s, e, "tw_event_previous").real(), 1);
    CallMethod(s, e, "typewriter_unpause");
    frame(e);
    EXPECT_NEAR(head(e), 4, 1e-3);
}

TEST_F(FolioTypewriter, ADelayHoldsUntilTheClockPassesItsEnd)
{
    const Value e = typing("ab[delay,1000]cdef");
    frame(e);
    frame(e);
    ASSERT_EQ(head(e), 2) << "the head stops at the event's position";
    ASSERT_TRUE(Member(s, e, "tw_delay_paused").truthy());
    const double end = Member(s, e, "tw_delay_end").real();
    EXPECT_EQ(end, now() + 1000);
    int held = 0;
    while (now() + 1000.0 / 60 <= end) {
        frame(e);
        EXPECT_EQ(head(e), 2) << "at " << now();
        ++held;
    }
    EXPECT_GE(held, 58);
    frame(e);
    ASSERT_GT(now(), end);
    EXPECT_NEAR(head(e), 3, 1e-3) << "the first frame past the end moves on";
    EXPECT_EQ(Member(s, e, "tw_window").real(), 2) << "in a new fade window";
}

TEST_F(FolioTypewriter, ADelayThatIsNotANumberIsLoggedAndSkipped)
{
    const Value e = typing("ab[delay,x]cd");
    const size_t before = s.log().size();
    for (int i = 0; i < 4; ++i) frame(e);
    EXPECT_FALSE(Member(s, e, "tw_delay_paused").truthy());
    EXPECT_NEAR(head(e), 4, 1e-3);
    const auto log = s.log();
    EXPECT_NE(std::find(log.begin() + long(before), log.end(),
                        "Folio: Parameter \"x\" of [delay] event is not a number; the event is ignored"),
              log.end());
    EXPECT_TRUE(s.running());
}

TEST_F(FolioTypewriter, SkippingRunsToTheEndInOneFrame)
{
    const Value e = typing("ab[pause]cd[delay,500]ef", 1, 3);
    CallMethod(s, e, "typewriter_skip");
    frame(e);
    EXPECT_EQ(head(e), 5 + 2) << "the end position is two past the last character";
    const Value w = windows(e);
    for (int i = 0; i < 8; i += 2) EXPECT_EQ(w.at(i + 1).real(), w.at(i).real()) << "every tail reaches its head";
    EXPECT_FALSE(CallMethod(s, e, "get_typewriter_paused").truthy());
    EXPECT_EQ(CallMethod(s, e, "get_typewriter_state").real(), 1);
}

TEST_F(FolioTypewriter, TypingSoundsWaitForThePreviousOneLessTheOverlap)
{
    const Value e = typing(std::string(120, 'a'));
    const Value sound = Call(s, "asset_get_index", {Value("sndTick")});
    CallMethod(s, e, "typewriter_sound", {sound, Value(50), Value(1), Value(1)});
    std::vector<double> started;  // current_time of each typing sound
    for (int i = 0; i < 100; ++i) {
        const size_t before = s.audio_log().size();
        frame(e);
        for (size_t k = before; k < s.audio_log().size(); ++k)
            if (s.audio_log()[k].call == "audio_play_sound") started.push_back(now());
    }
    ASSERT_GE(started.size(), 3u);
    const double gap = 1000 * 0.3 - 50;
    for (size_t i = 1; i < started.size(); ++i) {
        EXPECT_GE(started[i] - started[i - 1], gap - 1e-6);
        // current_time counts whole milliseconds.
        EXPECT_LE(started[i] - started[i - 1], gap + 1000.0 / 60 + 1) << "the first frame allowed plays";
    }
}

TEST_F(FolioTypewriter, StateRunsFromZeroToTwoOverAPage)
{
    const Value e = typing("abcdefghi");  // start_char 0, last_char 8: the end position is 10
    const struct {
        bool in;
        double head, state;
    } cases[] = {{true, 5, 0.5}, {false, 5, 1.5}, {true, 10, 1}, {false, 12, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        set(e, "tw_in", Value(c.in));
        windows(e)[0] = c.head;
        EXPECT_EQ(CallMethod(s, e, "get_typewriter_state").real(), c.state);
        EXPECT_EQ(head(e), c.in ? c.head : 0);
    }
}

TEST_F(FolioTypewriter, WindowsOpenInTurnAndRefreshRestartsThePage)
{
    const Value e = typing("abcdefghi", 1, 3);
    set(e, "tw_paused", true);
    set(e, "tw_window", 6);
    windows(e)[6] = 12.5;
    CallMethod(s, e, "typewriter_unpause");
    EXPECT_EQ(Member(s, e, "tw_window").real(), 0);
    EXPECT_EQ(windows(e).at(0).real(), 12.5);
    EXPECT_EQ(windows(e).at(1).real(), 9.5);
    // Not paused: nothing opens.
    CallMethod(s, e, "typewriter_unpause");
    EXPECT_EQ(Member(s, e, "tw_window").real(), 0);

    set(e, "tw_anim_smoothness", 4);
    CallMethod(s, e, "typewriter_reset");
    const std::vector<double> expected = {0, -4, -4, -4, -4, -4, -4, -4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(windows(e).at(i).real(), expected[size_t(i)]) << i;
    EXPECT_EQ(Member(s, e, "tw_event_char_previous").real(), -1);
}

TEST_F(FolioTypewriter, AnimationSettersWriteTheirSlotsOnly)
{
    const Value e = Element(s, "abc", "fA");
    const Value name = Member(s, e, "model_cache_name");
    CallMethod(s, e, "animation_jitter", {Value(0.5), Value(1.5), Value(1)});
    const std::vector<double> expected = {4, 50, 0.2, 2, 0.4, 0.5, 0.01, 40, 0.15, 0.4,
                                          0.1, 1, 0.5, 0.2, 0.3, 180, 255, 0.5, 1.5, 1};
    const Value slots = Member(s, e, "animation_array");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(slots.at(i).real(), expected[size_t(i)]) << i;
    EXPECT_EQ(Member(s, e, "model_cache_name"), name) << "no new layout";

    // Syncing copies the clock and its speed from another element, and nothing from others.
    const Value source = Element(s, "xyz", "fA");
    set(source, "animation_time", 123);
    set(source, "animation_tick_speed__", 3);
    CallMethod(s, e, "animation_sync", {source});
    EXPECT_EQ(Member(s, e, "animation_time").real(), 123);
    EXPECT_EQ(Member(s, e, "animation_tick_speed__").real(), 3);
    for (const Value& other : {Global(s, "__folio_null_element"), Value(5), Value("x"), Value()}) {
        const Value back = CallMethod(s, e, "animation_sync", {other});
        EXPECT_EQ(back.object(), e.object());
        EXPECT_EQ(Member(s, e, "animation_time").real(), 123);
    }
}

// The box query over the stand-in layout, whose model box the test sets.
class FolioBox : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options()};
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value element(double left, double right, double height, const Value& valign)
    {
        static int id = 0;
        const Value texture = Call(s, "sprite_get_texture", {0, 0});
        s.set_global("fx_plan_pages", knl::Array({knl::Array({knl::Array({texture, 1, 2, Value()})})}));
        s.set_global("fx_plan_height", height);
        s.set_global("fx_plan_valign", valign);
        s.set_global("fx_plan_extent", knl::Array({left, right}));
        s.set_global("fx_plan_fail", false);
        s.set_global("fx_generate_calls", 0);
        s.set_global("fx_made_structs", Value());
        // A text of its own: elements of one text and layout share their model.
        const int n = id++;
        return Call(s, "folio", {Value("box " + std::to_string(n)), Value(n)});
    }
};

TEST_F(FolioBox, TheBoxCoversTheModelAtThePositionWithMargins)
{
    const struct {
        const char* what;
        double height;
        Value valign;
        std::vector<Value> args;
        double left, top, right, bottom, width, h;
    } cases[] = {
        {"plain", 20, Value(0), {Value(10), Value(5)}, 10, 5, 109, 25, 100, 21},
        {"margins", 20, Value(0), {Value(10), Value(5), Value(2), Value(3), Value(4), Value(5)}, 8, 2, 113, 30, 106, 29},
        {"middle", 20, Value(1), {}, 0, -10, 99, 10, 100, 21},
        {"middle, odd", 15, Value(1), {}, 0, -7, 99, 7, 100, 15},
        {"bottom", 20, Value(2), {}, 0, -20, 99, 0, 100, 21},
        {"unset", 20, Value(), {}, 0, 0, 99, 20, 100, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Value e = element(0, 99, c.height, c.valign);
        const Value box = CallMethod(s, e, "get_bbox", c.args);
        EXPECT_EQ(Member(s, box, "left").real(), c.left);
        EXPECT_EQ(Member(s, box, "top").real(), c.top);
        EXPECT_EQ(Member(s, box, "right").real(), c.right);
        EXPECT_EQ(Member(s, box, "bottom").real(), c.bottom);
        EXPECT_EQ(Member(s, box, "width").real(), c.width);
        EXPECT_EQ(Member(s, box, "height").real(), c.h);
        EXPECT_EQ(Member(s, box, "x3").real(), c.right);
        EXPECT_EQ(Member(s, box, "y0").real(), c.top);
    }
}

TEST_F(FolioBox, AScaledOrTurnedBoxIsTheSpanOfItsCorners)
{
    Value e = element(0, 99, 20, Value(0));
    CallMethod(s, e, "transform", {Value(-1), Value(1), Value(0)});
    Value box = CallMethod(s, e, "get_bbox", {Value(200), Value(0)});
    EXPECT_EQ(Member(s, box, "left").real(), 101);
    EXPECT_EQ(Member(s, box, "right").real(), 200);
    EXPECT_EQ(Member(s, box, "x0").real(), 200) << "the corners keep their order and change sides";
    e = element(0, 99, 20, Value(0));
    CallMethod(s, e, "transform", {Value(1), Value(1), Value(90)});
    box = CallMethod(s, e, "get_bbox");
    // A quarter turn (counter-clockwise on screen, y down) stands the box on its left edge.
    EXPECT_NEAR(Member(s, box, "right").real() - Member(s, box, "left").real(), 20, 1e-4);
    EXPECT_NEAR(Member(s, box, "bottom").real() - Member(s, box, "top").real(), 99, 1e-4);
}

} // namespace
