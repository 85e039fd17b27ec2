// Layer effects in a running game: a datapack-built game with an effect description, its
// filter shader and rooms whose layers carry the effect, started through the scenario harness
// on the headless OpenGL device. Pixels are read back from the application surface; the effect
// rows are called by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/draw/surface.h"
#include "engine/effects/effects.h"
#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Rgba;
using scenario::Scenario;

// The filter paints every covered pixel red at g_Strength and keeps its alpha (premultiplied).
const char* const k_shader = R"({"index": 0, "name": "filter_red_shader",
  "attributes": ["in_POSITION", "in_COLOR", "in_TEXCOORD"],
  "vertex": "#version 330 core\nin vec3 in_POSITION;\nin vec4 in_COLOR;\nin vec2 in_TEXCOORD;\nout vec2 v_uv;\nvoid main() { gl_Position = vec4(in_POSITION, 1.0); v_uv = in_TEXCOORD; }\n",
  "pixel": "#version 330 core\nuniform sampler2D kn_BaseTexture;\nuniform float g_Strength;\nin vec2 v_uv;\nout vec4 o;\nvoid main() { vec4 c = texture(kn_BaseTexture, v_uv); o = vec4(g_Strength * c.a, 0.0, 0.0, c.a); }\n"})";

// The wave filter paints red at its time-modulated g_Wave (modulation 2, value 4: a 0.5 s cycle).
const char* const k_wave_shader = R"({"index": 1, "name": "filter_wave_shader",
  "attributes": ["in_POSITION", "in_COLOR", "in_TEXCOORD"],
  "vertex": "#version 330 core\nin vec3 in_POSITION;\nin vec4 in_COLOR;\nin vec2 in_TEXCOORD;\nout vec2 v_uv;\nvoid main() { gl_Position = vec4(in_POSITION, 1.0); v_uv = in_TEXCOORD; }\n",
  "pixel": "#version 330 core\nuniform float g_Wave;\nin vec2 v_uv;\nout vec4 o;\nvoid main() { o = vec4(g_Wave, 0.0, 0.0, 1.0); }\n"})";

const char* const k_effects = R"([{"name": "filter_wave", "description": {"name": "filter_wave", "type": "filter",
  "parameters": [{"name": "g_Wave", "type": "float", "elements": 1, "default": 4, "convertValueToTimeModulated": 2}]}},
  {"name": "filter_red", "description": {"name": "filter_red", "displayname": "Red",
  "type": "filter", "parameters": [{"name": "g_Strength", "type": "float", "elements": 1, "default": 1}]}}])";


