// Bus effects, emitters and the listener in a running game: the game's own code puts a delay
// into `audio_bus_main.effects[0]` and plays a synthesized tone, then plays it on an emitter
// on either side of the listener and moves the listener; what the harness's output mixed
// shows the echo, the pan and the distance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/scenario/scenario_test_support.h"
#include "tests/support/scenario/scenario.h"

using namespace knl;

namespace {

Var audio_bus_main{"audio_bus_main"};
Var effects{"effects"};
Var time_var{"time"};
Var feedback{"feedback"};
Var mix{"mix"};
Fn audio_effect_create{"audio_effect_create"};
Fn audio_play_sound{"audio_play_sound"};
Fn audio_play_sound_on{"audio_play_sound_on"};
Fn audio_emitter_create{"audio_emitter_create"};
Fn audio_emitter_position{"audio_emitter_position"};
Fn audio_listener_position{"audio_listener_position"};
Fn audio_falloff_set_model{"audio_falloff_set_model"};
Fn show_debug_message{"show_debug_message"};

constexpr int k_delay = 1;  // AudioEffectType.Delay
constexpr int k_tone = 0;
int g_step = 0;
Value g_emitter;

// The phases start at these steps; each lasts 30 frames (0.5 s of output).
constexpr int k_dry = 1, k_delayed = 31, k_right = 61, k_left = 91, k_listener_moved = 121, k_end = 151;

}  // namespace

KNL_EVENT(oFx, Step, 0)
{
    ++g_step;
    if (g_step == k_dry) {
        audio_falloff_set_model(1);  // inverse distance
        audio_play_sound(k_tone, 0, false);
    }
    if (g_step == k_delayed) {
        // A time past the limit is held at 5 s; the effect is then set to a quarter second,
        // with no feedback and only the delayed signal, before it goes into the main bus.
        Value fx = audio_effect_create(k_delay, Struct({{time_var, 9}, {feedback, 0}, {mix, 1}}));
        show_debug_message("delay time {0}", fx[time_var]);
        fx[time_var] = 0.25;
        Value bus = global[audio_bus_main].get();
        bus[effects].set_at(0, fx);
        audio_play_sound(k_tone, 0, false);
    }
    if (g_step == k_right) {
        global[audio_bus_main].get()[effects].set_at(0, Value());
        g_emitter = audio_emitter_create();
        audio_emitter_position(g_emitter, 200, 0, 0);
        audio_play_sound_on(g_emitter, k_tone, false, 0);
    }
    if (g_step == k_left) {
        audio_emitter_position(g_emitter, -200, 0, 0);
        audio_play_sound_on(g_emitter, k_tone, false, 0);
    }
    // The emitter stays at -200; the listener at -400 hears it from the other side again, and
    // as far away as before. The listener moves a frame ahead, so the audio update has passed
    // the new position on before the tone starts.
    if (g_step == k_listener_moved - 1) audio_listener_position(-400, 0, 0);
    if (g_step == k_listener_moved) audio_play_sound_on(g_emitter, k_tone, false, 0);
}

// The same delay put in by the game code's element write, bus[effects][0] = fx, as a script
// writes audio_bus_main.effects[0]: it must reach the engine bus as set_at does, not become a
// member of the struct's own that hides the property.
int g_write_step = 0;
Value g_read_back;

KNL_EVENT(oBusWrite, Step, 0)
{
    ++g_write_step;
    if (g_write_step == 1) {
        Value fx = audio_effect_create(k_delay, Struct({{time_var, 0.25}, {feedback, 0}, {mix, 1}}));
        Value bus = global[audio_bus_main].get();
        bus[effects][0] = fx;
        g_read_back = Value(global[audio_bus_main].get()[effects][0]) == fx;
        audio_play_sound(k_tone, 0, false);
    }
    if (g_write_step == 31) {
        Value bus = global[audio_bus_main].get();
        bus[effects][0] = Value();
        audio_play_sound(k_tone, 0, false);
    }
}

namespace {

const std::string k_manifest = R"({"game": {"name": "audio_fx", "window_width": 32, "window_height": 32, "speed": 60},
  "sounds": [{"index": 0, "name": "sndTone", "kind": 101, "tone": {"hz": 440, "seconds": 0.1, "rate": 48000}}],
  "objects": [{"index": 0, "name": "oFx", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmFx", "width": 32, "height": 32,
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}],
             "instances": [{"object": "oFx", "x": 0, "y": 0, "layer": "Instances"}]}]})";

// One phase of the output: its energy per channel and its first audible frame (relative to
// the phase's start, -1 when silent).
struct Phase {
    double left = 0, right = 0;
    int64_t onset = -1;
};

