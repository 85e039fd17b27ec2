// Curves and timers through the whole app. The default data file, built from the default
// manifest as every game's is and run through the real start-up, holds the curves the game's
// hops and shrinks read. A fixture game at 60 frames a second on a driven clock runs a
// struct-bound method once half a second after its Create event and a frame-counted callback
// every 30 frames until it cancels itself.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/knl/knl.h"
#include "tests/app/app_fixture.h"
#include "tests/support/source_tree.h"

namespace {

std::string temp_file(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".win"))
        .string();
}

// ---- the default data file's curves ----

struct CurveReadings {
    bool ran = false;
    double hop_start[3] = {0, 0, 0};  // each curve-0 channel at 1/30
    double hop_end[3] = {0, 0, 0};    // ... and at 1
    double hop_peak[3] = {0, 0, 0};   // the highest of 101 even steps
    double shrink_start = 0, shrink_end = 0;
    std::string destroy_error;
};
CurveReadings g_curves;

// Calls a built-in by name with the global object as self, as a script's call does.
RValue call(const char* name, std::vector<RValue> args)
{
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result{};
    value_from_undefined(&result);
    auto* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    Builtin_Call(self, self, result, int(args.size()), Builtin_IndexOf(name), pointers.data());
    return result;
}
RValue number(double d)
{
    RValue v{};
    value_from_real(&v, d);
    return v;
}
RValue text(const char* s)
{
    RValue v{};
    RValue_InitString(&v, s);
    return v;
}
RValue curve(int32_t index)
{
    RValue v{};
    value_from_ref(&v, k_RefAnimCurve, index);
    return v;
}

double evaluate(const RValue& channel, double at) { return call("animcurve_channel_evaluate", {channel, number(at)}).real; }

void (*g_previous_poll)() = nullptr;

// Runs once after the first frame, inside the running game.
void read_curves()
{
    if (g_previous_poll != nullptr) g_previous_poll();
    if (g_curves.ran) return;
    g_curves.ran = true;
    const char* hops[] = {"curve1", "curve1_1", "curve1_1_1"};
    for (int i = 0; i < 3; ++i) {
        RValue name = text(hops[i]);
        RValue channel = call("animcurve_get_channel", {curve(0), name});
        free_value(&name);
        g_curves.hop_start[i] = evaluate(channel, 1.0 / 30);
        g_curves.hop_end[i] = evaluate(channel, 1);
        for (int k = 0; k <= 100; ++k) g_curves.hop_peak[i] = std::max(g_curves.hop_peak[i], evaluate(channel, k / 100.0));
    }
    RValue name = text("curve1");
    RValue shrink = call("animcurve_get_channel", {curve(1), name});
    free_value(&name);
    g_curves.shrink_start = evaluate(shrink, 0);
    g_curves.shrink_end = evaluate(shrink, 1);
    // The refusal is thrown as a script error where scripts catch errors, else shown.
    try {
        call("animcurve_destroy", {curve(0)});
        g_curves.destroy_error = Error_LastText();
    } catch (const QJKNLException& e) {
        g_curves.destroy_error = e.Message();
    }
    Game_RequestEnd();
}

class AppCurvesTimers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
};

TEST_F(AppCurvesTimers, TheDefaultDataFileHoldsTheHopAndShrinkCurves)
{
    std::ifstream in(kilnary_test::SourceDir() + "/content/manifest.json");
    ASSERT_TRUE(in) << "content/manifest.json";
    std::stringstream text;
    text << in.rdbuf();
    // The curves are what this reads; the music's Ogg tones need the datapack command's encoder,
    // which an in-process build has not, so the sounds stay out of this build. So do the game's
    // scripts: their code is the game's own (its tests run it), and a script without code stops
    // start-up.
    json_object* parsed = json_tokener_parse(text.str().c_str());
    ASSERT_NE(parsed, nullptr);
    for (const char* key : {"sounds", "audio_groups", "scripts", "global_scripts"}) json_object_object_del(parsed, key);
    std::stringstream manifest;
    manifest << json_object_to_json_string(parsed);
    json_object_put(parsed);

    app_test::FixtureGame game;
    const std::string path = temp_file("kilnary_default_");
    std::string error;
    ASSERT_TRUE(game.Build(manifest.str().c_str(), path, {}, &error)) << error;
    FrameHooks& frame = Frame_Hooks();
    g_previous_poll = frame.debug_poll;
    frame.debug_poll = read_curves;
    g_curves = CurveReadings{};
    const int code = game.Run();
    frame.debug_poll = g_previous_poll;
    std::filesystem::remove(path);

    ASSERT_EQ(code, 0);
    ASSERT_TRUE(g_curves.ran);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(g_curves.hop_start[i], 0.0);  // off the ground one frame into a 30-frame hop
        EXPECT_LE(g_curves.hop_end[i], 0.0);    // and back down at the end
        EXPECT_GE(g_curves.hop_peak[i], 20.0);
        EXPECT_LE(g_curves.hop_peak[i], 40.0);
    }
    EXPECT_NEAR(g_curves.shrink_start, 1.0, 1e-6);
    EXPECT_LE(g_curves.shrink_end, 0.0);
    EXPECT_NE(g_curves.destroy_error.find("animcurve_destroy() - can't delete a curve created in the IDE"),
              std::string::npos)
        << g_curves.destroy_error;
}

