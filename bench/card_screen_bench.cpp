// The board as a player without a graphics card sees it: kilnary's data file and code started
// through the real start-up by the scenario harness, drawn with OpenGL on Mesa's software
// rasteriser into a 1920x1080 window's worth of pixels, and the run a long game saved (the
// recorded run to victory's save area of its 92nd chapter, 175 cards on a late village with its
// environment, heads-up display and clouds) loaded from the title with the pointer: Play, then
// the used slot. Each iteration is one whole frame, waited for until the rasteriser has drawn
// it, in wall-clock time (the rasteriser's threads do most of the work); `fps` is frames a
// second. BM_BoardNightFrame is that board at night, behind the night's veil and pictures, and
// BM_TitleScreenFrame the title standing still.
//
// Where the rasteriser's time goes: `fragments_per_pixel` counts every fragment the frame
// shaded (an occlusion query around the frame, surfaces drawn off screen included) over the
// window's pixels, the overdraw a frame pays for; `batches` and `batch_vertices` are the
// batches (each change of texture, shader or state ends one) and vertices the frame drew, and
// `draw_calls` the device's draws (batches and the vertex buffers drawn whole). Since the
// machine the frames are timed on may be shared, `process_cores` (CPU time of every thread, the
// rasteriser's included, over wall time) and `cpu_ms_per_frame` say what the frames cost
// whatever else runs beside them.
//
// With KILNARY_SCREEN_BREAKDOWN set, one more frame is drawn object by object and printed on
// stderr: each object's draw events (and default sprite draws, tile maps and background
// sprites) with the fragments they shaded over the window's pixels, the batches they drew and
// the wall time they took with the rasteriser waited out on both sides, in the order they came
// (those that drew nothing are left out). Each is drawn alone between flushes, so its batches
// are its own; clears and the copies between surfaces are not counted. The wall times add up to
// more than a frame (every wait stops the rasteriser's threads), but they show which drawers a
// fragment costs most in.
//
// KILNARY_SCREEN_SAVE names another save area under tests/game/ for the board benchmarks.
// KILNARY_SCREEN_DATA names another data file to start in place of the one beside kilnary (the
// files beside kilnary still come with it): two builds of the content, the texture pages packed
// or filtered another way, say, weighed by the same benchmark binary (scripts/screen_cpu.sh
// takes them in turn).
//
// With KILNARY_SCREEN_SHOT naming a folder, the frame the window shows once the drawing is back
// on is written there as <screen>.rgba (width x height, 4 bytes a pixel, rows from the top),
// before the timed frames and so at the same point of the game whatever their number: two
// builds' pictures can be compared byte for byte.
//
// Run under Xvfb (xvfb-run -a -s "-screen 0 1920x1080x24"); for N cores, LP_NUM_THREADS=N and
// `taskset -c` with N of them (0,1 for two).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/instance.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/layer/layer_world.h"
#include "engine/object/object_def.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

constexpr int k_width = 1920, k_height = 1080;

// The save area kept under tests/game/<folder>/, as the harness writes it under XDG_DATA_HOME.
std::map<std::string, std::string> save_area(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(KILNARY_SOURCE_DIR) / "tests/game" / folder;
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = scenario::ReadWholeFile(e.path());
    return out;
}

// The save area the board benchmarks load: the late run's by default, KILNARY_SCREEN_SAVE naming
// another folder under tests/game/ (victory_run/chapter40, say: a night whose backdrop shows).
std::string board_save()
{
    const char* other = std::getenv("KILNARY_SCREEN_SAVE");
    return other != nullptr && *other != 0 ? other : "victory_run/chapter92";
}

std::unique_ptr<scenario::Scenario> boot(const std::map<std::string, std::string>& files)
{
    scenario::Options o = scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game);
    if (const char* data = std::getenv("KILNARY_SCREEN_DATA"); data != nullptr && *data != 0) o.data_file = data;
    o.data_home_files = files;
    o.pixels = true;
    o.seed = 105;
    o.collector_work_clock = true;
    o.keep_audio_samples = false;
    o.display_width = k_width;
    o.display_height = k_height;
    return std::make_unique<scenario::Scenario>(o);
}

double num(scenario::Scenario& s, const char* obj, const char* name) { return s.var(obj, name).value.real(); }
double call_num(scenario::Scenario& s, const char* name, const std::vector<Value>& args = {})
{
    return s.call(name, args).value.real();
}

// A click at a GUI point: the window shows the GUI one to one at this size.
void gui_click(scenario::Scenario& s, double x, double y)
{
    s.mouse_move(int(x + 0.5), int(y + 0.5));
    s.step(1);
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    s.step(1);
}