Phase phase_of(const scenario::Scenario& s, int first_step)
{
    const std::vector<float>& out = s.audio_samples();
    const int64_t per_step = s.audio_rate() / 60;
    const int64_t channels = s.audio_channels();
    // The output opened at start-up (frame 0); step n's sounds start in the block after frame n - 1.
    const int64_t begin = int64_t(first_step - 1) * per_step;
    Phase p;
    for (int64_t f = begin; f < begin + 30 * per_step && (f + 1) * channels <= int64_t(out.size()); ++f) {
        const double l = out[size_t(f * channels)], r = out[size_t(f * channels + 1)];
        p.left += l * l;
        p.right += r * r;
        if (p.onset < 0 && (std::fabs(l) > 1e-4 || std::fabs(r) > 1e-4)) p.onset = f - begin;
    }
    return p;
}

TEST(ScenarioAudioEffects, TheGameHearsItsDelayItsEmitterAndItsListener)
{
    g_step = 0;
    g_emitter = Value();
    scenario::Options o = fixture::game(k_manifest);
    o.game = nullptr;
    o.rows = {{"knl_Object_oFx_Step_0", reinterpret_cast<KnlFunction>(&knl_Object_oFx_Step_0)}};
    scenario::Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step(k_end);
    ASSERT_EQ(s.audio_channels(), 2);
    ASSERT_EQ(s.audio_rate(), 48000);
    EXPECT_EQ(fixture::lines_starting(s.log(), "delay time "), std::vector<std::string>{"delay time 5"});

    const Phase dry = phase_of(s, k_dry), delayed = phase_of(s, k_delayed);
    ASSERT_GE(dry.onset, 0) << "the tone played";
    // The delay gives the tone back a quarter second and one frame later, and nothing before.
    // A voice starts where in its block the wall clock of its start puts it, so under load it
    // may start up to a game frame (800 frames of output) later than the dry one did.
    EXPECT_GE(delayed.onset, dry.onset + 12001 - 4);
    EXPECT_LT(delayed.onset, dry.onset + 12001 + 800);
    EXPECT_NEAR(delayed.left / dry.left, 1.0, 0.02);

    // On an emitter at x = 200 the tone leans to one side, at x = -200 to the other, as loud
    // overall; the moved listener hears the emitter from the first side again.
    const Phase plus = phase_of(s, k_right), minus = phase_of(s, k_left), moved = phase_of(s, k_listener_moved);
    const double total = plus.left + plus.right;
    ASSERT_GT(total, 0.0);
    const bool plus_is_left = plus.left > plus.right;
    const double plus_near = plus_is_left ? plus.left : plus.right, plus_far = plus_is_left ? plus.right : plus.left;
    const double minus_near = plus_is_left ? minus.right : minus.left, minus_far = plus_is_left ? minus.left : minus.right;
    EXPECT_GT(plus_near, plus_far * 2) << plus.left << " " << plus.right;
    EXPECT_GT(minus_near, minus_far * 2) << minus.left << " " << minus.right;
    EXPECT_NEAR(minus.left + minus.right, total, 1e-3 * total);
    EXPECT_NEAR(moved.left, plus.left, 1e-3 * total);
    EXPECT_NEAR(moved.right, plus.right, 1e-3 * total);
    // Distance: 200 away with a reference distance of 100 halves the gain (a quarter of the
    // energy of the plain tone, which plays at the listener).
    EXPECT_NEAR(total / (dry.left + dry.right), 0.25, 0.02);

    // Bad input through the running game: an emitter that does not exist, a kind that is none.
    EXPECT_NE(s.call("audio_emitter_gain", {Value(99), Value(1)}).error.find("Audio emitter with index 99 does not exist!"),
              std::string::npos);
    EXPECT_TRUE(s.call("audio_effect_create", {Value(12)}).value.is_undefined());
}

TEST(ScenarioAudioEffects, AnElementWriteOfTheBusEffectsReachesTheEngineBus)
{
    g_write_step = 0;
    g_read_back = Value();
    std::string manifest = k_manifest;
    for (size_t at = manifest.find("oFx"); at != std::string::npos; at = manifest.find("oFx", at))
        manifest.replace(at, 3, "oBusWrite");
    scenario::Options o = fixture::game(manifest);
    o.game = nullptr;
    o.rows = {{"knl_Object_oBusWrite_Step_0", reinterpret_cast<KnlFunction>(&knl_Object_oBusWrite_Step_0)}};
    scenario::Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step(61);
    EXPECT_TRUE(g_read_back.truthy());
    // With the delay in slot 0 only the delayed signal is heard, a quarter second late; with
    // the slot emptied again the tone is heard at once.
    const Phase delayed = phase_of(s, 1), dry = phase_of(s, 31);
    ASSERT_GE(dry.onset, 0) << "the tone played";
    ASSERT_GE(delayed.onset, 0) << "the delayed tone was heard";
    EXPECT_GE(delayed.onset, dry.onset + 12001 - 4);
    EXPECT_LT(delayed.onset, dry.onset + 12001 + 800);
    EXPECT_NEAR(delayed.left / dry.left, 1.0, 0.02);
}

}  // namespace