// ---- call_later in the frame loop ----

constexpr const char* k_timers = R"({
  "game": {"name": "timers", "speed": 60, "window_width": 32, "window_height": 32},
  "objects": [{"index": 0, "name": "oTimer", "events": [{"event": "Create"}, {"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmTimers", "width": 32, "height": 32, "speed": 60,
             "instances": [{"object": "oTimer", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

class DrivenClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepPrecise(int64_t micros) override { now += micros > 0 ? micros : 0; }
    int64_t now = 5000000;
};

struct TimerRun {
    int frame = 0;
    std::vector<int> once_frames;
    std::vector<int> loop_frames;
    QJObjectBase* bound = nullptr;
    std::vector<QJObjectBase*> once_selves;
    std::vector<QJObjectBase*> loop_selves;
    knl::Value loop;
};
TimerRun g_timers;

knl::Fn call_later{"call_later"};
knl::Fn call_cancel{"call_cancel"};
knl::Var tag{"tag"};

KNL_METHOD(timer_once)
{
    g_timers.once_frames.push_back(g_timers.frame);
    g_timers.once_selves.push_back(reinterpret_cast<QJObjectBase*>(f.self_instance()));
    return f.ret();
}

KNL_METHOD(timer_loop)
{
    g_timers.loop_frames.push_back(g_timers.frame);
    g_timers.loop_selves.push_back(reinterpret_cast<QJObjectBase*>(f.self_instance()));
    if (g_timers.loop_frames.size() == 3) call_cancel(g_timers.loop);
    return f.ret();
}

void timer_create(CInstance* self, CInstance* other)
{
    knl::Value result;
    knl::Frame f("knl_Object_oTimer_Create_0", self, other, result.raw(), 0, nullptr);
    knl::Value holder = knl::Struct({{tag, 7}});
    g_timers.bound = holder.object();
    call_later(0.5, 0, knl::Bind(knl::Method(timer_once), holder));
    g_timers.loop = call_later(30, 1, knl::Method(timer_loop), true);
}

void timer_step(CInstance*, CInstance*)
{
    ++g_timers.frame;
    if (g_timers.frame == 120) Game_RequestEnd();
}

TEST_F(AppCurvesTimers, CallLaterRunsInTheFrameLoopOnTheGamesClock)
{
    app_test::FixtureGame game;
    const std::string path = temp_file("kilnary_timers_");
    std::string error;
    ASSERT_TRUE(game.Build(k_timers, path,
                           {{"knl_Object_oTimer_Create_0", app_test::Event(timer_create)},
                            {"knl_Object_oTimer_Step_1", app_test::Event(timer_step)}},
                           &error))
        << error;
    DrivenClock clock;
    Frame_SetClock(&clock);
    g_timers = TimerRun{};
    const int code = game.Run();
    Frame_SetClock(nullptr);
    std::filesystem::remove(path);
    g_timers.loop = knl::Value();

    ASSERT_EQ(code, 0);
    EXPECT_EQ(g_timers.frame, 120);
    // Half a second of 60 frames a second: once, around frame 30 (the first tick hands on no
    // time and the paced ticks are 16,666 us), with its struct as self.
    ASSERT_EQ(g_timers.once_frames.size(), 1u) << testing::PrintToString(g_timers.once_frames);
    EXPECT_GE(g_timers.once_frames[0], 30);
    EXPECT_LE(g_timers.once_frames[0], 32);
    ASSERT_EQ(g_timers.once_selves.size(), 1u);
    EXPECT_EQ(g_timers.once_selves[0], g_timers.bound);
    // Every 30 frame updates until it cancelled itself, with the global object as self. (The
    // frames are counted in the begin step, which runs before the time-source stage.)
    EXPECT_EQ(g_timers.loop_frames, (std::vector<int>{30, 60, 90}));
    for (QJObjectBase* self : g_timers.loop_selves) EXPECT_NE(self, g_timers.bound);
}

}  // namespace