std::string game(const std::string& layers)
{
    return std::string(R"({"game": {"name": "effects_fixture", "window_width": 32, "window_height": 32, "speed": 60},
  "textures": {"pages": [{"width": 16, "height": 16, "colour": [0, 255, 0, 255]}],
               "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0]]},
  "sprites": [{"index": 0, "name": "sprSquare", "frames": [0]}],
  "shaders": [)") + k_shader + ", " + k_wave_shader + R"(],
  "effects": )" + k_effects + R"(,
  "rooms": [{"index": 0, "name": "rmFx", "width": 32, "height": 32, "colour": 16711680, "layers": [)" + layers +
           "]}]}";
}

scenario::Options with_pixels(const std::string& manifest)
{
    scenario::Options o;
    o.manifest_text = manifest;
    o.pixels = true;
    return o;
}

const Rgba k_red{255, 0, 0, 255}, k_blue{0, 0, 255, 255}, k_green{0, 255, 0, 255};

// The rooms are cleared to blue (0xBBGGRR colours) and show a green 16 x 16 square at (0, 0).
// An effect layer: its filter replaces everything drawn before it.
const std::string k_full_screen = game(R"({"name": "Fx", "type": "effect", "depth": 0, "effect": {"type": "filter_red"}})");
// The square's layer with the filter on that layer alone.
const std::string k_single_layer = game(R"({"name": "Top", "type": "assets", "depth": 0,
  "sprites": [{"sprite": "sprSquare"}], "effect": {"type": "filter_red"}})");
// The same layer without an effect.
const std::string k_plain = game(R"({"name": "Top", "type": "assets", "depth": 0, "sprites": [{"sprite": "sprSquare"}]})");

TEST(EffectsGame, WithoutAnEffectTheLayersDrawAsTheyAre)
{
    Scenario s(with_pixels(k_plain));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    EXPECT_EQ(s.pixel(4, 4), k_green) << s.pixel(4, 4).text();
    EXPECT_EQ(s.pixel(24, 24), k_blue) << s.pixel(24, 24).text();
}

TEST(EffectsGame, FullScreenFilterReplacesWhatWasDrawn)
{
    Scenario s(with_pixels(k_full_screen));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {31, 31}, {16, 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(s.pixel(x, y), k_red) << s.pixel(x, y).text();
    }
    // The layer's effect is an FX object of the described type.
    const scenario::Answer fx = s.call("layer_get_fx", {knl::Value("Fx")});
    ASSERT_TRUE(fx.ok) << fx.error;
    EXPECT_EQ(s.call("fx_get_name", {fx.value}).value.text(), "filter_red");
    EXPECT_EQ(s.call("fx_get_single_layer", {fx.value}).value.real(), 0);

    // Half strength through the parameter row: the next frame is drawn with the new uniform.
    ASSERT_TRUE(s.call("fx_set_parameter", {fx.value, knl::Value("g_Strength"), knl::Value(0.5)}).ok);
    s.step();
    const Rgba half = s.pixel(8, 8);
    EXPECT_NEAR(half.r, 128, 1) << half.text();
    EXPECT_EQ(half.b, 0) << half.text();

    // Switched off, the room draws as it is again.
    ASSERT_TRUE(s.call("layer_enable_fx", {knl::Value("Fx"), knl::Value(false)}).ok);
    EXPECT_EQ(s.call("layer_fx_is_enabled", {knl::Value("Fx")}).value.real(), 0);
    s.step();
    EXPECT_EQ(s.pixel(8, 8), k_blue) << s.pixel(8, 8).text();
}

TEST(EffectsGame, SingleLayerFilterCompositesOverWhatIsBelow)
{
    Scenario s(with_pixels(k_single_layer));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    EXPECT_EQ(s.pixel(4, 4), k_red) << s.pixel(4, 4).text();
    EXPECT_EQ(s.pixel(15, 15), k_red) << s.pixel(15, 15).text();
    // Where the layer drew nothing the filtered image is transparent: blue shows through.
    EXPECT_EQ(s.pixel(20, 4), k_blue) << s.pixel(20, 4).text();
    EXPECT_EQ(s.pixel(24, 24), k_blue) << s.pixel(24, 24).text();
    const scenario::Answer fx = s.call("layer_get_fx", {knl::Value("Top")});
    ASSERT_TRUE(fx.ok) << fx.error;
    EXPECT_EQ(s.call("fx_get_single_layer", {fx.value}).value.real(), 1);
}

TEST(EffectsGame, ScriptsMoveEffectsBetweenLayers)
{
    Scenario s(with_pixels(k_plain));
    ASSERT_TRUE(s.started()) << s.error();
    // A name without a description or shader makes nothing.
    EXPECT_EQ(s.call("fx_create", {knl::Value("filter_none")}).value.real(), -1);
    const scenario::Answer fx = s.call("fx_create", {knl::Value("filter_red")});
    ASSERT_TRUE(fx.ok) << fx.error;
    ASSERT_TRUE(fx.value.is_struct());
    EXPECT_EQ(s.call("fx_get_parameter", {fx.value, knl::Value("g_Strength")}).value.real(), 1);
    EXPECT_EQ(s.call("fx_get_parameter_names", {fx.value}).value.text(), "[ \"g_Strength\" ]");
    ASSERT_TRUE(s.call("fx_set_single_layer", {fx.value, knl::Value(true)}).ok);
    ASSERT_TRUE(s.call("layer_set_fx", {knl::Value("Top"), fx.value}).ok);
    s.step(2);
    EXPECT_EQ(s.pixel(4, 4), k_red) << s.pixel(4, 4).text();
    EXPECT_EQ(s.pixel(24, 24), k_blue) << s.pixel(24, 24).text();

    ASSERT_TRUE(s.call("layer_clear_fx", {knl::Value("Top")}).ok);
    EXPECT_EQ(s.call("layer_get_fx", {knl::Value("Top")}).value.real(), -1);
    s.step();
    EXPECT_EQ(s.pixel(4, 4), k_green) << s.pixel(4, 4).text();
}

TEST(EffectsGame, TimeModulatedFloatCyclesEveryHalfSecondOfTheGameClock)
{
    // 60 frames a second: 30 frames make one cycle, each frame moves the phase by 1/30.
    Scenario s(with_pixels(game(R"({"name": "Fx", "type": "effect", "depth": 0, "effect": {"type": "filter_wave"}})")));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    std::vector<int> red;
    for (int i = 0; i < 40; ++i) {
        red.push_back(s.pixel(5, 5).r);
        s.step();
    }
    int wraps = 0;
    for (size_t i = 1; i < red.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const int step = red[i] - red[i - 1];
        if (step < 0) {
            ++wraps;
            EXPECT_LE(red[i], 9);  // back near 0
        } else {
            EXPECT_NEAR(step, 255.0 / 30.0, 1.5);
        }
    }
    EXPECT_GE(wraps, 1);
    EXPECT_LE(wraps, 2);
    for (size_t i = 0; i + 30 < red.size(); ++i) EXPECT_NEAR(red[i + 30], red[i], 1) << "frame " << i;
}

TEST(EffectsGame, PooledSurfaceOutlivesTwoStepsAfterItsRelease)
{
    Scenario s(with_pixels(k_plain));
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const int32_t surface = EffectsManager::AcquireTempSurface(8, 8);
    ASSERT_GE(surface, 0);
    // Taken again while in use: a second surface; given back and taken: the same one.
    const int32_t other = EffectsManager::AcquireTempSurface(8, 8);
    EXPECT_NE(other, surface);
    EffectsManager::ReleaseTempSurface(other);
    EXPECT_EQ(EffectsManager::AcquireTempSurface(8, 8), other);
    EffectsManager::ReleaseTempSurface(other);
    const int32_t n = EffectsManager::FrameCounter();
    EffectsManager::ReleaseTempSurface(surface);
    s.step();  // the step at counter n
    s.step();  // n + 1
    EXPECT_EQ(EffectsManager::FrameCounter(), n + 2);
    EXPECT_TRUE(Surface_Exists(surface));
    s.step();  // n + 2 frees it
    EXPECT_FALSE(Surface_Exists(surface));
    EXPECT_FALSE(Surface_Exists(other));
    EXPECT_TRUE(EffectsManager::Pool().empty());
}

TEST(EffectsGame, RowsRefuseWhatIsNoFxObject)
{
    Scenario s(with_pixels(k_plain));
    ASSERT_TRUE(s.started()) << s.error();
    struct Case {
        const char* name;
        std::vector<knl::Value> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"fx_get_name", {knl::Value(3)}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter", {knl::Value(3), knl::Value("a")}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_set_parameter", {knl::Value(3), knl::Value("a")}, "fx_set_parameter() - wrong number of arguments"},
        {"layer_set_fx", {knl::Value("Top"), knl::Value(1)}, "layer_set_fx() - second parameter should be an FX object"},
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Answer a = s.call(c.name, c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_NE(a.error.find(c.message), std::string::npos) << a.error;
    }
    // A layer that does not exist is no error: enabled reads 1.
    EXPECT_EQ(s.call("layer_fx_is_enabled", {knl::Value("NoSuchLayer")}).value.real(), 1);
}

// A script effect: the game's constructor "effect_count" makes a struct whose methods record
// the calls the layer world and the manager make. Its name begins "effect_", so a layer naming
// it needs no description: the manager makes a bare script-effect description.
struct ScriptEffectCalls {
    int constructed = 0;
    int steps = 0;
    std::vector<int32_t> begins;
    std::vector<int32_t> ends;
};
ScriptEffectCalls g_calls;

knl::Var step_member{"step"};
knl::Var layer_begin_member{"layer_begin"};
knl::Var layer_end_member{"layer_end"};

KNL_METHOD(effect_count_step)
{
    ++g_calls.steps;
    return f.ret();
}

KNL_METHOD(effect_count_begin)
{
    g_calls.begins.push_back(f.arg(0).to_int());
    return f.ret();
}

KNL_METHOD(effect_count_end)
{
    g_calls.ends.push_back(f.arg(0).to_int());
    return f.ret();
}

// function effect_count() constructor {
//     step = function() { ... }; layer_begin = function(_layer) { ... }; layer_end = ...;
// }
KNL_CONSTRUCTOR(effect_count)
{
    ++g_calls.constructed;
    f[step_member] = knl::Method(effect_count_step);
    f[layer_begin_member] = knl::Method(effect_count_begin);
    f[layer_end_member] = knl::Method(effect_count_end);
    return f.ret();
}

scenario::Options script_effect_game(bool visible)
{
    std::string manifest = game(std::string(R"({"name": "Top", "type": "assets", "depth": 0, "visible": )") +
                                (visible ? "true" : "false") +
                                R"(, "sprites": [{"sprite": "sprSquare"}], "effect": {"type": "effect_count"}})");
    manifest.insert(manifest.find("\"rooms\""), R"("scripts": [{"index": 0, "name": "effect_count", "constructor": true}],
  )");
    scenario::Options o = with_pixels(manifest);
    o.rows = {{"knl_Script_effect_count", reinterpret_cast<KnlFunction>(&knl_Script_effect_count)}};
    return o;
}

TEST(EffectsGame, ScriptEffectIsSteppedAndWrapsItsLayer)
{
    g_calls = ScriptEffectCalls{};
    Scenario s(script_effect_game(true));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(3);
    EXPECT_EQ(g_calls.constructed, 1);
    const int32_t top = s.call("layer_get_id", {knl::Value("Top")}).value.to_int();
    const scenario::Answer fx = s.call("layer_get_fx", {knl::Value("Top")});
    ASSERT_TRUE(fx.ok) << fx.error;
    EXPECT_EQ(s.call("fx_get_name", {fx.value}).value.text(), "effect_count");
    // An effect stored on a drawing layer applies to that layer alone.
    EXPECT_EQ(s.call("fx_get_single_layer", {fx.value}).value.real(), 1);

    // One step call a step, and every drawing of the layer between its begin and end calls,
    // which name the layer. The script effect draws nothing itself: the square shows.
    const int steps = g_calls.steps;
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 3);
    ASSERT_FALSE(g_calls.begins.empty());
    EXPECT_EQ(g_calls.begins.size(), g_calls.ends.size());
    for (int32_t id : g_calls.begins) EXPECT_EQ(id, top);
    for (int32_t id : g_calls.ends) EXPECT_EQ(id, top);
    EXPECT_EQ(s.pixel(4, 4), k_green) << s.pixel(4, 4).text();
    s.step(2);
    EXPECT_EQ(g_calls.steps, steps + 2);

    // Switched off, the effect is neither stepped nor called around the layer.
    ASSERT_TRUE(s.call("layer_enable_fx", {knl::Value("Top"), knl::Value(false)}).ok);
    s.step();  // the step that takes the switch
    const ScriptEffectCalls before = g_calls;
    s.step(2);
    EXPECT_EQ(g_calls.steps, before.steps);
    EXPECT_EQ(g_calls.begins.size(), before.begins.size());
    EXPECT_EQ(g_calls.constructed, 1);
}

TEST(EffectsGame, InvisibleLayersEffectIsNotStepped)
{
    g_calls = ScriptEffectCalls{};
    Scenario s(script_effect_game(false));
    ASSERT_TRUE(s.started()) << s.error();
    s.step(3);
    EXPECT_EQ(g_calls.constructed, 1);
    EXPECT_EQ(g_calls.steps, 0);
    EXPECT_TRUE(g_calls.begins.empty());
}

}  // namespace