template <class F> bool until(scenario::Scenario& s, F done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (s.step(1) == 0) return false;
    }
    return done();
}

// The title once its splash has gone, the pointer resting in a corner; false when it did not come.
bool to_the_title(scenario::Scenario& s, benchmark::State& state)
{
    if (!s.started()) {
        state.SkipWithError(s.error().c_str());
        return false;
    }
    s.set_drawing(false);
    const bool ready = until(s, [&] {
        const scenario::Answer black = s.var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700);
    s.mouse_move(5, 5);
    s.step(3);
    if (!ready) state.SkipWithError("the title did not come");
    return ready;
}

// From the title to the board of the run in the first slot: Play and the used slot, clicked,
// and the room transition waited out.
bool load_the_first_slot(scenario::Scenario& s, benchmark::State& state)
{
    const double logo_h = call_num(s, "sprite_get_height", {Value(sprite::sLogo)});
    gui_click(s, num(s, "oTitleScreen", "menuOriginX"), num(s, "oTitleScreen", "menuOriginY") + logo_h * 0.5);
    s.step(6);
    const double slot_spacing = call_num(s, "sprite_get_width", {Value(sprite::sSaveSlotFrame)}) + 25;
    gui_click(s, num(s, "oSaveSelect", "menuOriginX") - slot_spacing, num(s, "oSaveSelect", "menuOriginY") - 60);
    const bool loaded = until(s, [&] { return s.global("room").value.to_int() == room::Main; }, 300) &&
                        until(s, [&] { return call_num(s, "instance_number", {Value(object::oRoomTransition)}) == 0; }, 400);
    if (!loaded) {
        state.SkipWithError("the slot did not load");
        return false;
    }
    return true;
}

// Where one frame's fragments go, drawer by drawer: the layer walk's hooks are wrapped for one
// frame, each draw counted alone between flushes by an occlusion query.
namespace breakdown {

struct Row {
    int order = 0, calls = 0, batches = 0;
    double fragments = 0, ms = 0;
};
std::map<std::string, Row> g_rows;
LayerWorld g_world;
GLuint g_query = 0;

double wall_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The rasteriser is waited out before and after the draw, so the wall time between is the
// draw's own: a fragment costs more under one shader than another, and the time shows which.
template <class F> void counted(const std::string& what, F draw)
{
    Batch_Flush();
    glFinish();
    const int batches = Batch_Stats().draws;
    const double start = wall_ms();
    glBeginQuery(GL_SAMPLES_PASSED, g_query);
    draw();
    Batch_Flush();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(g_query, GL_QUERY_RESULT, &fragments);
    glFinish();
    const double ms = wall_ms() - start;
    auto [it, added] = g_rows.try_emplace(what);
    if (added) it->second.order = int(g_rows.size());
    it->second.fragments += double(fragments);
    it->second.ms += ms;
    it->second.batches += Batch_Stats().draws - batches;
    ++it->second.calls;
}
std::string object_name(const CInstance* self)
{
    const char* name = Object_GetName(self->m_object_index);
    return name ? name : "?";
}
void event(CInstance* self, int32_t type, int32_t subtype)
{
    counted(object_name(self) + " event " + std::to_string(type) + "." + std::to_string(subtype),
            [&] { g_world.perform_event(self, type, subtype); });
}
void sprite(CInstance* self, bool simple)
{
    counted(object_name(self) + " sprite", [&] { g_world.sprite_draw_instance(self, simple); });
}
void tilemap(const LayerViewExtents& extents, CLayer* layer, CLayerTilemapElement* element)
{
    counted("tile map", [&] { g_world.draw_tilemap(extents, layer, element); });
}
void tiled(int32_t index, float image, float x, float y, float xs, float ys, bool ht, bool vt, float left, float top,
           float width, float height, uint32_t colour, float alpha)
{
    counted("background sprite " + std::to_string(index), [&] {
        g_world.sprite_draw_tiled(index, image, x, y, xs, ys, ht, vt, left, top, width, height, colour, alpha);
    });
}

void print(scenario::Scenario& s, const char* screen)
{
    g_rows.clear();
    g_world = Layer_World();
    LayerWorld counting = g_world;
    if (counting.perform_event) counting.perform_event = event;
    if (counting.sprite_draw_instance) counting.sprite_draw_instance = sprite;
    if (counting.draw_tilemap) counting.draw_tilemap = tilemap;
    if (counting.sprite_draw_tiled) counting.sprite_draw_tiled = tiled;
    glGenQueries(1, &g_query);
    Layer_SetWorld(counting);
    s.step(1);
    Layer_SetWorld(g_world);
    glDeleteQueries(1, &g_query);
    std::vector<std::pair<std::string, Row>> rows(g_rows.begin(), g_rows.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    const double pixels = double(k_width) * k_height;
    std::fprintf(stderr, "%s: fragments a pixel, batches, calls, wall ms, drawer (in drawing order)\n", screen);
    for (const auto& [what, r] : rows)
        if (r.fragments > 0 || r.batches > 0)
            std::fprintf(stderr, "  %7.4f %5d %4d %7.2f  %s\n", r.fragments / pixels, r.batches, r.calls, r.ms, what.c_str());
}

} // namespace breakdown

// CPU time of every thread of the process (the rasteriser's included), in seconds.
double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A frame drawn whole: stepped, then waited for until the rasteriser is done with it.
[[gnu::noinline]] void drawn_frame(scenario::Scenario& s)
{
    s.step(1);
    if (platform::gpu::IDevice* device = gfx::Graphics_Device()) device->Finish();
}

// Frames of the screen the scenario stands on, with the counters of where their time goes.
void measure(scenario::Scenario& s, benchmark::State& state, const char* screen)
{
    // The drawing comes back on, and the surfaces the game keeps are drawn again, before timing.
    s.set_drawing(true);
    for (int i = 0; i < 30; ++i) drawn_frame(s);
    if (const char* folder = std::getenv("KILNARY_SCREEN_SHOT")) {
        const scenario::Image shot = s.frame_screenshot();
        const std::string path = std::string(folder) + "/" + screen + ".rgba";
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(shot.rgba.data(), 1, shot.rgba.size(), out);
            std::fclose(out);
        }
    }
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) drawn_frame(s);
    const double cpu = process_cpu_seconds() - cpu_before;
    state.counters["process_cores"] = benchmark::Counter(cpu, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / double(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);

    if (std::getenv("KILNARY_SCREEN_BREAKDOWN")) breakdown::print(s, screen);
    // One more frame counted fragment by fragment.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    drawn_frame(s);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    state.counters["fragments_per_pixel"] = double(fragments) / (double(k_width) * k_height);
    const BatchStats& batches = Batch_Stats();
    state.counters["batches"] = batches.last_frame_draws;
    state.counters["draw_calls"] = batches.last_frame_draw_calls;
    state.counters["batch_vertices"] = batches.last_frame_vertices;
}

void BM_BoardScreenFrame(benchmark::State& state)
{
    auto s = boot(save_area(board_save()));
    if (!to_the_title(*s, state) || !load_the_first_slot(*s, state)) return;
    // The board settles and the loaded cards fall into place before the frames are timed.
    s->step(60);
    s->mouse_move(k_width / 2, k_height / 2);
    measure(*s, state, "board");
    state.counters["cards"] = call_num(*s, "instance_number", {Value(object::oCard)});
    // Whether the day clock ran (0 while it stands still, the paused board's dimmed edges shown).
    state.counters["day_speed"] = s->global("daySpeed").value.real();
    state.counters["paused"] = s->global("playerPaused").value.truthy();
}
BENCHMARK(BM_BoardScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same board at night: the day bar clicked to its fast speed, the night waited for and let
// settle behind its veil for a few steps, then timed while it runs on (its stages move on between
// frames as they do for a player). `night` is 1 when the night was still under way after the last
// timed frame; the stage it began and ended at are printed on stderr.
void BM_BoardNightFrame(benchmark::State& state)
{
    auto s = boot(save_area(board_save()));
    if (!to_the_title(*s, state) || !load_the_first_slot(*s, state)) return;
    s->step(60);
    gui_click(*s, num(*s, "oHUD", "timerX"), num(*s, "oHUD", "HUDY"));
    s->mouse_move(k_width / 2, k_height / 2);
    const auto night_on = [&] { return call_num(*s, "instance_number", {Value(object::oEndOfDay)}) > 0; };
    if (!until(*s, night_on, 20000)) {
        state.SkipWithError("no night came");
        return;
    }
    s->step(40);
    const auto stage = [&] { return night_on() ? s->var("oEndOfDay", "step").text() : std::string("over"); };
    const std::string first = stage();
    measure(*s, state, "night");
    std::fprintf(stderr, "night: from stage %s to %s\n", first.c_str(), stage().c_str());
    state.counters["night"] = night_on();
}
BENCHMARK(BM_BoardNightFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_TitleScreenFrame(benchmark::State& state)
{
    auto s = boot({});
    if (!to_the_title(*s, state)) return;
    measure(*s, state, "title");
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
